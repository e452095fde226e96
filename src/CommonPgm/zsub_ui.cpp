/*
 * Provides user interaction for widget programs, with a console fallback wherever no QApplication
 * exists. The message-box calls build their look from MsgBoxForKind and lift any hourglass while
 * the box is open. A wait runs as WaitBegin, then repeated WaitTick calls, then WaitEnd. During it
 * the Gate filters input for the whole application, shows the hourglass after BusyCursorAfterMs
 * and a Cancel dialog after CancelOfferAfterMs, and WaitTick reports a cancel. The remaining
 * helpers move focus, bind a function to a signal by name, classify data controls, and grey out
 * read-only ones.
 */
#include "CommonPgm/zsub_ui.h"

#include <QLineEdit>
#include <QValidator>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_image.h"
#include "CommonPgm/zsub_util.h"
#include "shell/kvsession.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

#include <cstdio>

namespace zsub {

// ---- Message boxes ----------------------------------------------------------

MsgBoxSpec MsgBoxForKind(int kind, const QString& language) {
  // Only "E" selects English; any other language gives Chinese titles.
  const bool en = language == QLatin1String("E");
  MsgBoxSpec s;
  // A kind outside 0 to 4 returns a spec with shown false, and ShowMsg then returns 0 without
  // showing anything.
  if (kind < 0 || kind > 4) return s;
  s.shown = true;
  // Every shown kind starts with a single Yes button that is both default and escape; only kind 2
  // changes this.
  s.buttons = QMessageBox::Yes;
  s.defaultButton = QMessageBox::Yes;
  s.escapeButton = QMessageBox::Yes;
  switch (kind) {
    case 0:
      s.icon = QMessageBox::Information;
      s.title = en ? QStringLiteral("Information") : QStringLiteral("信息");
      break;
    case 1:
      s.icon = QMessageBox::Critical;
      s.title = en ? QStringLiteral("Error") : QStringLiteral("错误");
      break;
    case 2:
      s.icon = QMessageBox::Question;
      s.title = en ? QStringLiteral("Confirm") : QStringLiteral("确认");
      s.buttons = QMessageBox::Yes | QMessageBox::No;
      // Closing the box is a No, never a silent Yes.
      s.escapeButton = QMessageBox::No;
      break;
    case 3:
      s.icon = QMessageBox::Warning;
      s.title = en ? QStringLiteral("Warning") : QStringLiteral("警告");
      break;
    default:
      // Kind 4 gets no icon, and no title is set here.
      s.icon = QMessageBox::NoIcon;
      break;
  }
  return s;
}

int KvWidgetUi::ShowMsg(const QString& text, int kind, const QString& language) {
  const MsgBoxSpec look = MsgBoxForKind(kind, language);
  if (!look.shown) return 0;
  // A console or core application has no widgets, so the console version answers instead.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    return kvui::ConsoleUi().ShowMsg(text, kind, language);
  // A box raised while the hourglass shows must be answerable.
  const bool busy = QApplication::overrideCursor() != nullptr;
  // The arrow is pushed on top of the override stack and popped after the box closes, so the
  // hourglass comes back unchanged.
  if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
  // Over the window it answers, which gets the keys back when it closes.
  QPointer<QWidget> owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                              : QApplication::activeWindow();
  QMessageBox box(look.icon, look.title, text, look.buttons, owner);
  box.setDefaultButton(look.defaultButton);
  box.setEscapeButton(look.escapeButton);
  // exec returns the StandardButton pressed, for example QMessageBox::Yes, and that value is
  // passed on as the answer.
  const int answer = box.exec();
  if (busy) QApplication::restoreOverrideCursor();
  if (owner && owner->isVisible() && !owner->isActiveWindow()) owner->activateWindow();
  return answer;
}

bool KvWidgetUi::Ask(const QString& question) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return kvui::ConsoleUi().Ask(question);
  return QMessageBox::question(QApplication::activeWindow(), QString(), question,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> KvWidgetUi::AskText(const QString& title, const QString& label) {
  // There is no console fallback here: without a QApplication, and also on Cancel, the result is
  // nullopt. OK with nothing typed gives an empty string.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::nullopt;
  bool ok = false;
  const QString text =
      QInputDialog::getText(QApplication::activeWindow(), title, label, QLineEdit::Normal, QString(), &ok);
  if (!ok) return std::nullopt;
  return text;
}

int KvWidgetUi::Choose(const QString& question, const QStringList& buttons) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return kvui::ConsoleUi().Choose(question, buttons);
  QMessageBox box(QMessageBox::Question, QString(), question, QMessageBox::NoButton, QApplication::activeWindow());
  QList<QAbstractButton*> added;
  // The returned answer is a caption's index in `buttons`, because added keeps the same order.
  for (const QString& caption : buttons) added << box.addButton(caption, QMessageBox::AcceptRole);
  // Closing the box answers nothing.
  QPushButton* none = box.addButton(QMessageBox::Cancel);
  // The hidden Cancel serves only as the escape button. Closing the box makes it the clicked
  // button, and indexOf then gives -1. For example, with {"Save","Discard"}, Discard gives 1 and
  // Escape gives -1.
  none->hide();
  box.setEscapeButton(none);
  if (!added.isEmpty()) box.setDefaultButton(qobject_cast<QPushButton*>(added.first()));
  const bool busy = QApplication::overrideCursor() != nullptr;
  if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  if (busy) QApplication::restoreOverrideCursor();
  return int(added.indexOf(box.clickedButton()));
}

// ---- Waits -------------------------------------------------------------------

namespace {
// What the user does, as opposed to what the program does to itself.
bool IsUserInput(QEvent::Type t) {
  // Input events that a wait must hold back from windows other than its own. Show, Close and paint
  // events are not among them.
  switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
      return true;
    default:
      return false;
  }
}

// The top-level widget an event is for: a widget's window, the widget of a
// native window, or the window of the nearest widget above an object
// (shortcuts, actions).
QWidget* WindowOf(QObject* obj) {
  // A widget's event belongs to its window, and a native window's event to the top-level widget
  // that owns that handle. Any other object belongs to the window of its nearest widget ancestor.
  // Without one the result is null.
  if (auto* w = qobject_cast<QWidget*>(obj)) return w->window();
  if (auto* win = qobject_cast<QWindow*>(obj)) {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->windowHandle() == win) return t;
    return nullptr;
  }
  for (QObject* p = obj ? obj->parent() : nullptr; p; p = p->parent())
    if (auto* w = qobject_cast<QWidget*>(p)) return w->window();
  return nullptr;
}
}  // namespace

