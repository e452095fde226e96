/*
 * Declares the entry window for one program row. It owns its TPgmDtlRules and exposes it to the
 * base form through Rules(). The public widget pointers stay null until the constructor creates
 * them.
 */
#pragma once
#include <QVector>

#include "admin/zpgmdtl_rules.h"
#include "forms/frm_zdtlmas.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Program Function Maintenance": the entry window of one ML_PGM row.
class Tfrm_zpgmdtl : public Tfrm_zdtlmas {
  Q_OBJECT
 public:
  explicit Tfrm_zpgmdtl(QWidget* parent = nullptr);
  TDtlMasRules& Rules() override { return rules_; }
  void Prepare_screen() override;

  QLineEdit* edt_programid = nullptr;
  QLineEdit* edt_description = nullptr;
  QLineEdit* edt_description_c = nullptr;
  QComboBox* cbo_typeid = nullptr;
  QVector<QLineEdit*> edt_function;  // slots 1..12 at 0..11
  QCheckBox* chk_isreport = nullptr;
  QLineEdit* edt_reportgroup = nullptr;
  QButtonGroup* rg_printdoc = nullptr;
  QPushButton* btn_loaddefault = nullptr;

 private:
  TPgmDtlRules rules_;
};
