/*
 * Tests server discovery over POP3. TLoginRules::DiscoverServer reads host, port and user from
 * kvclientinfo.ini under KELVORA_HOME and the password from KELVORA_POP3_PASSWORD. It fetches the
 * mails whose subject matches, sorts their bodies and takes the text after the first '#' of the
 * last one, falling back to MLglobal().ServerLocal(). FakePop3 serves scripted mails on loopback
 * from its own thread while the code under test blocks the test's thread; Pop3Home writes the ini
 * file into a temporary folder and sets both variables.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "shell/zlogin_rules.h"
#include "shell/zpop3.h"
#include "zlogin_support.h"
#include "trading/dm_master1.h"

namespace {

struct Mail {
  QString subject;
  QString body;
  bool fetchFails = false;  // RETR answers -ERR
};

// A POP3 mailbox on loopback, served from its own thread because the client
// (curl) blocks the test's thread while it talks.
class FakePop3 {
 public:
  // Blocks on the future until the server thread is listening, so port() is valid at once; the
  // thread touches the local promise only up to set_value.
  FakePop3(QList<Mail> mails, bool refuseLogin = false) : mails_(std::move(mails)), refuseLogin_(refuseLogin) {
    std::promise<quint16> port;
    auto ready = port.get_future();
    thread_ = std::thread([this, &port] { run(port); });
    port_ = ready.get();
  }
  // The accept and read loops check stop_ every 50 or 100 ms, so join returns shortly after.
  ~FakePop3() {
    stop_ = true;
    thread_.join();
  }
  quint16 port() const { return port_; }
  // Returns a copy taken under the mutex, since the server thread appends to the list.
  QStringList logins() {
    std::lock_guard<std::mutex> l(mutex_);
    return logins_;
  }

 private:
  void run(std::promise<quint16>& port) {
    QTcpServer server;
    // Port 0 lets the system choose a free port, which is reported back through the promise.
    server.listen(QHostAddress::LocalHost, 0);
    port.set_value(server.serverPort());
    while (!stop_) {
      if (!server.waitForNewConnection(50)) continue;
      // Connections are served one at a time; serve returns on QUIT, on disconnect or on stop.
      std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
      serve(*s);
    }
  }

  void serve(QTcpSocket& s) {
    auto send = [&](const QByteArray& text) {
      s.write(text);
      s.waitForBytesWritten(1000);
    };
    send("+OK fake mailbox ready\r\n");
    QByteArray user;
    while (!stop_ && s.state() == QAbstractSocket::ConnectedState) {
      if (!s.canReadLine() && !s.waitForReadyRead(100)) continue;
      while (s.canReadLine()) {
        const QByteArray line = s.readLine().trimmed();
        const int blank = line.indexOf(' ');
        // The command is the upper-cased text up to the first blank, and the argument is
        // everything after it.
        const QByteArray cmd = (blank < 0 ? line : line.left(blank)).toUpper();
        const QByteArray arg = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (cmd == "CAPA") {
          send("+OK\r\nUSER\r\n.\r\n");
        } else if (cmd == "USER") {
          user = arg;
          send("+OK\r\n");
        } else if (cmd == "PASS") {
          {
            std::lock_guard<std::mutex> l(mutex_);
            // Each PASS records "user:password", giving one entry per login.
            logins_ << QString::fromUtf8(user + ":" + arg);
          }
          send(refuseLogin_ ? "-ERR refused\r\n" : "+OK\r\n");
        } else if (cmd == "LIST") {
          QByteArray out = "+OK\r\n";
          for (int i = 0; i < mails_.size(); ++i) out += QByteArray::number(i + 1) + " 100\r\n";
          send(out + ".\r\n");
        } else if (cmd == "RETR") {
          const int n = arg.toInt();
          // Message numbers are 1-based, as in LIST; an out-of-range number or a fetchFails mail
          // gets -ERR.
          if (n < 1 || n > mails_.size() || mails_[n - 1].fetchFails) {
            send("-ERR no such message\r\n");
            continue;
          }
          const Mail& m = mails_[n - 1];
          QByteArray text = "From: a@b\r\nSubject: " + m.subject.toUtf8() + "\r\n\r\n" + m.body.toUtf8() + "\r\n";
          text.replace("\r\n.", "\r\n..");  // dot-stuffing
          send("+OK\r\n" + text + ".\r\n");
        } else if (cmd == "QUIT") {
          send("+OK bye\r\n");
          s.disconnectFromHost();
          return;
        } else {
          send("-ERR unknown\r\n");
        }
      }
    }
  }

  QList<Mail> mails_;
  bool refuseLogin_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  quint16 port_ = 0;
  std::mutex mutex_;
  QStringList logins_;
};

// A program folder whose kvclientinfo.ini names the mailbox.
struct Pop3Home {
  // The default writes N=kvserver under [SYS]; QString() leaves [SYS] empty so the default subject
  // applies.
  explicit Pop3Home(quint16 port, const QString& subjectKey = QStringLiteral("N=kvserver\r\n")) {
    QFile f(dir.path() + "/kvclientinfo.ini");
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("[SYS]\r\n%1[POP3]\r\nHost=127.0.0.1\r\nPort=%2\r\nUser=kvmail\r\n")
                .arg(subjectKey)
                .arg(port)
                .toUtf8());
  }
  QTemporaryDir dir;
  // Declared after dir, so the folder exists when its path is read.
  ScopedEnv home{"KELVORA_HOME", dir.path().toUtf8()};
  ScopedEnv password{"KELVORA_POP3_PASSWORD", "mailbox-secret"};
};

const QString kLong = QString(120, QLatin1Char('a'));
}  // namespace

TEST(ServerDiscovery, PicksTheLastMatchingBody) {
  const QString local = MLglobal().ServerLocal();
  struct Case {
    const char* name;
    QList<Mail> mails;
    QString expected;
  } cases[] = {
      {"last of the sorted matching bodies",
       {{"KvServer", "20240105#10.0.0.5"}, {"kvserver", "20240102#10.0.0.2"}, {"other", "20240109#10.9.9.9"}},
       "10.0.0.5"},
      {"blanks around the body and the address", {{"KVSERVER", "  x#  10.1.1.1  "}}, "10.1.1.1"},
      {"address cut at 100 characters", {{"KVSERVER", "x#" + kLong}}, QString(100, QLatin1Char('a'))},
      {"text after the first #", {{"KVSERVER", "x#host#2"}}, "host#2"},
      {"a message that cannot be fetched is skipped",
       {{"KVSERVER", "1#10.0.0.1"}, {"KVSERVER", "9#10.0.0.9", true}}, "10.0.0.1"},
      {"last body without #", {{"KVSERVER", "1#10.0.0.1"}, {"KVSERVER", "2 no address"}}, local},
      {"no matching subject", {{"something else", "1#10.0.0.1"}}, local},
      {"empty mailbox", {}, local},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePop3 pop(c.mails);
    Pop3Home home(pop.port());
    EXPECT_EQ(TLoginRules::DiscoverServer(), c.expected);
    // Several fetches each log in again, so duplicates are removed before comparing.
    QStringList logins = pop.logins();  // one per fetch
    logins.removeDuplicates();
    EXPECT_EQ(logins, QStringList{"kvmail:mailbox-secret"});
  }
}

TEST(ServerDiscovery, MailboxFailuresGiveTheLocalName) {
  const QString local = MLglobal().ServerLocal();
  {
    FakePop3 pop({{"KVSERVER", "1#10.0.0.1"}}, /*refuseLogin=*/true);
    Pop3Home home(pop.port());
    EXPECT_EQ(TLoginRules::DiscoverServer(), local);
  }
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    // The listener is destroyed at the end of the block, leaving a port with nothing behind it.
    probe.listen(QHostAddress::LocalHost, 0);
    closedPort = probe.serverPort();
  }
  Pop3Home home(closedPort);
  EXPECT_EQ(TLoginRules::DiscoverServer(), local);
}

TEST(ServerDiscovery, SubjectComesFromClientInfo) {
  FakePop3 pop({{"DEVODO", "1#10.0.0.1"}, {"KVSERVER", "2#10.0.0.2"}});
  {
    Pop3Home home(pop.port(), QString());  // no "N": the default subject
    // Without an N key the subject is DEVODO; an N value is upper-cased, as KvServer becomes
    // KVSERVER.
    EXPECT_EQ(TLoginRules::MailboxSubject(), "DEVODO");
    EXPECT_EQ(TLoginRules::DiscoverServer(), "10.0.0.1");
  }
  Pop3Home home(pop.port(), "N=KvServer\r\n");
  EXPECT_EQ(TLoginRules::MailboxSubject(), "KVSERVER");
  EXPECT_EQ(TLoginRules::DiscoverServer(), "10.0.0.2");
}
