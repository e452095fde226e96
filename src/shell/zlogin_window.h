#pragma once
#include "shell/zlogin_form.h"

// The program's login window and main window: closing it ends the program.
class Tfrm_login : public Tfrm_zlogin {
  Q_OBJECT
 public:
  explicit Tfrm_login(QWidget* parent = nullptr);
  void OpenMainMenu() override;
};

class QLocale;
// True when the locale's short date format separates with "/". The C/POSIX
// locale (no regional settings chosen) counts by its POSIX format %m/%d/%y,
// not by the format Qt gives it.
bool DateFormatUsesSlash(const QLocale& locale);
// The same for the system's locale.
bool SystemDateFormatOk();
