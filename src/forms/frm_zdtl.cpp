/*
 * Hosts an entry window inside a modal dialog with OK and Cancel buttons. Prepare finds the entry
 * window class for the document ID, embeds it and hands the hand-over to its rules. Execute then
 * validates. It either asks and then deletes or inactivates, or runs the dialog loop until OK
 * saves or Cancel gives up. Run chains the two and returns 1 on success and 2 otherwise, along
 * with the saved key. An application-wide event filter routes keys to the entry window, repaints
 * read-only boxes and shows field information.
 */
#include "forms/frm_zdtl.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "forms/kvfields.h"
#include "data/client/dbclient.h"
#include "forms/frm_zdtlmas.h"
#include "forms/zregistry.h"

namespace {
// The actions that can save, and so the only ones that show OK.
bool isEditAction(Tdostatus st) {
  return st == Tdostatus::doInsert || st == Tdostatus::doEdit || st == Tdostatus::doCopy;
}
}  // namespace

Tfrm_zdtl::Tfrm_zdtl(QWidget* parent) : Tfrm_zform(parent, QStringLiteral("ZDTL")) {
  setObjectName(QStringLiteral("frm_zdtl"));
  auto* toolbar = new QFrame(this);
  toolbar->setObjectName(QStringLiteral("Panel_toolbar"));
  auto* bar = new QHBoxLayout(toolbar);
  bar->setContentsMargins(4, 2, 4, 2);
  btn_ok = new QPushButton(toolbar);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_cancel = new QPushButton(toolbar);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  for (QPushButton* b : {btn_ok, btn_cancel}) {
    // Enter belongs to the entry window's controls; only Ctrl+Enter saves.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    bar->addWidget(b);
  }
  ani_process = new QLabel(toolbar);
  ani_process->setObjectName(QStringLiteral("ani_process"));
  ani_process->setText(QStringLiteral("……"));
  ani_process->hide();
  bar->addWidget(ani_process);
  bar->addStretch(1);
  AddTopPanel(toolbar);

  dtlform = new QWidget(ClientArea());
  dtlform->setObjectName(QStringLiteral("dtlform"));
  dtlLayout_ = new QVBoxLayout(dtlform);
  dtlLayout_->setContentsMargins(0, 0, 0, 0);
  auto* client = new QVBoxLayout(ClientArea());
  client->setContentsMargins(0, 0, 0, 0);
  client->addWidget(dtlform);

  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { btn_cancelClick(); });
  // The filter sees events of every widget in the application, so the destructor must remove it.
  qApp->installEventFilter(this);
  // The field line fits in 300 pixels; a small entry window need not be wide.
  StatusBar()->SetPanelWidth(0, 300);
  SetDesignCaption(TDtlMasRules::Texts().Get("caption", FormLanguage()));
  ApplyTexts();
}

Tfrm_zdtl::~Tfrm_zdtl() {
  qApp->removeEventFilter(this);
  if (entry_) entry_->Rules().Close();
}

void Tfrm_zdtl::ApplyTexts() {
  const KvTextTable& t = TDtlMasRules::Texts();
  const QString lang = FormLanguage();
  btn_ok->setText(t.Get("btn_ok", lang));
  btn_ok->setToolTip(t.Get("btn_ok.hint", lang));
  btn_cancel->setText(t.Get("btn_cancel", lang));
  btn_cancel->setToolTip(t.Get("btn_cancel.hint", lang));
}

TDtlMasRules& Tfrm_zdtl::rules() const {
  if (!entry_) throw zsub::UserError(QStringLiteral("Entry window: not prepared."));
  return entry_->Rules();
}

void Tfrm_zdtl::Prepare(const TDtlHandOver& h) {
  if (!h.Caption.isEmpty()) SetDesignCaption(h.Caption);
  // The registry is filled before the lookup. A blank document ID and an unregistered class give
  // the same no_window message, naming the class.
  const QString className = kvforms::WindowClassName(h.DocID);
  const QString missing = TDtlMasRules::Texts().Get("no_window", FormLanguage()).arg(className);
  kvforms::TWindowRegistry& registry = kvforms::TWindowRegistry::Instance();
  kvforms::RegisterAllWindows();
  if (h.DocID.trimmed().isEmpty() || !registry.IsRegistered(className)) throw zsub::UserError(missing);
  QDialog* window = registry.Create(className, dtlform);
  entry_ = qobject_cast<Tfrm_zdtlmas*>(window);
  // A registered class that is not an entry window is deleted again before the error.
  if (!entry_) {
    delete window;
    throw zsub::UserError(missing);
  }
  // Makes the dialog a plain child widget, so it sits in the host's layout instead of opening on
  // its own.
  entry_->setWindowFlags(Qt::Widget);
  dtlLayout_->addWidget(entry_);
  btn_ok->setVisible(isEditAction(h.Status));
  SetStatusText(LastPanel(), h.DocID);

  // The rules take the hand-over before the screen applies read-only state, prepares and refreshes
  // controls and gathers captions. Painting and size fitting come last, once all controls exist.
  entry_->Rules().Prepare(h);
  entry_->ApplyReadOnly();
  entry_->Prepare_screen();
  entry_->RefreshControls();
  entry_->CollectFieldCaptions();
  for (QWidget* w : entry_->findChildren<QWidget*>()) paintReadOnly(w);
  fitSize();
}

