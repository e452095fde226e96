#pragma once
#include "admin/zmsgdtl_rules.h"
#include "forms/frm_zdtlmas.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "User Message Log": one message, written by its sender and answered by
// its receiver.
class Tfrm_zmsgdtl : public Tfrm_zdtlmas {
  Q_OBJECT
 public:
  explicit Tfrm_zmsgdtl(QWidget* parent = nullptr);
  TDtlMasRules& Rules() override { return rules_; }
  void Prepare_screen() override;

  QLineEdit* edt_keyno = nullptr;
  QLineEdit* edt_senddate = nullptr;
  QLineEdit* edt_sendfrom = nullptr;
  QComboBox* cbo_sendto = nullptr;
  QLineEdit* edt_msg = nullptr;
  QPushButton* btn_send = nullptr;  // a message is sent by saving it
  QGroupBox* grp_receiver = nullptr;
  QRadioButton* rad_unread = nullptr;
  QRadioButton* rad_read = nullptr;
  QLineEdit* edt_useraction = nullptr;

 private:
  TMsgDtlRules rules_;
};
