#pragma once
#include <QString>

#include "data/server/kvanswer.h"
#include "data/server/kvdatabase.h"

class KvSqlEngine;

// The user checks of a login, run next to the data so that the stored
// password form never travels. Outcomes, in the order they are checked:
//   "TESTSERVER"  only TEST and SUPERVISOR may use the testing server
//   "BADPASSWORD" no such user (nothing changes), answered exactly as a wrong password
//   "INVALID"     user status "X"
//   "LOCKED"      failed-login limit reached (counter unchanged)
//   "BADPASSWORD" wrong password: counter + 1, last status "Fail", last login time today
//   "OK"          success counter + 1
// The answer carries the outcome in "outcome" and, for "OK" only, the user's
// row without the password.
//
// The hashes (ML_USRPWD) and the procedures that read and write them belong
// to the database owner, so the service works on the owner's configuration,
// never on the request path's attachment. Every call attaches in the calling
// thread and detaches before it returns: calls may come from any number of
// threads at once.
class KvLoginService {
 public:
  explicit KvLoginService(KvDbConfig owner);

  KvAnswer Login(const QString& userId, const QString& password, bool testingServer);
  // Outcomes, in this order: "EMPTY" (old or new blank), "NOUSER", "INVALID",
  // "LOCKED" (as for Login; nothing changes), "BADOLD" (old password wrong:
  // counted as a failed login, as Login's BADPASSWORD), "OK" (new hash stored).
  // No row in any case.
  KvAnswer ChangePassword(const QString& userId, const QString& oldPassword, const QString& newPassword);
  // Sets a user's password without the old one. `byUser` is the session user
  // who asks: for another user it needs the edit right of the user program
  // ZUSRMAS and a level above that user's; empty means the installation's
  // administrator (kelvora-db). `unlock` also
  // clears the failed-login counter, in the same transaction. Outcomes, in
  // this order: "EMPTY" (blank password), "DENIED", "NOUSER", "OK".
  KvAnswer SetPassword(const QString& userId, const QString& newPassword, const QString& byUser, bool unlock);
  // Whether the user may keep a session: exists, status not "X", not locked.
  // False with *error filled when the database cannot tell.
  bool MayHoldSession(const QString& userId, QString* error);

  // The database role a logged-in user's requests work under, once every
  // role marked for rebuilding holds what the rights give (*rebuilt: the
  // users whose roles were rebuilt). `appUser` is the request path's
  // database user. Empty, with *error, when the database cannot tell.
  // *build: how often that role was rebuilt, by any server.
  QString SessionRole(const QString& userId, const QString& appUser, QStringList* rebuilt, int* build,
                      QString* error);
  // Rebuilds the roles marked for it (after rights, users or programs
  // changed); *rebuilt: whose.
  bool BuildRoles(const QString& appUser, QStringList* rebuilt, QString* error);

 private:
  KvDbConfig owner_;
};
