#pragma once
#include <QDate>
#include <QString>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// Program "ZCURRATE": a new rate of the currency of the list's current row,
// effective today.
class TCurRateRules {
 public:
  explicit TCurRateRules(KvContext context) : ctx_(context) {}

  static const KvTextTable& Texts();

  // Stores the rate of `currency` from `day` on. Throws UserError for a
  // rate that is no number, and for a company currency whose rate is not 1.
  void SaveRate(const QString& currency, const QString& rateText, const QDate& day) const;

 private:
  KvContext ctx_;
};
