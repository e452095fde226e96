#pragma once
#include "shell/zlogin_form.h"

// The program's login window and main window: closing it ends the program.
class Tfrm_login : public Tfrm_zlogin {
  Q_OBJECT
 public:
  explicit Tfrm_login(QWidget* parent = nullptr);
  void OpenMainMenu() override;
};

// True when the system's short date format separates with "/".
bool SystemDateFormatOk();
