/*
 * Shows a TdbOClientDataset as a Qt table model: rows are the dataset's records, columns are
 * either all its fields in order or a chosen list of fields with optional titles. Dataset signals
 * drive the model's reset, change, insert and remove notices, and rows_ counts the rows views have
 * been told about. Titles and header colours are kept by upper-case field name, so they outlive a
 * column rebuild. setData moves the dataset to the edited row and puts it into edit state;
 * fetchMore asks for the next packet; SyncCurrentRow keeps a view's current row and the dataset's
 * record number in step both ways.
 */
#include "forms/kvdatasetmodel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLocale>

#include "CommonPgm/kvmoney.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"

KvDatasetModel::KvDatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

KvDatasetModel::KvDatasetModel(TdbOClientDataset* dataset, QObject* parent) : QAbstractTableModel(parent) {
  SetDataset(dataset);
}

void KvDatasetModel::SetDataset(TdbOClientDataset* dataset) {
  // The old dataset's links are cut first so its signals no longer reach this model.
  for (const auto& c : links_) disconnect(c);
  links_.clear();
  ds_ = dataset;
  if (ds_) {
    links_ << connect(ds_, &TdbOClientDataset::DataReset, this, &KvDatasetModel::reset)
           << connect(ds_, &TdbOClientDataset::RowChanged, this, &KvDatasetModel::onRowChanged)
           << connect(ds_, &TdbOClientDataset::RowsInserted, this, &KvDatasetModel::onRowsInserted)
           << connect(ds_, &TdbOClientDataset::RowRemoved, this, &KvDatasetModel::onRowRemoved)
           << connect(ds_, &TdbOClientDataset::CurrentChanged, this, &KvDatasetModel::CurrentRowChanged)
           << connect(ds_, &QObject::destroyed, this, &KvDatasetModel::reset);
  }
  reset();
}

void KvDatasetModel::reset() {
  RowsChanging changing(this);
  beginResetModel();
  // rows_ is read from RecordCount only here; afterwards it moves with the insert and remove
  // signals.
  rows_ = ds_ ? ds_->RecordCount() : 0;
  rebuildColumnMap();
  endResetModel();
}

void KvDatasetModel::rebuildColumnMap() {
  fieldOfColumn_.clear();
  // With no chosen columns, column i shows field i. Otherwise each chosen name is looked up; a
  // name the dataset lacks maps to -1. Example: columns CODE and X over a dataset with CODE as
  // field 2 give the map {2, -1}.
  if (columns_.isEmpty()) {
    const int n = ds_ ? ds_->Fields().size() : 0;
    for (int i = 0; i < n; ++i) fieldOfColumn_ << i;
  } else {
    for (const Column& c : columns_) fieldOfColumn_ << (ds_ ? ds_->FieldIndex(c.field) : -1);
  }
}

void KvDatasetModel::SetColumns(const QVector<Column>& columns) {
  // Columns can change in number, so this is a full reset rather than a header change.
  beginResetModel();
  columns_ = columns;
  rebuildColumnMap();
  endResetModel();
}

int KvDatasetModel::FieldIndexOfColumn(int column) const {
  return column >= 0 && column < fieldOfColumn_.size() ? fieldOfColumn_[column] : -1;
}

QString KvDatasetModel::FieldName(int column) const {
  if (column < 0 || column >= fieldOfColumn_.size()) return QString();
  // Chosen columns give their name as written, even when it matched no field.
  if (!columns_.isEmpty()) return columns_[column].field;
  const int f = fieldOfColumn_[column];
  return ds_ && f >= 0 && f < ds_->Fields().size() ? ds_->Fields()[f].name : QString();
}

