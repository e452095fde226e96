#pragma once
#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

// The small named controls every window builds the same way. Windows and
// tests find them by objectName, so the name is always given.
namespace kvforms {

// A line edit; maxLength > 0 caps what can be typed.
QLineEdit* NamedEdit(QWidget* parent, const char* name, int maxLength = 0);
// A line edit that only shows, in the read-only colour; skipped by Tab
// unless `focusable`.
QLineEdit* ReadOnlyEdit(QWidget* parent, const QString& name, bool focusable = false);
inline QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name) {
  return ReadOnlyEdit(parent, QLatin1String(name));
}
// Gives a control the read-only colour (the button face), or back the
// editable one.
void ShowReadOnly(QWidget* control, bool readOnly = true);
// A flat caption that reloads its picker when pressed; never takes focus.
QPushButton* CaptionButton(QWidget* parent, const char* name, const QString& text);


}  // namespace kvforms
