#pragma once
#include <QString>

#include "forms/zdtl_rules.h"

// Entry program "ZCOMPDTL": the one company row of ML_RCO.
class TCompDtlRules : public TDtlMasRules {
 public:
  explicit TCompDtlRules(KvContext context);

  static const KvTextTable& Texts();

  // The name is the row's key and never typed here.
  QStringList MasterReadOnlyFields() const override;

  // Table rule of ML_RCO before a post: name, address, phone and fax must
  // be given (checked in that order); every save is stamped.
  static void BeforePost(TdbOClientDataset& company, const QString& language);
};
