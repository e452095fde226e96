#pragma once
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "forms/zform.h"

// Program "ZPASS": the logged-in user changes his own password. The old
// password is checked and the new one stored by the server ("ChangePassword").
class Tfrm_zpass : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_zpass(QWidget* parent = nullptr);
  ~Tfrm_zpass() override;

  QGroupBox* GroupBox1;
  QLabel *lblOldPassword, *lblNewPassword, *lblRetypePassword;
  QLineEdit *edt_oldpass, *edt_newpass, *edt_retype;
  QPushButton* btn_save;
  QPushButton* btn_cancel;

  // Checks the three boxes and changes the password; throws zsub::UserError
  // (with the box to focus) when a check fails. True when it was changed;
  // false when the session's user no longer exists (nothing happens then).
  bool SavePassword();
  void btn_saveClick();

  void ApplyTexts() override;
};
