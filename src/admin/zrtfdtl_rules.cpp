/*
 * Sets up the ZRTFDTL entry program on one ML_RTF dataset. It locks the template ID once a
 * template exists, and before a post it checks a new ID and stamps every save.
 */
#include "admin/zrtfdtl_rules.h"

#include "CommonPgm/zsub.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"

const KvTextTable& TRtfDtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Letter Template Maintenance", "Letter Template Maintenance"},
      {"lbl_rtfid", "Template ID", "Template ID"},
      {"lbl_description", "Description", "Description"},
      {"lbl_content", "Content", "Content"},
  };
  return texts;
}

TRtfDtlRules::TRtfDtlRules(KvContext context) : TDtlMasRules(context) {
  auto rtf = NewTable(QStringLiteral("ML_RTF"), {QStringLiteral("RTFID")});
  const KvContext ctx = context;
  // The context is copied into the handler, so the handler keeps its own copy for as long as the
  // dataset calls it.
  rtf->BeforePost = [ctx](TdbOClientDataset& d) { BeforePost(d, ctx); };
  SetDatasets(std::move(rtf));
}

QStringList TRtfDtlRules::MasterReadOnlyFields() const {
  if (DtlStatus == Tdostatus::doInsert || DtlStatus == Tdostatus::doCopy) return {};
  return {QStringLiteral("RTFID")};
}

void TRtfDtlRules::BeforePost(TdbOClientDataset& rtf, const KvContext& ctx) {
  if (rtf.State() == TDataSetState::dsInsert) {
    // The ID is checked as typed, without trimming.
    const QString id = rtf.AsString(QStringLiteral("RTFID"));
    const KvContext::Query scratch = ctx.NewDataset();
    zsub::CheckKeyValue(ctx.connection, scratch.get(),
                        QStringLiteral("select RTFID from ml_rtf where RTFID=") + kvsql::Quote(id),
                        QStringLiteral("RTFID"), id, QStringLiteral("RTFID"), false);
  }
  // Edits skip the key check and are only stamped.
  zsub::StampAudit(&rtf);
}
