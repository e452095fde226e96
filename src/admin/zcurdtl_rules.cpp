/*
 * Maintains currencies in ML_CUR. The key CURRENCYID is required and editable only for new or
 * copied rows, a new key must not already exist, and each post is stamped. A delete first asks
 * KV_CURRENCY_USE and refuses the company's own currency or one in use. The rules plug into
 * TDtlMasRules through NewTable, SetDatasets and the MasterReadOnlyFields and Valid_dodel
 * overrides.
 */
#include "admin/zcurdtl_rules.h"

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"

const KvTextTable& TCurDtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Currency Maintenance ", "Currency Maintenance "},
      {"lbl_currency", "Currency", "Currency"},
      {"lbl_description", "Description", "Description"},
      {"lookup_caption", "Currency Search", "Currency Search"},
      // Not worded by the system: deleting what the books still need.
      {"base", "货币 [%1] 是公司的本位币, 不能删除!", "Currency %1 is the company's own currency and cannot be deleted!"},
      {"used", "货币 [%1] 已经被账户或单据使用, 不能删除!",
       "Currency %1 is used by accounts or documents and cannot be deleted!"},
  };
  return texts;
}

TCurDtlRules::TCurDtlRules(KvContext context) : TDtlMasRules(context) {
  RequiredFields << QStringLiteral("CURRENCYID");
  auto cur = NewTable(QStringLiteral("ML_CUR"), {QStringLiteral("CURRENCYID")});
  // The handler captures its own copy of the context, so it does not reach back into this object
  // when it runs.
  const KvContext ctx = context;
  cur->BeforePost = [ctx](TdbOClientDataset& d) { BeforePost(d, ctx); };
  SetDatasets(std::move(cur));
}

QStringList TCurDtlRules::MasterReadOnlyFields() const {
  if (DtlStatus == Tdostatus::doInsert || DtlStatus == Tdostatus::doCopy) return {};
  return {QStringLiteral("CURRENCYID")};
}

bool TCurDtlRules::Valid_dodel() {
  // The base checks run first; if they return false, the function stops here without the usage
  // query.
  if (!TDtlMasRules::Valid_dodel()) return false;
  // The database refuses the same (KV_CURRENCY_USE) and takes the rates
  // with the currency; asked first so that the user reads his own language.
  const QString id = Master()->AsString(QStringLiteral("CURRENCYID")).trimmed();
  const KvContext::Query q =
      Context().Select(QStringLiteral("select OUSE from KV_CURRENCY_USE(") + kvsql::Quote(id) + QStringLiteral(")"));
  // An empty result gives an empty use. The value is trimmed, and anything other than BASE or USED
  // lets the delete go on.
  const QString use = q->RecordCount() > 0 ? q->AsString(QStringLiteral("OUSE")).trimmed() : QString();
  if (use == QLatin1String("BASE")) throw zsub::UserError(Texts().Get("base", Language()).arg(id));
  if (use == QLatin1String("USED")) throw zsub::UserError(Texts().Get("used", Language()).arg(id));
  return true;
}

void TCurDtlRules::BeforePost(TdbOClientDataset& cur, const KvContext& ctx) {
  // Only an insert checks the key for duplicates. In an edit the key field is read-only, because
  // MasterReadOnlyFields returns CURRENCYID outside insert and copy.
  if (cur.State() == TDataSetState::dsInsert) {
    const QString id = cur.AsString(QStringLiteral("CURRENCYID"));
    const KvContext::Query scratch = ctx.NewDataset();
    // The lookup runs on a fresh scratch dataset of this context's connection, so the posting
    // dataset itself is left untouched.
    zsub::CheckKeyValue(ctx.connection, scratch.get(),
                        QStringLiteral("select CurrencyID from ml_cur where CurrencyID=") + kvsql::Quote(id),
                        QStringLiteral("CurrencyID"), id, QStringLiteral("CurrencyID"), false);
  }
  zsub::StampAudit(&cur);
}
