/*
 * Builds the entry window for one reference remark, binding its ID, description, width, line limit
 * and text to fields of the rules' master dataset. Each KvFieldLink refresh sets its widget under
 * a QSignalBlocker, so loading a row never writes back, while user edits write straight into the
 * field. The font is handled apart from these links: Prepare_screen loads REMARKFONTNAME and
 * REMARKFONTSIZE into the combo and spin box, and writeFont stores the choice back only while the
 * dataset is inserting or editing. An event filter on the text passes plain Enter to
 * Tfrm_zremark::KeepLineLimit, so typing keeps to the line-limit spin box's value.
 */
#include "admin/frm_zrmkdtl.h"

#include "admin/frm_zremark.h"

#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "admin/zremark_rules.h"
#include "data/client/dbclient.h"
#include "forms/qveditors.h"
#include "forms/zregistry.h"
#include "shell/kvsession.h"

namespace {

// Two-way link between a spin box and an integer field: a refresh sets the value under a blocker
// so valueChanged does not echo it back, and each user change writes the new int; both connections
// exist before Bind is called.
void BindSpin(QSpinBox* spin, TdbOClientDataset* ds, const QString& field) {
  auto* link = new KvFieldLink(spin);
  QObject::connect(link, &KvFieldLink::Refresh, spin, [spin, link] {
    const QSignalBlocker block(spin);
    spin->setValue(link->Value().toInt());
  });
  QObject::connect(spin, &QSpinBox::valueChanged, link, [link](int v) { link->Write(v); });
  link->Bind(ds, field);
}

}  // namespace

Tfrm_zrmkdtl::Tfrm_zrmkdtl(QWidget* parent) : Tfrm_zdtlmas(parent), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_zrmkdtl"));
  const KvTextTable& t = TRmkDtlRules::Texts();
  const QString lang = SessionLanguage();
  setWindowTitle(t.Get("caption", lang));
  TdbOClientDataset* remark = rules_.Master();
  auto* grid = new QGridLayout(this);

  edt_remarkid = new QLineEdit(this);
  edt_remarkid->setObjectName(QStringLiteral("edt_remarkid"));
  edt_remarkid->setProperty("required", true);
  edt_description = new QLineEdit(this);
  edt_description->setObjectName(QStringLiteral("edt_description"));
  grid->addWidget(new QLabel(t.Get("lbl_remarkid", lang), this), 0, 0);
  grid->addWidget(edt_remarkid, 0, 1);
  grid->addWidget(new QLabel(t.Get("lbl_description", lang), this), 1, 0);
  grid->addWidget(edt_description, 1, 1, 1, 3);

  cmb_font = new QFontComboBox(this);
  cmb_font->setObjectName(QStringLiteral("cmb_font"));
  spn_fontsize = new QSpinBox(this);
  spn_fontsize->setObjectName(QStringLiteral("spn_fontsize"));
  spn_fontsize->setRange(1, 96);
  grid->addWidget(new QLabel(t.Get("lbl_font", lang), this), 2, 0);
  grid->addWidget(cmb_font, 2, 1);
  grid->addWidget(new QLabel(t.Get("lbl_size", lang), this), 2, 2);
  grid->addWidget(spn_fontsize, 2, 3);

  trk_width = new QSlider(Qt::Horizontal, this);
  trk_width->setObjectName(QStringLiteral("trk_width"));
  // The slider value is used directly as the text box's pixel width through setFixedWidth.
  trk_width->setRange(0, TRemarkRules::MaxWidth);
  spn_linelimit = new QSpinBox(this);
  spn_linelimit->setObjectName(QStringLiteral("spn_linelimit"));
  spn_linelimit->setRange(0, 9999);
  grid->addWidget(new QLabel(t.Get("lbl_width", lang), this), 3, 0);
  grid->addWidget(trk_width, 3, 1);
  grid->addWidget(new QLabel(t.Get("lbl_linelimit", lang), this), 3, 2);
  grid->addWidget(spn_linelimit, 3, 3);

  mem_content = new QPlainTextEdit(this);
  mem_content->setObjectName(QStringLiteral("mem_content"));
  // Routes the text box's key presses through eventFilter below, where Enter is checked against
  // the line limit.
  mem_content->installEventFilter(this);
  auto* textRow = new QHBoxLayout;
  textRow->addWidget(mem_content);
  // The trailing stretch keeps the fixed-width text box at the left of its row instead of leaving
  // it alone in the cell's spare width.
  textRow->addStretch(1);
  grid->addWidget(new QLabel(t.Get("lbl_content", lang), this), 4, 0, Qt::AlignTop);
  grid->addLayout(textRow, 4, 1, 1, 3);
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(1, 1);

  BindEdit(edt_remarkid, remark, QStringLiteral("REMARKID"));
  BindEdit(edt_description, remark, QStringLiteral("DESCRIPTION"));
  BindSpin(spn_linelimit, remark, QStringLiteral("LINELIMIT"));

  // On refresh, the slider takes CONTENTWIDTH and the text box is resized, with a floor of 20
  // pixels: a width of 0 still shows a 20-pixel box, and 300 gives 300.
  auto* widthLink = new KvFieldLink(trk_width);
  connect(widthLink, &KvFieldLink::Refresh, trk_width, [this, widthLink] {
    const QSignalBlocker block(trk_width);
    trk_width->setValue(widthLink->Value().toInt());
    mem_content->setFixedWidth(qMax(trk_width->value(), 20));
  });
  // A user move shows the value as a tooltip, for example "(250)", resizes the box with the same
  // 20-pixel floor, and writes the width to the row.
  connect(trk_width, &QSlider::valueChanged, widthLink, [this, widthLink](int w) {
    trk_width->setToolTip(QStringLiteral("(%1)").arg(w));
    mem_content->setFixedWidth(qMax(w, 20));
    widthLink->Write(w);
  });
  widthLink->Bind(remark, QStringLiteral("CONTENTWIDTH"));

  auto* contentLink = new KvFieldLink(mem_content);
  connect(contentLink, &KvFieldLink::Refresh, mem_content, [this, contentLink] {
    const QString text = contentLink->Value().toString();
    // setPlainText resets the caret and undo history, so it is skipped when the field already
    // matches the box, as it does right after the box's own write.
    if (mem_content->toPlainText() == text) return;
    const QSignalBlocker block(mem_content);
    mem_content->setPlainText(text);
  });
  // Every text change, keystroke by keystroke, is written to REMARKCONTENT.
  connect(mem_content, &QPlainTextEdit::textChanged, contentLink,
          [this, contentLink] { contentLink->Write(mem_content->toPlainText()); });
  contentLink->Bind(remark, QStringLiteral("REMARKCONTENT"));

  // Font choices go through writeFont, which both restyles the text box and, in an edit state,
  // stores the font.
  connect(cmb_font, &QFontComboBox::currentFontChanged, this, [this] { writeFont(); });
  connect(spn_fontsize, &QSpinBox::valueChanged, this, [this] { writeFont(); });

  FirstInsertControl = edt_remarkid;
  FirstEditControl = edt_description;
}

