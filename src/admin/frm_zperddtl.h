#pragma once
#include <QList>

#include "admin/zperddtl_rules.h"
#include "forms/frm_zdtlmas.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// "Period  Control": the entry window of one ML_PERIOD row, with a group of
// 31 day boxes and the month-end box for trading and one for accounting.
class Tfrm_zperddtl : public Tfrm_zdtlmas {
  Q_OBJECT
 public:
  explicit Tfrm_zperddtl(QWidget* parent = nullptr);
  TDtlMasRules& Rules() override { return rules_; }
  void Prepare_screen() override;

  QLineEdit* edt_tranyear = nullptr;
  QLineEdit* edt_accountyear = nullptr;
  QLineEdit* edt_accountperiod = nullptr;

  // One status group: boxes 1 to 31 and the month-end box (index 31).
  struct Group {
    QGroupBox* box = nullptr;
    QList<QCheckBox*> days;
    QPushButton* btn_allopen = nullptr;
    QPushButton* btn_allclose = nullptr;
  };
  Group grp_trading, grp_account;

 private:
  void buildGroup(Group& g, const QString& prefix, const QString& title, TPerdDtlRules::DayBoxes* boxes);
  void showBoxes(Group& g, const TPerdDtlRules::DayBoxes& boxes);
  TPerdDtlRules rules_;
};