// The application-wide filter of a wait, its hourglass and its Cancel offer.
class KvWidgetUi::Gate : public QObject {
 public:
  // depth counts nested waits. clock is started by the outermost begin. cursor and offered record
  // that the hourglass and the offer were raised during this wait, and cancelled records that the
  // offer was used.
  int depth = 0;
  QElapsedTimer clock;
  bool cursor = false;
  bool offered = false;
  bool cancelled = false;
  QPointer<QDialog> offer;
  QList<QPointer<QWidget>> opened;  // modal windows shown during the wait

  // The walk climbs from the event's window through the windows of its parents. Input is allowed
  // for the offer and for modal windows opened during the wait, and for popups owned by either.
  bool takesInput(QObject* obj) const {
    // A popup of such a window (a combo box's list) belongs to it.
    for (QWidget* w = WindowOf(obj); w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
      if (w == offer.data() || opened.contains(w)) return true;
    return false;
  }

  bool eventFilter(QObject* obj, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t == QEvent::Show) {
      auto* w = qobject_cast<QWidget*>(obj);
      // A modal window shown during the wait, such as a box from ShowMsg, is recorded so that it
      // keeps taking input.
      if (w && w->isWindow() && w->isModal() && !opened.contains(w)) opened.append(w);
      return false;
    }
    if (t == QEvent::Close) {
      // Closing a window outside the allowed set is refused, whether the close event reaches a
      // QWidget window or its QWindow.
      if (!WindowOf(obj) || takesInput(obj)) return false;
      // A window closed under its running handler would leave it nothing to return to.
      if ((qobject_cast<QWidget*>(obj) && static_cast<QWidget*>(obj)->isWindow()) || qobject_cast<QWindow*>(obj)) {
        e->ignore();
        return true;
      }
      return false;
    }
    // Events that are not user input always pass. User input to windows outside the allowed set is
    // swallowed.
    if (!IsUserInput(t) || takesInput(obj)) return false;
    // An accepted override keeps the key from firing a shortcut; the key
    // itself is swallowed here too.
    if (t == QEvent::ShortcutOverride)
      e->accept();
    else
      e->ignore();
    return true;
  }

