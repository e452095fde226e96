#pragma once
#include <QHash>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <memory>

#include "forms/zform.h"
#include "reports/kvreport.h"
#include "trading/whquery_rules.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class TQVDBGrid;

// A grid over a client table with one footer row under its columns.
struct TWhGrid {
  TQVDBGrid* grid = nullptr;
  QTableWidget* footer = nullptr;  // null: no footer
};

namespace whprint {
// A plain list report of the stock windows: company name, title, column
// titles, one line per row, "总条数 =" and the count, print time and page line.
struct Column {
  QString title;
  double widthMm;
  bool number;
};
kvreport::KvReport ListReport(const QString& title, const QVector<Column>& columns,
                              const QVector<kvreport::KvReportField>& fields, const QVector<QVariantList>& rows);
// Runs the report and shows its pages in the preview (maximised, page width).
void Preview(kvreport::KvReport& report, QWidget* parent, const QString& caption);
// Builds a grid (and footer) in `parent`'s layout.
TWhGrid MakeGrid(QWidget* parent, const QString& name, bool withFooter);
void ShowColumns(TQVDBGrid* grid, const QVector<TWhColumn>& columns);
// Footer texts by lower-case field.
void SyncFooter(const TWhGrid& g, const QHash<QString, QString>& texts);
}  // namespace whprint

// "查询仓库数据" (WHQUERY).
class Tfrm_whquery : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_whquery(QWidget* parent = nullptr);
  ~Tfrm_whquery() override;

  TWhQueryRules& Rules() { return rules_; }

  QLineEdit* edt_itemno = nullptr;
  QLineEdit* edt_cname = nullptr;
  QCheckBox* chk_qty = nullptr;
  QPushButton* btn_query = nullptr;
  QPushButton* btn_print = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget *ts_summary = nullptr, *ts_movements = nullptr, *ts_lots = nullptr;
  TWhGrid grd_summary, grd_movements, grd_lots;
  // Movements and lots pages: the summary row's item and quantity.
  QLineEdit *edt_item1 = nullptr, *edt_qty1 = nullptr, *edt_item2 = nullptr, *edt_qty2 = nullptr;
  QLineEdit* edt_search = nullptr;
  QPushButton* btn_search = nullptr;

  void btn_queryClick();
  void btn_searchClick();
  void btn_printClick();
  void PageChanged();
  // The movement grid's column at `x` (viewport coordinates) becomes the search column.
  void PickSearchColumnAt(int x);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showRowHeading();
  void showCount();

  TWhQueryRules rules_;
};
