// The wire is encrypted: clients trust only the installation's certificate,
// and nothing secret crosses the network readable.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "data/kvtls.h"
#include "kvtest.h"

namespace {

QJsonObject hello(const QByteArray& secret) { return {{"function", "Hello"}, {"secret", QString::fromUtf8(secret)}}; }

// Passes bytes between a client and the server, keeping a copy of all of
// them (both ways), as somebody listening on the network would.
class Recorder {
 public:
  explicit Recorder(quint16 serverPort) : to_(serverPort) {
    listener_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&listener_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* in = listener_.nextPendingConnection()) {
        auto* out = new QTcpSocket(in);
        out->connectToHost(QHostAddress::LocalHost, to_);
        QObject::connect(in, &QTcpSocket::readyRead, in, [this, in, out] { pass(in, out); });
        QObject::connect(out, &QTcpSocket::readyRead, in, [this, in, out] { pass(out, in); });
        QObject::connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::disconnectFromHost);
        QObject::connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
      }
    });
  }
  quint16 port() const { return listener_.serverPort(); }
  const QByteArray& seen() const { return seen_; }

 private:
  void pass(QTcpSocket* from, QTcpSocket* to) {
    const QByteArray b = from->readAll();
    seen_ += b;
    to->write(b);
  }
  quint16 to_;
  QTcpServer listener_;
  QByteArray seen_;
};

}  // namespace

TEST(Tls, OnlyTheInstallationsCertificateIsTrusted) {
  KvTestServer s;
  QTemporaryDir other;
  QString err;
  ASSERT_TRUE(kvtls::Create(other.path() + "/server.secret", &err)) << err.toStdString();
  const QByteArray otherCertificate = kvtls::ReadCertificate(other.path() + "/server.secret");
  ASSERT_NE(otherCertificate, s.db().certificate());

  struct Case {
    const char* name;
    QByteArray certificate;
    int status;
    const char* message;  // part of it
  };
  const Case cases[] = {
      {"the installation's", s.db().certificate(), 200, ""},
      {"another installation's", otherCertificate, KvWireClient::ConnectionRefused, "is not this installation's"},
      {"unreadable", "-----BEGIN CERTIFICATE-----\nnot one\n-----END CERTIFICATE-----\n",
       KvWireClient::ConnectionRefused, "cannot be read"},
      // Plain text gets no answer at all.
      {"none (plain text)", {}, KvWireClient::ConnectionLost, "closed the connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KvWireClient client;
    client.setEndpoint("127.0.0.1", s.port(), s.db().secret());
    client.setCertificate(c.certificate);
    const QJsonObject a = client.request(hello(s.db().secret()));
    EXPECT_EQ(a.value("status").toInt(), c.status) << a.value("message").toString().toStdString();
    EXPECT_TRUE(a.value("message").toString().contains(QLatin1String(c.message)))
        << a.value("message").toString().toStdString();
  }
  // Known by its certificate, not its name: another name for the same host does.
  KvWireClient byName;
  byName.setEndpoint("localhost", s.port(), s.db().secret());
  byName.setCertificate(s.db().certificate());
  EXPECT_EQ(byName.request(hello(s.db().secret())).value("status").toInt(), 200);
}

TEST(Tls, TheWireCarriesNoSecretPasswordOrSession) {
  KvTestServer s;
  Recorder tap(s.port());
  KvWireClient client;
  client.setEndpoint("127.0.0.1", tap.port(), s.db().secret());
  client.setCertificate(s.db().certificate());
  const QByteArray session = LoginAs(client, "SUPERVISOR", "SUPERVISOR");
  ASSERT_FALSE(session.isEmpty());
  // A new connection presents the session with its Hello.
  client.disconnectFromServer();
  const QJsonObject a = client.request({{"function", "MetaSql"}, {"sql", "select USERID from ML_USR"}});
  ASSERT_EQ(a.value("status").toInt(), 200) << a.value("message").toString().toStdString();
  const QByteArray seen = tap.seen();
  ASSERT_GT(seen.size(), 1000);
  EXPECT_EQ(seen.front(), '\x16');  // a TLS handshake record
  for (const QByteArray& secret : {s.db().secret(), QByteArray("SUPERVISOR"), session, QByteArray("ML_USR")})
    EXPECT_FALSE(seen.contains(secret)) << secret.toStdString();
}

TEST(Tls, AServerWithAnUnreadableCertificateOrKeyDoesNotStart) {
  KvTestDb db;
  const QByteArray garbage = "-----BEGIN PRIVATE KEY-----\nnot one\n-----END PRIVATE KEY-----\n";
  for (const auto& [certificate, key] : {std::pair{garbage, db.key()}, std::pair{db.certificate(), garbage}}) {
    KvServerOptions opt = TestServerOptions(db);
    opt.certificate = certificate;
    opt.key = key;
    Tfrm_server server;
    Tfrm_server::StartError why;
    QString err;
    EXPECT_FALSE(server.Start(opt, &why, &err));
    EXPECT_EQ(why, Tfrm_server::StartError::Certificate) << err.toStdString();
  }
}
