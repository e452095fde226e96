#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>

#include "CommonPgm/zsub_ui.h"
#include "forms/zregistry.h"
#include "kvsession.h"
#include "CommonPgm/zsub_error.h"
#include "shell/frm_zpass.h"
#include "shell/zpass_rules.h"

namespace {
struct Messages {
  Messages()
      : hook([this](const QString& text, int kind) {
          shown << QStringLiteral("%1:%2").arg(kind).arg(text);
          return int(QMessageBox::Yes);
        }) {}
  QStringList shown;
  zsub::ScopedShowMsgHook hook;
};

// On a connection of its own: a login ends the earlier session of its
// connection, which the window's connection shares.
QString LoginOutcome(KvTestSession& s, const QString& user, const QString& password) {
  KvWireClient c;
  c.setEndpoint("127.0.0.1", s.server().port(), s.server().db().secret());
  c.setCertificate(s.server().db().certificate());
  return c.request(QJsonObject{{"function", "Login"}, {"user", user}, {"password", password}})
      .value("outcome")
      .toString();
}
}  // namespace

TEST(PasswordWindow, RegisteredControlsAndCaptions) {
  KvTestSession s;
  std::unique_ptr<QDialog> d(kvforms::CreateProgramWindow("ZPASS"));
  auto* w = qobject_cast<Tfrm_zpass*>(d.get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->DesignCaption(), "Change User Preference");
  EXPECT_EQ(w->GroupBox1->title(), "修改密码");
  EXPECT_EQ(w->lblOldPassword->text(), "老密码");
  EXPECT_EQ(w->lblNewPassword->text(), "新密码");
  EXPECT_EQ(w->lblRetypePassword->text(), "再输新密码");
  EXPECT_EQ(w->btn_save->text(), "保存修改");
  EXPECT_EQ(w->btn_cancel->text(), "取消关闭");
  EXPECT_EQ(w->btn_cancel->toolTip(), "取消并退出");
  for (QLineEdit* e : {w->edt_oldpass, w->edt_newpass, w->edt_retype}) {
    EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    EXPECT_EQ(e->maxLength(), 10);
    e->setText("abc");
    EXPECT_EQ(e->text(), "ABC");
  }

  w->SetFormLanguage("E");
  EXPECT_EQ(w->GroupBox1->title(), " Change Personal Login Password ");
  EXPECT_EQ(w->lblOldPassword->text(), "Old Password");
  EXPECT_EQ(w->lblNewPassword->text(), "New Password");
  EXPECT_EQ(w->lblRetypePassword->text(), "Retype Password");

  w->show();
  w->btn_cancel->click();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->result(), QDialog::Rejected);
}

TEST(PasswordWindow, RefusedChangesKeepTheWindowAndThePassword) {
  struct Case {
    const char* name;
    QString oldPw, newPw, retyped;
    QString message;
    const char* focus;  // the box that gets the focus, if any
  } cases[] = {
      {"old blank", "", "NEW1", "NEW1", "1:错误:密码不能为空 !", nullptr},
      {"new only blanks", "SUPERVISOR", "  ", "  ", "1:错误:密码不能为空 !", nullptr},
      {"retyped blank", "SUPERVISOR", "NEW1", "", "1:错误:密码不能为空 !", nullptr},
      {"old wrong", "WRONG", "NEW1", "NEW1", "1:错误:老密码不正确 !", "edt_oldpass"},
      {"retyped differs", "SUPERVISOR", "NEW1", "NEW2", "1:错误: 两次输入的新密码不相同 !", "edt_newpass"},
      // Compared before the server is asked, so it wins over a wrong old one.
      {"both wrong", "WRONG", "NEW1", "NEW2", "1:错误: 两次输入的新密码不相同 !", "edt_newpass"},
  };
  KvTestSession s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Messages msgs;
    Tfrm_zpass w;
    w.show();
    QApplication::setActiveWindow(&w);
    w.edt_oldpass->setText(c.oldPw);
    w.edt_newpass->setText(c.newPw);
    w.edt_retype->setText(c.retyped);
    w.btn_save->click();
    EXPECT_EQ(msgs.shown, QStringList{c.message});
    EXPECT_TRUE(w.isVisible());
    if (c.focus) EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus);
    EXPECT_EQ(LoginOutcome(s, "SUPERVISOR", "SUPERVISOR"), "OK");
  }
}

