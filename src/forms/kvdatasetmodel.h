#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QVector>

#include "data/client/dbclient.h"

class QAbstractItemView;

// A table model over a client dataset, so that grids show the dataset's rows
// directly: one column per field (or per column laid out with SetColumns),
// display text and raw edit values, titles and title colours. It follows the
// dataset's signals; edits go through Edit/SetFieldValue and never touch a
// read-only field.
class KvDatasetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Column {
    QString field;
    QString title;  // empty: the field's title (SetTitle) or its name
  };

  explicit KvDatasetModel(QObject* parent = nullptr);
  explicit KvDatasetModel(TdbOClientDataset* dataset, QObject* parent = nullptr);

  void SetDataset(TdbOClientDataset* dataset);
  TdbOClientDataset* Dataset() const { return ds_.data(); }

  // Columns: an empty list shows every field in the dataset's order.
  void SetColumns(const QVector<Column>& columns);
  const QVector<Column>& Columns() const { return columns_; }
  QString FieldName(int column) const;
  int ColumnOfField(const QString& field) const;  // case-insensitive; -1 when not shown
  int FieldIndexOfColumn(int column) const;       // dataset field index; -1 when missing

  // Title of a field wherever it is shown (a column's own title wins).
  void SetTitle(const QString& field, const QString& title);
  QString Title(int column) const;
  // Title colours: one for all, and one per field on top of it.
  void SetAllTitleColors(const QColor& color);
  void SetTitleColor(const QString& field, const QColor& color);
  QColor TitleColor(int column) const;

  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool IsReadOnly() const { return readOnly_; }

  // The text a value of a field of the kind shows (kvmoney::FormatForKind):
  // amounts "1,234.50", dates "yyyy/MM/dd" (with the time when there is one).
  static QString DisplayText(const QVariant& value, KvFieldKind kind);
  // A value typed into a grid, converted to the field's kind; empty text is null.
  static QVariant ToFieldValue(const QVariant& value, KvFieldKind kind);

  // Keeps the view's current row and the dataset's current row together.
  // Call after view->setModel(this).
  void SyncCurrentRow(QAbstractItemView* view);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A dataset read in packets shows the rows it has; the view asks for the
  // next packet when it scrolls to the end.
  bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
  void fetchMore(const QModelIndex& parent = QModelIndex()) override;

 signals:
  // The dataset's current row moved (-1: no row).
  void CurrentRowChanged(int row);

 private:
  void reset();
  void rebuildColumnMap();
  void onRowChanged(int row);
  void onRowsInserted(int first, int last);
  void onRowRemoved(int row);
  struct RowsChanging {
    explicit RowsChanging(KvDatasetModel* m) : m(m), was(m->rowsChanging_) { m->rowsChanging_ = true; }
    ~RowsChanging() { m->rowsChanging_ = was; }
    KvDatasetModel* m;
    bool was;
  };

  QPointer<TdbOClientDataset> ds_;
  QVector<Column> columns_;
  QVector<int> fieldOfColumn_;  // dataset field per shown column
  QHash<QString, QString> titles_;  // by upper-case field name
  QHash<QString, QColor> titleColors_;
  QColor allTitles_;
  int rows_ = 0;  // counts as the views know them; the dataset signals after the fact
  bool readOnly_ = false;
  bool rowsChanging_ = false;  // between the begin and end of a row change
  QVector<QMetaObject::Connection> links_;
};
