/*
 * Carries out the control-side work of an entry window: choosing the first focus, locking controls
 * for the action, binding line edits to dataset fields, gathering field captions from labels, and
 * the document-prefix and remark helpers. Every method reads the record state and document
 * settings through Rules(), which the derived window supplies; the window holds no record data of
 * its own. A bound edit talks to its field only through a KvFieldLink child: the link's Refresh
 * signal, emitted for every link by RefreshControls, pulls the value in, and each keystroke writes
 * it back through EditValue. ApplyReadOnly, RefreshControls and CollectFieldCaptions reach only
 * the controls that are children when they are called.
 */
#include "forms/frm_zdtlmas.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTextEdit>

#include <memory>

#include "CommonPgm/kvmoney.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "data/client/dbclient.h"
#include "forms/kvremarkeditor.h"
#include "forms/qveditors.h"
#include "forms/zdtl_rules.h"
#include "forms/zregistry.h"

Tfrm_zdtlmas::Tfrm_zdtlmas(QWidget* parent) : QDialog(parent) {}
Tfrm_zdtlmas::~Tfrm_zdtlmas() = default;

// The master's state picks the target. Inserting prefers FirstInsertControl and falls back to
// FirstEditControl when the first cannot take focus. Editing uses FirstEditControl. Any other
// state, or no master at all, focuses nothing. A target that is hidden, disabled or NoFocus is
// skipped.
void Tfrm_zdtlmas::PrivateFormActivate() {
  auto canFocus = [](QWidget* w) { return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus; };
  const TdbOClientDataset* master = Rules().Master();
  const bool inserting = master && master->State() == TDataSetState::dsInsert;
  const bool editing = master && master->State() == TDataSetState::dsEdit;
  QWidget* target = nullptr;
  if (inserting)
    target = canFocus(FirstInsertControl) ? FirstInsertControl.data() : FirstEditControl.data();
  else if (editing)
    target = FirstEditControl;
  if (canFocus(target)) target->setFocus();
}

void Tfrm_zdtlmas::ApplyReadOnly() {
  const Tdostatus st = Rules().DtlStatus;
  const bool editable = st == Tdostatus::doInsert || st == Tdostatus::doEdit || st == Tdostatus::doCopy;
  // Combo boxes, check boxes and radio buttons have no read-only mode, so they are disabled
  // instead.
  if (!editable) {
    // Nothing of the record may change in the other actions.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->setReadOnly(true);
    for (QTextEdit* e : findChildren<QTextEdit*>()) e->setReadOnly(true);
    for (QPlainTextEdit* e : findChildren<QPlainTextEdit*>()) e->setReadOnly(true);
    for (QAbstractSpinBox* e : findChildren<QAbstractSpinBox*>()) e->setReadOnly(true);
    for (QComboBox* c : findChildren<QComboBox*>()) c->setEnabled(false);
    for (QCheckBox* c : findChildren<QCheckBox*>()) c->setEnabled(false);
    for (QRadioButton* c : findChildren<QRadioButton*>()) c->setEnabled(false);
    return;
  }
  TDtlMasRules& rules = Rules();
  // The first dataset that has the field decides, master before detail; when the master has it,
  // the detail's setting is never asked. A field in neither dataset stays editable.
  auto fieldReadOnly = [&rules](const QString& field) {
    for (const TdbOClientDataset* ds : {rules.Master(), rules.Detail()})
      if (ds && ds->HasField(field)) return ds->IsReadOnlyField(field);
    return false;
  };
  zsub::SetControlsReadOnly(this, fieldReadOnly);
  // Group boxes and frames are handed over on their own as well. The exact-class test admits only
  // plain QFrame widgets, so QFrame subclasses such as labels, text edits and scroll areas are not
  // treated as containers here.
  for (QWidget* box : findChildren<QGroupBox*>()) zsub::SetControlsReadOnly(box, fieldReadOnly);
  for (QWidget* box : findChildren<QFrame*>(QString(), Qt::FindChildrenRecursively))
    if (box->metaObject() == &QFrame::staticMetaObject) zsub::SetControlsReadOnly(box, fieldReadOnly);
}

