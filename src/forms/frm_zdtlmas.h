#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>

#include "CommonPgm/kvfieldkind.h"

class QComboBox;
class QLineEdit;
class QTextEdit;
class TDtlMasRules;
class TdbOClientDataset;

// Base of every entry window. It is shown inside the host Tfrm_zdtl and
// holds only controls: the record, the document settings and the hooks
// live in its rules (Rules()), which the host drives.
//
// A program's entry window derives from it, creates its rules (a
// TDtlMasRules descendant), binds its controls with BindEdit and
// registers itself with KV_REGISTER_WINDOW under "Tfrm_" + its program ID.
class Tfrm_zdtlmas : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrm_zdtlmas(QWidget* parent = nullptr);
  ~Tfrm_zdtlmas() override;

  virtual TDtlMasRules& Rules() = 0;

  // Sets the controls up for the action (after the record is open).
  virtual void Prepare_screen() {}
  // Sees every key first; sets KeyHandled to keep the host from acting on it.
  virtual void FormKeyDown(int& key, Qt::KeyboardModifiers modifiers) {
    (void)key;
    (void)modifiers;
  }
  bool KeyHandled = false;

  QPointer<QWidget> FirstInsertControl, FirstEditControl;
  // Focus on activation: the insert control when inserting (else the edit
  // control), the edit control when editing.
  void PrivateFormActivate();

  // Makes every bound control editable or grey by its field (insert, edit
  // and copy) or read-only (the other actions).
  void ApplyReadOnly();
  // Shows every bound control's field again (after the record changed).
  void RefreshControls();

  // A line edit bound to a field: shows it and writes what is typed.
  // `upper` makes the typed text upper case.
  // A number field accepts only digits, a sign and (for decimals) one point.
  void BindEdit(QLineEdit* edit, TdbOClientDataset* dataset, const QString& field, bool upper = false);
  // What typed text writes into a field of the kind: empty or unfinished
  // numbers are null.
  // Text that is no number stays text (the save then refuses it by name).
  static QVariant EditValue(const QString& text, KvFieldKind kind);
  // What a bound edit shows for a value: amounts with at least two decimals
  // and every decimal they are stored with (kvmoney::FormatForEditor).
  static QString EditText(const QVariant& value, KvFieldKind kind);
  // Fills the rules' FieldCaptions from the labels beside the bound
  // controls (a label's buddy, or the label left of it in its grid row).
  void CollectFieldCaptions();

  // Document-number prefix: fills `prefix` with the document's prefixes when
  // the dataset is inserting (selecting the field's value, else writing the
  // first one into it); the number is editable only when the system does
  // not number the document. Otherwise the number is read-only and the list hidden.
  void SetupDocPrefix(QLineEdit* number, QComboBox* prefix, TdbOClientDataset* dataset, const QString& prefixField);
  // Opens the remark editor on the remark ID held in the field, writable
  // only while the record is inserted, edited or copied; width 0 is the
  // editor's widest. A save that changed the ID writes it into the field.
  // True when the editor saved.
  bool ProcessRemarkField(TdbOClientDataset* dataset, const QString& field, int width);
  // Fills a memo from a document remark; an empty ID only clears it.
  void DisplayRemarkMemo(QTextEdit* memo, const QString& remarkId, int width);
};
