// kelvora: the desktop program with its embedded application server.
#include <QApplication>

#include "shell/kvprocess.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  // Before any thread starts: SIGTERM and SIGINT end the program as Quit does,
  // instead of reaching the database engine's own handlers.
  kvprocess::BlockStopSignals();
  kvprocess::FixTimeZone();
  kvprocess::KeepFreedMemory();
  kvprocess::RaiseFileLimit();
  QApplication app(argc, argv);  // no command-line arguments are read
  kvprocess::WatchStopSignals([&app](int) {
    QMetaObject::invokeMethod(&app, [] { QApplication::exit(0); }, Qt::QueuedConnection);
  });
  return startup::Run(app);
}
