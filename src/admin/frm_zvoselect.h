/*
 * Declares the advanced voucher search window on Tfrm_zlst2. Its public control pointers stay null
 * until the constructor creates them, and Input() reads them so that Build_Filter can turn the
 * search into a filter.
 */
#pragma once
#include "admin/zvoselect_rules.h"
#include "forms/zlst2.h"

class QLineEdit;
class QRadioButton;
class TQVDateEdit;

// "Voucher Advance Select": the advanced search of the voucher list.
class Tfrm_zvoselect : public Tfrm_zlst2 {
  Q_OBJECT
 public:
  explicit Tfrm_zvoselect(QWidget* parent = nullptr);

  void Build_Filter(QString& orderBy, QString& filter) override;
  // What the controls hold.
  TVoSelectRules::Input Input() const;

  QLineEdit* edt_voucherfrom = nullptr;
  QLineEdit* edt_voucherto = nullptr;
  TQVDateEdit* dte_datefrom = nullptr;
  TQVDateEdit* dte_dateto = nullptr;
  QLineEdit* edt_batchfrom = nullptr;
  QLineEdit* edt_batchto = nullptr;
  QRadioButton* rb_all = nullptr;
  QRadioButton* rb_open = nullptr;
  QRadioButton* rb_post = nullptr;
  QRadioButton* rb_cancel = nullptr;
};
