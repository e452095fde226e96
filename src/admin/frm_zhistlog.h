#pragma once
#include "admin/zhistlog_rules.h"
#include "forms/zsimple.h"

class QLabel;
class QPlainTextEdit;

// "System Histroy Log" (main menu): the installation's history text; on a
// developer's machine it can be changed and saved.
class Tfrm_zhistlog : public Tfrm_zsimple {
  Q_OBJECT
 public:
  explicit Tfrm_zhistlog(QWidget* parent = nullptr);

  void btn_okClick() override;

  QLabel* lbl_log = nullptr;
  QPlainTextEdit* edt_log = nullptr;

 private:
  THistLogRules rules_;
};
