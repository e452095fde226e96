#include "data/server/kvlogin.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "CommonPgm/zpassword.h"
#include "data/kvsql.h"
#include "data/server/kvdatabase.h"
#include "data/server/kvengine.h"

namespace {

KvAnswer outcome(const QString& o) {
  KvAnswer a;
  a.extra.insert(QStringLiteral("outcome"), o);
  return a;
}

KvAnswer dbFail(const QString& text) { return KvAnswer::Fail(500, kverr::Database, text); }

// The owner's attachment for one call, opened and closed in the calling
// thread (a QSqlDatabase must stay in the thread that made it).
class Attachment {
 public:
  explicit Attachment(const KvDbConfig& cfg)
      : name_(QStringLiteral("kvlogin-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    open_ = kvdb::Open(cfg, name_, &db_, &error_);
  }
  ~Attachment() {
    if (open_) db_.close();
    db_ = QSqlDatabase();
    if (open_) QSqlDatabase::removeDatabase(name_);
  }
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

  bool isOpen() const { return open_; }
  const QString& error() const { return error_; }
  QSqlDatabase& db() { return db_; }

  // Runs a statement without rows, trying again when a concurrent update of
  // the same row got in the way (two wrong passwords at once both count;
  // many workstations logging in as one user at once take turns).
  bool exec(const QString& sql, const QVariantList& values, QString* error) {
    for (int attempt = 0;; ++attempt) {
      QSqlQuery q(db_);
      q.prepare(sql);
      for (const QVariant& v : values) q.addBindValue(v);
      if (q.exec()) return true;
      const QString text = q.lastError().databaseText();
      if (attempt < 50 && kvdb::IsConflict(text)) {
        kvdb::PauseAfterConflict(attempt + 1);
        continue;
      }
      *error = text.isEmpty() ? q.lastError().text() : text;
      return false;
    }
  }

 private:
  QString name_;
  QSqlDatabase db_;
  QString error_;
  bool open_ = false;
};

struct UserState {
  bool exists = false;
  QString hash;
  int fails = 0;
  int limit = 0;
  QString status;
};

// The longest user ID the login procedures take; no user has a longer one.
constexpr int kMaxUserId = 63;

bool readState(Attachment& att, const QString& uid, UserState* st, QString* error) {
  *st = UserState{};
  if (uid.size() > kMaxUserId) return true;
  QSqlQuery q(att.db());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("select OPWHASH, OFAILLOGINCOUNT, OMAXTRY, OSTATUS from SP_ZLOGIN_STATE(?)"));
  q.addBindValue(uid);
  if (!q.exec()) {
    *error = q.lastError().databaseText();
    return false;
  }
  if (q.next()) {
    st->exists = true;
    st->hash = q.value(0).toString();
    st->fails = q.value(1).toInt();
    st->limit = q.value(2).toInt();
    st->status = q.value(3).toString();
  }
  q.finish();
  return true;
}

// A wrong password, or none stored, costs as much as a wrong real one.
bool passwordMatches(const QString& typed, const QString& stored) {
  if (stored.trimmed().isEmpty()) {
    zsub::VerifyPassword(typed, zsub::DummyHash());
    return false;
  }
  return zsub::VerifyPassword(typed, stored);
}

bool locked(const UserState& st) { return st.limit != 0 && st.fails >= st.limit; }

bool recordFailure(Attachment& att, const QString& uid, QString* error) {
  return att.exec(QStringLiteral("execute procedure SP_ZLOGIN_FAILED(?, ?)"),
                  {uid, QDateTime(QDate::currentDate(), QTime(0, 0))}, error);
}

}  // namespace

KvLoginService::KvLoginService(KvDbConfig owner) : owner_(std::move(owner)) {
  zsub::DummyHash();  // made now rather than during someone's login
}

