#pragma once
#include <QByteArray>
#include <QString>

// The installation's server certificate and private key: made with the
// secret and kept beside it (server.secret -> server.crt, server.key). The
// clients pin the certificate, so it travels with the secret; the key never
// leaves the server's machine.
namespace kvtls {
QString CertificateFile(const QString& secretPath);
QString KeyFile(const QString& secretPath);
// Writes a new EC P-256 key and a self-signed certificate for it, both
// owner-only.
bool Create(const QString& secretPath, QString* error);
// Creates them unless both are there already.
bool Ensure(const QString& secretPath, QString* error);
// PEM text; empty when the file is missing or unreadable.
QByteArray ReadCertificate(const QString& secretPath);
QByteArray ReadKey(const QString& secretPath);
}  // namespace kvtls
