/*
 * Builds the small named controls windows share and gives controls the read-only or editable base
 * colour taken from the application palette.
 */
#include "forms/kvfields.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace kvforms {

QLineEdit* NamedEdit(QWidget* parent, const char* name, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const QString& name, bool focusable) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  if (!focusable) e->setFocusPolicy(Qt::NoFocus);
  ShowReadOnly(e);
  return e;
}

void ShowReadOnly(QWidget* control, bool readOnly) {
  // The colour the data controls take when they cannot be changed.
  QPalette p = control->palette();
  const QColor c = QApplication::palette().color(readOnly ? QPalette::Button : QPalette::Base);
  // The palette is left alone when the control already has the wanted colour.
  if (p.color(QPalette::Active, QPalette::Base) == c) return;
  // All three groups are set so the colour holds when the window is inactive or the control is
  // disabled.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(g, QPalette::Base, c);
  control->setPalette(p);
}

QPushButton* CaptionButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setFlat(true);
  // Not auto-default, so Enter in a dialog never presses the caption.
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace kvforms
