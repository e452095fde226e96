#pragma once
#include <QJsonObject>
#include <QSslSocket>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>

#include "data/server/kvdatabase.h"
#include "data/client/kvwireclient.h"
#include "data/server/zserver.h"

// A fresh database in a temporary program folder. The first one of a test
// run is built from db/; later ones are copies of it.
class KvTestDb {
 public:
  KvTestDb();
  QString home() const { return dir_.path(); }
  QString databaseFile() const;
  QByteArray secret() const { return secret_; }
  // The installation's certificate and key (PEM), made with the secret.
  QByteArray certificate() const { return certificate_; }
  QByteArray key() const { return key_; }
  KvDbConfig config() const;
  // Runs DDL as the database owner (the request path may not) and gives the
  // request path its rights on what it made.
  void ownerExec(const QString& sql);

 private:
  QTemporaryDir dir_;
  QByteArray secret_;
  QByteArray certificate_;
  QByteArray key_;
};

// Server options for tests over `db`: TLS with the database's certificate,
// any free port, and failed logins that
// slow the next one by milliseconds only, so tests that type wrong
// passwords on purpose are not kept waiting.
KvServerOptions TestServerOptions(const KvTestDb& db);

// An application server on a free loopback port, in this thread, over a
// fresh database; client() speaks to it through the wire.
class KvTestServer {
 public:
  // `tune` changes the test options before the server starts.
  explicit KvTestServer(const std::function<void(KvServerOptions&)>& tune = {});
  ~KvTestServer();
  KvTestDb& db() { return db_; }
  Tfrm_server& server() { return *server_; }
  quint16 port() const { return server_->Port(); }
  KvWireClient& client() { return client_; }
  // The session of the SUPERVISOR login that client() made at start.
  QByteArray session() const { return client_.session(); }
  // Convenience: a request by function code and SQL.
  QJsonObject request(const QString& function, const QString& sql = {});

 private:
  KvTestDb db_;
  std::unique_ptr<Tfrm_server> server_;
  KvWireClient client_;
};

// Logs the client in and keeps the session on it for reconnects; returns the
// session, empty when the login was refused.
QByteArray LoginAs(KvWireClient& client, const QString& user, const QString& password);
// The statement that gives a user its rights on a program: `rights` is the
// twelve slots as Y/N ("YNNNNYNNNNNN": help and view).
QString GrantSql(const QString& user, const QString& program, const QString& rights);
// The SUPERVISOR login a test makes to arrange rows: throws when refused, and
// sets the success counter the login raised back to 0 (a fresh row's value).
void LoginForArranging(KvWireClient& client);

// Raw test clients reach the test servers over TLS. What they probe is the
// server, so they take its certificate unchecked; the wire client's pinning
// has tests of its own.
void ConnectTls(QSslSocket& s, quint16 port);

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Rows of an answer as a list of lists (for comparisons in tests).
QList<QVariantList> Rows(const QJsonObject& answer);
