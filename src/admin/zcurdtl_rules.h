#pragma once
#include <QString>

#include "forms/zdtl_rules.h"

// Entry program "ZCURDTL": one currency of ML_CUR.
class TCurDtlRules : public TDtlMasRules {
 public:
  explicit TCurDtlRules(KvContext context);

  static const KvTextTable& Texts();

  // The key may be typed only while a new row is made.
  QStringList MasterReadOnlyFields() const override;
  // The company's currency and one that accounts or documents use stay.
  bool Valid_dodel() override;

  // Table rule of ML_CUR before a post: a new currency must not exist yet;
  // every save is stamped.
  static void BeforePost(TdbOClientDataset& cur, const KvContext& context);
};
