#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <functional>

#include "forms/frm_zdtl.h"
#include "forms/frm_zdtlmas.h"

// Driving windows as the user does.

inline void Press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  target->setFocus();
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
}

// Types one key at a time into the control (text-only keys, as input
// methods send them).
inline void Type(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  for (QChar c : text) Press(edit, 0, Qt::NoModifier, QString(c));
}

// Runs `steps` once the host's modal loop is running, then Execute's result.
inline int ExecuteWith(Tfrm_zdtl& host, const std::function<void()>& steps) {
  QTimer::singleShot(0, &host, [&host, steps] {
    // The offscreen platform activates nothing by itself.
    QApplication::setActiveWindow(&host);
    steps();
  });
  // A step that fails must not leave the loop waiting.
  QTimer::singleShot(20000, &host, [&host] { host.done(3); });
  return host.Execute();
}
