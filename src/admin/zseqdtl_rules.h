#pragma once
#include <QStringList>

#include "forms/zdtl_rules.h"

// Entry program "ZSEQDTL": one number sequence of ML_SEQ.
class TSeqDtlRules : public TDtlMasRules {
 public:
  explicit TSeqDtlRules(KvContext context);

  static const KvTextTable& Texts();

  // Kind, prefix, year and month name the sequence: typed only while a new
  // row is made. The key is never typed.
  QStringList MasterReadOnlyFields() const override;

  // Table rule of ML_SEQ before a post: a new row gets a new KEYNO; every
  // save is stamped.
  static void BeforePost(TdbOClientDataset& seq);
};
