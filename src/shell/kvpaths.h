#pragma once
#include <QString>

// Where the program keeps its files. The program folder is the executable's
// folder unless KELVORA_HOME names another; the database, the server secret
// and the server settings live in its "data" folder.
namespace kvpaths {

QString ProgramFolder();
QString DataFolder();
QString DatabaseFile();        // data/8001VANTIRO.DKV
QString SecretFile();          // data/server.secret
QString ServerSettingsFile();  // data/server.ini
QString ClientInfoFile();      // kvclientinfo.ini
QString WorkFolder(const QString& port);  // per-port work folder, e.g. <program>/5001
QString DbScriptsFolder();     // the db/ scripts shipped beside the executables

// The TCP port a text names (blanks around it allowed): 1 to 65535, else 0.
quint16 ParsePort(const QString& text);

}  // namespace kvpaths
