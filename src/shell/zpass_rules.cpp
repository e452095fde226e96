/*
 * Gives the same checks and outcome mapping as the ZPASS window without any widget. The boxes to
 * focus are named by fixed object-name strings. The request runs through RequestChangePassword
 * with the context's connection and the session's user code, and its outcome text picks the result
 * or the error.
 */
#include "shell/zpass_rules.h"

#include "CommonPgm/zsub_error.h"
#include "data/client/kvcall.h"
#include "shell/kvsession.h"

const KvTextTable& TPassRules::Texts() {
  // A function-local static, built on the first call and shared by every later call.
  static const KvTextTable texts = {
      {"caption", "Change User Preference", "Change User Preference"},
      {"GroupBox1", "修改密码", " Change Personal Login Password "},
      {"lblOldPassword", "老密码", "Old Password"},
      {"lblNewPassword", "新密码", "New Password"},
      {"lblRetypePassword", "再输新密码", "Retype Password"},
      {"btn_save", "保存修改", "保存修改"},
      {"btn_cancel", "取消关闭", "取消关闭"},
      {"btn_cancel.hint", "取消并退出", "取消并退出"},
      {"empty", "错误:密码不能为空 !", "错误:密码不能为空 !"},
      {"bad_old", "错误:老密码不正确 !", "错误:老密码不正确 !"},
      {"mismatch", "错误: 两次输入的新密码不相同 !", "错误: 两次输入的新密码不相同 !"},
      {"done", "新密码设置成功,下次登录请用新密码!", "新密码设置成功,下次登录请用新密码!"},
      // The server refuses a locked or cancelled user here as at login.
      {"locked", "错误:该用户已经被锁定!", "Error: this user is locked!"},
      {"invalid", "错误:无效的用户名!", "Error: invalid user!"},
  };
  return texts;
}

bool TPassRules::ChangePassword(const QString& oldPw, const QString& newPw, const QString& retyped,
                                const QString& lang) const {
  const KvTextTable& t = Texts();
  // Texts of spaces count as empty, but the untrimmed texts are compared and sent.
  if (oldPw.trimmed().isEmpty() || newPw.trimmed().isEmpty() || retyped.trimmed().isEmpty())
    throw zsub::UserError(t.Get("empty", lang));
  // The old password can only be checked by the server, in the same request
  // that stores the new one; so the two new texts are compared first.
  if (newPw != retyped) throw zsub::UserError(t.Get("mismatch", lang), QStringLiteral("edt_newpass"));

  const QString outcome = RequestChangePassword(ctx_.connection, ctx_.Session().UserCode(), oldPw, newPw);
  // NOUSER gives false with nothing changed. BADOLD, EMPTY, LOCKED and INVALID throw their
  // messages.
  if (outcome == QLatin1String("NOUSER")) return false;
  if (outcome == QLatin1String("BADOLD")) throw zsub::UserError(t.Get("bad_old", lang), QStringLiteral("edt_oldpass"));
  if (outcome == QLatin1String("EMPTY")) throw zsub::UserError(t.Get("empty", lang));
  if (outcome == QLatin1String("LOCKED")) throw zsub::UserError(t.Get("locked", lang));
  if (outcome == QLatin1String("INVALID")) throw zsub::UserError(t.Get("invalid", lang));
  // Any other outcome, an empty one included, aborts without a message of its own.
  if (outcome != QLatin1String("OK")) throw zsub::Abort();
  return true;
}
