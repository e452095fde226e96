#include "forms/qvdbgrid.h"

#include <QHeaderView>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"

TQVDBGrid::TQVDBGrid(QWidget* parent) : QTableView(parent), model_(new KvDatasetModel(this)) {
  setModel(model_);
  model_->SyncCurrentRow(this);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  QPalette p = palette();
  p.setColor(QPalette::Base, Color());
  setPalette(p);
  model_->SetAllTitleColors(FixedColor());
  // The title row is clickable: a hand over it, the arrow elsewhere.
  horizontalHeader()->setCursor(Qt::PointingHandCursor);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  viewport()->setCursor(Qt::ArrowCursor);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TQVDBGrid::onTitleClicked);
}

void TQVDBGrid::SetDataset(TdbOClientDataset* dataset) { model_->SetDataset(dataset); }

void TQVDBGrid::SetFixedCols(int count) { fixedCols_ = qMax(0, count); }

void TQVDBGrid::UseListDesign() {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  model_->SetReadOnly(true);
  setAlternatingRowColors(true);
  QPalette p = palette();
  p.setColor(QPalette::Base, kvforms::BgrColor(kRowColor1));
  p.setColor(QPalette::AlternateBase, kvforms::BgrColor(kRowColor2));
  setPalette(p);
  verticalHeader()->setMinimumSectionSize(17);
  verticalHeader()->setDefaultSectionSize(17);
}

void TQVDBGrid::ClearColumns() { model_->SetColumns({}); }

int TQVDBGrid::AddColumn(const QString& field, const QString& title, int width, bool visible) {
  QVector<KvDatasetModel::Column> cols = model_->Columns();
  // Keep the widths and hidden flags of the columns laid out so far.
  QVector<int> widths;
  QVector<bool> hidden;
  for (int i = 0; i < cols.size(); ++i) {
    widths << columnWidth(i);
    hidden << isColumnHidden(i);
  }
  cols.push_back({field, title});
  model_->SetColumns(cols);
  for (int i = 0; i < widths.size(); ++i) {
    setColumnWidth(i, widths[i]);
    setColumnHidden(i, hidden[i]);
  }
  const int c = cols.size() - 1;
  if (width >= 0) setColumnWidth(c, width);
  setColumnHidden(c, !visible);
  return c;
}

void TQVDBGrid::SortByColumn(const QString& field) {
  TdbOClientDataset* ds = Dataset();
  if (ds && ds->Active() && ds->HasField(field)) {
    const bool memory = kvforms::IsMemoryTable(*ds);
    const bool ascending = memory ? toggle_.NextAscending(field) : !kvforms::QueryIsDescending(ds->SqlText());
    const QVector<int> order = kvforms::SortedRowOrder(*ds, ds->FieldIndex(field), !ascending);
    // Rows keep their server copies, so no new request is needed.
    ds->ReorderRows(order);
    lastAscending_ = ascending;
  }
  gridColumnFieldname_ = field;
  SetTitleColor(FixedColor());
  SetFieldTitleColor(field, Qt::yellow);
}

void TQVDBGrid::SetTitleColor(const QColor& color) { model_->SetAllTitleColors(color); }

void TQVDBGrid::SetFieldTitleColor(const QString& field, const QColor& color) {
  const QString f = field.isEmpty() ? model_->FieldName(0) : field;
  if (!f.isEmpty()) model_->SetTitleColor(f, color);
}

void TQVDBGrid::onTitleClicked(int section) {
  const QString field = model_->FieldName(section);
  if (field.isEmpty()) return;
  try {
    SortByColumn(field);
  } catch (const zsub::Abort&) {
    return;
  } catch (const zsub::UserError& e) {
    zsub::ShowMsg(e.text(), 1);
    return;
  }
  emit TitleClick(field);
}
