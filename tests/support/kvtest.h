#pragma once
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "data/kvdatabase.h"
#include "data/kvwireclient.h"
#include "data/zserver.h"

// A fresh database in a temporary program folder. The first one of a test
// run is built from db/; later ones are copies of it.
class KvTestDb {
 public:
  KvTestDb();
  QString home() const { return dir_.path(); }
  QString databaseFile() const;
  QByteArray secret() const { return secret_; }
  KvDbConfig config() const;

 private:
  QTemporaryDir dir_;
  QByteArray secret_;
};

// An application server on a free loopback port, in this thread, over a
// fresh database; client() speaks to it through the wire.
class KvTestServer {
 public:
  KvTestServer();
  ~KvTestServer();
  KvTestDb& db() { return db_; }
  Tfrm_server& server() { return *server_; }
  quint16 port() const { return server_->Port(); }
  KvWireClient& client() { return client_; }
  // Convenience: a request by function code and SQL.
  QJsonObject request(const QString& function, const QString& sql = {});

 private:
  KvTestDb db_;
  std::unique_ptr<Tfrm_server> server_;
  KvWireClient client_;
};

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Rows of an answer as a list of lists (for comparisons in tests).
QList<QVariantList> Rows(const QJsonObject& answer);
