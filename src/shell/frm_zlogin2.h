#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "forms/zform.h"

// The login-status window shown after each login: the user's previous login
// time and status and both counters, read-only. OK records this login as the
// last one; Reset (also Esc) clears the failure counter and stays open.
class Tfrm_zlogin2 : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_zlogin2(QWidget* parent = nullptr);
  ~Tfrm_zlogin2() override;

  QLabel *lblUserID, *lblLastLoginTime, *lblLastLoginStatus, *lblFailLoginCount, *lblSuccessLoginCount;
  QLineEdit *edtUserID, *edtLastLoginTime, *edtLastLoginStatus, *edtFailLoginCount, *edtSuccessLoginCount;
  QPushButton* btn_ok;
  QPushButton* btn_reset;

  // Reads the session user's row into the boxes.
  void LoadUser();
  void btn_okClick();
  void btn_resetClick();

  void ApplyTexts() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
