#pragma once
#include <QString>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// Program "ZPASS": the logged-in user changes his own password. The old
// password is checked and the new one stored by the server ("ChangePassword").
class TPassRules {
 public:
  explicit TPassRules(KvContext context) : ctx_(context) {}

  // The window's texts, Chinese and English.
  static const KvTextTable& Texts();

  // Checks the three boxes and changes the session user's password; throws
  // zsub::UserError (naming the box to focus: "edt_oldpass", "edt_newpass")
  // when a check fails. True when it was changed; false when the session's
  // user no longer exists (nothing happens then).
  bool ChangePassword(const QString& oldPassword, const QString& newPassword, const QString& retyped,
                      const QString& language) const;

 private:
  KvContext ctx_;
};