int KvDatasetModel::ColumnOfField(const QString& field) const {
  for (int c = 0; c < fieldOfColumn_.size(); ++c)
    if (FieldName(c).compare(field, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

void KvDatasetModel::SetTitle(const QString& field, const QString& title) {
  // Keyed in upper case, so "code" and "CODE" share one title; the header is refreshed only if a
  // column shows that field.
  titles_.insert(field.toUpper(), title);
  const int c = ColumnOfField(field);
  if (c >= 0) emit headerDataChanged(Qt::Horizontal, c, c);
}

QString KvDatasetModel::Title(int column) const {
  // A column's own non-empty title comes first, then titles_, then the field name. Example: column
  // QTY with no title after SetTitle("qty", "Amount") shows "Amount".
  if (!columns_.isEmpty() && column >= 0 && column < columns_.size() && !columns_[column].title.isEmpty())
    return columns_[column].title;
  const QString field = FieldName(column);
  return titles_.value(field.toUpper(), field);
}

void KvDatasetModel::SetAllTitleColors(const QColor& color) {
  allTitles_ = color;
  // Per-field colours are dropped so the one colour covers every column until SetTitleColor sets
  // another.
  titleColors_.clear();
  if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void KvDatasetModel::SetTitleColor(const QString& field, const QColor& color) {
  titleColors_.insert(field.toUpper(), color);
  const int c = ColumnOfField(field);
  if (c >= 0) emit headerDataChanged(Qt::Horizontal, c, c);
}

QColor KvDatasetModel::TitleColor(int column) const {
  // Falls back to allTitles_; an invalid colour makes headerData return no background.
  return titleColors_.value(FieldName(column).toUpper(), allTitles_);
}

QString KvDatasetModel::DisplayText(const QVariant& value, KvFieldKind kind) {
  return kvmoney::FormatForKind(kind, value);
}

QVariant KvDatasetModel::ToFieldValue(const QVariant& value, KvFieldKind kind) {
  if (!value.isValid() || value.isNull()) return QVariant();
  const bool text = value.typeId() == QMetaType::QString;
  // Blank text in a non-text field becomes null, so clearing a numeric or date cell stores null
  // rather than failing to parse.
  if (text && value.toString().trimmed().isEmpty() && !IsTextKind(kind)) return QVariant();
  if (IsIntegerKind(kind)) {
    bool ok = false;
    // Commas are stripped first: "1,234" becomes 1234; text that still fails to parse becomes
    // null.
    const qint64 n = text ? value.toString().trimmed().remove(QLatin1Char(',')).toLongLong(&ok) : value.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
  }
  if (IsFloatKind(kind)) {
    bool ok = false;
    // The C locale makes "." the decimal point whatever the user's locale: "1,234.5" becomes
    // 1234.5.
    const double d = text ? QLocale::c().toDouble(value.toString().trimmed().remove(QLatin1Char(',')), &ok)
                          : value.toDouble(&ok);
    return ok ? QVariant(d) : QVariant();
  }
  if (kind == KvFieldKind::Date) {
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().date();
    // Text must be yyyy/MM/dd; any other form gives an invalid date.
    if (text) return QDate::fromString(value.toString().trimmed(), QStringLiteral("yyyy/MM/dd"));
    return value.toDate();
  }
  if (kind == KvFieldKind::DateTime) {
    if (value.typeId() == QMetaType::QDate) return value.toDate().startOfDay();
    if (text) {
      const QString s = value.toString().trimmed();
      QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
      // Text holding only a date part is taken as the start of that day.
      if (!dt.isValid()) dt = QDate::fromString(s, QStringLiteral("yyyy/MM/dd")).startOfDay();
      return dt;
    }
    return value.toDateTime();
  }
  return value;
}

int KvDatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int KvDatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(fieldOfColumn_.size());
}

QVariant KvDatasetModel::data(const QModelIndex& index, int role) const {
  // The RecordCount check guards the case where rows_ is ahead of the dataset.
  if (!ds_ || !index.isValid() || index.row() >= ds_->RecordCount()) return QVariant();
  const int f = FieldIndexOfColumn(index.column());
  if (f < 0 || f >= ds_->Fields().size()) return QVariant();
  // The kind comes from KindOfColumn, which sees the field name as well as its stored kind, so
  // display and alignment follow it.
  const KvFieldKind kind = kvmoney::KindOfColumn(ds_->Fields()[f].name, ds_->Fields()[f].kind);
  switch (role) {
    case Qt::DisplayRole:
      return DisplayText(ds_->Value(index.row(), f), kind);
    case Qt::EditRole:
      // Editors start from the stored value, not the formatted text.
      return ds_->Value(index.row(), f);
    case Qt::TextAlignmentRole:
      return IsNumericKind(kind) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                 : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return QVariant();
  }
}

bool KvDatasetModel::canFetchMore(const QModelIndex& parent) const {
  // Views ask from timers, which also run while a request waits: the next
  // packet is read once the connection is free.
  return !parent.isValid() && ds_ && ds_->Active() && ds_->PacketSize > 0 && ds_->HasMorePackets() &&
         !ds_->RequestWaiting();
}

void KvDatasetModel::fetchMore(const QModelIndex& parent) {
  // The dataset signals the rows it appends; onRowsInserted takes them in.
  if (canFetchMore(parent)) ds_->FetchNextPacket();
}

Qt::ItemFlags KvDatasetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  const int fi = FieldIndexOfColumn(index.column());
  // Editable only when the model is not read-only, the dataset is active, the column maps to a
  // field and that field is not read-only.
  if (!readOnly_ && ds_ && ds_->Active() && fi >= 0 && !ds_->Fields()[fi].readOnly) f |= Qt::ItemIsEditable;
  return f;
}

bool KvDatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Passing the flags check also means ds_ is set and fi is a real field, so the indexing below
  // needs no other guard.
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  const int fi = FieldIndexOfColumn(index.column());
  const TdbOField& field = ds_->Fields()[fi];
  try {
    if (ds_->RecNo() != index.row()) ds_->SetRecNo(index.row());
    // Edit is entered only from browse; a dataset already editing or inserting keeps its state.
    if (ds_->State() == TDataSetState::dsBrowse) ds_->Edit();
    ds_->SetFieldValue(field.name, ToFieldValue(value, field.kind));
    return true;
  } catch (const zsub::Abort&) {
    return false;
  } catch (const zsub::UserError& e) {
    zsub::ShowMsg(e.text(), 1);
    return false;
  }
}

QVariant KvDatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
    if (role == Qt::DisplayRole || role == Qt::EditRole) return Title(section);
    if (role == Qt::BackgroundRole) {
      const QColor c = TitleColor(section);
      return c.isValid() ? QVariant(c) : QVariant();
    }
    return QVariant();
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

bool KvDatasetModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return false;
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    // Chosen columns keep the title in their entry; otherwise it goes to titles_ under the field's
    // name.
    if (!columns_.isEmpty()) {
      columns_[section].title = value.toString();
      emit headerDataChanged(Qt::Horizontal, section, section);
    } else {
      SetTitle(FieldName(section), value.toString());
    }
    return true;
  }
  if (role == Qt::BackgroundRole) {
    SetTitleColor(FieldName(section), value.value<QColor>());
    return true;
  }
  return false;
}

