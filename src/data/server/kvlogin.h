#pragma once
#include <QString>

#include "data/server/kvanswer.h"

class KvSqlEngine;

// The user checks of a login, run next to the data so that the stored
// password form never travels. Outcomes, in the order they are checked:
//   "TESTSERVER"  only TEST and SUPERVISOR may use the testing server
//   "NOUSER"      no such user
//   "INVALID"     user status "X"
//   "LOCKED"      failed-login limit reached (counter unchanged)
//   "BADPASSWORD" counter + 1, last status "Fail", last login time today
//   "OK"          success counter + 1
// The answer carries the outcome in "outcome" and, whenever the user exists,
// the user's row without the password.
class KvLoginService {
 public:
  explicit KvLoginService(KvSqlEngine& engine) : engine_(engine) {}
  KvAnswer Login(const QString& userId, const QString& password, bool testingServer);
  // Outcomes: "OK", "NOUSER", "BADOLD" (old password wrong), "EMPTY".
  KvAnswer ChangePassword(const QString& userId, const QString& oldPassword, const QString& newPassword);

 private:
  KvSqlEngine& engine_;
};