KvAnswer KvLoginService::Login(const QString& userId, const QString& password, bool testingServer) {
  const QString uid = userId;
  if (testingServer && uid != QLatin1String("TEST") && uid != QLatin1String("SUPERVISOR"))
    return outcome(QStringLiteral("TESTSERVER"));

  Attachment att(owner_);
  if (!att.isOpen()) return dbFail(att.error());
  UserState st;
  QString err;
  if (!readState(att, uid, &st, &err)) return dbFail(err);
  // An unknown user is answered as a wrong password, after a check of the
  // same cost: the answer tells a guesser nothing about which users exist.
  if (!st.exists) {
    zsub::VerifyPassword(password, zsub::DummyHash());
    return outcome(QStringLiteral("BADPASSWORD"));
  }
  if (st.status == QLatin1String("X")) return outcome(QStringLiteral("INVALID"));
  if (locked(st)) return outcome(QStringLiteral("LOCKED"));
  if (!passwordMatches(password, st.hash)) {
    if (!recordFailure(att, uid, &err)) return dbFail(err);
    return outcome(QStringLiteral("BADPASSWORD"));
  }

  // The user's row, as the login window reads it, only for who proved the
  // password (the password column is masked by the engine, and empty anyway).
  KvAnswer row;
  {
    KvSqlEngine engine(att.db());
    row = engine.MetaSql(
        QStringLiteral(" SELECT UserID, UserPassword, FailLoginCount, SuccessLoginCount, LevelNo, Usertypeno, "
                       "Section, LoadAllRecordOverride, Status,ShowWHWarning FROM ML_USR WHERE UserID = ") +
            kvsql::Quote(uid),
        0, nullptr);
  }
  if (!row.ok()) return row;
  if (!att.exec(QStringLiteral("execute procedure SP_ZLOGIN_SUCCEEDED(?)"), {uid}, &err)) return dbFail(err);
  row.extra.insert(QStringLiteral("outcome"), QStringLiteral("OK"));
  return row;
}

KvAnswer KvLoginService::ChangePassword(const QString& userId, const QString& oldPassword,
                                        const QString& newPassword) {
  if (oldPassword.trimmed().isEmpty() || newPassword.trimmed().isEmpty()) return outcome(QStringLiteral("EMPTY"));
  Attachment att(owner_);
  if (!att.isOpen()) return dbFail(att.error());
  UserState st;
  QString err;
  if (!readState(att, userId, &st, &err)) return dbFail(err);
  if (!st.exists) {
    zsub::VerifyPassword(oldPassword, zsub::DummyHash());
    return outcome(QStringLiteral("NOUSER"));
  }
  if (st.status == QLatin1String("X")) return outcome(QStringLiteral("INVALID"));
  if (locked(st)) return outcome(QStringLiteral("LOCKED"));
  if (!passwordMatches(oldPassword, st.hash)) {
    if (!recordFailure(att, userId, &err)) return dbFail(err);
    return outcome(QStringLiteral("BADOLD"));
  }
  if (!att.exec(QStringLiteral("execute procedure SP_ZSETPASSWORD(?, ?)"),
                {userId, zsub::HashPassword(newPassword)}, &err))
    return dbFail(err);
  return outcome(QStringLiteral("OK"));
}

namespace {
// For another user: the edit right of the user program (level 99 holds every
// right) and a level above that user's. One's own password may always be set.
bool maySetPasswords(Attachment& att, const QString& byUser, const QString& userId, QString* error) {
  QSqlQuery q(att.db());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("select OFUNCTIONAUTH, OSUPER from SP_ZUSERRIGHTS(?, 'ZUSRMAS')"));
  q.addBindValue(byUser.left(30));
  if (!q.exec()) {
    *error = q.lastError().databaseText();
    return false;
  }
  if (!q.next()) return false;
  const QString rights = q.value(0).toString();
  if (q.value(1).toString() != QLatin1String("Y") && rights.mid(2, 1) != QLatin1String("Y")) return false;
  q.finish();
  if (byUser == userId) return true;
  q.prepare(QStringLiteral("select (select coalesce(LEVELNO, 0) from ML_USR where USERID = ?), "
                           "(select coalesce(LEVELNO, 0) from ML_USR where USERID = ?) from RDB$DATABASE"));
  q.addBindValue(byUser.left(10));
  q.addBindValue(userId.left(10));
  if (!q.exec()) {
    *error = q.lastError().databaseText();
    return false;
  }
  // An unknown target is let through here and answered NOUSER as before.
  return q.next() && (q.value(1).isNull() || q.value(0).toInt() > q.value(1).toInt());
}
}  // namespace

