#pragma once
#include <QByteArray>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

#include "CommonPgm/kvui.h"

class QDateTimeEdit;
class QDialog;
class QLabel;
class QLineEdit;
class QObject;
class QWidget;

// Widget helpers shared by every window. The decisions (which box for which
// kind, which control is read-only) are plain functions so they can be tested
// without a screen; the rest only applies them to widgets.
namespace zsub {

// ---- Message boxes ----------------------------------------------------------

// Message kinds: 0 information, 1 error, 2 confirmation (Yes/No),
// 3 warning, 4 plain. Any other kind shows nothing.
struct MsgBoxSpec {
  bool shown = false;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
  QString title;  // empty: the application's title
};
// `language` is the session language: "E" English, anything else Chinese.
MsgBoxSpec MsgBoxForKind(int kind, const QString& language = QStringLiteral("C"));

// The program's UI for the layers below the windows: message boxes, a
// question box, an input box, and while a request waits, no user input, a
// busy cursor after 300 ms and a Cancel offer after 2 s.
class KvWidgetUi : public KvUi {
 public:
  // When the hourglass shows and when Cancel is offered, in ms of waiting.
  static constexpr int BusyCursorAfterMs = 300;
  static constexpr int CancelOfferAfterMs = 2000;

  KvWidgetUi();
  ~KvWidgetUi() override;
  KvWidgetUi(const KvWidgetUi&) = delete;
  KvWidgetUi& operator=(const KvWidgetUi&) = delete;

  int ShowMsg(const QString& text, int kind, const QString& language) override;
  bool Ask(const QString& question) override;
  std::optional<QString> AskText(const QString& title, const QString& label) override;
  int Choose(const QString& question, const QStringList& buttons) override;

  // Mouse, keys, wheel, shortcuts, context menus, drag and drop, tablet and
  // touch are swallowed (not deferred) and top-level windows refuse to
  // close; paint, timers and sockets go on. Windows shown modally during the
  // wait (message boxes) and the Cancel offer still take input.
  void WaitBegin() override;
  bool WaitTick(int elapsedMs) override;
  void WaitEnd() override;

  bool Waiting() const;
  // The Cancel offer while it shows, else null.
  QDialog* CancelOffer() const;

 private:
  class Gate;
  std::unique_ptr<Gate> gate_;
};

// ---- Windows and cursor ----------------------------------------------------

// Hourglass cursor while it lives.
// Letters typed into the box become capitals as they are typed (user IDs,
// passwords and program IDs are upper case).
void ForceUpperCase(QLineEdit* edit);

class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool active_ = false;
};

// Creates the window with no owner under the hourglass, shows it modally and
// frees it (also when it frees itself on close). Returns the modal result;
// when creation throws, the cursor is restored and the exception passes on.
int ShowModalForm(const std::function<QDialog*()>& create);
template <class T>
int ShowModalForm() {
  return ShowModalForm([] { return static_cast<QDialog*>(new T()); });
}

// Moves the focus on as the Tab key does, within the window.
void FocusNext(QWidget* window);
// Focuses the control when it can take the focus; false when it cannot.
bool TryFocus(QWidget* control);

// Connects `handler` to the signal called `eventName` of `component`,
// replacing a handler set earlier for the same event; a null handler only
// removes it. False when the component has no such signal.
bool SetEventHandler(QObject* component, const char* eventName, std::function<void()> handler);

// ---- Data controls ---------------------------------------------------------

// A data-aware control names its field in this dynamic property. Controls
// that Qt has no class for (button editor, lookup combo box, radio group)
// may name their kind in kControlKindProperty ("ButtonEdit", "ComboBox",
// "RadioGroup", "CurrencyEdit", ...).
inline constexpr char kDataFieldProperty[] = "dataField";
inline constexpr char kControlKindProperty[] = "controlKind";

enum class ControlKind {
  Other,
  Edit,
  ComboBox,
  Memo,
  RadioGroup,
  DateEdit,
  ButtonEdit,
  CheckBox,
  CurrencyEdit,
};
ControlKind KindOfControl(const QWidget* control);

// Whether a control must be greyed. A data-aware control is read-only when
// its field is (read-only or calculated) or, except for a check box, when
// the control itself is. A currency editor that is not data-aware keeps its
// own enabled state. Other controls are never read-only.
bool IsControlReadOnly(ControlKind kind, bool dataAware, bool fieldReadOnly, bool controlReadOnly,
                       bool controlEnabled);

// Enables or greys every control placed directly in the container. Whether
// a field may not be changed is asked of `fieldReadOnly` (the dataset's
// read-only and calculated flags). Editors also take the base colour when
// enabled and a grey one when not.
void SetControlsReadOnly(QWidget* container,
                         const std::function<bool(const QString& field)>& fieldReadOnly);

// Range checks on two edits. Both throw UserError after focusing the edit
// concerned: "Input Range Error!" (from edit) for text,
// ""From" Date must be greater than "To" Date!" (to edit) for dates.
void CheckRange(QLineEdit* from, QLineEdit* to, bool allowEmpty);
void CheckDateRange(QDateTimeEdit* from, QDateTimeEdit* to);

// Parameter type a control edits: "String", "Integer", "Date" or "Boolean";
// `current` for a control of no such type.
QString GetParamType(const QWidget* control, const QString& current = QString());

// Shows the JPEG held in a blob; an empty or unreadable blob clears the picture.
void LoadJpegField(const QByteArray& blob, QLabel* picture);

}  // namespace zsub
