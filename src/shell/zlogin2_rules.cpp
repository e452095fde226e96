/*
 * Reads and updates the session user's login record for program ZLOGIN2. Load selects the ml_usr
 * row for the session's user code and turns its fields into display text. The other two calls each
 * run one stored procedure on the context's connection without naming any user.
 */
#include "shell/zlogin2_rules.h"

#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "forms/zform_rules.h"
#include "shell/kvsession.h"

TLogin2Rules::Status TLogin2Rules::Load() const {
  const TMLglobal& g = ctx_.Session();
  const auto q = ctx_.Select(
      QStringLiteral("select UserID, LastLoginTime, LastLoginStatus, FailLoginCount, SuccessLoginCount "
                     "from ml_usr where UserID=") +
      kvsql::Quote(g.UserCode()));
  Status s;
  s.found = q->HasRows();
  // With no row, found stays false and every text field stays empty.
  if (!s.found) return s;
  s.userId = q->AsString(QStringLiteral("UserID")).trimmed();
  const QDateTime last = q->AsDateTime(QStringLiteral("LastLoginTime"));
  // A failed attempt stores a date only; a good one the time as well.
  if (last.isValid()) {
    s.lastLogin = kvforms::FormatSessionDate(last, g.RptDateFormat());
    // Midnight is read as the date-only mark of a failed attempt, so a good login at exactly
    // 00:00:00 also shows no time.
    if (last.time() != QTime(0, 0)) s.lastLogin += last.toString(QStringLiteral(" hh:mm:ss"));
  }
  s.lastStatus = q->AsString(QStringLiteral("LastLoginStatus")).trimmed();
  // The counters become text for display; for example, 3 gives "3".
  s.failCount = QString::number(q->AsInteger(QStringLiteral("FailLoginCount")));
  s.successCount = QString::number(q->AsInteger(QStringLiteral("SuccessLoginCount")));
  return s;
}

void TLogin2Rules::RecordLogin() const {
  // The database's own procedure: a session may write no user row itself.
  ctx_.Exec(QStringLiteral("execute procedure SP_ZMYLOGIN_RECORD"));
}

void TLogin2Rules::ResetFailCount() const {
  ctx_.Exec(QStringLiteral("execute procedure SP_ZMYLOGIN_RESETFAILS"));
}
