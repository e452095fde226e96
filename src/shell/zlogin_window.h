#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "shell/zlogin.h"

// The login window: the program's main window.
class Tfrm_login : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm_login(QWidget* parent = nullptr);

  QLineEdit* EditUser;
  QLineEdit* EditPassword;
  QPushButton* btn_ok;
  QPushButton* btn_close;
  QComboBox* ComboIP;
  QComboBox* ComboPort;
  QLabel *lblApplication, *lblApplicationName, *lblCompany, *lblCompanyName, *lblUser, *lblPassword;
  QStatusBar* StatusBar;

  // Runs a login with the window's values; true when the user is logged in
  // (the main menu is not opened by this call).
  bool DoLogin();
  void btn_okClick();

  // Opens what follows a login (status window, main menu); replaceable in tests.
  std::function<void()> AfterLogin;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  TLoginRules rules_;
};
