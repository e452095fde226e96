#pragma once
#include <QString>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// "System Histroy Log": the free text HISTORYLOG of the set-up row.
class THistLogRules {
 public:
  explicit THistLogRules(KvContext context) : ctx_(context) {}

  static const KvTextTable& Texts();

  // The log text of the set-up row (empty when there is none).
  QString Load() const;
  // Writes the text into the set-up row with SEQNO 1, bound, so any length
  // and any quotes pass as they are.
  void Save(const QString& text) const;
  // Only a developer's machine may change the log.
  static bool CanEdit();

 private:
  KvContext ctx_;
};
