/*
 * Date and currency editors and their data-aware forms, each tied to one dataset field through a
 * KvFieldLink. The link listens to the dataset's reset, cursor, removal, row-change and
 * destruction signals and emits Refresh. Each editor answers Refresh by showing the field's value
 * with its updating_ flag raised, so the change signal that its own setDate or setValue fires is
 * not written back. A change made by the user goes through KvFieldLink::Write, and a refused value
 * ends in another Refresh that puts the stored value back. TQVCalendar paints fixed English short
 * day and month names over those of the calendar.
 */
#include "forms/qveditors.h"

#include <QEvent>
#include <QItemDelegate>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QTableView>
#include <QToolButton>

#include "CommonPgm/kvmoney.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"

// ---------------------------------------------------------------- field link

KvFieldLink::KvFieldLink(QWidget* control) : QObject(control), control_(control) {}

// Old connections are dropped first, so a control rebound to another dataset or field never keeps
// listening to the previous one.
void KvFieldLink::Bind(TdbOClientDataset* dataset, const QString& field) {
  for (const auto& c : links_) disconnect(c);
  links_.clear();
  ds_ = dataset;
  field_ = field;
  control_->setProperty(zsub::kDataFieldProperty, field);
  if (ds_) {
    links_ << connect(ds_, &TdbOClientDataset::DataReset, this, &KvFieldLink::Refresh)
           << connect(ds_, &TdbOClientDataset::CurrentChanged, this, &KvFieldLink::Refresh)
           << connect(ds_, &TdbOClientDataset::RowRemoved, this, &KvFieldLink::Refresh)
           << connect(ds_, &TdbOClientDataset::RowChanged, this, [this](int row) {
                // Only a change to the current row concerns the control; changes to other rows are
                // ignored.
                if (ds_ && row == ds_->RecNo()) emit Refresh();
              })
           << connect(ds_, &QObject::destroyed, this, &KvFieldLink::Refresh);
  }
  // Shows the new binding at once, even with no dataset, so a rebound control never keeps the old
  // value on screen.
  emit Refresh();
}

QVariant KvFieldLink::Value() const {
  // Null with no dataset, a closed one, no current row (RecNo below 0) or an unknown field; the
  // date editors show a null as blank and the currency editor as 0.
  if (!ds_ || !ds_->Active() || ds_->RecNo() < 0 || !ds_->HasField(field_)) return QVariant();
  return ds_->FieldByName(field_);
}

bool KvFieldLink::CanModify() const {
  return ds_ && ds_->Active() && ds_->RecNo() >= 0 && ds_->HasField(field_) && !ds_->IsReadOnlyField(field_);
}

// Example: a field bound on a closed dataset gives CanModify false, so Blocked is true and the
// editor turns read-only; with no field name Blocked stays false whatever the dataset is.
bool KvFieldLink::Blocked() const { return !field_.isEmpty() && !CanModify(); }

bool KvFieldLink::Write(const QVariant& value) {
  if (!CanModify()) return false;
  // A zsub::Abort ends silently and a zsub::UserError shows its text; both fall through to
  // Refresh, which replaces the refused value in the control with the stored one, and false is
  // returned.
  try {
    // Only a browsing dataset is switched to edit; a row already in insert or edit keeps its
    // state, so typing into a new row does not leave insert.
    if (ds_->State() == TDataSetState::dsBrowse) ds_->Edit();
    ds_->SetFieldValue(field_, value);
    return true;
  } catch (const zsub::Abort&) {
  } catch (const zsub::UserError& e) {
    zsub::ShowMsg(e.text(), 1);
  }
  emit Refresh();
  return false;
}

// ---------------------------------------------------------------- calendar

namespace {
// Paints the day-name row of a month view with our names and leaves every
// other cell to the calendar's own delegate.
class DayNameDelegate : public QItemDelegate {
 public:
  DayNameDelegate(QAbstractItemDelegate* base, QObject* parent) : QItemDelegate(parent), base_(base) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QStringList names = TQVCalendar::DayNames();
    // Row 0 of the month view is the day-name header; with Monday set as first day, columns 0 to 6
    // take DayNames in order.
    if (index.row() == 0 && index.column() >= 0 && index.column() < names.size()) {
      const QStyleOptionViewItem opt = setOptions(index, option);
      drawBackground(painter, opt, index);
      drawDisplay(painter, opt, opt.rect, names[index.column()]);
      return;
    }
    base_->paint(painter, option, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return base_->sizeHint(option, index);
  }

 private:
  QAbstractItemDelegate* base_;
};
}  // namespace

