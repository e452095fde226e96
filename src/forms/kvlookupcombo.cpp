/*
 * A combo box whose list is a QTableView of several columns over a QStandardItemModel. Each cell
 * holds its text for display and its raw value under Qt::UserRole, and Row returns those raw
 * values. LoadRows refills the model with signals blocked and puts back the text that was shown.
 * Typed text is resolved on Return or on focus loss: a known key is chosen as from the list,
 * otherwise the bound field's value comes back. Bind keeps the shown value in step with a dataset
 * field through a KvFieldLink.
 */
#include "forms/kvlookupcombo.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>

#include "data/client/dbclient.h"
#include "forms/qveditors.h"

namespace {
constexpr int kVisibleRows = 20;
constexpr int kPopupWidth = 500;
}  // namespace

TKvLookupCombo::TKvLookupCombo(QWidget* parent) : QComboBox(parent) {
  model_ = new QStandardItemModel(this);
  view_ = new QTableView(this);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  view_->horizontalHeader()->setStretchLastSection(true);
  view_->setMinimumWidth(kPopupWidth);
  setModel(model_);
  setView(view_);
  setMaxVisibleItems(kVisibleRows);
  // Typing a key is allowed; it is looked up when the picker is left.
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  connect(this, &QComboBox::activated, this, [this](int index) {
    // loading_ keeps a refill from emitting RowChosen; index -1 (no row) is ignored.
    if (!loading_ && index >= 0) emit RowChosen(Row(index));
  });
  connect(lineEdit(), &QLineEdit::returnPressed, this, &TKvLookupCombo::typedValue);
}

void TKvLookupCombo::SetColumns(const QStringList& captions, const QVector<int>& widths) {
  captions_ = captions;
  widths_ = widths;
  model_->setColumnCount(captions.size());
  model_->setHorizontalHeaderLabels(captions);
}

void TKvLookupCombo::SetKeyColumn(int column) {
  keyColumn_ = column;
  setModelColumn(column);
}

void TKvLookupCombo::LoadRows(const TdbOClientDataset& dataset) {
  QVector<QVariantList> rows;
  // Only as many fields as there are captions are read; the other overload gives any missing
  // columns empty cells.
  const int n = qMin<int>(captions_.size(), dataset.Fields().size());
  rows.reserve(dataset.RecordCount());
  for (int r = 0; r < dataset.RecordCount(); ++r) {
    QVariantList row;
    for (int c = 0; c < n; ++c) row << dataset.Value(r, c);
    rows << row;
  }
  LoadRows(rows);
}

void TKvLookupCombo::LoadRows(const QVector<QVariantList>& rows) {
  // The shown text is saved before the model is cleared and restored through SetValue once
  // loading_ is off.
  const QString shown = Value();
  loading_ = true;
  {
    // Blocked so clearing and refilling emit no activation or index signals.
    const QSignalBlocker block(this);
    model_->removeRows(0, model_->rowCount());
    for (const QVariantList& row : rows) {
      QList<QStandardItem*> items;
      for (int c = 0; c < captions_.size(); ++c) {
        // A row shorter than the captions gets empty text and a null value in its missing cells.
        auto* item = new QStandardItem(c < row.size() ? row[c].toString() : QString());
        item->setData(c < row.size() ? row[c] : QVariant(), Qt::UserRole);
        items << item;
      }
      model_->appendRow(items);
    }
    setModelColumn(keyColumn_);
    for (int c = 0; c < widths_.size() && c < captions_.size(); ++c)
      if (widths_[c] > 0) view_->setColumnWidth(c, widths_[c]);
  }
  loading_ = false;
  SetValue(shown);
}

int TKvLookupCombo::RowCount() const { return model_->rowCount(); }

QVariantList TKvLookupCombo::Row(int row) const {
  QVariantList values;
  if (row < 0 || row >= model_->rowCount()) return values;
  for (int c = 0; c < model_->columnCount(); ++c) values << model_->item(row, c)->data(Qt::UserRole);
  return values;
}

int TKvLookupCombo::FindKey(const QString& value) const {
  const QString key = value.trimmed();
  if (key.isEmpty()) return -1;
  for (int r = 0; r < model_->rowCount(); ++r)
    if (model_->item(r, keyColumn_)->text().trimmed() == key) return r;
  return -1;
}

void TKvLookupCombo::SetValue(const QString& value) {
  const QSignalBlocker block(this);
  const int row = FindKey(value);
  // With no match the index becomes -1, clearing the selection, and the edit text is then set by
  // hand.
  setCurrentIndex(row);
  // A value no longer in the list (a cancelled item on an old line) still shows.
  setEditText(value);
}

bool TKvLookupCombo::ChooseKey(const QString& value) {
  const int row = FindKey(value);
  if (row < 0) return false;
  // SetValue blocks signals, so RowChosen is emitted once, here.
  SetValue(value);
  emit RowChosen(Row(row));
  return true;
}

void TKvLookupCombo::Bind(TdbOClientDataset* dataset, const QString& field) {
  // The link is created once; a later Bind rebinds the same link and keeps its connection.
  if (!link_) {
    link_ = new KvFieldLink(this);
    connect(link_, &KvFieldLink::Refresh, this, [this] { SetValue(link_->Value().toString()); });
  }
  link_->Bind(dataset, field);
}

void TKvLookupCombo::showPopup() {
  // The popup is as wide as the combo, but never under 500 pixels.
  view_->setMinimumWidth(qMax(kPopupWidth, width()));
  QComboBox::showPopup();
}

void TKvLookupCombo::typedValue() {
  const QString typed = currentText().trimmed();
  const QString stored = link_ ? link_->Value().toString().trimmed() : QString();
  // Nothing happens when the text is empty or matches the stored value, so leaving the picker
  // without an edit emits nothing; unbound, the stored value is empty.
  if (typed.isEmpty() || typed == stored) return;
  // An unknown key brings back the bound value; an unbound picker keeps the typed text.
  if (!ChooseKey(typed) && link_) SetValue(link_->Value().toString());
}

void TKvLookupCombo::focusOutEvent(QFocusEvent* event) {
  // The typed text is resolved before the base class handles the focus loss.
  typedValue();
  QComboBox::focusOutEvent(event);
}
