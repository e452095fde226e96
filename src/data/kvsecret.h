#pragma once
#include <QByteArray>
#include <QString>

// The installation's shared secret: a random token made with the database,
// kept in a file only its owner can read.
namespace kvsecret {
// Writes a new random token (hex text) to path with owner-only permissions.
bool Create(const QString& path, QString* error);
// Writes a file whole (or leaves the old one) readable by its owner only:
// the secret, and the installation's key and certificate beside it.
bool WriteOwnerOnly(const QString& path, const QByteArray& content, QString* error);
// Reads the token; empty when the file is missing or unreadable.
QByteArray Read(const QString& path);
}  // namespace kvsecret
