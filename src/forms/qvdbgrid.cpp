#include "forms/qvdbgrid.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"

TQVDBGrid::TQVDBGrid(QWidget* parent) : QTableView(parent), model_(new KvDatasetModel(this)) {
  setModel(model_);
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

  // Frozen columns: a second view over the same model and selection laid
  // over the left of this one. It has no scrolling of its own: it mirrors
  // this view's rows (same height, same first row), so that a key can never
  // sit beside another row's data.
  frozen_ = new QTableView(this);
  frozen_->setObjectName(QStringLiteral("FrozenColumns"));
  frozen_->setModel(model_);
  frozen_->setSelectionModel(selectionModel());
  frozen_->setFocusPolicy(Qt::NoFocus);
  frozen_->setFrameShape(QFrame::NoFrame);
  frozen_->setAutoScroll(false);
  frozen_->verticalHeader()->hide();
  frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setVerticalScrollMode(verticalScrollMode());
  frozen_->horizontalHeader()->setCursor(Qt::PointingHandCursor);
  frozen_->horizontalHeader()->setHighlightSections(false);
  frozen_->viewport()->installEventFilter(this);
  viewport()->stackUnder(frozen_);
  // Row numbers would only repeat the lists' own line-number columns.
  verticalHeader()->hide();
  connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TQVDBGrid::onTitleClicked);
  connect(frozen_, &QAbstractItemView::doubleClicked, this, &QAbstractItemView::doubleClicked);
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
    if (logical < fixedCols_) {
      frozen_->setColumnWidth(logical, size);
      placeFrozen();
    }
  });
  connect(verticalHeader(), &QHeaderView::sectionResized, this,
          [this](int logical, int, int size) { frozen_->setRowHeight(logical, size); });
  // This view's scroll bar leads; the frozen one snaps back to it whenever
  // its own range or value moves.
  auto follow = [this] {
    if (frozen_->verticalScrollBar()->value() != verticalScrollBar()->value())
      frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
  };
  connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_, follow);
  connect(verticalScrollBar(), &QAbstractSlider::rangeChanged, frozen_, follow);
  connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_, follow);
  connect(frozen_->verticalScrollBar(), &QAbstractSlider::rangeChanged, frozen_, follow);
  connect(model_, &QAbstractItemModel::modelReset, this, &TQVDBGrid::syncFrozen, Qt::QueuedConnection);
  // After both views: each clears the shared selection on a reset, and the
  // dataset's row must be shown after that.
  model_->SyncCurrentRow(this);
  connect(model_, &QAbstractItemModel::modelReset, this, &TQVDBGrid::fitLater);
  connect(model_, &QAbstractItemModel::rowsInserted, this, &TQVDBGrid::fitLater);
  connect(model_, &QAbstractItemModel::dataChanged, this, &TQVDBGrid::fitLater);
  syncFrozen();
}

int TQVDBGrid::frozenWidth() const {
  int w = 0;
  for (int c = 0; c < fixedCols_ && c < model_->columnCount(); ++c)
    if (!isColumnHidden(c)) w += columnWidth(c);
  return w;
}

void TQVDBGrid::syncFrozen() {
  const int n = model_->columnCount();
  frozen_->setPalette(palette());
  frozen_->setAlternatingRowColors(alternatingRowColors());
  frozen_->setEditTriggers(editTriggers());
  frozen_->setSelectionBehavior(selectionBehavior());
  frozen_->verticalHeader()->setMinimumSectionSize(verticalHeader()->minimumSectionSize());
  frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
  for (int r = 0; r < model_->rowCount(); ++r)
    if (frozen_->rowHeight(r) != rowHeight(r)) frozen_->setRowHeight(r, rowHeight(r));
  for (int c = 0; c < n; ++c) {
    frozen_->setColumnHidden(c, c >= fixedCols_ || isColumnHidden(c));
    if (c < fixedCols_) frozen_->setColumnWidth(c, columnWidth(c));
  }
  frozen_->setVisible(fixedCols_ > 0 && frozenWidth() > 0);
  placeFrozen();
}

void TQVDBGrid::placeFrozen() {
  if (!frozen_) return;  // still being built
  // Exactly over the title and the rows of this view's frozen columns.
  frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
  const QRect rows = viewport()->geometry();
  frozen_->setGeometry(rows.left(), rows.top() - horizontalHeader()->height(), frozenWidth(),
                       rows.height() + horizontalHeader()->height());
  frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TQVDBGrid::updateGeometries() {
  // Scroll bars coming and going change the rows' area without a resize.
  QTableView::updateGeometries();
  placeFrozen();
}

bool TQVDBGrid::eventFilter(QObject* watched, QEvent* event) {
  // The wheel over the frozen columns scrolls this view, which leads.
  if (frozen_ && watched == frozen_->viewport() && event->type() == QEvent::Wheel) {
    QCoreApplication::sendEvent(viewport(), event);
    return true;
  }
  return QTableView::eventFilter(watched, event);
}

void TQVDBGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  placeFrozen();
}

QModelIndex TQVDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = QTableView::moveCursor(action, modifiers);
  // Keep the cursor out from under the frozen columns.
  if (frozen_->isVisible() && action == MoveLeft && current.column() >= fixedCols_ &&
      visualRect(current).topLeft().x() < frozenWidth()) {
    const int newValue =
        horizontalScrollBar()->value() + visualRect(current).topLeft().x() - frozenWidth();
    horizontalScrollBar()->setValue(newValue);
  }
  return current;
}

void TQVDBGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (index.column() >= fixedCols_ || !frozen_->isVisible()) {
    QTableView::scrollTo(index, hint);
    return;
  }
  // A frozen cell is always in view across: only the rows scroll, on a
  // column this view shows (the frozen one may be hidden here).
  int column = -1;
  for (int c = 0; c < model_->columnCount() && column < 0; ++c)
    if (!isColumnHidden(c)) column = c;
  if (column < 0 || !index.isValid()) return;
  const int across = horizontalScrollBar()->value();
  QTableView::scrollTo(model_->index(index.row(), column), hint);
  horizontalScrollBar()->setValue(across);
}

void TQVDBGrid::fitLater() {
  // Once for a burst of changes, after the views took them in.
  if (fitPending_) return;
  fitPending_ = true;
  QMetaObject::invokeMethod(this, [this] {
    fitPending_ = false;
    FitColumnsToContents();
  }, Qt::QueuedConnection);
}

void TQVDBGrid::FitColumnsToContents() {
  // Wide enough for dates with their time and long codes; a remark may
  // still be cut rather than push every other column away.
  constexpr int kMaxFitted = 360;
  if (model_->rowCount() == 0) return;
  fitting_ = true;
  for (int c = 0; c < model_->columnCount(); ++c) {
    if (isColumnHidden(c)) continue;
    const int need = qMin(kMaxFitted, qMax(sizeHintForColumn(c), horizontalHeader()->sectionSizeHint(c)));
    if (columnWidth(c) < need) setColumnWidth(c, need);
  }
  fitting_ = false;
}

void TQVDBGrid::SetDataset(TdbOClientDataset* dataset) { model_->SetDataset(dataset); }

void TQVDBGrid::SetFixedCols(int count) {
  fixedCols_ = qMax(0, count);
  syncFrozen();
}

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
  syncFrozen();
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
  syncFrozen();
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
