/*
 * Builds the entry window for one item record and registers it. Line edits, the picture path and
 * the status box all bind to the master dataset of the item rules. Each type list gets a caption
 * button, a code combo and a name combo. The name combo is the one the user picks from, and the
 * code combo follows it by index. Prepare_screen loads the lists and the current record's types,
 * then fills every pair through showList. It enables name combos only while editing. The picture
 * path is set only through a file dialog and shown in a label that a double-click switches between
 * scaled and natural size.
 */
#include "trading/frm_kvitem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "forms/qveditors.h"
#include "forms/zform.h"
#include "forms/zregistry.h"
#include "shell/kvsession.h"

Tfrm_kvitem::Tfrm_kvitem(QWidget* parent) : Tfrm_zdtlmas(parent), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_kvitem"));
  const KvTextTable& t = TKvItemDtlRules::Texts();
  const QString lang = SessionLanguage();
  setWindowTitle(t.Get("caption", lang));
  TdbOClientDataset* ds = rules_.Master();
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Creates a label and a line edit on the next grid row, with the edit spanning columns 1–2, and
  // binds the edit to the master field. Each call advances row, so the order of the calls is the
  // order on screen.
  auto add = [&](const char* label, const char* name, const char* field) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    grid->addWidget(new QLabel(t.Get(label, lang), this), row, 0);
    grid->addWidget(e, row++, 1, 1, 2);
    BindEdit(e, ds, QLatin1String(field));
    return e;
  };
  edt_itemno = add("lbl_itemno", "edt_itemno", "ITEMNO");
  edt_itemno->setProperty("required", true);
  edt_cname = add("lbl_cname", "edt_cname", "CNAME");
  edt_cname->setProperty("required", true);
  edt_ename = add("lbl_ename", "edt_ename", "ENAME");

  // Read by index i below, so this array must hold at least ListCount captions.
  const char* captions[] = {"lbl_type", "lbl_color", "lbl_unit", "lbl_wh"};
  for (int i = 0; i < TKvItemDtlRules::ListCount; ++i) {
    btn_list[i] = new QPushButton(t.Get(captions[i], lang), this);
    btn_list[i]->setFlat(true);
    // Reads as a label: its text lines up with the labels above and below.
    btn_list[i]->setStyleSheet(QStringLiteral("text-align: left; padding: 0px;"));
    btn_list[i]->setObjectName(QStringLiteral("btn_list%1").arg(i));
    cb_code[i] = new QComboBox(this);
    cb_code[i]->setObjectName(QStringLiteral("cb_code%1").arg(i));
    cb_name[i] = new QComboBox(this);
    cb_name[i]->setObjectName(QStringLiteral("cb_name%1").arg(i));
    grid->addWidget(btn_list[i], row, 0);
    grid->addWidget(cb_code[i], row, 1);
    grid->addWidget(cb_name[i], row++, 2);
    // showList fills both combos of a pair from the same list in the same order, so one index
    // names matching entries. The chosen index goes to the rules, then the code combo moves to it
    // with its signals blocked.
    connect(cb_name[i], qOverload<int>(&QComboBox::activated), this, [this, i](int index) {
      rules_.SelectType(i, index);
      const QSignalBlocker block(cb_code[i]);
      cb_code[i]->setCurrentIndex(index);
    });
    connect(btn_list[i], &QPushButton::clicked, this, [this, i] {
      // Reloading replaces the list, so the pair is refilled at once to show the new entries.
      auto reload = [this, i] {
        rules_.ReloadTypeList(i);
        showList(i);
      };
      // Runs through the top-level Tfrm_zform's RunAction when the window is one, otherwise calls
      // the lambda directly. The picture button below uses the same pattern.
      if (auto* host = qobject_cast<Tfrm_zform*>(window()))
        host->RunAction(reload);
      else
        reload();
    });
  }

  edt_weight = add("lbl_weight", "edt_weight", "WEIGHT");
  edt_tiaoma = add("lbl_tiaoma", "edt_tiaoma", "TIAOMA");
  edt_picpath = new QLineEdit(this);
  edt_picpath->setObjectName(QStringLiteral("edt_picpath"));
  BindEdit(edt_picpath, ds, QStringLiteral("PICPATH"));
  btn_picpath = new QToolButton(this);
  btn_picpath->setObjectName(QStringLiteral("btn_picpath"));
  btn_picpath->setText(QStringLiteral("..."));
  grid->addWidget(new QLabel(t.Get("lbl_picpath", lang), this), row, 0);
  grid->addWidget(edt_picpath, row, 1);
  grid->addWidget(btn_picpath, row++, 2, Qt::AlignLeft);
  connect(btn_picpath, &QToolButton::clicked, this, [this] {
    auto pick = [this] {
      const KvTextTable& texts = TKvItemDtlRules::Texts();
      // Outside insert, edit or copy no dialog opens; a user error is raised instead.
      if (!editing()) throw zsub::UserError(texts.Get("err_not_editing", SessionLanguage()));
      QFileDialog dialog(this);
      dialog.setNameFilter(texts.Get("pic_filter", SessionLanguage()));
      dialog.setDefaultSuffix(QStringLiteral("jpg"));
      // A cancelled dialog or an empty selection leaves PICPATH unchanged.
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
      // The value goes straight into the dataset, not through the read-only edit, so
      // RefreshControls must run to show it before the picture reloads from the new path.
      rules_.Master()->SetFieldValue(QStringLiteral("PICPATH"), dialog.selectedFiles().first());
      RefreshControls();
      showPicture();
    };
    if (auto* host = qobject_cast<Tfrm_zform*>(window()))
      host->RunAction(pick);
    else
      pick();
  });
  edt_remark = add("lbl_remark", "edt_remark", "REMARK");
  edt_vdesc = add("lbl_vdesc", "edt_vdesc", "VDESC");
  edt_minwhqty = add("lbl_minwhqty", "edt_minwhqty", "MINWHQTY");

  chk_status = new QCheckBox(t.Get("chk_status", lang), this);
  chk_status->setObjectName(QStringLiteral("chk_status"));
  grid->addWidget(chk_status, row++, 1, 1, 2);
  // STATUS holds "X" when checked and "O" when not; any other stored value shows as unchecked. The
  // box is blocked during Refresh, so showing a stored value never writes it back.
  auto* statusLink = new KvFieldLink(chk_status);
  connect(statusLink, &KvFieldLink::Refresh, chk_status, [this, statusLink] {
    const QSignalBlocker block(chk_status);
    chk_status->setChecked(statusLink->Value().toString() == QLatin1String("X"));
  });
  connect(chk_status, &QCheckBox::toggled, statusLink,
          [statusLink](bool on) { statusLink->Write(on ? QStringLiteral("X") : QStringLiteral("O")); });
  statusLink->Bind(ds, QStringLiteral("STATUS"));

  img_picture = new QLabel(this);
  img_picture->setObjectName(QStringLiteral("img_picture"));
  img_picture->setMinimumSize(160, 160);
  img_picture->setFrameShape(QFrame::Box);
  // Lets eventFilter catch double-clicks on the picture.
  img_picture->installEventFilter(this);
  // The picture spans every row built so far in column 3. The stretch on the row after the last
  // one keeps the fields packed at the top.
  grid->addWidget(img_picture, 0, 3, row, 1);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(row, 1);

  FirstInsertControl = edt_itemno;
  FirstEditControl = edt_cname;
}

