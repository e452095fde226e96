#pragma once
#include "admin/zsyslog_rules.h"
#include "forms/frm_zdtlmas.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class QToolButton;
class TQVDBDateEdit;

// "System Support Log": the entry window of one support case.
class Tfrm_zsyslog : public Tfrm_zdtlmas {
  Q_OBJECT
 public:
  explicit Tfrm_zsyslog(QWidget* parent = nullptr);
  TDtlMasRules& Rules() override { return rules_; }

  void Prepare_screen() override;
  // "&I" and "&F": edit the issuer's or the follower's remark, then show it.
  void btn_issueremarkClick();
  void btn_followremarkClick();

  QLineEdit* edt_keyno = nullptr;
  QComboBox* cbo_prefix = nullptr;
  TQVDBDateEdit* dte_issuedate = nullptr;
  QLineEdit* edt_refkey = nullptr;
  QLineEdit* edt_projectid = nullptr;
  QLineEdit* edt_programid = nullptr;
  QLineEdit* edt_status = nullptr;
  QLineEdit* edt_description = nullptr;
  QLineEdit* edt_issueby = nullptr;
  QLineEdit* edt_followby = nullptr;
  TQVDBDateEdit* dte_completedate = nullptr;
  QTextEdit* mem_issueremark = nullptr;
  QTextEdit* mem_followremark = nullptr;
  QToolButton* btn_issueremark = nullptr;
  QToolButton* btn_followremark = nullptr;

 private:
  void showRemarks();
  TSysLogRules rules_;
};
