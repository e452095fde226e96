#pragma once
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "forms/zform.h"
#include "shell/zlogin_rules.h"

// The framework's login window: user and password boxes, the hidden server
// and port choices, the login steps (TLoginRules) and what follows a login
// (the login-status window, then OpenMainMenu). An application derives its
// own login window and names itself with SetApplication.
class Tfrm_zlogin : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_zlogin(QWidget* parent = nullptr, const QString& unitName = QStringLiteral("ZLOGIN"));
  ~Tfrm_zlogin() override;

  QLabel *lblApplication, *lblApplicationName, *lblCompany, *lblCompanyName, *lblUser, *lblPassword;
  QLineEdit* EditUser;
  QLineEdit* EditPassword;
  QPushButton* btn_ok;
  QPushButton* btn_close;
  QComboBox* ComboIP;
  QComboBox* ComboPort;

  // Used for every request until the login has succeeded.
  TdbOClientConnection* LoginConnection() { return rules_.LoginConnection(); }
  TLoginRules& Rules() { return rules_; }

  // The login button: busy cursor and button disabled while it runs; a
  // failure is shown, the password cleared and the window stays for another
  // attempt. On success it runs AfterLogin.
  void btn_okClick();
  // The login steps with the window's values; throws as TLoginRules does.
  void DoLogin();
  // The login-status window, then the main menu.
  virtual void AfterLogin();
  // Shows the main menu modally; returns when it closes.
  virtual void OpenMainMenu() {}
  // A program version the database does not accept ends the program.
  virtual void Terminate();

  void ApplyTexts() override;

 protected:
  // Application title (window caption) and name (shown in the window).
  void SetApplication(const QString& title, const QString& name);
  void showEvent(QShowEvent* event) override;

 private:
  void readDefaults();
  TLoginRules rules_;
};

// The program's login window and main window: closing it ends the program.
class Tfrm_login : public Tfrm_zlogin {
  Q_OBJECT
 public:
  explicit Tfrm_login(QWidget* parent = nullptr);
  void OpenMainMenu() override;
};

// The login window, the program's main window.
QWidget* CreateLoginWindow();
