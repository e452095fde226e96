/*
 * Keeps the process-wide table of window class names and factories and creates a program's window
 * from it. Lookup, listing and creation first call RegisterAllWindows, which runs every listed
 * registration function once. Register replaces any entry with the same name, so a window
 * registered both by its static initializer and by that call is kept once.
 */
#include "forms/zregistry.h"

#include <QDialog>

#include <algorithm>

#include "CommonPgm/zsub_error.h"

// The registration functions of the listed windows (defined by KV_REGISTER_WINDOW).
#define KV_WINDOW(Class) void kvRegisterWindow_##Class();
#include "forms/zwindowlist.inc"
#undef KV_WINDOW

namespace kvforms {

TWindowRegistry& TWindowRegistry::Instance() {
  static TWindowRegistry registry;
  return registry;
}

const TWindowRegistry::Entry* TWindowRegistry::find(const QString& className) const {
  // Names are trimmed and compared without case, so " tfrm_sale" finds "Tfrm_sale".
  const QString name = className.trimmed();
  for (const Entry& e : entries_)
    if (e.name.compare(name, Qt::CaseInsensitive) == 0) return &e;
  return nullptr;
}

void TWindowRegistry::Register(const QString& className, WindowFactory factory) {
  // Removing first keeps one entry per name; a later registration of the same name wins.
  Unregister(className);
  entries_.push_back({className.trimmed(), std::move(factory)});
}

void TWindowRegistry::Unregister(const QString& className) {
  const QString name = className.trimmed();
  entries_.removeIf([&](const Entry& e) { return e.name.compare(name, Qt::CaseInsensitive) == 0; });
}

bool TWindowRegistry::IsRegistered(const QString& className) const {
  RegisterAllWindows();
  return find(className) != nullptr;
}

QStringList TWindowRegistry::ClassNames() const {
  RegisterAllWindows();
  QStringList names;
  for (const Entry& e : entries_) names << e.name;
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return names;
}

QDialog* TWindowRegistry::Create(const QString& className, QWidget* parent) const {
  RegisterAllWindows();
  const Entry* e = find(className);
  // An entry whose factory is empty counts as not found.
  if (!e || !e->factory) throw zsub::UserError(QStringLiteral("Class %1 not found").arg(className.trimmed()));
  return e->factory(parent);
}

void RegisterAllWindows() {
  // The lambda runs once per process on the first call; later calls only read done.
  static const bool done = [] {
#define KV_WINDOW(Class) kvRegisterWindow_##Class();
#include "forms/zwindowlist.inc"
#undef KV_WINDOW
    return true;
  }();
  Q_UNUSED(done);
}

QString WindowClassName(const QString& programId) { return QStringLiteral("Tfrm_") + programId.trimmed(); }

QDialog* CreateProgramWindow(const QString& programId, QWidget* parent) {
  return TWindowRegistry::Instance().Create(WindowClassName(programId), parent);
}

}  // namespace kvforms
