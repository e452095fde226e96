/*
 * Keeps the rules of the user table ML_USR for any dataset that saves users. Install wires the
 * defaults, the key checks, the delete protection and the edited-key record into the dataset's
 * handlers. BeforeEdit stores the user ID before editing, so that BeforePost can refuse a rename.
 */
#include "admin/zusr_rules.h"

#include <memory>

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"

void TUserRules::OnNewRecord(TdbOClientDataset& d) {
  d.SetFieldValue(QStringLiteral("LEVELNO"), 0);
  d.SetFieldValue(QStringLiteral("FAILLOGINCOUNT"), 0);
  d.SetFieldValue(QStringLiteral("SUCCESSLOGINCOUNT"), 0);
  d.SetFieldValue(QStringLiteral("LOADALLRECORDOVERRIDE"), QStringLiteral("N"));
  d.SetFieldValue(QStringLiteral("USERTYPENO"), QStringLiteral("0"));
  d.SetFieldValue(QStringLiteral("AUTOCALCULATEOVERRIDE"), QStringLiteral("N"));
  d.SetFieldValue(QStringLiteral("AUTODISPLAYOVERRIDE"), QStringLiteral("N"));
  d.SetFieldValue(QStringLiteral("STATUS"), QStringLiteral("O"));
}

void TUserRules::BeforePost(TdbOClientDataset& d, const KvContext& ctx, const QString& editedKey) {
  const KvContext::Query scratch = ctx.NewDataset();
  const QString equal = d.AsString(QStringLiteral("EQUALUSERID"));
  // An equivalent user is checked on every post, insert or edit, and only against active users
  // (status 'O').
  if (!equal.isEmpty())
    zsub::CheckKeyValue(ctx.connection, scratch.get(),
                        QStringLiteral("select UserID from ml_usr where UserID=") + kvsql::Quote(equal) +
                            QStringLiteral(" and status='O'"),
                        QStringLiteral("UserID"), equal, QStringLiteral("EqualUserID"), true);
  const QString id = d.AsString(QStringLiteral("USERID"));
  if (d.State() == TDataSetState::dsInsert) {
    zsub::CheckKeyValue(ctx.connection, scratch.get(),
                        QStringLiteral("select UserID from ml_usr where UserID=") + kvsql::Quote(id),
                        QStringLiteral("UserID"), id, QStringLiteral("UserID"), false);
  } else if (d.State() == TDataSetState::dsEdit && id != editedKey) {
    // Renaming would carry the password and rights of one user to another ID.
    throw zsub::UserError(QStringLiteral("Input Field: 'UserID' cannot be changed!"), QStringLiteral("UserID"));
  }
  zsub::StampAudit(&d);
}

void TUserRules::BeforeDelete(TdbOClientDataset& d, Kind kind) {
  // The ID is trimmed and upper-cased, so " admin " matches ADMIN.
  const QString id = d.AsString(QStringLiteral("USERID")).trimmed().toUpper();
  // A Framework dataset protects only SUPERVISOR; an Application dataset protects ADMIN too.
  if (kind == Kind::Framework) {
    if (id == QLatin1String("SUPERVISOR")) throw zsub::UserError(QStringLiteral("SUPERVISOR cannot be deleted!"));
  } else if (id == QLatin1String("SUPERVISOR") || id == QLatin1String("ADMIN")) {
    throw zsub::UserError(QStringLiteral("SUPERVISOR or ADMIN cannot be deleted!"));
  }
}

void TUserRules::Install(TdbOClientDataset& user, KvContext context, Kind kind) {
  // The key of the row being edited, for the unchanged-key rule.
  auto editedKey = std::make_shared<QString>();
  user.OnNewRecord = OnNewRecord;
  // The shared pointer keeps the edited ID alive for both lambdas after Install returns. Unlike
  // the remark rules, BeforePost compares without trimming, so added spaces count as a change.
  user.BeforeEdit = [editedKey](TdbOClientDataset& d) { *editedKey = d.AsString(QStringLiteral("USERID")); };
  user.BeforePost = [context, editedKey](TdbOClientDataset& d) { BeforePost(d, context, *editedKey); };
  user.BeforeDelete = [kind](TdbOClientDataset& d) { BeforeDelete(d, kind); };
}
