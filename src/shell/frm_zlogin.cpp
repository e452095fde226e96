/*
 * Builds the login window: upper-cased user and password fields, a server and a port combo kept
 * hidden but still read, and OK and Close buttons. The constructor lays these out, applies the
 * texts and loads the saved server, port and user. OK packs the fields into TLoginRules::Input and
 * calls Login under RunAction. On success a modal Tfrm_zlogin2 runs first, then OpenMainMenu; a
 * version mismatch ends the application. Tfrm_login supplies the title and opens RunMainMenu, and
 * CreateLoginWindow registers it as the main window.
 */
#include "shell/frm_zlogin.h"

#include "shell/startup.h"
#include "shell/frm_zmainmenu.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "CommonPgm/zsub_util.h"
#include "data/zdm_master.h"
#include "shell/frm_zlogin2.h"
#include "shell/kvsession.h"

namespace {
const KvTextTable kTexts = {
    {"lblApplication", "系统名称: ", "System: "},
    {"lblCompany", "公司名称: ", "Company: "},
    {"lblUser", "用户编号", "User ID"},
    {"lblPassword", "用户密码", "Password"},
    {"btn_ok", "登录", "Login"},
    {"btn_close", "关闭", "Close"},
};

// Override cursors stack, so the loop pops every level rather than just the last.
void restoreCursor() {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}
}  // namespace

Tfrm_zlogin::Tfrm_zlogin(QWidget* parent, const QString& unitName) : Tfrm_zform(parent, unitName) {
  setObjectName(QStringLiteral("frm_zlogin"));
  // From here on dates are shown this way, whatever the system says.
  MLglobal().setRptDateFormat(QStringLiteral("yyyy/mm/dd"));

  QWidget* area = ClientArea();
  auto label = [area](const char* name) {
    auto* l = new QLabel(area);
    l->setObjectName(QLatin1String(name));
    return l;
  };
  lblApplication = label("lblApplication");
  lblApplicationName = label("lblApplicationName");
  lblCompany = label("lblCompany");
  lblCompanyName = label("lblCompanyName");
  lblUser = label("lblUser");
  lblPassword = label("lblPassword");
  lblCompanyName->setText(QStringLiteral(" ") + TLoginRules::CustomerName());

  EditUser = new QLineEdit(area);
  EditUser->setObjectName(QStringLiteral("EditUser"));
  // Input is forced to upper case here, and DoLogin upper-cases it again before sending.
  zsub::ForceUpperCase(EditUser);
  EditUser->setMaxLength(10);
  EditPassword = new QLineEdit(area);
  EditPassword->setObjectName(QStringLiteral("EditPassword"));
  zsub::ForceUpperCase(EditPassword);
  EditPassword->setEchoMode(QLineEdit::Password);
  // The platform may draw another bullet; the mask is the asterisk.
  EditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  lblUser->setBuddy(EditUser);
  lblPassword->setBuddy(EditPassword);

  btn_ok = new QPushButton(area);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  // Enter triggers login; Close has auto-default off so focusing it does not take that role.
  btn_ok->setDefault(true);
  btn_close = new QPushButton(area);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  btn_close->setAutoDefault(false);

  // The combo is disabled and hidden but still used: readDefaults writes the saved server into its
  // edit text and DoLogin reads it.
  ComboIP = new QComboBox(area);
  ComboIP->setObjectName(QStringLiteral("ComboIP"));
  ComboIP->setEditable(true);
  ComboIP->addItems({QStringLiteral("Local PC"), QStringLiteral("Auto Connect Server")});
  ComboIP->setCurrentIndex(0);
  ComboIP->setEnabled(false);
  ComboIP->hide();
  ComboPort = new QComboBox(area);
  ComboPort->setObjectName(QStringLiteral("ComboPort"));
  // The port label comes from the master data module when one exists, and is a fixed text
  // otherwise.
  ComboPort->addItem(Tzdm_master::Instance() ? Tzdm_master::Instance()->ServerPortLabel
                                             : QStringLiteral("5001 - Vantiro"));
  ComboPort->setCurrentIndex(0);
  ComboPort->hide();
  MLglobal().setFtpPath(QString());

  auto* grid = new QGridLayout;
  grid->addWidget(lblApplication, 0, 0);
  grid->addWidget(lblApplicationName, 0, 1);
  grid->addWidget(lblCompany, 1, 0);
  grid->addWidget(lblCompanyName, 1, 1);
  grid->addWidget(lblUser, 2, 0);
  grid->addWidget(EditUser, 2, 1);
  grid->addWidget(lblPassword, 3, 0);
  grid->addWidget(EditPassword, 3, 1);
  grid->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_close);
  auto* v = new QVBoxLayout(area);
  v->setContentsMargins(24, 18, 24, 12);
  v->addLayout(grid);
  v->addStretch();
  v->addLayout(buttons);

  // A small window: the version panel is narrower than on program windows.
  StatusBar()->SetPanelWidth(0, 150);
  SetStatusText(0, zsub::GetExeVersion());
  resize(470, 240);
  ApplyTexts();
  // This must run after ComboPort is filled, since the saved defaults are looked up by its current
  // text.
  readDefaults();

  connect(btn_ok, &QPushButton::clicked, this, &Tfrm_zlogin::btn_okClick);
  connect(btn_close, &QPushButton::clicked, this, &QDialog::close);
}

