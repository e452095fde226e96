#include <gtest/gtest.h>

#include <QApplication>

#include "shell/kvprocess.h"

// Tests run with a real application object (offscreen), so servers, sockets
// and windows work as in the program.
int main(int argc, char** argv) {
  kvprocess::FixTimeZone();
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                  : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
