#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

#include "data/client/dbclient.h"
#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// One column of a read-only grid: field, title, width (< 0: default).
struct TWhColumn {
  QString field;
  QString title;
  int width = -1;
};

// A query answer copied into a table of the client: the rows are kept in full
// and the shown dataset (no connection, no query: an in-memory table) holds
// the rows that pass the current filter.
class TWhClientTable {
 public:
  TWhClientTable();
  TdbOClientDataset* Shown() const { return shown_.get(); }
  // Takes the answer's fields and rows, sorted on `sortFields` (stable, by
  // each field's kind), and drops any filter.
  void Take(const TdbOClientDataset& answer, const QStringList& sortFields);
  void Clear();
  int FieldIndex(const QString& field) const;
  KvFieldKind KindOf(const QString& field) const;
  // Shows only the rows whose value of `field` passes; an empty test shows all.
  void Filter(const QString& field, const std::function<bool(const QVariant&)>& test);
  bool Filtered() const { return filtered_; }
  int AllCount() const { return int(rows_.size()); }
  // Sum of a field over the shown rows.
  double Sum(const QString& field) const;

 private:
  std::unique_ptr<TdbOClientDataset> shown_;
  QVector<TdbOField> fields_;
  QVector<QVariantList> rows_;
  bool filtered_ = false;
};

// "WHQUERY": the warehouse query. On-hand quantity per item, the movements
// of one item with a search, and its stock lots; nothing is written.
class TWhQueryRules {
 public:
  explicit TWhQueryRules(KvContext context);

  static const KvTextTable& Texts();
  static QString Text(const char* key);

  // The statements, values quoted.
  static QString SummarySql(const QString& itemNo, const QString& name, bool positiveOnly);
  static QString MovementSql(const QString& itemNo);
  static QString LotSql(const QString& itemNo);
  // The column a text search compares: the movement select's own name of a
  // field of its answer. Throws UserError for a field the answer lacks.
  QString SearchColumn(const QString& field) const;

  // Columns of the three grids; movements with or without the unit price.
  static QVector<TWhColumn> SummaryColumns();
  static QVector<TWhColumn> MovementColumns(bool withPrices);
  static QVector<TWhColumn> LotColumns();
  QVector<TWhColumn> MovementColumns() const { return MovementColumns(showPrices_); }

  // The twelfth right of the program: prices shown.
  bool ShowPrices() const { return showPrices_; }
  void SetShowPrices(bool show) { showPrices_ = show; }

  // Summary ("查询"): both texts trimmed here.
  void LoadSummary(const QString& itemNo, const QString& name, bool positiveOnly);
  TdbOClientDataset* Summary() const { return summary_.Shown(); }
  bool Queried() const { return queried_; }
  // The summary's current row: item, name, quantity (empty without a row).
  QString CurrentItem() const;
  QString CurrentName() const;
  double CurrentQty() const;

  // Movements page shown: loads the current item's movements unless they are
  // already loaded; true when it (re)loaded, and then the search is cleared.
  bool ShowMovements();
  TdbOClientDataset* Movements() const { return movements_.Shown(); }
  QString MovementItem() const { return movementItem_; }

  // The search column chosen by the user (a field of the movements grid).
  void SetSearchField(const QString& field) { searchField_ = field; }
  QString SearchField() const { return searchField_; }
  // "查询" under "查询下表数据". Throws UserError with the number or date
  // message (rows left as they were); the missing column is an information.
  void SearchMovements(const QString& text);

  // Lots page shown: as ShowMovements.
  bool ShowLots();
  TdbOClientDataset* Lots() const { return lots_.Shown(); }
  QString LotItem() const { return lotItem_; }

  // Footers, "###0.00" over the shown rows.
  QString MovementQtyFooter() const;
  QHash<QString, QString> LotFooters() const;
  static QString SumText(double value);
  // "记录数=" + count ("#,##0").
  static QString RecordCountText(int count);

  // The summary rows for printing: itemno, cname, qty.
  QVector<QVariantList> PrintRows() const;

 private:
  void loadMovements(const QString& extra);

  KvContext ctx_;
  bool showPrices_ = false;
  bool queried_ = false;
  TWhClientTable summary_, movements_, lots_;
  QString movementItem_, lotItem_;
  bool movementsLoaded_ = false, lotsLoaded_ = false;
  QString searchField_;
};