// True only for insert, edit and copy; any other detail status counts as not editing.
bool Tfrm_kvitem::editing() const {
  const Tdostatus st = rules_.DtlStatus;
  return st == Tdostatus::doInsert || st == Tdostatus::doEdit || st == Tdostatus::doCopy;
}

// Type lists load first, then the current record's types, because showList reads both. Code combos
// stay disabled since they only mirror the chosen name. The path edit is read-only because the
// file dialog is its only writer.
void Tfrm_kvitem::Prepare_screen() {
  rules_.LoadTypeLists();
  rules_.ShowTypesOfRecord();
  for (int i = 0; i < TKvItemDtlRules::ListCount; ++i) {
    showList(i);
    cb_code[i]->setEnabled(false);
    cb_name[i]->setEnabled(editing());
  }
  edt_picpath->setReadOnly(true);
  showPicture();
}

// Fills a pair from its list and selects the shown code; a stored code the
// list no longer holds is still shown.
void Tfrm_kvitem::showList(int list) {
  // Example: codes {A, B}, shown code Z. Z is not found, so Z and its name are appended and index
  // 2 is selected. If the shown code is empty and not found, index -1 leaves both combos with
  // nothing selected. Signals are blocked so that refilling fires no change handlers.
  const TItemTypeList& l = rules_.TypeList(list);
  const QSignalBlocker blockCode(cb_code[list]);
  const QSignalBlocker blockName(cb_name[list]);
  cb_code[list]->clear();
  cb_name[list]->clear();
  cb_code[list]->addItems(l.codes);
  cb_name[list]->addItems(l.names);
  int at = rules_.IndexOfCode(list, l.shownCode);
  if (at < 0 && !l.shownCode.isEmpty()) {
    cb_code[list]->addItem(l.shownCode);
    cb_name[list]->addItem(l.shownName);
    at = cb_code[list]->count() - 1;
  }
  cb_code[list]->setCurrentIndex(at);
  cb_name[list]->setCurrentIndex(at);
}

void Tfrm_kvitem::showPicture() {
  // With no current record (RecNo below 0) the path is empty and the label is cleared. A path to a
  // missing or unreadable file gives a null pixmap, which also shows nothing.
  const QString path =
      rules_.Master()->RecNo() >= 0 ? rules_.Master()->AsString(QStringLiteral("PICPATH")).trimmed() : QString();
  // Keeps the stretch mode the user last chose with a double-click when a new picture loads.
  img_picture->setScaledContents(stretched_);
  img_picture->setPixmap(path.isEmpty() ? QPixmap() : QPixmap(path));
}

bool Tfrm_kvitem::eventFilter(QObject* watched, QEvent* event) {
  // A double-click on the picture flips between scaled-to-label and natural size and is consumed.
  // Every other event goes to the base filter.
  if (watched == img_picture && event->type() == QEvent::MouseButtonDblClick) {
    stretched_ = !stretched_;
    img_picture->setScaledContents(stretched_);
    return true;
  }
  return Tfrm_zdtlmas::eventFilter(watched, event);
}

KV_REGISTER_WINDOW(Tfrm_kvitem)
