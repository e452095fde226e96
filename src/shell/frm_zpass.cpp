/*
 * Lets the logged-in user change the password, with three masked upper-case boxes and Save and
 * Cancel buttons. Save runs inside RunAction and passes the three texts to
 * TPassRules::ChangePassword. When that returns true, a done message is shown and the window is
 * accepted; when it returns false, the window stays open and nothing is shown. Cancel rejects
 * without any checks.
 */
#include "shell/frm_zpass.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "CommonPgm/zsub_ui.h"
#include "forms/zregistry.h"
#include "shell/zpass_rules.h"

namespace {
// This is the same text table TPassRules uses, so the window's texts and the rules' messages come
// from one table.
const KvTextTable& kTexts = TPassRules::Texts();
}  // namespace

Tfrm_zpass::Tfrm_zpass(QWidget* parent) : Tfrm_zform(parent, QStringLiteral("ZPASS")) {
  setObjectName(QStringLiteral("frm_zpass"));
  QWidget* area = ClientArea();
  GroupBox1 = new QGroupBox(area);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* grid = new QGridLayout(GroupBox1);
  // Each call adds a masked box limited to 10 characters, which zsub::ForceUpperCase keeps in
  // upper case, and makes the label its buddy.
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

  StatusBar()->SetPanelWidth(0, 150);
  resize(480, 260);
  ApplyTexts();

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
  // The form's language is passed so that the rules' messages match the window.
  return TPassRules(KvContext::Framework())
      .ChangePassword(edt_oldpass->text(), edt_newpass->text(), edt_retype->text(), FormLanguage());
}

void Tfrm_zpass::btn_saveClick() {
  // False ends silently with the window still open; an exception from the rules also skips the
  // message and accept.
  if (!SavePassword()) return;
  zsub::ShowMsg(kTexts.Get("done", FormLanguage()), 0, FormLanguage());
  accept();
}

// Registers the window with the registry from forms/zregistry.h, so it can be created by class
// name rather than constructed here.
KV_REGISTER_WINDOW(Tfrm_zpass)
