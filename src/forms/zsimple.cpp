/*
 * Builds a dialog base with a toolbar holding a save and an exit button, and runs both the buttons
 * and their keyboard shortcuts through RunAction. The constructor installs an application-wide
 * event filter and the destructor removes it. eventFilter hands only the first receiver of a key
 * inside this window to FormKeyDown, which marks a key as consumed by setting it to 0. exec turns
 * delete-on-close off for the modal run and schedules the deletion itself. done calls FormClose
 * before the base closes the dialog.
 */
#include "forms/zsimple.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"

namespace {
// Each row holds a key and two translations; Get picks one by the language passed in.
const KvTextTable kTexts = {
    {"caption", "Simple Process", "Simple Process"},
    {"btn_ok", "保存", "Save"},
    {"btn_ok.hint", "保存并退出 (Accept)", "Save and Exit (Accept)"},
    {"btn_exit", "退出", "Exit"},
    {"btn_exit.hint", "退出 (Exit)", "Exit (Exit)"},
    {"ask_close", "你确定要现在关闭吗 ?", "Are you sure you want to close now ?"},
    {"ask_save", "你确定要保存并退出吗?", "Are you sure you want to save and exit?"},
};
}  // namespace

Tfrm_zsimple::Tfrm_zsimple(QWidget* parent, const QString& unitName) : Tfrm_zform(parent, unitName) {
  setObjectName(QStringLiteral("frm_zsimple"));
  // exec switches this off for its own run, so the deletion only happens here for windows closed
  // outside exec.
  setAttribute(Qt::WA_DeleteOnClose);

  Panel_toolbar = new QFrame(this);
  Panel_toolbar->setObjectName(QStringLiteral("Panel_toolbar"));
  Panel_toolbar->setFrameShape(QFrame::StyledPanel);
  auto* bar = new QHBoxLayout(Panel_toolbar);
  bar->setContentsMargins(2, 2, 2, 2);
  Panel_edit = new QFrame(Panel_toolbar);
  Panel_edit->setObjectName(QStringLiteral("Panel_edit"));
  auto* edit = new QHBoxLayout(Panel_edit);
  edit->setContentsMargins(0, 0, 0, 0);
  btn_ok = new QPushButton(Panel_edit);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_exit = new QPushButton(Panel_edit);
  btn_exit->setObjectName(QStringLiteral("btn_exit"));
  for (QPushButton* b : {btn_ok, btn_exit}) {
    // Enter belongs to the controls; only Ctrl+Enter saves.
    b->setAutoDefault(false);
    b->setDefault(false);
    // With TabFocus a mouse click does not pull the focus off the control being edited, so
    // ClearActiveControl still finds that control when saving.
    b->setFocusPolicy(Qt::TabFocus);
    edit->addWidget(b);
  }
  bar->addWidget(Panel_edit);
  bar->addStretch(1);
  AddTopPanel(Panel_toolbar);

  // Clicks take the same RunAction path as the Esc and Ctrl+Enter shortcuts in FormKeyDown.
  connect(btn_ok, &QPushButton::clicked, this, [this] { RunAction([this] { btn_okClick(); }); });
  connect(btn_exit, &QPushButton::clicked, this, [this] { RunAction([this] { btn_exitClick(); }); });

  // The window sees keys before its controls.
  qApp->installEventFilter(this);
  SetDesignCaption(kTexts.Get("caption", FormLanguage()));
  ApplyTexts();
}

// Removing the filter stops the application from calling back into a destroyed window.
Tfrm_zsimple::~Tfrm_zsimple() { qApp->removeEventFilter(this); }

void Tfrm_zsimple::ApplyTexts() {
  const QString lang = FormLanguage();
  btn_ok->setText(kTexts.Get("btn_ok", lang));
  btn_ok->setToolTip(kTexts.Get("btn_ok.hint", lang));
  btn_exit->setText(kTexts.Get("btn_exit", lang));
  btn_exit->setToolTip(kTexts.Get("btn_exit.hint", lang));
}

void Tfrm_zsimple::SetEnableOKBtn(bool enable) {
  enableOk_ = enable;
  // Stores the flag that EnableOKBtn reports and shows or hides the save button to match.
  btn_ok->setVisible(enable);
}

void Tfrm_zsimple::ClearActiveControl() {
  // Does nothing when no child has the focus; otherwise the control loses the focus and gets its
  // focus-out.
  if (QWidget* f = focusWidget()) f->clearFocus();
}

void Tfrm_zsimple::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
  // Esc is consumed before HandleKey is called, so a descendant cannot take it over there.
  if (key == Qt::Key_Escape) {
    key = 0;
    RunAction([this] { btn_exitClick(); });
    return;
  }
  // HandleKey runs first; a descendant that sets key to 0 here also stops Ctrl+Enter from saving.
  HandleKey(key, shift);
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (shift & Qt::ControlModifier) && btn_ok->isEnabled()) {
    key = 0;
    // The focus leaves the control before the save runs, so its pending edit reaches the field
    // first.
    ClearActiveControl();
    RunAction([this] { btn_okClick(); });
  }
}

void Tfrm_zsimple::btn_okClick() {
  // Any answer but Yes throws, so nothing a descendant does after calling this runs.
  if (zsub::ShowMsg(kTexts.Get("ask_save", FormLanguage()), 2, FormLanguage()) != QMessageBox::Yes)
    throw zsub::Abort();
  ClearActiveControl();
}

void Tfrm_zsimple::btn_exitClick() {
  if (zsub::ShowMsg(kTexts.Get("ask_close", FormLanguage()), 2, FormLanguage()) == QMessageBox::Yes) close();
}

bool Tfrm_zsimple::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    // Only the first receiver of a key in this window: the focused control,
    // or the window itself when nothing in it has the focus.
    QWidget* first = focusWidget() ? focusWidget() : this;
    // The filter sees every window's keys; this keeps keys sent to other windows and popups out of
    // FormKeyDown.
    if (watched == first && static_cast<QWidget*>(watched)->window() == this) {
      auto* ke = static_cast<QKeyEvent*>(event);
      int key = ke->key();
      // A key without a code (text only) is never taken for a consumed one.
      if (key == 0) return Tfrm_zform::eventFilter(watched, event);
      FormKeyDown(key, ke->modifiers());
      // A consumed key is swallowed and never reaches the control; any other key goes on to the
      // base filter.
      if (key == 0) return true;
    }
  }
  return Tfrm_zform::eventFilter(watched, event);
}

int Tfrm_zsimple::exec() {
  // QDialog::exec would delete a delete-on-close window before returning,
  // leaving the opener nothing to read EntryKeyNo from: free it a moment later.
  setAttribute(Qt::WA_DeleteOnClose, false);
  const int result = Tfrm_zform::exec();
  deleteLater();
  return result;
}

void Tfrm_zsimple::done(int result) {
  // done is the common end of accept, reject and exec, so FormClose runs before the dialog hides,
  // whichever of them closed it.
  FormClose();
  Tfrm_zform::done(result);
}
