#include "forms/frm_zdtlmas.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTextEdit>

#include <memory>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "data/client/dbclient.h"
#include "forms/kvremarkeditor.h"
#include "forms/qveditors.h"
#include "forms/zdtl_rules.h"
#include "forms/zregistry.h"

Tfrm_zdtlmas::Tfrm_zdtlmas(QWidget* parent) : QDialog(parent) {}
Tfrm_zdtlmas::~Tfrm_zdtlmas() = default;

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
  auto fieldReadOnly = [&rules](const QString& field) {
    for (const TdbOClientDataset* ds : {rules.Master(), rules.Detail()})
      if (ds && ds->HasField(field)) return ds->IsReadOnlyField(field);
    return false;
  };
  zsub::SetControlsReadOnly(this, fieldReadOnly);
  for (QWidget* box : findChildren<QGroupBox*>()) zsub::SetControlsReadOnly(box, fieldReadOnly);
  for (QWidget* box : findChildren<QFrame*>(QString(), Qt::FindChildrenRecursively))
    if (box->metaObject() == &QFrame::staticMetaObject) zsub::SetControlsReadOnly(box, fieldReadOnly);
}

void Tfrm_zdtlmas::RefreshControls() {
  for (KvFieldLink* link : findChildren<KvFieldLink*>()) emit link->Refresh();
}

void Tfrm_zdtlmas::BindEdit(QLineEdit* edit, TdbOClientDataset* dataset, const QString& field, bool upper) {
  auto* link = new KvFieldLink(edit);
  KvFieldKind kind = KvFieldKind::Other;
  if (dataset && dataset->HasField(field)) {
    const TdbOField& f = dataset->Fields()[dataset->FieldIndex(field)];
    kind = f.kind;
    if (f.kind == KvFieldKind::String && f.size > 0) edit->setMaxLength(f.size);
  }
  connect(link, &KvFieldLink::Refresh, edit, [edit, link, kind] {
    const QVariant value = link->Value();
    const QString text = value.toString();
    // "1." being typed already holds 1: keep the text as typed.
    if (edit->text() != text && (!IsNumericKind(kind) || EditValue(edit->text(), kind) != value)) {
      const QSignalBlocker block(edit);
      edit->setText(text);
    }
  });
  // A number column takes only a number: letters never reach the row, and
  // the value is written as a number rather than as the typed text.
  if (IsIntegerKind(kind))
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,18}")), edit));
  else if (IsFloatKind(kind))
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,15}(\\.\\d{0,6})?")), edit));
  connect(edit, &QLineEdit::textEdited, edit, [edit, link, upper, kind](const QString& typed) {
    QString text = typed;
    if (upper && text != text.toUpper()) {
      const int pos = edit->cursorPosition();
      text = text.toUpper();
      const QSignalBlocker block(edit);
      edit->setText(text);
      edit->setCursorPosition(pos);
    }
    link->Write(EditValue(text, kind));
  });
  link->Bind(dataset, field);
}

QVariant Tfrm_zdtlmas::EditValue(const QString& text, KvFieldKind kind) {
  if (text.isEmpty()) return QVariant();
  bool ok = true;
  if (IsIntegerKind(kind)) {
    const qlonglong v = text.toLongLong(&ok);
    return ok ? QVariant(v) : QVariant();  // "-" alone: nothing yet
  }
  if (IsFloatKind(kind)) {
    const double v = text.toDouble(&ok);
    return ok ? QVariant(v) : QVariant();
  }
  return text;
}

void Tfrm_zdtlmas::SetupDocPrefix(QLineEdit* number, QComboBox* prefix, TdbOClientDataset* dataset,
                                  const QString& prefixField) {
  if (!dataset || dataset->State() != TDataSetState::dsInsert) {
    number->setReadOnly(true);
    prefix->hide();
    return;
  }
  {
    const QSignalBlocker block(prefix);
    prefix->clear();
    prefix->addItems(Rules().DocPrefixes());
    const QString current = dataset->AsString(prefixField);
    if (!current.isEmpty()) {
      prefix->setCurrentText(current);
    } else if (prefix->count() > 0) {
      dataset->SetFieldValue(prefixField, prefix->itemText(0));
      prefix->setCurrentIndex(0);
    }
  }
  number->setReadOnly(Rules().SystemGenerate != QLatin1String("N"));
  prefix->setEnabled(true);
  prefix->show();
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
  std::unique_ptr<QDialog> dialog(kvforms::TWindowRegistry::Instance().Create(QStringLiteral("Tfrm_zremark"), this));
  auto* editor = dynamic_cast<TRemarkEditor*>(dialog.get());
  if (!editor) throw zsub::UserError(QStringLiteral("Class Tfrm_zremark is not a remark editor"));
  editor->Setup(oldId, width, writable);
  if (dialog->exec() != QDialog::Accepted) return false;
  const QString newId = editor->ResultRemarkID();
  if (newId != oldId) {
    if (dataset->State() != TDataSetState::dsInsert && dataset->State() != TDataSetState::dsEdit) dataset->Edit();
    dataset->SetFieldValue(field, newId.isEmpty() ? QVariant() : QVariant(newId));
    RefreshControls();
  }
  return true;
}

void Tfrm_zdtlmas::DisplayRemarkMemo(QTextEdit* memo, const QString& remarkId, int width) {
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
