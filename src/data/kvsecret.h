#pragma once
#include <QByteArray>
#include <QString>

// The installation's shared secret: a random token made with the database,
// kept in a file only its owner can read.
namespace kvsecret {
// Writes a new random token (hex text) to path with owner-only permissions.
bool Create(const QString& path, QString* error);
// Reads the token; empty when the file is missing or unreadable.
QByteArray Read(const QString& path);
}  // namespace kvsecret
