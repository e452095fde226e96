/*
 * Declares the entry window for one document type, a detail form that gives the base its rules
 * object through Rules() and refreshes its controls in Prepare_screen(). Prefix and description
 * edits are held as two parallel lists. An event filter is installed, and run() takes each action
 * as a callable.
 */
#pragma once
#include <QList>

#include "admin/zdocdtl_rules.h"
#include "forms/frm_zdtlmas.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Document  Control": the entry window of one document type of ML_DOC.
class Tfrm_zdocdtl : public Tfrm_zdtlmas {
  Q_OBJECT
 public:
  explicit Tfrm_zdocdtl(QWidget* parent = nullptr);
  TDtlMasRules& Rules() override { return rules_; }
  void Prepare_screen() override;

  QLineEdit* edt_docid = nullptr;
  QComboBox* cbo_typeid = nullptr;
  QComboBox* cbo_seqmethod = nullptr;
  QLineEdit* edt_increment = nullptr;
  QLineEdit* edt_tablename = nullptr;
  QLineEdit* edt_numname = nullptr;
  QLineEdit* edt_datename = nullptr;
  QLabel* lbl_example_value = nullptr;
  QPushButton* btn_example = nullptr;
  QGroupBox* grp_prefix = nullptr;
  QLabel* lbl_sort = nullptr;  // the "1." label: click to sort the prefixes
  QList<QLineEdit*> edt_prefix, edt_description;  // slots 1..30

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void bindCombo(QComboBox* combo, const QString& field);
  void run(const std::function<void()>& action);
  // Rules() returns a reference to this member, so the rules live exactly as long as the window.
  TDocDtlRules rules_;
};
