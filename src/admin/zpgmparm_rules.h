#pragma once
#include <QString>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// "Program Parameter Setup": the free text PGMPARAMETER of the set-up row.
class TPgmParmRules {
 public:
  explicit TPgmParmRules(KvContext context) : ctx_(context) {}

  static const KvTextTable& Texts();

  // The text of the set-up row (empty when there is none).
  QString Load() const;
  // Writes the text into the set-up row with SEQNO 1 (bound, so any length
  // and any quotes pass as they are).
  void Save(const QString& text) const;
  // Only a developer's machine may change the text.
  static bool CanEdit();

 private:
  KvContext ctx_;
};
