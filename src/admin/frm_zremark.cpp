/*
 * Edits one remark. Setup loads it through the rules object for a given width and switches every
 * input between edit and view mode. The slider sets the memo's pixel width, the reference button
 * merges another remark into the current one, and Save copies the controls back into remark_,
 * stores it and keeps the returned ID. Enter in the memo is checked against the line limit, and
 * Ctrl+Enter presses Save.
 */
#include "admin/frm_zremark.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextBlock>
#include <QToolButton>

#include "forms/frm_zlst.h"
#include "forms/zregistry.h"

Tfrm_zremark::Tfrm_zremark(QWidget* parent)
    : Tfrm_zform(parent, QStringLiteral("ZREMARK")), rules_(KvContext::Framework()) {
  const KvTextTable& t = TRemarkRules::Texts();
  const QString lang = FormLanguage();
  SetDesignCaption(t.Get("caption", lang));
  auto* grid = new QGridLayout(ClientArea());
  QWidget* area = ClientArea();

  edt_remarkid = new QLineEdit(area);
  edt_remarkid->setObjectName(QStringLiteral("edt_remarkid"));
  edt_remarkid->setReadOnly(true);
  grid->addWidget(new QLabel(t.Get("lbl_remarkid", lang), area), 0, 0);
  grid->addWidget(edt_remarkid, 0, 1);

  btn_reference = new QToolButton(area);
  btn_reference->setObjectName(QStringLiteral("btn_reference"));
  btn_reference->setText(t.Get("btn_reference", lang));
  btn_reference->setToolTip(t.Get("btn_reference.hint", lang));
  edt_reference = new QLineEdit(area);
  edt_reference->setObjectName(QStringLiteral("edt_reference"));
  grid->addWidget(btn_reference, 0, 2);
  grid->addWidget(edt_reference, 0, 3);
  connect(btn_reference, &QToolButton::clicked, this, [this] { RunAction([this] { referenceClick(); }); });

  spn_linelimit = new QSpinBox(area);
  spn_linelimit->setObjectName(QStringLiteral("spn_linelimit"));
  spn_linelimit->setRange(0, 9999);
  grid->addWidget(new QLabel(t.Get("lbl_linelimit", lang), area), 1, 0);
  grid->addWidget(spn_linelimit, 1, 1);

  trk_width = new QSlider(Qt::Horizontal, area);
  trk_width->setObjectName(QStringLiteral("trk_width"));
  trk_width->setRange(0, TRemarkRules::MaxWidth);
  grid->addWidget(new QLabel(t.Get("lbl_width", lang), area), 1, 2);
  grid->addWidget(trk_width, 1, 3);
  // Every slider move goes through setWidth, which also records the width in remark_.
  connect(trk_width, &QSlider::valueChanged, this, [this](int w) { setWidth(w); });

  mem_content = new QPlainTextEdit(area);
  mem_content->setObjectName(QStringLiteral("mem_content"));
  mem_content->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  mem_content->installEventFilter(this);
  auto* textRow = new QHBoxLayout;
  textRow->addWidget(mem_content);
  // The stretch after the memo keeps its fixed width from being widened to fill the row.
  textRow->addStretch(1);
  grid->addLayout(textRow, 2, 0, 1, 4);
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(3, 1);

  btn_save = new QPushButton(t.Get("btn_save", lang), area);
  btn_save->setObjectName(QStringLiteral("btn_save"));
  btn_save->setToolTip(t.Get("btn_save.hint", lang));
  btn_save->setAutoDefault(false);
  btn_reject = new QPushButton(t.Get("btn_reject", lang), area);
  btn_reject->setObjectName(QStringLiteral("btn_reject"));
  btn_reject->setToolTip(t.Get("btn_reject.hint", lang));
  btn_reject->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btn_save);
  buttons->addWidget(btn_reject);
  grid->addLayout(buttons, 3, 0, 1, 4);
  connect(btn_save, &QPushButton::clicked, this, [this] { RunAction([this] { saveClick(); }); });
  connect(btn_reject, &QPushButton::clicked, this, &QDialog::reject);
  resize(720, 480);
}