void Tfrm_zrmkdtl::Prepare_screen() {
  TdbOClientDataset* remark = rules_.Master();
  // The row's font, else the editor's default; saving stores what is chosen.
  QFont font = this->font();
  const QString name = remark->AsString(QStringLiteral("REMARKFONTNAME")).trimmed();
  const int size = remark->AsInteger(QStringLiteral("REMARKFONTSIZE"));
  // The size counts only when a family is stored: a row with no font name and size 12 keeps the
  // editor's default font whole.
  if (!name.isEmpty()) font.setFamily(name);
  if (!name.isEmpty() && size > 0) font.setPointSize(size);
  {
    // Blocked so that loading the row's font does not call writeFont halfway through.
    const QSignalBlocker b1(cmb_font), b2(spn_fontsize);
    cmb_font->setCurrentFont(font);
    // pointSize is -1 for a pixel-sized font, in which case the spin box shows 9.
    spn_fontsize->setValue(font.pointSize() > 0 ? font.pointSize() : 9);
  }
  mem_content->setFont(font);
  const Tdostatus st = rules_.DtlStatus;
  // Insert, edit and copy are the states in which the font and width controls can be changed.
  const bool editable = st == Tdostatus::doInsert || st == Tdostatus::doEdit || st == Tdostatus::doCopy;
  cmb_font->setEnabled(editable);
  spn_fontsize->setEnabled(editable);
  trk_width->setEnabled(editable);
  mem_content->setFixedWidth(qMax(trk_width->value(), 20));
  trk_width->setToolTip(QStringLiteral("(%1)").arg(trk_width->value()));
  // Writes the shown font back at once, so a row with no font stored gets the default family and
  // size when it is saved.
  if (editable) writeFont();
}

void Tfrm_zrmkdtl::writeFont() {
  TdbOClientDataset* remark = rules_.Master();
  QFont font = cmb_font->currentFont();
  font.setPointSize(spn_fontsize->value());
  mem_content->setFont(font);
  // The text box is always restyled, but the fields are written only while the dataset is in
  // insert or edit state.
  if (!remark || (remark->State() != TDataSetState::dsInsert && remark->State() != TDataSetState::dsEdit)) return;
  remark->SetFieldValue(QStringLiteral("REMARKFONTNAME"), font.family());
  remark->SetFieldValue(QStringLiteral("REMARKFONTSIZE"), spn_fontsize->value());
}

bool Tfrm_zrmkdtl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mem_content && event->type() == QEvent::KeyPress && !mem_content->isReadOnly()) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Plain Enter is consumed when KeepLineLimit returns true, otherwise passed on so the box
    // inserts a line; Ctrl+Enter and all other events go to the base class.
    if (enter && !(key->modifiers() & Qt::ControlModifier))
      return Tfrm_zremark::KeepLineLimit(mem_content, spn_linelimit->value());
  }
  return Tfrm_zdtlmas::eventFilter(watched, event);
}

KV_REGISTER_WINDOW(Tfrm_zrmkdtl)