// A box that cannot be typed into shows the button face, as a grey field does.
void Tfrm_zdtl::paintReadOnly(QWidget* w) {
  bool readOnly;
  if (auto* e = qobject_cast<QLineEdit*>(w)) readOnly = e->isReadOnly();
  else if (auto* t = qobject_cast<QTextEdit*>(w)) readOnly = t->isReadOnly();
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) readOnly = p->isReadOnly();
  else if (auto* a = qobject_cast<QAbstractSpinBox*>(w)) readOnly = a->isReadOnly();
  else return;
  kvforms::ShowReadOnly(w, readOnly || !w->isEnabled());
}

// Opens at the size the user last left it for this entry program, else at
// the size its fields ask for.
void Tfrm_zdtl::fitSize() {
  // fittedSize_ keeps the opening size, so closeEntry can tell whether the user resized the
  // window.
  const QSize saved = entry_->Rules().SavedWindowSize();
  if (saved.isValid()) {
    fittedSize_ = saved;
    resize(saved);
    return;
  }
  // Activating the layout makes sizeHint include the embedded controls. The width is at least 480,
  // so a hint of 300 by 200 opens at 480 by 200.
  layout()->activate();
  const QSize hint = sizeHint();
  fittedSize_ = QSize(qMax(hint.width(), 480), hint.height());
  resize(fittedSize_);
}

int Tfrm_zdtl::Execute() {
  TDtlMasRules& r = rules();
  bool valid = false;
  // A failed or refused validation closes the entry and returns 2 without running the dialog.
  if (!RunAction([&] { valid = r.Validate(); }) || !valid) {
    closeEntry();
    return 2;
  }
  const QString lang = FormLanguage();
  const KvTextTable& t = TDtlMasRules::Texts();
  switch (r.DtlStatus) {
    case Tdostatus::doDel:
    case Tdostatus::doChgStatus: {
      const bool del = r.DtlStatus == Tdostatus::doDel;
      // Shown so the record is on screen behind the question; no dialog loop runs for these
      // actions.
      show();
      const bool yes = zsub::ShowMsg(t.Get(del ? "ask_delete" : "ask_inactive", lang), 2, lang) == KvUi::Yes;
      bool done = false;
      if (yes) {
        busy(true);
        entry_->setEnabled(false);
        done = RunAction([&] { del ? r.DeleteRecord() : r.InactivateRecord(); });
        busy(false);
        entry_->setEnabled(true);
      }
      closeEntry();
      hide();
      // 1 only when the user agreed and the action ran without failing.
      return done ? 1 : 2;
    }
    default:
      // Queued, so the entry's activation runs once exec has started its event loop.
      QTimer::singleShot(0, entry_, [e = entry_] {
        if (e) e->PrivateFormActivate();
      });
      return exec() == 1 ? 1 : 2;
  }
}

int Tfrm_zdtl::Run(const TDtlHandOver& handOver, QWidget* parent, QVariant* savedKey) {
  Tfrm_zdtl host(parent);
  // When Prepare fails, the dialog is never shown and 2 is returned.
  if (!host.RunAction([&] { host.Prepare(handOver); })) return 2;
  const int result = host.Execute();
  if (savedKey) *savedKey = host.SavedKeyValue();
  return result;
}

void Tfrm_zdtl::busy(bool on) {
  ani_process->setVisible(on);
  // Lets the busy label paint during long work without taking clicks or keys.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tfrm_zdtl::closeEntry() {
  if (!entry_) return;
  // Kept once the user has sized it himself.
  if (isVisible() && size() != fittedSize_) entry_->Rules().SaveWindowSize(size());
  entry_->Rules().Close();
}

