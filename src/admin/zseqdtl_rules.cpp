/*
 * Sets up the ZSEQDTL entry program on one ML_SEQ dataset, whose key KEYNO is always generated and
 * never typed.
 */
#include "admin/zseqdtl_rules.h"

#include "CommonPgm/zsub.h"
#include "data/client/dbclient.h"

const KvTextTable& TSeqDtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Document  Sequence Control", "Document  Sequence Control"},
      {"lbl_typeid", "Document Type", "文档类型"},
      {"lbl_prefixid", "Prefix", "前缀"},
      {"lbl_yearno", "Year", "年"},
      {"lbl_monthno", "Month", "月"},
      {"lbl_num", "Last Sequence", "最新序号"},
  };
  return texts;
}

TSeqDtlRules::TSeqDtlRules(KvContext context) : TDtlMasRules(context) {
  auto seq = NewTable(QStringLiteral("ML_SEQ"), {QStringLiteral("KEYNO")});
  seq->BeforePost = [](TdbOClientDataset& d) { BeforePost(d); };
  SetDatasets(std::move(seq));
}

QStringList TSeqDtlRules::MasterReadOnlyFields() const {
  // Insert and copy still lock KEYNO, but open the four fields that name the sequence.
  if (DtlStatus == Tdostatus::doInsert || DtlStatus == Tdostatus::doCopy) return {QStringLiteral("KEYNO")};
  return {QStringLiteral("KEYNO"), QStringLiteral("TYPEID"), QStringLiteral("PREFIXID"), QStringLiteral("YEARNO"),
          QStringLiteral("MONTHNO")};
}

void TSeqDtlRules::BeforePost(TdbOClientDataset& seq) {
  if (seq.State() == TDataSetState::dsInsert)
    seq.SetFieldValue(QStringLiteral("KEYNO"), zsub::GetNewKey(QStringLiteral("genno")));
  zsub::StampAudit(&seq);
}