  void showOffer() {
    offered = true;
    const bool en = SessionLanguage() == QLatin1String("E");
    // A fresh dialog is made for each wait, owned by the active window and modal for the whole
    // application. Its title bar shows no close button.
    auto* d = new QDialog(QApplication::activeWindow(),
                          Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    d->setObjectName(QStringLiteral("kvWaitCancel"));
    d->setWindowTitle(en ? QStringLiteral("Please wait") : QStringLiteral("请稍候"));
    d->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(new QLabel(en ? QStringLiteral("Waiting for the server...")
                                    : QStringLiteral("正在等待服务器..."), d));
    auto* button = new QPushButton(en ? QStringLiteral("Cancel") : QStringLiteral("取消"), d);
    button->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(button);
    // Escape closes a dialog: that is a cancel too.
    auto cancel = [this, button] {
      // The click only sets the flag and disables the button; the waiting code learns of it from
      // WaitTick.
      cancelled = true;
      button->setEnabled(false);
    };
    // The dialog is the context of both connections, so they go away with it.
    QObject::connect(button, &QPushButton::clicked, d, cancel);
    QObject::connect(d, &QDialog::rejected, d, cancel);
    offer = d;
    d->show();
  }

  void end() {
    if (cursor) QApplication::restoreOverrideCursor();
    cursor = false;
    // Nothing of the offer runs now: its click only set the flag.
    delete offer.data();
    offered = false;
    // Reset so that the next wait can raise the hourglass and the offer again.
    cancelled = false;
    opened.clear();
  }
};

KvWidgetUi::KvWidgetUi() : gate_(std::make_unique<Gate>()) {}

KvWidgetUi::~KvWidgetUi() {
  // A wait still open at destruction is torn down here, so the filter never outlives the gate it
  // points to.
  if (gate_->depth > 0) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(gate_.get());
    gate_->end();
  }
}

bool KvWidgetUi::Waiting() const { return gate_->depth > 0; }

QDialog* KvWidgetUi::CancelOffer() const { return gate_->offer.data(); }

void KvWidgetUi::WaitBegin() {
  // Waits do not nest: an inner one (another connection's request) only counts.
  if (gate_->depth++ > 0) return;
  gate_->clock.start();
  // The filter is installed only when widgets exist; WaitTick then does nothing either.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    QCoreApplication::instance()->installEventFilter(gate_.get());
}

bool KvWidgetUi::WaitTick(int elapsedMs) {
  Gate& g = *gate_;
  // A tick outside any wait, or without widgets, always answers "carry on".
  if (g.depth == 0) return true;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
  // From the outer wait's start when waits nest.
  const qint64 waited = qMax<qint64>(elapsedMs, g.clock.elapsed());
  // The hourglass is pushed once per wait and popped in end, which keeps the override stack
  // balanced.
  if (!g.cursor && waited >= BusyCursorAfterMs) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    g.cursor = true;
  }
  if (!g.offered && waited >= CancelOfferAfterMs) g.showOffer();
  // False once the user has cancelled; it stays false until the wait ends.
  return !g.cancelled;
}

void KvWidgetUi::WaitEnd() {
  // An unmatched WaitEnd at depth 0 is ignored. Only the call that ends the outermost wait removes
  // the filter and cleans up.
  if (gate_->depth == 0 || --gate_->depth > 0) return;
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(gate_.get());
  gate_->end();
}

// ---- Windows and cursor ----------------------------------------------------

namespace {
class UpperValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    // Every entry is accepted, converted to upper case in place as it is typed.
    input = input.toUpper();
    return Acceptable;
  }
};
}  // namespace

void ForceUpperCase(QLineEdit* edit) {
  // The validator is a child of the edit and replaces any validator set before.
  if (edit) edit->setValidator(new UpperValidator(edit));
}

BusyCursor::BusyCursor() {
  // Without a QApplication nothing is pushed, and the destructor then pops nothing.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    active_ = true;
  }
}

BusyCursor::~BusyCursor() {
  if (active_) QApplication::restoreOverrideCursor();
}

// The hourglass shows only while the form is built. A null result from create gives Rejected
// without showing anything.
int ShowModalForm(const std::function<QDialog*()>& create) {
  QPointer<QDialog> dialog;
  {
    BusyCursor busy;
    dialog = create();
  }
  if (!dialog) return QDialog::Rejected;
  const int result = dialog->exec();
  // A window that frees itself on close may already be gone.
  delete dialog.data();
  return result;
}

namespace {
bool CanTakeFocus(QWidget* w, QWidget* window) {
  // A widget with a focus proxy is skipped, because its proxy stands in the chain on its own.
  return w->isEnabled() && w->isVisibleTo(window) && (w->focusPolicy() & Qt::TabFocus) &&
         !w->focusProxy();
}
}  // namespace

