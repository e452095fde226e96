/*
 * Holds the save rules of ML_DOC. Before each post, EXAMPLE is refilled with the document number
 * the row's settings would give today for sequence 1. Then the length and the uniqueness of the
 * prefix and type are checked, and the row is stamped. Install stores a copy of the rules, context
 * included, in the dataset's BeforePost handler.
 */
#include "admin/zdoc_rules.h"

#include <QDate>

#include "admin/zdocdtl_rules.h"

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"

void TDocTypeRules::SetExample(TdbOClientDataset& d) const {
  if (!d.HasField(QStringLiteral("EXAMPLE"))) return;
  const KvContext::Query setup =
      ctx_.Select(QStringLiteral("select first 1 PREFIX from SETUP order by SEQNO"));
  // Only the SETUP row with the lowest SEQNO is read; without any SETUP row the company prefix is
  // empty.
  const QString company = setup->HasRows() ? setup->AsString(QStringLiteral("PREFIX")) : QString();
  // A flag counts as on only when its trimmed value is exactly Y.
  auto flag = [&d](const char* name) { return d.AsString(QLatin1String(name)).trimmed() == QLatin1String("Y"); };
  d.SetFieldValue(QStringLiteral("EXAMPLE"),
                  zdoc::DocNumber(d.AsString(QStringLiteral("SEQMETHOD")).trimmed(), company, flag("USECOPREFIX"),
                                  d.AsString(QStringLiteral("PREFIXID")), flag("USEPREFIX"), QDate::currentDate(), 1));
}

void TDocTypeRules::BeforePost(TdbOClientDataset& d) const {
  SetExample(d);
  // An example longer than 10 characters is refused, with EXAMPLE as the field to focus.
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
