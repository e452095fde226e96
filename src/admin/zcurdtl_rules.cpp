#include "admin/zcurdtl_rules.h"

#include "CommonPgm/zsub.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"

const KvTextTable& TCurDtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Currency Maintenance ", "Currency Maintenance "},
      {"lbl_currency", "Currency", "Currency"},
      {"lbl_description", "Description", "Description"},
      {"lookup_caption", "Currency Search", "Currency Search"},
  };
  return texts;
}

TCurDtlRules::TCurDtlRules(KvContext context) : TDtlMasRules(context) {
  auto cur = NewTable(QStringLiteral("ML_CUR"), {QStringLiteral("CURRENCYID")});
  const KvContext ctx = context;
  cur->BeforePost = [ctx](TdbOClientDataset& d) { BeforePost(d, ctx); };
  SetDatasets(std::move(cur));
}

QStringList TCurDtlRules::MasterReadOnlyFields() const {
  if (DtlStatus == Tdostatus::doInsert || DtlStatus == Tdostatus::doCopy) return {};
  return {QStringLiteral("CURRENCYID")};
}

void TCurDtlRules::BeforePost(TdbOClientDataset& cur, const KvContext& ctx) {
  if (cur.State() == TDataSetState::dsInsert) {
    const QString id = cur.AsString(QStringLiteral("CURRENCYID"));
    const KvContext::Query scratch = ctx.NewDataset();
    zsub::CheckKeyValue(ctx.connection, scratch.get(),
                        QStringLiteral("select CurrencyID from ml_cur where CurrencyID=") + kvsql::Quote(id),
                        QStringLiteral("CurrencyID"), id, QStringLiteral("CurrencyID"), false);
  }
  zsub::StampAudit(&cur);
}
