/*
 * Checks and defaults shared by the datasets that save remark rows of ML_REMARK or ML_REMARK2.
 * Install wires OnNewRecord, BeforeEdit and BeforePost on a dataset. BeforeEdit records the key
 * being edited and BeforePost compares against it, so a key change is refused, while a new key is
 * checked against the table that was passed in.
 */
#include "admin/zrmk_rules.h"

#include <memory>

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "shell/kvsession.h"

const KvTextTable& TRemarkTableRules::Texts() {
  static const KvTextTable texts = {
      // Not worded by the framework: the checks of a remark row.
      {"id_required", "Input Field: 'RemarkID' 不能为空!", "Input Field: 'RemarkID' is required!"},
      {"too_long", "Input Field: '%1' 不能超过 %2 个字符!", "Input Field: '%1' may have at most %2 characters!"},
      {"width_range", "Input Field: 'ContentWidth' 必须在 0 至 600 之间!",
       "Input Field: 'ContentWidth' must be from 0 to 600!"},
      {"id_changed", "Input Field: 'RemarkID' 不能修改!", "Input Field: 'RemarkID' cannot be changed!"},
  };
  return texts;
}

void TRemarkTableRules::OnNewRecord(TdbOClientDataset& d) {
  d.SetFieldValue(QStringLiteral("CONTENTWIDTH"), 600);
  d.SetFieldValue(QStringLiteral("LINELIMIT"), 0);
}

void TRemarkTableRules::BeforePost(TdbOClientDataset& d, const KvContext& ctx, const QString& table,
                                   const QString& editedKey) {
  const QString lang = SessionLanguage();
  const QString id = d.AsString(QStringLiteral("REMARKID")).trimmed();
  // The ID is trimmed first, so a field of only spaces counts as blank.
  if (id.isEmpty()) throw zsub::UserError(Texts().Get("id_required", lang), QStringLiteral("RemarkID"));
  // Lengths are measured untrimmed: a 16-character ID throws, with the field and the limit named
  // in the message.
  auto limit = [&](const char* field, int most) {
    const QString f = QString::fromLatin1(field);
    if (d.AsString(f).size() > most) throw zsub::UserError(Texts().Get("too_long", lang).arg(f).arg(most), f);
  };
  limit("RemarkID", 15);
  limit("Description", 30);
  limit("RemarkFontName", 30);
  const int width = d.AsInteger(QStringLiteral("CONTENTWIDTH"));
  // Widths 0 and 600 pass; -1 and 601 throw.
  if (width < 0 || width > 600) throw zsub::UserError(Texts().Get("width_range", lang), QStringLiteral("ContentWidth"));
  if (d.State() == TDataSetState::dsInsert) {
    const KvContext::Query scratch = ctx.NewDataset();
    // Only a new row is checked against `table`, which lets the same rules serve both remark
    // tables.
    zsub::CheckKeyValue(ctx.connection, scratch.get(),
                        QStringLiteral("select RemarkID from ") + table + QStringLiteral(" where RemarkID=") +
                            kvsql::Quote(id),
                        QStringLiteral("RemarkID"), id, QStringLiteral("RemarkID"), false);
  } else if (d.State() == TDataSetState::dsEdit && id != editedKey.trimmed()) {
    // Both sides are trimmed, so an edit that only adds or removes surrounding spaces still
    // passes.
    throw zsub::UserError(Texts().Get("id_changed", lang), QStringLiteral("RemarkID"));
  }
  zsub::StampAudit(&d);
}

void TRemarkTableRules::Install(TdbOClientDataset& remark, KvContext context, const QString& table) {
  // The key of the row being edited, for the unchanged-key rule.
  auto editedKey = std::make_shared<QString>();
  remark.OnNewRecord = OnNewRecord;
  // The shared pointer keeps the edited key alive after Install returns and lets both lambdas see
  // the same string; BeforeEdit must run before the post for the comparison to hold.
  remark.BeforeEdit = [editedKey](TdbOClientDataset& d) { *editedKey = d.AsString(QStringLiteral("REMARKID")); };
  remark.BeforePost = [context, table, editedKey](TdbOClientDataset& d) { BeforePost(d, context, table, *editedKey); };
}