TQVCalendar::TQVCalendar(QWidget* parent) : QCalendarWidget(parent) {
  // The English locale and Monday as first day fix the column order the delegate relies on; the
  // day names painted come from DayNames, not from the locale.
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  setFirstDayOfWeek(Qt::Monday);
  setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  setGridVisible(false);
  // The month view is looked up by its internal object name; if it is not found, the calendar
  // keeps its own header.
  if (auto* view = findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview")))
    view->setItemDelegate(new DayNameDelegate(view->itemDelegate(), view));
  // The names are applied once here and again after each page change.
  connect(this, &QCalendarWidget::currentPageChanged, this, [this] { applyMonthNames(); });
  applyMonthNames();
}

QStringList TQVCalendar::DayNames() {
  return {QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"), QStringLiteral("Th"),
          QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("Su")};
}

QStringList TQVCalendar::MonthNames() {
  return {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
          QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
          QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
}

QString TQVCalendar::MonthButtonText() const {
  auto* b = findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
  return b ? b->text() : QString();
}

void TQVCalendar::applyMonthNames() {
  const QStringList names = MonthNames();
  if (auto* b = findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"))) {
    // monthShown is 1-based: month 7 takes names[6], "Jul"; a value outside 1..12 leaves the
    // button text as it is.
    const int m = monthShown();
    if (m >= 1 && m <= 12) b->setText(names[m - 1]);
    if (QMenu* menu = b->menu()) {
      const QList<QAction*> actions = menu->actions();
      // Renames the first twelve menu actions in order; any further actions keep their text.
      for (int i = 0; i < actions.size() && i < 12; ++i) actions[i]->setText(names[i]);
    }
  }
}

bool TQVCalendar::event(QEvent* event) {
  // The base handler runs first, so the names applied afterwards win over the ones it writes.
  const bool r = QCalendarWidget::event(event);
  // The calendar writes its own month names back on these.
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::Show) applyMonthNames();
  return r;
}

// ---------------------------------------------------------------- date editors

namespace {
// A minimum of NullDate with a one-space special value text makes that minimum date show as blank,
// which is how these editors show "no date".
void presetDateEdit(QDateEdit* e) {
  e->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
  e->setMinimumDate(TQVDateEdit::NullDate());
  e->setSpecialValueText(QStringLiteral(" "));
  e->setCalendarPopup(true);
}

QDate dateOf(const QVariant& v) {
  // A date-time value yields only its date; dateValue restores the time of day when the value is
  // written back.
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
  return v.toDate();
}

// The value to store for a date typed into an editor bound to `field`.
QVariant dateValue(const KvFieldLink* link, const QDate& date) {
  // An invalid date or NullDate is stored as a null variant, which clears the field.
  if (!date.isValid() || date == TQVDateEdit::NullDate()) return QVariant();
  const TdbOClientDataset* ds = link->Dataset();
  const int i = ds ? ds->FieldIndex(link->Field()) : -1;
  // Example: a date-time field holding some day at 14:30 and a new day picked gives the new day at
  // 14:30; a field holding only a date, or null, gets midnight.
  if (i >= 0 && ds->Fields()[i].kind == KvFieldKind::DateTime) {
    // Keep the time of day the field held.
    const QVariant old = link->Value();
    const QTime t = old.typeId() == QMetaType::QDateTime ? old.toDateTime().time() : QTime(0, 0);
    return QDateTime(date, t);
  }
  return date;
}
}  // namespace

TQVDateEdit::TQVDateEdit(QWidget* parent) : QDateEdit(parent) {
  presetDateEdit(this);
  setCalendarWidget(new TQVCalendar(this));
  setFixedHeight(23);
  QFont f = font();
  f.setPixelSize(13);
  setFont(f);
  // A plain editor starts on today; the data-aware form overwrites this at once in showField.
  setDate(QDate::currentDate());
}

TQVDBDateEdit::TQVDBDateEdit(QWidget* parent) : TQVDateEdit(parent), link_(new KvFieldLink(this)) {
  connect(link_, &KvFieldLink::Refresh, this, &TQVDBDateEdit::showField);
  connect(this, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    // updating_ is true while showField pushes the field into the editor, so only changes made by
    // the user reach Write.
    if (!updating_) link_->Write(dateValue(link_, d));
  });
  showField();
}

void TQVDBDateEdit::SetDataSource(TdbOClientDataset* dataset, const QString& field) { link_->Bind(dataset, field); }

void TQVDBDateEdit::SetControlReadOnly(bool readOnly) {
  controlReadOnly_ = readOnly;
  showField();
}

