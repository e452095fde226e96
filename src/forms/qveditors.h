#pragma once
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QStringList>

#include <functional>

#include "data/client/dbclient.h"

// Date and currency editors with the presets every window uses, and their
// data-aware forms, which read and write one field of a dataset.

// Ties one control to one field: tells it when to show the field again and
// whether the field may be changed, and writes the control's value back.
class KvFieldLink : public QObject {
  Q_OBJECT
 public:
  explicit KvFieldLink(QWidget* control);
  void Bind(TdbOClientDataset* dataset, const QString& field);
  TdbOClientDataset* Dataset() const { return ds_.data(); }
  QString Field() const { return field_; }
  // The field's value in the current row; null without one.
  QVariant Value() const;
  // A row to write to, a field that exists and is not read-only.
  bool CanModify() const;
  // Bound to a field that cannot be changed now. An editor bound to nothing
  // is a plain editor and stays writable.
  bool Blocked() const;
  // Puts the dataset into edit when browsing and sets the field. A broken
  // rule is shown and false returned; the control should then show the
  // field again.
  bool Write(const QVariant& value);

 signals:
  void Refresh();  // show the field again

 private:
  QWidget* control_;
  QPointer<TdbOClientDataset> ds_;
  QString field_;
  QVector<QMetaObject::Connection> links_;
};

// Month view with the day names "Mo".."Su" (weeks begin on Monday) and the
// month names "Jan".."Dec".
class TQVCalendar : public QCalendarWidget {
  Q_OBJECT
 public:
  explicit TQVCalendar(QWidget* parent = nullptr);
  static QStringList DayNames();
  static QStringList MonthNames();
  QString MonthButtonText() const;

 protected:
  bool event(QEvent* event) override;

 private:
  void applyMonthNames();
};

// Drop-down date editor: height 23, 13-pixel font, "yyyy/MM/dd", the
// calendar above. The earliest date stands for "no date" and shows blank.
class TQVDateEdit : public QDateEdit {
  Q_OBJECT
 public:
  explicit TQVDateEdit(QWidget* parent = nullptr);
  static QDate NullDate() { return QDate(1899, 12, 30); }
  bool IsNull() const { return date() == NullDate(); }
  void SetNull() { setDate(NullDate()); }
  // A null QDate clears the editor.
  void SetValue(const QDate& date) { setDate(date.isValid() ? date : NullDate()); }
  QDate Value() const { return IsNull() ? QDate() : date(); }
};

// The data-aware form of TQVDateEdit.
class TQVDBDateEdit : public TQVDateEdit {
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField)
 public:
  explicit TQVDBDateEdit(QWidget* parent = nullptr);
  void SetDataSource(TdbOClientDataset* dataset, const QString& field);
  QString DataField() const { return link_->Field(); }
  KvFieldLink* Link() const { return link_; }
  // The control's own read-only setting; a read-only field adds to it.
  void SetControlReadOnly(bool readOnly);

 private:
  void showField();
  KvFieldLink* link_;
  bool controlReadOnly_ = false;
  bool updating_ = false;
};

// The editor pack's data-aware date editor: framed, date only, not read-only.
class TQVcxDBDateEdit : public QDateEdit {
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField)
 public:
  explicit TQVcxDBDateEdit(QWidget* parent = nullptr);
  void SetDataSource(TdbOClientDataset* dataset, const QString& field);
  QString DataField() const { return link_->Field(); }
  KvFieldLink* Link() const { return link_; }
  void SetControlReadOnly(bool readOnly);
  bool IsNull() const { return date() == TQVDateEdit::NullDate(); }

 private:
  void showField();
  KvFieldLink* link_;
  bool controlReadOnly_ = false;
  bool updating_ = false;
};

// Currency editor: value 0, right-aligned, 2 decimals, ",0.00;-,0.00".
class TQVCurrencyEdit : public QDoubleSpinBox {
  Q_OBJECT
  Q_PROPERTY(QString DisplayFormat READ DisplayFormat)
 public:
  explicit TQVCurrencyEdit(QWidget* parent = nullptr);
  QString DisplayFormat() const { return QStringLiteral(",0.00;-,0.00"); }
  // The value as the display format writes it: "1,234.50", "-0.10"
  // (kvmoney::FormatAmount, also the editor's own text).
  static QString FormatAmount(double value);

 protected:
  QString textFromValue(double value) const override;
};

// The data-aware form of TQVCurrencyEdit; the value reaches the field when
// the editor is left or Enter is pressed.
class TQVDBCurrencyEdit : public TQVCurrencyEdit {
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField)
 public:
  explicit TQVDBCurrencyEdit(QWidget* parent = nullptr);
  void SetDataSource(TdbOClientDataset* dataset, const QString& field);
  QString DataField() const { return link_->Field(); }
  KvFieldLink* Link() const { return link_; }
  void SetControlReadOnly(bool readOnly);

 protected:
  QString textFromValue(double value) const override;

 private:
  KvFieldKind kind() const;
  void showField();
  KvFieldLink* link_;
  bool controlReadOnly_ = false;
  bool updating_ = false;
};
