#include "data/server/kvlogin.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "CommonPgm/zpassword.h"
#include "data/server/kvengine.h"
#include "data/kvsql.h"

namespace {
KvAnswer outcome(const QString& o) {
  KvAnswer a;
  a.extra.insert(QStringLiteral("outcome"), o);
  return a;
}
}  // namespace

KvAnswer KvLoginService::Login(const QString& userId, const QString& password, bool testingServer) {
  const QString uid = userId;
  if (testingServer && uid != QLatin1String("TEST") && uid != QLatin1String("SUPERVISOR"))
    return outcome(QStringLiteral("TESTSERVER"));

  QSqlQuery q(engine_.db());
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("select USERPASSWORD, FAILLOGINCOUNT, "
                             "(select first 1 USERLOGINMAXTRY from SETUP) as MAXTRY "
                             "from ML_USR where USERID = ") +
              kvsql::Quote(uid)))
    return KvAnswer::Fail(500, kverr::Database, q.lastError().databaseText());
  if (!q.next()) return outcome(QStringLiteral("NOUSER"));
  const QString stored = q.value(0).toString();
  const int fails = q.value(1).toInt();
  const int limit = q.value(2).toInt();
  q.finish();

  // The visible row, as the login window reads it (the password column is
  // masked by the engine).
  KvAnswer row = engine_.MetaSql(
      QStringLiteral(" SELECT UserID, UserPassword, FailLoginCount, SuccessLoginCount, LevelNo, Usertypeno, "
                     "Section, LoadAllRecordOverride, Status,ShowWHWarning FROM ML_USR WHERE UserID = ") +
          kvsql::Quote(uid),
      0, nullptr);
  if (!row.ok()) return row;
  auto result = [&](const QString& o) {
    row.extra.insert(QStringLiteral("outcome"), o);
    return row;
  };

  QSqlQuery st(engine_.db());
  st.exec(QStringLiteral("select STATUS from ML_USR where USERID = ") + kvsql::Quote(uid));
  if (st.next() && st.value(0).toString() == QLatin1String("X")) return result(QStringLiteral("INVALID"));
  st.finish();

  if (limit != 0 && fails >= limit) return result(QStringLiteral("LOCKED"));

  if (!zsub::VerifyPassword(password, stored)) {
    KvAnswer u = engine_.ExecSql(QStringLiteral(" Update ml_usr set LastLoginTime=") +
                                 kvsql::QuoteDate(QDate::currentDate()) +
                                 QStringLiteral(", LastLoginStatus='Fail', FailLoginCount=FailLoginCount+1") +
                                 QStringLiteral(" where UserID=") + kvsql::Quote(uid));
    if (!u.ok()) return u;
    return result(QStringLiteral("BADPASSWORD"));
  }
  KvAnswer u = engine_.ExecSql(QStringLiteral("Update ml_usr set SuccessLoginCount=SuccessLoginCount+1 where UserID=") +
                               kvsql::Quote(uid));
  if (!u.ok()) return u;
  return result(QStringLiteral("OK"));
}

KvAnswer KvLoginService::ChangePassword(const QString& userId, const QString& oldPassword,
                                        const QString& newPassword) {
  if (oldPassword.trimmed().isEmpty() || newPassword.trimmed().isEmpty()) return outcome(QStringLiteral("EMPTY"));
  QSqlQuery q(engine_.db());
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("SELECT UserID, UserPassword FROM ML_USR WHERE UserID = ") + kvsql::Quote(userId)))
    return KvAnswer::Fail(500, kverr::Database, q.lastError().databaseText());
  if (!q.next()) return outcome(QStringLiteral("NOUSER"));
  const QString stored = q.value(1).toString();
  q.finish();
  if (!zsub::VerifyPassword(oldPassword, stored)) return outcome(QStringLiteral("BADOLD"));
  KvAnswer u = engine_.ExecSql(QStringLiteral(" Update ml_usr set UserPassword=") +
                               kvsql::Quote(zsub::HashPassword(newPassword)) +
                               QStringLiteral(" WHERE UserID = ") + kvsql::Quote(userId));
  if (!u.ok()) return u;
  return outcome(QStringLiteral("OK"));
}
