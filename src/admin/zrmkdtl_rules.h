#pragma once
#include <QString>
#include <QStringList>

#include "forms/zdtl_rules.h"

// Entry program "ZRMKDTL": one reference remark of ML_REMARK.
class TRmkDtlRules : public TDtlMasRules {
 public:
  explicit TRmkDtlRules(KvContext context);

  static const KvTextTable& Texts();

  // The ID may be typed only while a new row is made.
  QStringList MasterReadOnlyFields() const override;
};