void Tfrm_zdtl::btn_okClick() {
  // Also stops the Ctrl+Enter path for actions that cannot save.
  if (!entry_ || !btn_ok->isVisible()) return;
  // A pending edit reaches its field when the focus leaves the control.
  focusNextChild();
  btn_ok->setEnabled(false);
  btn_cancel->setEnabled(false);
  entry_->setEnabled(false);
  // Re-enables buttons and entry on every return from here, including a declined question and a
  // failed save.
  const auto enable = qScopeGuard([this] {
    busy(false);
    btn_ok->setEnabled(true);
    btn_cancel->setEnabled(true);
    if (entry_) entry_->setEnabled(true);
  });
  const QString lang = FormLanguage();
  if (zsub::ShowMsg(TDtlMasRules::Texts().Get("ask_save", lang), 2, lang) != KvUi::Yes) return;
  busy(true);
  if (QWidget* f = entry_->focusWidget()) f->clearFocus();
  QPointer<QWidget> refused;
  const bool saved = RunAction([this, &refused] {
    try {
      entry_->Rules().Save();
    } catch (const zsub::UserError& e) {
      // A refused value puts the cursor into its box once the window is
      // enabled again.
      for (QWidget* w : entry_->findChildren<QWidget*>())
        if (!e.field().isEmpty() &&
            w->property(zsub::kDataFieldProperty).toString().compare(e.field(), Qt::CaseInsensitive) == 0) {
          refused = w;
          break;
        }
      // Rethrown so RunAction still reports the error and returns false.
      throw;
    }
  });
  if (!saved) {
    // Enabled before focusing, since a disabled box cannot take focus.
    entry_->setEnabled(true);
    if (refused) zsub::TryFocus(refused);
    return;
  }
  savedKey_ = entry_->Rules().SavedKeyValue;
  closeEntry();
  // A later reject then closes directly instead of asking the cancel question again.
  closing_ = true;
  done(1);
}

void Tfrm_zdtl::btn_cancelClick() {
  if (!entry_) {
    closing_ = true;
    done(2);
    return;
  }
  const QString lang = FormLanguage();
  // View mode closes without asking; any other mode needs a Yes.
  if (entry_->Rules().DtlStatus != Tdostatus::doView &&
      zsub::ShowMsg(TDtlMasRules::Texts().Get("ask_cancel", lang), 2, lang) != KvUi::Yes)
    return;
  // The dialog closes even when CancelEdit fails.
  RunAction([this] { entry_->Rules().CancelEdit(); });
  closeEntry();
  closing_ = true;
  done(2);
}

void Tfrm_zdtl::reject() {
  // Esc and the title-bar close both reach reject. Until a button has closed the dialog, they go
  // through the cancel question.
  if (closing_) {
    Tfrm_zform::reject();
    return;
  }
  btn_cancelClick();
}

void Tfrm_zdtl::keyPressEvent(QKeyEvent* event) {
  // Keys the filter did not see (nothing focused): Esc must not close the
  // dialog past the question.
  if (event->key() == Qt::Key_Escape) {
    btn_cancelClick();
    return;
  }
  Tfrm_zform::keyPressEvent(event);
}

bool Tfrm_zdtl::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType() || !entry_) return Tfrm_zform::eventFilter(watched, event);
  auto* w = static_cast<QWidget*>(watched);
  if ((event->type() == QEvent::ReadOnlyChange || event->type() == QEvent::EnabledChange) && entry_->isAncestorOf(w)) {
    paintReadOnly(w);
  } else if (event->type() == QEvent::FocusIn && entry_->isAncestorOf(w)) {
    showFieldInfo(w);
  } else if (event->type() == QEvent::KeyPress && w->window() == this) {
    // Only the first receiver of a key: the focused control, or the host.
    QWidget* first = focusWidget() ? focusWidget() : this;
    // An application filter sees a key again at each parent it propagates to; matching the first
    // receiver handles it once.
    if (watched == first) {
      auto* ke = static_cast<QKeyEvent*>(event);
      int key = ke->key();
      entry_->FormKeyDown(key, ke->modifiers());
      // The entry window took the key: the flag is reset and the event stops here.
      if (entry_->KeyHandled) {
        entry_->KeyHandled = false;
        return true;
      }
      // Text without a key code (input methods) is the control's.
      if (key == 0) return ke->key() != 0;
      if (key == Qt::Key_Escape) {
        btn_cancelClick();
        return true;
      }
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (ke->modifiers() & Qt::ControlModifier) &&
          btn_ok->isVisible()) {
        // Left set when the save fails: the next key is then consumed once.
        entry_->KeyHandled = true;
        btn_okClick();
        return true;
      }
    }
  }
  return Tfrm_zform::eventFilter(watched, event);
}

void Tfrm_zdtl::showFieldInfo(QWidget* control) {
  // Controls without a data field show nothing; the master's field information is tried before the
  // detail's.
  const QString field = control->property(zsub::kDataFieldProperty).toString();
  if (field.isEmpty()) return;
  const TDtlMasRules& r = entry_->Rules();
  const bool required = control->property("required").toBool();
  QString info = r.FieldInfo(r.Master(), field, required);
  if (info.isEmpty()) info = r.FieldInfo(r.Detail(), field, required);
  if (info.isEmpty()) return;
  // Memo boxes show "Memo" in place of their field name: "Field Name: NOTES" becomes "Field Name:
  // Memo".
  if (qobject_cast<QTextEdit*>(control) || qobject_cast<QPlainTextEdit*>(control))
    info.replace(QStringLiteral("Field Name: ") + field, QStringLiteral("Field Name: Memo"));
  // Panel 0 is the 300-pixel panel set in the constructor.
  SetStatusText(0, info);
}