void Tfrm_zdtlmas::RefreshControls() {
  for (KvFieldLink* link : findChildren<KvFieldLink*>()) emit link->Refresh();
}

namespace {
// The typing rule of a number column: digits of its range, one point and the
// decimals a value of it may carry. Letters never reach the row.
QValidator* numberValidator(const TdbOField& f, QObject* parent) {
  QString pattern;
  if (IsIntegerKind(f.kind)) {
    // A small integer is known by its type name "ftsmallint" or by size 2; size 4 gets 11 digits
    // and every other integer size gets 19.
    const bool small = f.type.compare(QLatin1String("ftsmallint"), Qt::CaseInsensitive) == 0 || f.size == 2;
    // One digit more than the range holds, so that a number too large is
    // typed whole and refused with a message rather than cut short.
    pattern = QStringLiteral("-?\\d{0,%1}").arg(small ? 6 : f.size == 4 ? 11 : 19);
  } else {
    // At most 15 whole digits and 6 decimals. For example, "12.345678" is accepted and a seventh
    // decimal is refused. The whole-digit part may be empty, so ".5" and "-" are accepted while
    // typing.
    pattern = QStringLiteral("-?\\d{0,15}(\\.\\d{0,6})?");
  }
  return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}
}  // namespace

void Tfrm_zdtlmas::BindEdit(QLineEdit* edit, TdbOClientDataset* dataset, const QString& field, bool upper) {
  // The link is created as a child of the edit, so it is deleted with the edit. Three connections
  // follow: Refresh pulls the field into the edit, textEdited pushes typing into the field, and
  // editingFinished reformats numbers.
  auto* link = new KvFieldLink(edit);
  // The column is known once the dataset has been opened (often after the
  // window was built): its length and number rule are applied then.
  auto kindOf = [link]() {
    const TdbOClientDataset* ds = link->Dataset();
    const int i = ds ? ds->FieldIndex(link->Field()) : -1;
    return i >= 0 ? ds->Fields()[i] : TdbOField{};
  };
  connect(link, &KvFieldLink::Refresh, edit, [edit, link, kindOf] {
    const TdbOField f = kindOf();
    // Memo fields and fields with no positive size keep the edit's own maximum length.
    if (IsTextKind(f.kind) && f.kind != KvFieldKind::Memo && f.size > 0 && edit->maxLength() != f.size)
      edit->setMaxLength(f.size);
    // The kvNumberRule property ensures the validator is installed only once, although Refresh
    // fires on every record change.
    if (IsNumericKind(f.kind) && !edit->property("kvNumberRule").toBool()) {
      edit->setProperty("kvNumberRule", true);
      edit->setValidator(numberValidator(f, edit));
    }
    const QVariant value = link->Value();
    const QString text = EditText(value, f.kind);
    // "1." being typed already holds 1: keep the text as typed.
    if (edit->text() != text && (!IsNumericKind(f.kind) || EditValue(edit->text(), f.kind) != value)) {
      // Signals are blocked so that showing the field's value is not seen as a change by anything
      // listening to the edit.
      const QSignalBlocker block(edit);
      edit->setText(text);
    }
  });
  // textEdited fires only for the user's typing, not for setText, so showing a value never writes
  // it back. Upper-casing restores the cursor position that was there before the text was
  // replaced.
  connect(edit, &QLineEdit::textEdited, edit, [edit, link, upper, kindOf](const QString& typed) {
    QString text = typed;
    if (upper && text != text.toUpper()) {
      const int pos = edit->cursorPosition();
      text = text.toUpper();
      const QSignalBlocker block(edit);
      edit->setText(text);
      edit->setCursorPosition(pos);
    }
    // The whole text is written on every keystroke; clearing the box writes null.
    link->Write(EditValue(text, kindOf().kind));
  });
  // A number shown while the box is left reads as the grid shows it.
  connect(edit, &QLineEdit::editingFinished, edit, [edit, link, kindOf] {
    const TdbOField f = kindOf();
    const QVariant value = link->Value();
    // Nothing is reformatted when the value is null or is still text that failed to parse; the
    // wrong text stays for the save to report.
    if (!IsNumericKind(f.kind) || value.isNull() || value.typeId() == QMetaType::QString) return;
    const QSignalBlocker block(edit);
    edit->setText(EditText(value, f.kind));
  });
  link->Bind(dataset, field);
}