Tfrm_zlogin::~Tfrm_zlogin() = default;

void Tfrm_zlogin::ApplyTexts() {
  const QString lang = FormLanguage();
  // Each widget's object name doubles as its key in the text table; the cast decides whether a
  // label or a button receives the text.
  for (QWidget* w : std::initializer_list<QWidget*>{lblApplication, lblCompany, lblUser, lblPassword, btn_ok, btn_close}) {
    const QByteArray key = w->objectName().toLatin1();
    const QString text = kTexts.Get(key.constData(), lang);
    if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
    if (auto* b = qobject_cast<QPushButton*>(w)) b->setText(text);
  }
}

void Tfrm_zlogin::SetApplication(const QString& title, const QString& name) {
  SetDesignCaption(title);
  lblApplicationName->setText(name);
}

void Tfrm_zlogin::readDefaults() {
  // The saved port is stored as a combo index. A non-number or an out-of-range value selects 0;
  // with one port entry, a saved "1" also gives 0.
  const TLoginRules::Defaults d = TLoginRules::ReadDefaults(TLoginRules::PortOf(ComboPort->currentText()));
  if (!d.server.isEmpty()) ComboIP->setEditText(d.server);
  bool ok = false;
  const int idx = d.port.toInt(&ok);
  ComboPort->setCurrentIndex(ok && idx >= 0 && idx < ComboPort->count() ? idx : 0);
  EditUser->setText(d.userId.toUpper());
}

void Tfrm_zlogin::showEvent(QShowEvent* event) {
  Tfrm_zform::showEvent(event);
  // After the window system has given the window its first focus.
  QTimer::singleShot(0, this, [this] {
    if (EditUser->text().isEmpty())
      EditUser->setFocus();
    else
      EditPassword->setFocus();
  });
}

void Tfrm_zlogin::DoLogin() {
  TLoginRules::Input in;
  in.serverChoice = ComboIP->currentText();
  in.portEntry = ComboPort->currentText();
  in.portIndex = ComboPort->currentIndex();
  in.userId = EditUser->text().toUpper();
  in.password = EditPassword->text().toUpper();
  rules_.Login(in);
}

void Tfrm_zlogin::btn_okClick() {
  // The button is disabled for the duration of the call, so a second click cannot start another
  // login.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  btn_ok->setEnabled(false);
  bool ok = false;
  try {
    // A UserError gets the normal cursor back before it is rethrown to RunAction for its message
    // box. A VersionMismatch caught outside ends the program instead of returning to the form.
    ok = RunAction([this] {
      try {
        DoLogin();
      } catch (const zsub::UserError&) {
        restoreCursor();  // the message box needs the normal cursor
        throw;
      }
    });
  } catch (const TLoginRules::VersionMismatch&) {
    restoreCursor();
    Terminate();
    return;
  }
  // The password is cleared whether or not the login succeeded.
  EditPassword->clear();
  btn_ok->setEnabled(true);
  restoreCursor();
  if (ok) AfterLogin();
}

void Tfrm_zlogin::AfterLogin() {
  {
    // The status window is scoped so it is destroyed before the main menu runs.
    Tfrm_zlogin2 status(this);
    status.exec();
  }
  OpenMainMenu();
}

void Tfrm_zlogin::Terminate() {
  // exit only queues the event loop's end, so the window is also closed directly.
  QCoreApplication::exit(0);
  close();
}

Tfrm_login::Tfrm_login(QWidget* parent) : Tfrm_zlogin(parent, QStringLiteral("LOGIN")) {
  setObjectName(QStringLiteral("frm_login"));
  SetApplication(QString::fromUtf8(startup::ApplicationTitle), QStringLiteral(" Kelvora "));
}

void Tfrm_login::OpenMainMenu() { RunMainMenu(); }

QWidget* CreateLoginWindow() {
  auto* w = new Tfrm_login();
  // The login window is registered as the application's main window as soon as it is created.
  Tfrm_zform::SetMainWindow(w);
  return w;
}
