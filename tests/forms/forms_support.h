#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "CommonPgm/zsub_error.h"
#include "shell/kvsession.h"
#include "trading/dm_master1.h"

// The text of the UserError the call throws; empty when it throws none.
inline QString ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const zsub::UserError& e) {
    return e.text();
  }
  return QString();
}

// Session values for one test, put back afterwards.
class ScopedSession {
 public:
  ScopedSession() { saved_ = snapshot(); }
  ~ScopedSession() { restore(saved_); }
  void set(const QString& alias, const QString& port, const QString& ip, const QString& local = "localhost") {
    MLglobal().setCompAliasName(alias);
    MLglobal().setServerPort(port);
    MLglobal().setServerIp(ip);
    MLglobal().setServerLocal(local);
  }

 private:
  QStringList snapshot() const {
    const TMLglobal& g = MLglobal();
    return {g.CompAliasName(), g.ServerPort(), g.ServerIp(), g.ServerLocal(), g.UserCode(), g.RptDateFormat()};
  }
  void restore(const QStringList& v) {
    TMLglobal& g = MLglobal();
    g.setCompAliasName(v[0]);
    g.setServerPort(v[1]);
    g.setServerIp(v[2]);
    g.setServerLocal(v[3]);
    g.setUserCode(v[4]);
    g.setRptDateFormat(v[5]);
  }
  QStringList saved_;
};

// Presses a key in a window as the user would: at its focused control.
inline bool PressKey(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* target = window->focusWidget() ? window->focusWidget() : window;
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(target, &press);
  return press.isAccepted();
}
