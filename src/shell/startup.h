#pragma once
#include <QString>

class QApplication;
class Tfrm_server;
class QWidget;

// Program start: refuse a second copy, create the data modules and the
// embedded server in their order, show the login window, run the event loop.
namespace startup {

extern const char* const ApplicationTitle;  // "Kelvora单机版"

// True when another copy of the program runs on this desktop. The first copy
// claims a per-user local socket named after the application title.
bool AnotherCopyRunning();

// Settings of the embedded server beyond the port: data/server.ini, section
// "Server", key "Bind" (listen address, default 127.0.0.1).
QString EmbeddedBindAddress();


// Runs the whole start-up and the event loop; returns the process exit code.
int Run(QApplication& app);
// Everything before the event loop: on success the login window is shown and
// returned, with the data modules and the server owned by the application.
int Prepare(QApplication& app, QWidget** login);

// Exit codes of a failed start.
enum ExitCode { Ok = 0, SecondCopy = 1, NoDatabase = 2, DatabaseError = 3, PortInUse = 4 };

}  // namespace startup