void KvDatasetModel::onRowChanged(int row) {
  // Rows the views have not been told about yet are ignored.
  if (row < 0 || row >= rows_ || columnCount() == 0) return;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void KvDatasetModel::onRowsInserted(int first, int last) {
  if (first < 0 || last < first) return;
  RowsChanging changing(this);
  beginInsertRows(QModelIndex(), first, last);
  // rows_ grows by the range length: first 15, last 29 adds 15 rows.
  rows_ += last - first + 1;
  endInsertRows();
}

void KvDatasetModel::onRowRemoved(int row) {
  if (row < 0 || row >= rows_) return;
  RowsChanging changing(this);
  beginRemoveRows(QModelIndex(), row, row);
  --rows_;
  endRemoveRows();
}

void KvDatasetModel::SyncCurrentRow(QAbstractItemView* view) {
  if (!view || view->model() != this || !view->selectionModel()) return;
  // Once per view: a second set of links would answer each move twice.
  const char* kSynced = "kvSyncedModel";
  // The property holds this model's address, so a second call for the same view and model returns
  // here.
  if (view->property(kSynced).value<quintptr>() == quintptr(this)) return;
  view->setProperty(kSynced, QVariant::fromValue(quintptr(this)));
  // busy is shared by all three handlers: setting the view's current index fires
  // currentRowChanged, which without it would call SetRecNo straight back.
  auto busy = std::make_shared<bool>(false);
  auto showRow = [this, view, busy](int row) {
    if (*busy) return;
    *busy = true;
    if (row < 0 || row >= rows_) {
      view->selectionModel()->clearCurrentIndex();
    } else {
      // Keeps the column the user is in; qMax turns the -1 of no current index into column 0.
      const int col = qMax(0, view->currentIndex().column());
      view->selectionModel()->setCurrentIndex(index(row, col), QItemSelectionModel::ClearAndSelect |
                                                                    QItemSelectionModel::Rows);
    }
    *busy = false;
  };
  connect(this, &KvDatasetModel::CurrentRowChanged, view, showRow);
  // After a reset the view shows the dataset's record again instead of row 0.
  connect(this, &QAbstractItemModel::modelReset, view, [this, showRow] { showRow(ds_ ? ds_->RecNo() : -1); });
  connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
          [this, busy, showRow](const QModelIndex& current) {
            // Views move their current row off a removed one on their own;
            // the dataset names its new row right after.
            if (*busy || rowsChanging_ || !ds_ || !current.isValid() || current.row() == ds_->RecNo()) return;
            *busy = true;
            try {
              ds_->SetRecNo(current.row());
              *busy = false;
            } catch (const zsub::Abort&) {
              *busy = false;
              // The dataset refused the move, so the view goes back to the row the dataset is
              // still on.
              showRow(ds_->RecNo());
            } catch (const zsub::UserError& e) {
              // The row being left broke a rule: stay on it.
              *busy = false;
              showRow(ds_->RecNo());
              zsub::ShowMsg(e.text(), 1);
            }
          });
  // Brings the view onto the dataset's current record as soon as the links exist.
  showRow(ds_ ? ds_->RecNo() : -1);
}
