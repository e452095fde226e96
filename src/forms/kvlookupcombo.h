#pragma once
#include <QComboBox>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>

class KvFieldLink;
class QStandardItemModel;
class QTableView;
class TdbOClientDataset;

// A picker: a drop-down of several columns over rows held on the client
// (20 rows visible, 500 pixels wide), showing and storing the value of one
// column. Choosing a row (from the list, or by typing a value of the key
// column and leaving) emits RowChosen with the row's values in column order.
//
//     picker->SetColumns({"物品编号", "名称", "仓库编号"});
//     picker->LoadRows(*dataset);            // again to reload
//     connect(picker, &TKvLookupCombo::RowChosen, ...);
//     picker->Bind(lines, "ITEMNO");        // shows the field of the current row
class TKvLookupCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit TKvLookupCombo(QWidget* parent = nullptr);

  void SetColumns(const QStringList& captions, const QVector<int>& widths = {});
  QStringList Columns() const { return captions_; }
  // The column whose value is shown and stored (0 by default).
  void SetKeyColumn(int column);
  int KeyColumn() const { return keyColumn_; }

  // Rows replaced by the dataset's rows (its first Columns().size() fields)
  // or by the given rows.
  void LoadRows(const TdbOClientDataset& dataset);
  void LoadRows(const QVector<QVariantList>& rows);
  int RowCount() const;
  QVariantList Row(int row) const;
  // The row whose key column equals `value` (trimmed); -1 when none.
  int FindKey(const QString& value) const;

  // The shown value.
  QString Value() const { return currentText(); }
  void SetValue(const QString& value);
  // Chooses the row of the key as the user does (emits RowChosen); false
  // when no row has it.
  bool ChooseKey(const QString& value);

  // Shows the field of the dataset's current row whenever it changes.
  void Bind(TdbOClientDataset* dataset, const QString& field);

  void showPopup() override;

 signals:
  void RowChosen(const QVariantList& row);

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void typedValue();

  QStandardItemModel* model_;
  QTableView* view_;
  QStringList captions_;
  QVector<int> widths_;
  int keyColumn_ = 0;
  bool loading_ = false;
  KvFieldLink* link_ = nullptr;
};
