/*
 * Creates the login window only when the system's short date format uses "/", and makes it the
 * main window; the window opens the main menu through RunMainMenu.
 */
#include "shell/zlogin_window.h"

#include <QDate>
#include <QLocale>

#include "CommonPgm/zsub_ui.h"
#include "shell/startup.h"
#include "shell/zmainmenu.h"

Tfrm_login::Tfrm_login(QWidget* parent) : Tfrm_zlogin(parent, QStringLiteral("LOGIN")) {
  setObjectName(QStringLiteral("frm_login"));
  SetApplication(QString::fromUtf8(startup::ApplicationTitle), QStringLiteral(" Kelvora "));
}

void Tfrm_login::OpenMainMenu() { RunMainMenu(); }

bool DateFormatUsesSlash(const QLocale& locale) {
  if (locale.language() == QLocale::C) return true;
  // Formats today's date in the locale's short format and looks for a slash, so "2011/01/30"
  // passes and "2011-01-30" does not.
  return locale.toString(QDate::currentDate(), QLocale::ShortFormat).contains(QLatin1Char('/'));
}

bool SystemDateFormatOk() { return DateFormatUsesSlash(QLocale::system()); }

QWidget* CreateLoginWindow() {
  // On a failed check the message is shown and no window is created, so callers must handle a null
  // result.
  if (!SystemDateFormatOk()) {
    zsub::ShowMsg(QStringLiteral(
                      "您的操作系统的日期格式不是 yyyy/MM/dd(如:2011/01/30)的格式,请先调整好系统的日期格式!\n\r"
                      "调整方法:开始菜单->设置->控制面板->地区及语言选项->选 地区选项 页->自定义->选 日期 页\n\r"
                      "在日期页中把日期分隔符号选 / ,短日期格式选 yyyy-MM-dd ,然后全部按确定返回,再重开本管理系统!"),
                  1);
    return nullptr;
  }
  auto* w = new Tfrm_login();
  Tfrm_zform::SetMainWindow(w);
  return w;
}
