#include "admin/zdoc_rules.h"

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"

void TDocTypeRules::BeforePost(TdbOClientDataset& d) const {
  if (d.HasField(QStringLiteral("EXAMPLE")) && d.AsString(QStringLiteral("EXAMPLE")).length() > 10)
    throw zsub::UserError(QStringLiteral("Error: Doc No. Length too long, Max=10!"), QStringLiteral("EXAMPLE"));
  const QString sql = QStringLiteral("select DOCID from ML_DOC where PREFIXID = ") +
                      kvsql::Quote(d.AsString(QStringLiteral("PREFIXID"))) + QStringLiteral(" and TYPEID = ") +
                      kvsql::Quote(d.AsString(QStringLiteral("TYPEID"))) + QStringLiteral(" and DOCID <> ") +
                      kvsql::Quote(d.AsString(QStringLiteral("DOCID")));
  if (ctx_.Exists(sql)) throw zsub::UserError(QStringLiteral("Error: Duplicate Record!"), QStringLiteral("PREFIXID"));
  zsub::StampAudit(&d);
}

void TDocTypeRules::Install(TdbOClientDataset& doc, KvContext context) {
  doc.BeforePost = [rules = TDocTypeRules(context)](TdbOClientDataset& d) { rules.BeforePost(d); };
}
