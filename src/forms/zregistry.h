#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

// The window registry: class name -> factory. The launcher opens the window
// of program P as the class "Tfrm_" + P; names match without regard to case.
//
// Registering a window, in its .cpp at file scope (outside any namespace):
//
//     KV_REGISTER_WINDOW(Tfrm_sale)
//
// and one line in src/forms/zwindowlist.inc:
//
//     KV_WINDOW(Tfrm_sale)
//
// The class needs a constructor callable as Class(QWidget* parent).
//
// Why both: the windows live in a static library, and the linker leaves out
// an object file that nothing refers to, static registration objects and
// all. RegisterAllWindows() calls the function the macro defines for every
// window of the list, which pulls each window's object file into the
// program; the registry runs it on its first lookup, so no caller has to
// remember it. A window missing from the list still registers itself
// whenever its object file is linked for another reason (tests that use the
// class directly). A listed window without the macro fails at link time.

namespace kvforms {

using WindowFactory = std::function<QDialog*(QWidget* parent)>;

class TWindowRegistry {
 public:
  static TWindowRegistry& Instance();

  // Registers (or replaces) the factory of a class name.
  void Register(const QString& className, WindowFactory factory);
  void Unregister(const QString& className);
  bool IsRegistered(const QString& className) const;
  // Registered names as they were given, sorted.
  QStringList ClassNames() const;
  // Creates the window; throws zsub::UserError "Class <name> not found"
  // for a name not registered.
  QDialog* Create(const QString& className, QWidget* parent = nullptr) const;

 private:
  TWindowRegistry() = default;
  struct Entry {
    QString name;
    WindowFactory factory;
  };
  const Entry* find(const QString& className) const;
  QList<Entry> entries_;
};

// Runs the registration of every window of zwindowlist.inc (once).
void RegisterAllWindows();

// The class name of a program's window: "Tfrm_" + program ID.
QString WindowClassName(const QString& programId);
// Creates the window registered for a program ID.
QDialog* CreateProgramWindow(const QString& programId, QWidget* parent = nullptr);

template <class T>
void RegisterWindowClass(const QString& className) {
  TWindowRegistry::Instance().Register(className, [](QWidget* parent) -> QDialog* { return new T(parent); });
}

}  // namespace kvforms

#define KV_REGISTER_WINDOW(Class)                                                       \
  void kvRegisterWindow_##Class() { ::kvforms::RegisterWindowClass<Class>(QStringLiteral(#Class)); } \
  namespace {                                                                           \
  [[maybe_unused]] const bool kvWindowRegistered_##Class = (kvRegisterWindow_##Class(), true); \
  }