// A float value that is held as text, and every other kind, is shown through toString. Only a real
// number of a float kind goes through kvmoney.
QString Tfrm_zdtlmas::EditText(const QVariant& value, KvFieldKind kind) {
  if (value.isNull()) return QString();
  if (IsFloatKind(kind) && value.typeId() != QMetaType::QString) return kvmoney::FormatForEditor(kind, value.toDouble());
  return value.toString();
}

QVariant Tfrm_zdtlmas::EditValue(const QString& text, KvFieldKind kind) {
  // For example, for an integer kind "12" gives 12 and "-" stays the text "-". For a float kind
  // "1." gives 1.
  if (text.isEmpty()) return QVariant();
  bool ok = true;
  if (IsIntegerKind(kind)) {
    const qlonglong v = text.toLongLong(&ok);
    // Text that is no number stays text, so that the save names the field.
    return ok ? QVariant(v) : QVariant(text);
  }
  if (IsFloatKind(kind)) {
    const double v = text.toDouble(&ok);
    return ok ? QVariant(v) : QVariant(text);
  }
  return text;
}

namespace {
// Strips the & mnemonic markers, trims the text and removes any trailing ASCII or full-width
// colons. For example, "&Name :" becomes "Name :", then "Name ", then "Name". A widget that is
// neither a label nor a button gives an empty caption.
QString captionText(QWidget* w) {
  QString text;
  if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
  text.remove(QLatin1Char('&'));
  text = text.trimmed();
  while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A))) text.chop(1);
  return text.trimmed();
}
}  // namespace

// Captions come from three sources in turn: label buddies, grid neighbours, then form-layout rows.
// Because note never overwrites, the first caption found for a field wins; a buddy label beats a
// grid neighbour. Keys are the upper-cased data-field names. Controls without that property, and
// empty captions, are skipped.
void Tfrm_zdtlmas::CollectFieldCaptions() {
  QHash<QString, QString>& captions = Rules().FieldCaptions;
  auto note = [&captions](QWidget* control, const QString& caption) {
    const QString field = control->property(zsub::kDataFieldProperty).toString().toUpper();
    if (!field.isEmpty() && !caption.isEmpty() && !captions.contains(field)) captions.insert(field, caption);
  };
  for (QLabel* l : findChildren<QLabel*>())
    if (l->buddy()) note(l->buddy(), captionText(l));
  for (QGridLayout* grid : findChildren<QGridLayout*>()) {
    for (int i = 0; i < grid->count(); ++i) {
      QWidget* control = grid->itemAt(i)->widget();
      if (!control || control->property(zsub::kDataFieldProperty).toString().isEmpty()) continue;
      int row, col, rowSpan, colSpan;
      grid->getItemPosition(i, &row, &col, &rowSpan, &colSpan);
      // The nearest caption to the left in the same row.
      for (int c = col - 1; c >= 0; --c) {
        QLayoutItem* left = grid->itemAtPosition(row, c);
        QWidget* w = left ? left->widget() : nullptr;
        // Flat push buttons count as captions too. Cells holding anything else are passed over,
        // and a control in column 0 gets no caption from its grid.
        const bool caption = qobject_cast<QLabel*>(w) || (qobject_cast<QPushButton*>(w) && static_cast<QPushButton*>(w)->isFlat());
        if (!caption) continue;
        note(control, captionText(w));
        break;
      }
    }
  }
  for (QLayout* layout : findChildren<QLayout*>()) {
    auto* form = qobject_cast<QFormLayout*>(layout);
    if (!form) continue;
    for (int r = 0; r < form->rowCount(); ++r) {
      QLayoutItem* label = form->itemAt(r, QFormLayout::LabelRole);
      QLayoutItem* field = form->itemAt(r, QFormLayout::FieldRole);
      // Rows without both a label widget and a field widget are skipped, such as spanning rows or
      // rows holding a nested layout.
      if (label && field && label->widget() && field->widget()) note(field->widget(), captionText(label->widget()));
    }
  }
}