void TQVDBDateEdit::showField() {
  updating_ = true;
  // SetValue maps an invalid date to NullDate, so a null field shows blank.
  SetValue(dateOf(link_->Value()));
  // Read-only when either the control's own setting asks for it or the field cannot be changed
  // now.
  setReadOnly(controlReadOnly_ || link_->Blocked());
  updating_ = false;
}

// Not derived from TQVDateEdit: it takes the shared presets but keeps QDateEdit's own calendar,
// height and font.
TQVcxDBDateEdit::TQVcxDBDateEdit(QWidget* parent) : QDateEdit(parent), link_(new KvFieldLink(this)) {
  presetDateEdit(this);
  setFrame(true);
  setReadOnly(false);
  connect(link_, &KvFieldLink::Refresh, this, &TQVcxDBDateEdit::showField);
  connect(this, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (!updating_) link_->Write(dateValue(link_, d));
  });
  showField();
}

void TQVcxDBDateEdit::SetDataSource(TdbOClientDataset* dataset, const QString& field) { link_->Bind(dataset, field); }

void TQVcxDBDateEdit::SetControlReadOnly(bool readOnly) {
  controlReadOnly_ = readOnly;
  showField();
}

void TQVcxDBDateEdit::showField() {
  updating_ = true;
  const QDate d = dateOf(link_->Value());
  setDate(d.isValid() ? d : TQVDateEdit::NullDate());
  setReadOnly(controlReadOnly_ || link_->Blocked());
  updating_ = false;
}

// ---------------------------------------------------------------- currency editors

TQVCurrencyEdit::TQVCurrencyEdit(QWidget* parent) : QDoubleSpinBox(parent) {
  // English number format: "," groups thousands, "." marks the decimals.
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  setGroupSeparatorShown(true);
  setDecimals(2);
  // With 2 decimals the editor accepts amounts from -1e13 to 1e13.
  setRange(-1e13, 1e13);
  setButtonSymbols(QAbstractSpinBox::NoButtons);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setFrame(true);
  setValue(0);
}

QString TQVCurrencyEdit::FormatAmount(double value) { return kvmoney::FormatAmount(value); }

// The shown text comes from kvmoney rather than the locale, so it matches FormatAmount exactly.
QString TQVCurrencyEdit::textFromValue(double value) const { return kvmoney::FormatAmount(value); }

TQVDBCurrencyEdit::TQVDBCurrencyEdit(QWidget* parent) : TQVCurrencyEdit(parent), link_(new KvFieldLink(this)) {
  // Without keyboard tracking valueChanged fires only when the editor is left or Enter is pressed,
  // so each keystroke does not write the field.
  setKeyboardTracking(false);
  // Prices and rates keep the decimals they are stored with.
  setDecimals(6);
  connect(link_, &KvFieldLink::Refresh, this, &TQVDBCurrencyEdit::showField);
  connect(this, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (!updating_) link_->Write(v);
  });
  showField();
}

// A Quantity field is formatted with FormatForEditor as the Money kind with its third argument
// true; every other kind, an unbound editor's Other included, uses FormatAmount.
QString TQVDBCurrencyEdit::textFromValue(double value) const {
  // Amounts as the grid shows them ("1,234.50"); a quantity or price with
  // every decimal it is stored with ("7.1234").
  if (kind() == KvFieldKind::Quantity) return kvmoney::FormatForEditor(KvFieldKind::Money, value, true);
  return kvmoney::FormatAmount(value);
}

KvFieldKind TQVDBCurrencyEdit::kind() const {
  const TdbOClientDataset* ds = link_->Dataset();
  const int i = ds ? ds->FieldIndex(link_->Field()) : -1;
  // No dataset or an unknown field gives Other, which the editor treats as an amount.
  return i >= 0 ? ds->Fields()[i].kind : KvFieldKind::Other;
}

void TQVDBCurrencyEdit::SetDataSource(TdbOClientDataset* dataset, const QString& field) {
  link_->Bind(dataset, field);
}

void TQVDBCurrencyEdit::SetControlReadOnly(bool readOnly) {
  controlReadOnly_ = readOnly;
  showField();
}

void TQVDBCurrencyEdit::showField() {
  updating_ = true;
  const double v = link_->Value().toDouble();
  // A Quantity keeps up to the 6 decimals set above; any other kind is rounded to kAmountDecimals
  // before it is shown.
  setValue(kind() == KvFieldKind::Quantity ? v : kvmoney::RoundTo(kvmoney::kAmountDecimals, v));
  setReadOnly(controlReadOnly_ || link_->Blocked());
  updating_ = false;
}