KvAnswer KvLoginService::SetPassword(const QString& userId, const QString& newPassword, const QString& byUser,
                                     bool unlock) {
  if (newPassword.trimmed().isEmpty()) return outcome(QStringLiteral("EMPTY"));
  Attachment att(owner_);
  if (!att.isOpen()) return dbFail(att.error());
  QString err;
  if (!byUser.isEmpty()) {
    const bool allowed = maySetPasswords(att, byUser, userId, &err);
    if (!err.isEmpty()) return dbFail(err);
    if (!allowed) return outcome(QStringLiteral("DENIED"));
  }
  UserState st;
  if (!readState(att, userId, &st, &err)) return dbFail(err);
  if (!st.exists) return outcome(QStringLiteral("NOUSER"));
  const QString hash = zsub::HashPassword(newPassword);
  if (!att.db().transaction()) return dbFail(att.db().lastError().text());
  const bool done =
      att.exec(QStringLiteral("execute procedure SP_ZSETPASSWORD(?, ?)"), {userId, hash}, &err) &&
      (!unlock || att.exec(QStringLiteral("update ML_USR set FAILLOGINCOUNT = 0 where USERID = ?"), {userId}, &err));
  if (!done || !att.db().commit()) {
    if (err.isEmpty()) err = att.db().lastError().text();
    att.db().rollback();
    return dbFail(err);
  }
  return outcome(QStringLiteral("OK"));
}

bool KvLoginService::MayHoldSession(const QString& userId, QString* error) {
  Attachment att(owner_);
  if (!att.isOpen()) {
    *error = att.error();
    return false;
  }
  UserState st;
  if (!readState(att, userId, &st, error)) return false;
  return st.exists && st.status != QLatin1String("X") && !locked(st);
}

bool KvLoginService::BuildRoles(const QString& appUser, QStringList* rebuilt, QString* error) {
  Attachment att(owner_);
  if (!att.isOpen()) {
    *error = att.error();
    return false;
  }
  for (int attempt = 0;; ++attempt) {
    QStringList users;
    QString text;
    if (att.db().transaction()) {
      QSqlQuery q(att.db());
      q.setForwardOnly(true);
      q.prepare(QStringLiteral("select OUSERID from KV_ROLES_BUILD(?)"));
      q.addBindValue(appUser);
      bool ok = q.exec();
      while (ok && q.next()) users << q.value(0).toString().trimmed();
      if (!ok) text = q.lastError().databaseText();
      q.finish();
      if (ok && att.db().commit()) {
        if (rebuilt) *rebuilt << users;
        return true;
      }
      if (text.isEmpty()) text = att.db().lastError().text();
      att.db().rollback();
    } else {
      text = att.db().lastError().text();
    }
    // Another server rebuilding at the same moment: its turn first.
    if (attempt < 20 && kvdb::IsConflict(text)) {
      kvdb::PauseAfterConflict(attempt + 1);
      continue;
    }
    *error = text;
    return false;
  }
}

QString KvLoginService::SessionRole(const QString& userId, const QString& appUser, QStringList* rebuilt, int* build,
                                    QString* error) {
  auto roleOf = [&](QString* role) {
    Attachment att(owner_);
    if (!att.isOpen()) {
      *error = att.error();
      return false;
    }
    QSqlQuery q(att.db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select ROLENAME, BUILT from ML_USRROLE where USERID = ?"));
    q.addBindValue(userId.left(10));
    if (!q.exec()) {
      *error = q.lastError().text();
      return false;
    }
    if (q.next()) {
      *role = q.value(0).toString().trimmed();
      *build = q.value(1).toInt();
    }
    q.finish();
    // A user the owner added without the triggers knowing (none should be)
    // gets a role now.
    if (role->isEmpty() && !att.exec(QStringLiteral("execute procedure KV_ROLE_DIRTY(?, 10)"), {userId.left(10)}, error))
      return false;
    return true;
  };
  QString role;
  if (!BuildRoles(appUser, rebuilt, error)) return {};
  if (!roleOf(&role)) return {};
  if (role.isEmpty() && (!BuildRoles(appUser, rebuilt, error) || !roleOf(&role))) return {};
  if (role.isEmpty()) *error = QStringLiteral("The user %1 has no database role").arg(userId);
  return role;
}
