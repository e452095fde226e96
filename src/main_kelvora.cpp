// kelvora: the desktop program with its embedded application server.
#include <QApplication>

#include "shell/kvprocess.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  kvprocess::FixTimeZone();
  QApplication app(argc, argv);  // no command-line arguments are read
  return startup::Run(app);
}