void FocusNext(QWidget* window) {
  if (!window) return;
  window = window->window();
  QWidget* current = window->focusWidget();
  if (!current) current = window;
  // The search starts after the current focus and wraps around the chain. It stops on coming back
  // to the start, so when no widget qualifies the focus stays where it is. Widgets of other
  // windows are passed over.
  for (QWidget* w = current->nextInFocusChain(); w && w != current; w = w->nextInFocusChain()) {
    if (w->window() == window && w != window && CanTakeFocus(w, window)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

bool TryFocus(QWidget* control) {
  // True means only that focus was requested. The control may still not get it until its window is
  // active.
  if (!control || control->focusPolicy() == Qt::NoFocus || !control->isEnabled() ||
      !control->isVisibleTo(control->window()))
    return false;
  control->setFocus(Qt::OtherFocusReason);
  return true;
}

namespace {
// Carries one handler; a child of the component, so it dies with it.
class EventRelay : public QObject {
  Q_OBJECT
 public:
  EventRelay(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}
 public slots:
  void fire() {
    if (fn_) fn_();
  }

 private:
  std::function<void()> fn_;
};
}  // namespace

// The first signal of that name in the meta-object, inherited ones included, is used, so of two
// overloads the one listed first wins. The signal's arguments are dropped, because fire takes
// none.
bool SetEventHandler(QObject* component, const char* eventName, std::function<void()> handler) {
  if (!component || !eventName) return false;
  const QMetaObject* mo = component->metaObject();
  QMetaMethod signal;
  for (int i = 0; i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    if (m.methodType() == QMetaMethod::Signal && m.name() == eventName) {
      signal = m;
      break;
    }
  }
  if (!signal.isValid()) return false;

  const QString relayName = QStringLiteral("zsub.relay.") + QString::fromLatin1(eventName);
  // The relay's object name is tied to the signal name, so each signal carries at most one handler
  // and a new one replaces the old.
  for (QObject* old : component->findChildren<QObject*>(relayName, Qt::FindDirectChildrenOnly))
    if (qobject_cast<EventRelay*>(old)) delete old;
  // An empty handler only removes the existing one.
  if (!handler) return true;

  auto* relay = new EventRelay(component, std::move(handler));
  relay->setObjectName(relayName);
  // fire is found through the moc-generated meta-object; the include at the end of the file
  // provides it.
  const int slot = relay->metaObject()->indexOfSlot("fire()");
  QObject::connect(component, signal, relay, relay->metaObject()->method(slot));
  return true;
}

// ---- Data controls ---------------------------------------------------------

ControlKind KindOfControl(const QWidget* control) {
  if (!control) return ControlKind::Other;
  static const struct {
    const char* name;
    ControlKind kind;
  } named[] = {{"Edit", ControlKind::Edit},           {"ComboBox", ControlKind::ComboBox},
               {"Memo", ControlKind::Memo},           {"RadioGroup", ControlKind::RadioGroup},
               {"DateEdit", ControlKind::DateEdit},   {"ButtonEdit", ControlKind::ButtonEdit},
               {"CheckBox", ControlKind::CheckBox},   {"CurrencyEdit", ControlKind::CurrencyEdit}};
  const QString declared = control->property(kControlKindProperty).toString();
  // A declared kind always wins. An unknown declared name gives Other even when the widget's class
  // would match. ButtonEdit can only be declared.
  if (!declared.isEmpty()) {
    for (const auto& n : named)
      if (declared.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return n.kind;
    return ControlKind::Other;
  }
  if (qobject_cast<const QDoubleSpinBox*>(control)) return ControlKind::CurrencyEdit;
  if (qobject_cast<const QDateTimeEdit*>(control)) return ControlKind::DateEdit;
  if (qobject_cast<const QLineEdit*>(control)) return ControlKind::Edit;
  if (qobject_cast<const QComboBox*>(control)) return ControlKind::ComboBox;
  if (qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control))
    return ControlKind::Memo;
  if (qobject_cast<const QCheckBox*>(control)) return ControlKind::CheckBox;
  // A group box counts as a radio group only when at least one radio button is its direct child.
  if (qobject_cast<const QGroupBox*>(control) &&
      !control->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
    return ControlKind::RadioGroup;
  return ControlKind::Other;
}

bool IsControlReadOnly(ControlKind kind, bool dataAware, bool fieldReadOnly, bool controlReadOnly,
                       bool controlEnabled) {
  // Unbound controls are never read-only, except CurrencyEdit, which keeps its enabled state. A
  // bound CheckBox ignores its own readOnly flag. For example, an unbound currency edit that is
  // disabled stays read-only.
  switch (kind) {
    case ControlKind::Edit:
    case ControlKind::ComboBox:
    case ControlKind::Memo:
    case ControlKind::RadioGroup:
    case ControlKind::DateEdit:
    case ControlKind::ButtonEdit:
      return dataAware && (fieldReadOnly || controlReadOnly);
    case ControlKind::CheckBox:
      return dataAware && fieldReadOnly;
    case ControlKind::CurrencyEdit:
      // A bound amount follows its field like any other editor; judging it
      // by its enabled state alone would keep it greyed for good once greyed.
      return dataAware ? (fieldReadOnly || controlReadOnly) : !controlEnabled;
    case ControlKind::Other:
      return false;
  }
  return false;
}

namespace {
bool TakesBaseColour(ControlKind kind, bool dataAware) {
  switch (kind) {
    case ControlKind::Edit:
    case ControlKind::ComboBox:
    case ControlKind::Memo:
    case ControlKind::DateEdit:
    case ControlKind::ButtonEdit:
      return true;
    case ControlKind::CurrencyEdit:
      return dataAware;
    default:
      return false;
  }
}
}  // namespace

void SetControlsReadOnly(QWidget* container,
                         const std::function<bool(const QString& field)>& fieldReadOnly) {
  if (!container) return;
  const QPalette appPalette = QApplication::palette();
  // Only direct children are visited; controls inside a child container such as a group box are
  // left alone.
  for (QWidget* w : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const ControlKind kind = KindOfControl(w);
    const QString field = w->property(kDataFieldProperty).toString();
    const bool dataAware = !field.isEmpty();
    // With no callback, no bound field counts as read-only.
    const bool fieldRO = dataAware && fieldReadOnly && fieldReadOnly(field);
    // "readOnly" is a property of line edits, spin boxes, date and text editors;
    // other controls may carry it as a dynamic property.
    const bool controlRO = w->property("readOnly").toBool();
    // isEnabled is read before setEnabled changes it. It also reflects a disabled parent.
    const bool readOnly = IsControlReadOnly(kind, dataAware, fieldRO, controlRO, w->isEnabled());
    w->setEnabled(!readOnly);
    if (TakesBaseColour(kind, dataAware)) {
      QPalette p = w->palette();
      // Read-only editors take the application's Button colour and editable ones its Base colour.
      // The colour is set in all three colour groups, so a disabled editor does not fall back to
      // the style's disabled colour.
      const QColor c = readOnly ? appPalette.color(QPalette::Button) : appPalette.color(QPalette::Base);
      p.setColor(QPalette::Active, QPalette::Base, c);
      p.setColor(QPalette::Inactive, QPalette::Base, c);
      p.setColor(QPalette::Disabled, QPalette::Base, c);
      w->setPalette(p);
    }
  }
}

void CheckRange(QLineEdit* from, QLineEdit* to, bool allowEmpty) {
  // Both edits must be non-null. On a bad range the focus goes to `from`, and the error names
  // `from` as the field.
  if (IsValidRange(from->text(), to->text(), allowEmpty)) return;
  TryFocus(from);
  throw UserError(QStringLiteral("Input Range Error!"), from->objectName());
}

void CheckDateRange(QDateTimeEdit* from, QDateTimeEdit* to) {
  // On a bad range the focus goes to `to`, and the error names `to` as the field.
  if (IsValidDateRange(from->date(), to->date())) return;
  TryFocus(to);
  throw UserError(QStringLiteral("\"From\" Date must be greater than \"To\" Date!"),
                  to->objectName());
}

QString GetParamType(const QWidget* control, const QString& current) {
  // A currency edit, memo or button edit falls through. A plain QSpinBox then gives Integer; a
  // QDoubleSpinBox is a currency edit and keeps `current`.
  switch (KindOfControl(control)) {
    case ControlKind::Edit:
      return QStringLiteral("String");
    case ControlKind::RadioGroup:
    case ControlKind::ComboBox:
      return QStringLiteral("Integer");
    case ControlKind::DateEdit:
      return QStringLiteral("Date");
    case ControlKind::CheckBox:
      return QStringLiteral("Boolean");
    default:
      break;
  }
  if (qobject_cast<const QSpinBox*>(control)) return QStringLiteral("Integer");
  return current;
}

void LoadJpegField(const QByteArray& blob, QLabel* picture) {
  if (!picture) return;
  // An empty or undecodable blob clears the label rather than keeping the previous picture.
  const QImage image = ImageFromJpeg(blob);
  if (image.isNull())
    picture->clear();
  else
    picture->setPixmap(QPixmap::fromImage(image));
}

}  // namespace zsub

#include "zsub_ui.moc"
