#include "shell/zlogin_window.h"

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "CommonPgm/zsub_util.h"
#include "data/zdm_master.h"
#include "trading/dm_master1.h"

namespace {
class UpperValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};
}  // namespace

Tfrm_login::Tfrm_login(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frm_login"));
  setWindowTitle(QStringLiteral("Kelvora单机版"));
  MLglobal().setRptDateFormat(QStringLiteral("yyyy/mm/dd"));

  lblApplication = new QLabel(QStringLiteral("系统名称: "), this);
  lblApplicationName = new QLabel(QStringLiteral(" Kelvora "), this);
  lblCompany = new QLabel(QStringLiteral("公司名称: "), this);
  lblCompanyName = new QLabel(QStringLiteral(" ") + TLoginRules::CustomerName(), this);
  lblUser = new QLabel(QStringLiteral("用户编号"), this);
  lblPassword = new QLabel(QStringLiteral("用户密码"), this);
  EditUser = new QLineEdit(this);
  EditUser->setObjectName(QStringLiteral("EditUser"));
  EditUser->setValidator(new UpperValidator(EditUser));
  EditUser->setMaxLength(10);
  EditPassword = new QLineEdit(this);
  EditPassword->setObjectName(QStringLiteral("EditPassword"));
  EditPassword->setValidator(new UpperValidator(EditPassword));
  EditPassword->setEchoMode(QLineEdit::Password);
  btn_ok = new QPushButton(QStringLiteral("登录"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_ok->setDefault(true);
  btn_close = new QPushButton(QStringLiteral("关闭"), this);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  ComboIP = new QComboBox(this);
  ComboIP->setObjectName(QStringLiteral("ComboIP"));
  ComboIP->setEditable(true);
  ComboIP->addItems({QStringLiteral("Local PC"), QStringLiteral("Auto Connect Server")});
  ComboIP->setCurrentIndex(0);
  ComboIP->setEnabled(false);
  ComboIP->hide();
  ComboPort = new QComboBox(this);
  ComboPort->setObjectName(QStringLiteral("ComboPort"));
  const QString label = Tzdm_master::Instance() ? Tzdm_master::Instance()->ServerPortLabel : QStringLiteral("5001 - Vantiro");
  ComboPort->addItem(label);
  ComboPort->setCurrentIndex(0);
  ComboPort->hide();
  StatusBar = new QStatusBar(this);
  StatusBar->showMessage(zsub::GetExeVersion());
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
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_close);
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addLayout(buttons);
  v->addWidget(StatusBar);
  resize(380, 220);

  // Login defaults of this port.
  const TLoginRules::Defaults d = TLoginRules::ReadDefaults(TLoginRules::PortOf(ComboPort->currentText()));
  if (!d.server.isEmpty()) ComboIP->setEditText(d.server);
  bool ok = false;
  const int idx = d.port.toInt(&ok);
  ComboPort->setCurrentIndex(ok && idx >= 0 && idx < ComboPort->count() ? idx : 0);
  EditUser->setText(d.userId.toUpper());

  connect(btn_ok, &QPushButton::clicked, this, &Tfrm_login::btn_okClick);
  connect(btn_close, &QPushButton::clicked, this, &QDialog::close);
}

void Tfrm_login::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  QTimer::singleShot(0, this, [this] {
    if (EditUser->text().isEmpty())
      EditUser->setFocus();
    else
      EditPassword->setFocus();
  });
}

bool Tfrm_login::DoLogin() {
  TLoginRules::Input in;
  in.serverChoice = ComboIP->currentText();
  in.portEntry = ComboPort->currentText();
  in.portIndex = ComboPort->currentIndex();
  in.userId = EditUser->text().toUpper();
  in.password = EditPassword->text().toUpper();
  rules_.Login(in);
  return true;
}

void Tfrm_login::btn_okClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  btn_ok->setEnabled(false);
  bool ok = false;
  try {
    ok = DoLogin();
  } catch (const TLoginRules::VersionMismatch&) {
    QApplication::restoreOverrideCursor();
    QApplication::exit(0);
    qApp->quit();
    return;
  } catch (const zsub::UserError& e) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    zsub::ShowMsg(e.text(), 1);
    if (e.field() == QLatin1String("EditPassword")) EditPassword->setFocus();
  } catch (const zsub::Abort&) {
  }
  EditPassword->clear();
  btn_ok->setEnabled(true);
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (ok && AfterLogin) AfterLogin();
}

bool SystemDateFormatOk() {
  return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).contains(QLatin1Char('/'));
}

QWidget* CreateLoginWindow() {
  if (!SystemDateFormatOk()) {
    zsub::ShowMsg(QStringLiteral(
                      "您的操作系统的日期格式不是 yyyy/MM/dd(如:2011/01/30)的格式,请先调整好系统的日期格式!\n\r"
                      "调整方法:开始菜单->设置->控制面板->地区及语言选项->选 地区选项 页->自定义->选 日期 页\n\r"
                      "在日期页中把日期分隔符号选 / ,短日期格式选 yyyy-MM-dd ,然后全部按确定返回,再重开本管理系统!"),
                  1);
    return nullptr;
  }
  return new Tfrm_login();
}
