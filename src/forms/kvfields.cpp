#include "forms/kvfields.h"

#include <QLineEdit>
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
  return e;
}

QPushButton* CaptionButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setFlat(true);
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace kvforms
