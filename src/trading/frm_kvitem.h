#pragma once
#include "forms/frm_zdtlmas.h"
#include "trading/kvitem_rules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// "物品信息": the entry window of one item.
class Tfrm_kvitem : public Tfrm_zdtlmas {
  Q_OBJECT
 public:
  explicit Tfrm_kvitem(QWidget* parent = nullptr);
  TDtlMasRules& Rules() override { return rules_; }
  TKvItemDtlRules& ItemRules() { return rules_; }
  void Prepare_screen() override;

  QLineEdit *edt_itemno = nullptr, *edt_cname = nullptr, *edt_ename = nullptr, *edt_weight = nullptr,
            *edt_tiaoma = nullptr, *edt_picpath = nullptr, *edt_remark = nullptr, *edt_vdesc = nullptr,
            *edt_minwhqty = nullptr;
  // Per type list: the caption (a click reloads the list), the code list
  // (shown only) and the name list (chosen).
  QPushButton* btn_list[TKvItemDtlRules::ListCount] = {};
  QComboBox* cb_code[TKvItemDtlRules::ListCount] = {};
  QComboBox* cb_name[TKvItemDtlRules::ListCount] = {};
  QToolButton* btn_picpath = nullptr;
  QCheckBox* chk_status = nullptr;
  QLabel* img_picture = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showList(int list);
  void showPicture();
  bool editing() const;
  TKvItemDtlRules rules_;
  bool stretched_ = false;
};