void Tfrm_zremark::Setup(const QString& remarkId, int width, bool writable) {
  writable_ = writable;
  remark_ = rules_.Load(remarkId, width);
  edt_remarkid->setText(remark_.id);
  spn_linelimit->setValue(remark_.lineLimit);
  mem_content->setPlainText(remark_.text);
  applyFont();
  // setWidth is called explicitly because setValue emits no valueChanged when the slider already
  // holds that width.
  trk_width->setValue(remark_.width);
  setWidth(remark_.width);
  SetStatusText(0, rules_.Text(writable ? "edit_mode" : "view_mode"));
  btn_save->setEnabled(writable);
  btn_reference->setEnabled(writable);
  edt_reference->setReadOnly(!writable);
  spn_linelimit->setReadOnly(!writable);
  trk_width->setEnabled(writable);
  mem_content->setReadOnly(!writable);
}

// Starts from the dialog's own font. The stored size is applied only together with a stored family
// name and only when it is positive, so a remark without a font name keeps the default size.
void Tfrm_zremark::applyFont() {
  QFont font = this->font();
  if (!remark_.fontName.isEmpty()) {
    font.setFamily(remark_.fontName);
    if (remark_.fontSize > 0) font.setPointSize(remark_.fontSize);
  }
  mem_content->setFont(font);
}

void Tfrm_zremark::setWidth(int width) {
  remark_.width = width;
  trk_width->setToolTip(QStringLiteral("(%1)").arg(width));
  // Narrow widths are raised to 20 pixels, so a width of 0 still leaves a visible memo; remark_
  // keeps the raw value.
  mem_content->setFixedWidth(qMax(width, 20));
}

// Stops quietly when the lookup is cancelled or the chosen remark cannot be read. The memo text is
// copied into remark_ first, so ApplyReference works on what is on screen, including unsaved
// typing; the caret then ends at the end of the merged text.
void Tfrm_zremark::referenceClick() {
  if (!LookupByList(rules_.Text("lookup_caption"), QStringLiteral("ZRMKMAS"), QStringLiteral("RemarkID"),
                    edt_reference, QString(), this))
    return;
  TRemarkRules::Remark reference;
  if (!rules_.ReadReference(edt_reference->text(), &reference)) return;
  remark_.text = mem_content->toPlainText();
  TRemarkRules::ApplyReference(remark_, reference);
  mem_content->setPlainText(remark_.text);
  mem_content->moveCursor(QTextCursor::End);
  applyFont();
  // Setting the slider runs setWidth whenever the reference changed the width.
  trk_width->setValue(remark_.width);
}

void Tfrm_zremark::saveClick() {
  if (!writable_) return;
  // The three controls are copied into remark_ just before saving, so it holds exactly what is on
  // screen.
  remark_.text = mem_content->toPlainText();
  remark_.lineLimit = spn_linelimit->value();
  remark_.width = trk_width->value();
  resultId_ = rules_.Save(remark_);
  accept();
}

bool Tfrm_zremark::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl+Enter in the memo presses Save and is consumed. A plain Enter in an editable memo goes
  // through KeepLineLimit, which decides whether the key reaches the editor.
  if (watched == mem_content && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && (key->modifiers() & Qt::ControlModifier)) {
      btn_save->click();
      return true;
    }
    if (enter && !mem_content->isReadOnly()) return KeepLineLimit(mem_content, spn_linelimit->value());
  }
  return Tfrm_zform::eventFilter(watched, event);
}

// OnEnter works from the whole text, the caret position and the limit. When it allows a new line,
// the key passes through by returning false; otherwise the caret moves to the position it gives
// and the key is consumed, so no line is added.
bool Tfrm_zremark::KeepLineLimit(QPlainTextEdit* memo, int lineLimit) {
  const TRemarkRules::EnterResult r =
      TRemarkRules::OnEnter(memo->toPlainText(), memo->textCursor().position(), lineLimit);
  if (r.insertLine) return false;
  QTextCursor cursor = memo->textCursor();
  cursor.setPosition(r.caret);
  memo->setTextCursor(cursor);
  return true;
}

// Catches Ctrl+Enter when focus is outside the memo; the memo's own key presses are handled in
// eventFilter.
void Tfrm_zremark::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & Qt::ControlModifier)) {
    btn_save->click();
    return;
  }
  Tfrm_zform::keyPressEvent(event);
}

KV_REGISTER_WINDOW(Tfrm_zremark)
