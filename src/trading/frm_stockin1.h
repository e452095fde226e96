#pragma once
#include <memory>

#include "reports/zrpt.h"
#include "trading/stockin1_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TQVDBGrid;
class TQVDateEdit;
class TdbOClientDataset;

// "采购进货报表": receipt lines by booking date and filters, shown in a
// grid ("查询") and printed ("打印"). Its report ID is "CASE13".
class Tfrm_stockin1 : public Tfrm_zrpt1 {
  Q_OBJECT
 public:
  explicit Tfrm_stockin1(QWidget* parent = nullptr);
  ~Tfrm_stockin1() override;

  TQVDateEdit *dt_from = nullptr, *dt_to = nullptr;
  QLineEdit *edt_vtxno = nullptr, *edt_itemno = nullptr, *edt_itemcname = nullptr, *edt_vendorid = nullptr,
            *edt_vendorcname = nullptr;
  QPushButton *btn_query = nullptr, *btn_print = nullptr;
  TQVDBGrid* Grid_result = nullptr;
  QLabel* lbl_count = nullptr;

  TStockin1Filter Filter() const;
  // Runs the query into the grid (the inputs disabled meanwhile).
  void Query();
  TdbOClientDataset* Result() const { return result_.get(); }
  // Prices and amounts: the twelfth right of the program being run.
  bool PricesShown() const;

  void check_data() override;
  void select_data() override;
  void init_report() override;
  void FillDefaultParm(QVariantList& parm) override;
  void ApplyParm(const QVariantList& parm) override;

 private:
  std::unique_ptr<TdbOClientDataset> result_;
};
