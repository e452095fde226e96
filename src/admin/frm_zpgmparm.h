#pragma once
#include "admin/zpgmparm_rules.h"
#include "forms/zsimple.h"

class QPlainTextEdit;

// "Program Parameter Setup": shows the set-up row's program-parameter text;
// on a developer's machine it can be changed and saved.
class Tfrm_zpgmparm : public Tfrm_zsimple {
  Q_OBJECT
 public:
  explicit Tfrm_zpgmparm(QWidget* parent = nullptr);

  void btn_okClick() override;

  QPlainTextEdit* edt_parameter = nullptr;

 private:
  TPgmParmRules rules_;
};
