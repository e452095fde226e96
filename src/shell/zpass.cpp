/*
 * The ZPASS dialog lets the logged-in user change the password. It has three masked boxes and save
 * and cancel buttons, and its texts are taken from a table by the form language. Save checks the
 * boxes locally and then sends one ChangePassword request through the master data module's client
 * connection. Each outcome the server reports is turned into a UserError naming the box to focus,
 * or into an Abort. Only the "OK" outcome shows the success message and closes the dialog.
 */
#include "shell/zpass.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QVBoxLayout>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "data/zdm_master.h"
#include "data/zrequest.h"
#include "forms/zregistry.h"
#include "trading/dm_master1.h"

namespace {
// Each entry is a key, the Chinese text and the English text. The label keys equal the labels'
// object names, which ApplyTexts uses to look them up.
const KvTextTable kTexts = {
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

}  // namespace

Tfrm_zpass::Tfrm_zpass(QWidget* parent) : Tfrm_zform(parent, QStringLiteral("ZPASS")) {
  setObjectName(QStringLiteral("frm_zpass"));
  QWidget* area = ClientArea();
  GroupBox1 = new QGroupBox(area);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* grid = new QGridLayout(GroupBox1);
  // Builds one label and masked password box pair and appends it below the previous pair. Each box
  // takes at most 10 characters in upper case, and the label's buddy is the box.
  auto row = [&](const char* label, const char* edit, QLabel*& l, QLineEdit*& e) {
    l = new QLabel(GroupBox1);
    l->setObjectName(QLatin1String(label));
    e = new QLineEdit(GroupBox1);
    e->setObjectName(QLatin1String(edit));
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    zsub::ForceUpperCase(e);
    e->setMaxLength(10);
    l->setBuddy(e);
    const int r = grid->rowCount();
    grid->addWidget(l, r, 0);
    grid->addWidget(e, r, 1);
  };
  row("lblOldPassword", "edt_oldpass", lblOldPassword, edt_oldpass);
  row("lblNewPassword", "edt_newpass", lblNewPassword, edt_newpass);
  row("lblRetypePassword", "edt_retype", lblRetypePassword, edt_retype);
  grid->setColumnStretch(1, 1);

  btn_save = new QPushButton(area);
  btn_save->setObjectName(QStringLiteral("btn_save"));
  btn_cancel = new QPushButton(area);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  // Enter in a box must not save half-typed passwords.
  btn_save->setAutoDefault(false);
  btn_cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_save);
  buttons->addWidget(btn_cancel);
  auto* v = new QVBoxLayout(area);
  v->setContentsMargins(18, 14, 18, 10);
  v->addWidget(GroupBox1);
  v->addStretch();
  v->addLayout(buttons);

  // Sets panel 0 of the form's status bar to 150 pixels.
  StatusBar()->SetPanelWidth(0, 150);
  resize(480, 260);
  // The texts are applied after every widget exists, because the labels are found through their
  // object names.
  ApplyTexts();

  // Save runs through RunAction, which receives what SavePassword throws. Cancel rejects the
  // dialog directly.
  connect(btn_save, &QPushButton::clicked, this, [this] { RunAction([this] { btn_saveClick(); }); });
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

Tfrm_zpass::~Tfrm_zpass() = default;

void Tfrm_zpass::ApplyTexts() {
  const QString lang = FormLanguage();
  SetDesignCaption(kTexts.Get("caption", lang));
  GroupBox1->setTitle(kTexts.Get("GroupBox1", lang));
  for (QLabel* l : {lblOldPassword, lblNewPassword, lblRetypePassword})
    l->setText(kTexts.Get(l->objectName().toLatin1().constData(), lang));
  btn_save->setText(kTexts.Get("btn_save", lang));
  btn_cancel->setText(kTexts.Get("btn_cancel", lang));
  btn_cancel->setToolTip(kTexts.Get("btn_cancel.hint", lang));
}

bool Tfrm_zpass::SavePassword() {
  const QString lang = FormLanguage();
  const QString oldPw = edt_oldpass->text();
  const QString newPw = edt_newpass->text();
  const QString retyped = edt_retype->text();
  // Boxes holding only spaces count as empty, but the untrimmed texts are the ones compared and
  // sent.
  if (oldPw.trimmed().isEmpty() || newPw.trimmed().isEmpty() || retyped.trimmed().isEmpty())
    throw zsub::UserError(kTexts.Get("empty", lang));
  // The old password can only be checked by the server, in the same request
  // that stores the new one; so the two new texts are compared first.
  if (newPw != retyped) throw zsub::UserError(kTexts.Get("mismatch", lang), edt_newpass->objectName());

  TdbOClientConnection* c = Tzdm_master::Instance() ? Tzdm_master::Instance()->client_connection : nullptr;
  // Without the master data module or its connection the save aborts before any request.
  if (!c) throw zsub::Abort();
  const QJsonObject a = c->Send(QJsonObject{{QStringLiteral("function"), QStringLiteral("ChangePassword")},
                                            {QStringLiteral("user"), MLglobal().UserCode()},
                                            {QStringLiteral("oldPassword"), oldPw},
                                            {QStringLiteral("newPassword"), newPw}});
  const int status = a.value(QLatin1String("status")).toInt();
  if (status != 200) {
    // The code in "error" is used, falling back to the HTTP-like status. It is reported by
    // HandleRequestError before the abort.
    HandleRequestError(a.value(QLatin1String("error")).toInt(status), a.value(QLatin1String("message")).toString());
    throw zsub::Abort();
  }
  const QString outcome = a.value(QLatin1String("outcome")).toString();
  // NOUSER returns false, so btn_saveClick shows nothing and the dialog stays open.
  if (outcome == QLatin1String("NOUSER")) return false;
  if (outcome == QLatin1String("BADOLD"))
    throw zsub::UserError(kTexts.Get("bad_old", lang), edt_oldpass->objectName());
  if (outcome == QLatin1String("EMPTY")) throw zsub::UserError(kTexts.Get("empty", lang));
  if (outcome == QLatin1String("LOCKED")) throw zsub::UserError(kTexts.Get("locked", lang));
  if (outcome == QLatin1String("INVALID")) throw zsub::UserError(kTexts.Get("invalid", lang));
  // Any outcome other than the listed ones, an empty one included, aborts.
  if (outcome != QLatin1String("OK")) throw zsub::Abort();
  return true;
}

void Tfrm_zpass::btn_saveClick() {
  // The success message and accept run only after a true result.
  if (!SavePassword()) return;
  zsub::ShowMsg(kTexts.Get("done", FormLanguage()), 0, FormLanguage());
  accept();
}

KV_REGISTER_WINDOW(Tfrm_zpass)