void Tfrm_zdtlmas::SetupDocPrefix(QLineEdit* number, QComboBox* prefix, TdbOClientDataset* dataset,
                                  const QString& prefixField) {
  // In any state other than insert, including no dataset, the number is read-only and the prefix
  // list is hidden.
  if (!dataset || dataset->State() != TDataSetState::dsInsert) {
    number->setReadOnly(true);
    prefix->hide();
    return;
  }
  {
    // Signals are blocked while the list is refilled, so that clearing and selecting do not write
    // into the field through a connection already made to the list.
    const QSignalBlocker block(prefix);
    prefix->clear();
    prefix->addItems(Rules().DocPrefixes());
    const QString current = dataset->AsString(prefixField);
    // An existing prefix is selected. With none, the first prefix is written into the field. An
    // empty prefix list leaves the field as it is.
    if (!current.isEmpty()) {
      prefix->setCurrentText(current);
    } else if (prefix->count() > 0) {
      dataset->SetFieldValue(prefixField, prefix->itemText(0));
      prefix->setCurrentIndex(0);
    }
  }
  // The number is editable only when SystemGenerate is exactly "N"; any other value, empty
  // included, keeps it read-only.
  number->setReadOnly(Rules().SystemGenerate != QLatin1String("N"));
  prefix->setEnabled(true);
  prefix->show();
  // The chosen prefix is written back only while the dataset is inserting or editing.
  connect(prefix, &QComboBox::currentTextChanged, this, [dataset, prefixField](const QString& text) {
    if (dataset->State() == TDataSetState::dsInsert || dataset->State() == TDataSetState::dsEdit)
      dataset->SetFieldValue(prefixField, text);
  });
}

bool Tfrm_zdtlmas::ProcessRemarkField(TdbOClientDataset* dataset, const QString& field, int width) {
  if (!dataset) return false;
  const Tdostatus st = Rules().DtlStatus;
  const bool writable = st == Tdostatus::doInsert || st == Tdostatus::doEdit || st == Tdostatus::doCopy;
  const QString oldId = dataset->AsString(field).trimmed();
  // The editor comes from the window registry and is owned by the unique_ptr, so it is deleted on
  // every return and on the throw below.
  std::unique_ptr<QDialog> dialog(kvforms::TWindowRegistry::Instance().Create(QStringLiteral("Tfrm_zremark"), this));
  auto* editor = dynamic_cast<TRemarkEditor*>(dialog.get());
  if (!editor) throw zsub::UserError(QStringLiteral("Class Tfrm_zremark is not a remark editor"));
  editor->Setup(oldId, width, writable);
  if (dialog->exec() != QDialog::Accepted) return false;
  const QString newId = editor->ResultRemarkID();
  // An unchanged ID leaves the record untouched but still returns true. An empty new ID is stored
  // as null. The dataset is put into edit first when it is not already inserting or editing.
  if (newId != oldId) {
    if (dataset->State() != TDataSetState::dsInsert && dataset->State() != TDataSetState::dsEdit) dataset->Edit();
    dataset->SetFieldValue(field, newId.isEmpty() ? QVariant() : QVariant(newId));
    RefreshControls();
  }
  return true;
}

void Tfrm_zdtlmas::DisplayRemarkMemo(QTextEdit* memo, const QString& remarkId, int width) {
  // The memo is cleared first, so a blank ID leaves it empty. The font is applied only when a name
  // comes back, the point size only when it is positive, and the width only when it is positive.
  memo->clear();
  if (remarkId.trimmed().isEmpty()) return;
  const TDtlMasRules::RemarkMemo r = Rules().ReadRemarkMemo(remarkId, width);
  if (!r.fontName.isEmpty()) {
    QFont font(r.fontName);
    if (r.fontSize > 0) font.setPointSize(r.fontSize);
    memo->setFont(font);
  }
  if (r.width > 0) memo->setFixedWidth(r.width);
  memo->setPlainText(r.text);
}
