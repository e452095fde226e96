#pragma once
#include "trading/frm_docform.h"
#include "trading/issue_rules.h"

class QLineEdit;
class QPushButton;
class TKvLookupCombo;
class Tfrm_deduction;

// "生产领料": material issue, opened by the ISSUE list. No product and no
// amounts: date, number and remark above, one material per line.
class Tfrm_issue : public TKvDocForm {
  Q_OBJECT
 public:
  explicit Tfrm_issue(QWidget* parent = nullptr);
  TDocRules& Rules() override { return rules_; }
  TIssueRules& IssueRules() { return rules_; }

  QLineEdit *edt_iseq = nullptr, *edt_itemcname = nullptr, *edt_qty = nullptr, *edt_useqty = nullptr,
            *edt_whvno = nullptr, *edt_lremark = nullptr;
  TKvLookupCombo* cb_material = nullptr;
  QPushButton* lbl_material = nullptr;  // a click reloads the material list
  QPushButton* btn_available = nullptr;
  // "扣数": the lots a saved line drew.
  Tfrm_deduction* Page_deduction = nullptr;

  void LoadMaterials();

 protected:
  void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void BindControls() override;
  void ShowLineFields() override;

 private:
  void buildHeader();
  void buildDetail();

  TIssueRules rules_;
};
