/*
 * Builds every file and folder path of the program from one program folder, chosen from
 * KELVORA_HOME, then the executable's folder, then the current folder. It also turns port texts
 * into port numbers. Each path function calls ProgramFolder afresh, so a change of KELVORA_HOME
 * shows in the next call.
 */
#include "shell/kvpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kvpaths {

QString ProgramFolder() {
  const QString home = qEnvironmentVariable("KELVORA_HOME");
  if (!home.isEmpty()) return QDir(home).absolutePath();
  // Without a QCoreApplication object there is no executable folder to ask for, so the current
  // folder is used.
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QDir::currentPath();
}

QString DataFolder() { return ProgramFolder() + "/data"; }
QString DatabaseFile() { return DataFolder() + "/8001VANTIRO.DKV"; }
QString SecretFile() { return DataFolder() + "/server.secret"; }
QString ServerSettingsFile() { return DataFolder() + "/server.ini"; }
QString ClientInfoFile() { return ProgramFolder() + "/kvclientinfo.ini"; }
QString WorkFolder(const QString& port) { return ProgramFolder() + "/" + port; }

quint16 ParsePort(const QString& text) {
  bool ok = false;
  const uint port = text.trimmed().toUInt(&ok);
  // toUInt fails on signs and non-digits. For example, " 8001 " gives 8001, while "70000", "0" and
  // "abc" all give 0.
  return ok && port > 0 && port <= 65535 ? quint16(port) : quint16(0);
}

QString DbScriptsFolder() {
  // Beside the executable first (build tree and installs), then the source tree.
  const QStringList candidates = {
      QCoreApplication::instance() ? QCoreApplication::applicationDirPath() + "/db" : QString(),
      ProgramFolder() + "/db", QStringLiteral(KV_SOURCE_DB_DIR)};
  // The first candidate that holds 01_framework.sql wins. When none does, the source folder is
  // returned even without the file.
  for (const QString& c : candidates)
    if (!c.isEmpty() && QFileInfo(c + "/01_framework.sql").exists()) return c;
  return QStringLiteral(KV_SOURCE_DB_DIR);
}

}  // namespace kvpaths
