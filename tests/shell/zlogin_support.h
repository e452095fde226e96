#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <memory>

#include "CommonPgm/zsub_ui.h"
#include "data/zdm_master.h"
#include "finance/dm_masterac.h"
#include "kvtest.h"
#include "trading/dm_master1.h"

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    old_ = qgetenv(name);
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// A program folder as the login finds it before anybody logged in: a fresh
// database served on a loopback port, KELVORA_HOME pointing at the folder,
// kvclientinfo.ini naming that port, and the three data modules with their
// start values.
class LoginEnv {
 public:
  explicit LoginEnv(const QString& clientInfoExtra = QString(),
                    const std::function<void(KvServerOptions&)>& tune = {}) {
    for (int attempt = 0; attempt < 40 && !server_; ++attempt) {
      const quint16 p = quint16(5100 + QRandomGenerator::global()->bounded(4800));
      {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, p)) continue;
      }
      auto s = std::make_unique<Tfrm_server>();
      KvServerOptions opt = TestServerOptions(db_);
      opt.port = p;
      if (tune) tune(opt);
      Tfrm_server::StartError why;
      QString err;
      if (s->Start(opt, &why, &err)) server_ = std::move(s);
    }
    if (!server_) throw std::runtime_error("no free four-digit port for the test server");
    port = QString::number(server_->Port());
    client_.setEndpoint(QStringLiteral("127.0.0.1"), server_->Port(), db_.secret());
    client_.setCertificate(db_.certificate());
    LoginForArranging(client_);
    home_ = std::make_unique<ScopedEnv>("KELVORA_HOME", db_.home().toUtf8());
    writeFile(QStringLiteral("kvclientinfo.ini"),
              QStringLiteral("[SYS]\r\nSRVPORT=%1\r\nCUSTNAME=Acme Trading\r\n").arg(port) + clientInfoExtra);
    exec(QStringLiteral("update SETUP set DBOPORT='%1'").arg(port));
    zdm_ = new Tzdm_master();
    ac_ = new Tdm_masterac();
    m1_ = new Tdm_master1();
  }
  ~LoginEnv() {
    delete m1_;
    delete ac_;
    delete zdm_;
    client_.disconnectFromServer();
  }
  LoginEnv(const LoginEnv&) = delete;
  LoginEnv& operator=(const LoginEnv&) = delete;

  QString home() const { return db_.home(); }
  QString workFolder() const { return home() + QLatin1Char('/') + port; }
  Tzdm_master& zdm() { return *zdm_; }
  Tdm_masterac& ac() { return *ac_; }
  Tdm_master1& m1() { return *m1_; }

  // A file of the program folder (relative path), written as given.
  void writeFile(const QString& relative, const QString& text) {
    const QString path = home() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
  }
  QString readFile(const QString& relative) const {
    QFile f(home() + QLatin1Char('/') + relative);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // The per-port default.ini, section "User Login Default".
  void writeDefaults(const QString& lines) {
    writeFile(port + QStringLiteral("/default.ini"), QStringLiteral("[User Login Default]\r\n") + lines);
  }

  // Arranging and reading rows directly, around the code under test.
  void exec(const QString& sql) {
    const QJsonObject a = client_.request(QJsonObject{{"function", "ExecSql"}, {"sql", sql}});
    if (a.value("status").toInt() != 200)
      ADD_FAILURE() << sql.toStdString() << ": " << a.value("message").toString().toStdString();
  }
  QVariant scalar(const QString& sql) {
    const QJsonObject a = client_.request(QJsonObject{{"function", "MetaSql"}, {"sql", sql}});
    if (a.value("status").toInt() != 200)
      ADD_FAILURE() << sql.toStdString() << ": " << a.value("message").toString().toStdString();
    const QList<QVariantList> r = Rows(a);
    return r.isEmpty() ? QVariant() : r[0].value(0);
  }
  // Asks the server's login check directly (a password's validity).
  QString loginOutcome(const QString& user, const QString& password) {
    const QJsonObject a = client_.request(QJsonObject{{"function", "Login"}, {"user", user}, {"password", password}});
    return a.value("outcome").toString();
  }

  QString port;

 private:
  KvTestDb db_;
  std::unique_ptr<Tfrm_server> server_;
  KvWireClient client_;
  std::unique_ptr<ScopedEnv> home_;
  Tzdm_master* zdm_ = nullptr;
  Tdm_masterac* ac_ = nullptr;
  Tdm_master1* m1_ = nullptr;
};

// Every message box that would be shown, as "kind:text"; answers Yes.
struct Messages {
  Messages()
      : hook([this](const QString& text, int kind) {
          shown << QStringLiteral("%1:%2").arg(kind).arg(text);
          return int(QMessageBox::Yes);
        }) {}
  QStringList shown;
  zsub::ScopedShowMsgHook hook;
};

// Types text into a control key by key, as the user would.
inline void TypeText(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
  }
}

inline void PressKeyAt(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// Runs `act` on the next modal window once its modal loop runs.
inline void OnNextModal(std::function<void(QWidget*)> act) {
  auto* t = new QTimer(qApp);
  t->setInterval(5);
  QObject::connect(t, &QTimer::timeout, t, [t, act] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      t->stop();
      t->deleteLater();
      act(w);
    }
  });
  t->start();
}
