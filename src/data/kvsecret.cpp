/*
 * Creates and reads the secret token file. Create draws 32 random bytes and writes them as 64 hex
 * characters plus a newline through WriteOwnerOnly; Read returns the token with that newline
 * trimmed.
 */
#include "data/kvsecret.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sodium.h>

namespace kvsecret {

bool Create(const QString& path, QString* error) {
  if (sodium_init() < 0) {
    if (error) *error = QStringLiteral("libsodium could not be initialised");
    return false;
  }
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  const QByteArray token = QByteArray(reinterpret_cast<const char*>(raw), sizeof raw).toHex();
  // Wipes the raw bytes from the stack once the hex copy exists.
  sodium_memzero(raw, sizeof raw);
  return WriteOwnerOnly(path, token + '\n', error);
}

bool WriteOwnerOnly(const QString& path, const QByteArray& content, QString* error) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves the old file in place.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(content);
  if (!f.commit()) {
    if (error) *error = f.errorString();
    return false;
  }
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return true;
}

QByteArray Read(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().trimmed();
}

}  // namespace kvsecret