TEST(PasswordWindow, SavesTheNewPassword) {
  KvTestSession s;
  Messages msgs;
  Tfrm_zpass w;
  w.show();
  w.edt_oldpass->setText("SUPERVISOR");
  w.edt_newpass->setText("NEW1");
  w.edt_retype->setText("NEW1");
  w.btn_save->click();
  EXPECT_EQ(msgs.shown, QStringList{"0:新密码设置成功,下次登录请用新密码!"});
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(LoginOutcome(s, "SUPERVISOR", "NEW1"), "OK");
  EXPECT_EQ(LoginOutcome(s, "SUPERVISOR", "SUPERVISOR"), "BADPASSWORD");
  // The change ended the old token; the program's other connections, which
  // were handed it at login, carry on under the renewed one.
  for (TdbOClientConnection* c : {s.m1().client_connection, s.zdm().client_connection}) {
    const QJsonObject a = c->Send(QJsonObject{{"function", "MetaSql"}, {"sql", "select USERID from ML_USR where USERID = 'SUPERVISOR'"}});
    EXPECT_EQ(a.value("status").toInt(), 200) << QJsonDocument(a).toJson().toStdString();
  }
}

TEST(PasswordWindow, VanishedUserChangesNothing) {
  KvTestSession s("GHOST");
  Messages msgs;
  Tfrm_zpass w;
  w.show();
  w.edt_oldpass->setText("SUPERVISOR");
  w.edt_newpass->setText("NEW1");
  w.edt_retype->setText("NEW1");
  w.btn_save->click();
  EXPECT_TRUE(msgs.shown.isEmpty()) << msgs.shown.join('\n').toStdString();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(LoginOutcome(s, "SUPERVISOR", "SUPERVISOR"), "OK");
}

// The rules without a window: the same route the window takes, on the
// session's connection; a refusal names the box to focus.
// A second try too soon after a wrong old password is told to wait, in the
// login window's words; the server looked at no password, so even the
// right one changes nothing yet.
TEST(PasswordRules, ChangeTooSoonAfterAWrongOldPasswordIsToldToWait) {
  KvTestSession s("SUPERVISOR", [](KvServerOptions& o) { o.loginDelayMs = o.loginDelayMaxMs = 60000; });
  const TPassRules rules(KvContext::Framework());
  EXPECT_THROW(rules.ChangePassword("WRONG", "NEW1", "NEW1", "E"), zsub::UserError);
  try {
    rules.ChangePassword("SUPERVISOR", "NEW1", "NEW1", "E");
    ADD_FAILURE() << "a change inside the wait went through";
  } catch (const zsub::UserError& e) {
    EXPECT_TRUE(QRegularExpression("^错误:登录失败次数过多,请 (5\\d|60) 秒后再试!$").match(e.text()).hasMatch())
        << e.text().toStdString();
    EXPECT_EQ(e.field(), "edt_oldpass");
  }
  EXPECT_EQ(LoginOutcome(s, "SUPERVISOR", "SUPERVISOR"), "");  // still waiting (429): the old one stands
}

TEST(PasswordRules, ChangeThroughTheServer) {
  KvTestSession s;
  const TPassRules rules(KvContext::Framework());
  try {
    rules.ChangePassword("WRONG", "NEW1", "NEW1", "E");
    ADD_FAILURE() << "a wrong old password was accepted";
  } catch (const zsub::UserError& e) {
    EXPECT_EQ(e.text(), "错误:老密码不正确 !");
    EXPECT_EQ(e.field(), "edt_oldpass");
  }
  EXPECT_TRUE(rules.ChangePassword("SUPERVISOR", "NEW1", "NEW1", "E"));
  EXPECT_EQ(LoginOutcome(s, "SUPERVISOR", "NEW1"), "OK");
}

