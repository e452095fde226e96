#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include "data/server/kvframe.h"
#include "fuzz_inputs.h"
#include "kvtest.h"

namespace {

QByteArray Frame(const QJsonObject& o) { return Tfrm_server::Frame(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// One raw connection, read with blocking calls from the test thread (the
// server answers from threads of its own).
class RawConnection {
 public:
  enum class Read { Answer, Closed, TimedOut, NotJson };

  bool open(quint16 port) {
    // Taken as it is decrypted: a close right behind the answer may
    // otherwise drop it before a blocking read gets to it.
    if (!reading_) QObject::connect(&s_, &QIODevice::readyRead, [this] { buf_.append(s_.readAll()); });
    reading_ = true;
    ConnectTls(s_, port);
    return s_.waitForEncrypted(3000);
  }
  void send(const QByteArray& bytes) {
    s_.write(bytes);
    s_.waitForBytesWritten(1000);
  }
  // The next answer frame, or the end of the connection, within ms.
  Read next(QJsonObject* answer, int ms) {
    QElapsedTimer t;
    t.start();
    for (;;) {
      buf_.append(s_.readAll());
      if (buf_.size() >= 4) {
        const quint32 len = qFromBigEndian<quint32>(buf_.constData());
        if (buf_.size() >= qint64(len) + 4) {
          const QJsonDocument d = QJsonDocument::fromJson(buf_.mid(4, len));
          buf_.remove(0, qsizetype(len) + 4);
          if (!d.isObject()) return Read::NotJson;
          *answer = d.object();
          return Read::Answer;
        }
      }
      if (s_.state() != QAbstractSocket::ConnectedState) return Read::Closed;
      const qint64 left = ms - t.elapsed();
      if (left <= 0) return Read::TimedOut;
      s_.waitForReadyRead(int(left));
    }
  }
  void close() {
    s_.abort();
    buf_.clear();
  }

 private:
  QSslSocket s_;
  QByteArray buf_;
  bool reading_ = false;
};

const char* Name(RawConnection::Read r) {
  switch (r) {
    case RawConnection::Read::Answer: return "an answer";
    case RawConnection::Read::Closed: return "the connection closed";
    case RawConnection::Read::TimedOut: return "no answer in time (hang)";
    default: return "an answer that is not a JSON object";
  }
}

int Status(const QJsonObject& a) { return a.value(QLatin1String("status")).toInt(); }

class ServerFuzz : public ::testing::Test {
 protected:
  enum Mode { BeforeHello, Greeted, LoggedIn };

  // Sends one stream on a fresh connection in the given state and checks
  // that every whole frame gets exactly one answer, in a well-formed shape,
  // and that the connection ends where the protocol says it does.
  void Exchange(const QByteArray& bytes, Mode mode, const std::string& label, QList<int>* statuses = nullptr) {
    RawConnection c;
    ASSERT_TRUE(c.open(srv.port())) << label;
    if (mode != BeforeHello) ASSERT_NO_FATAL_FAILURE(Greet(c, mode == LoggedIn, label));
    QJsonObject a;

    // What the stream holds, by the same reader the server uses (its
    // splitting is checked against the protocol by the harness test).
    KvFrameReader reader;
    reader.append(bytes);
    const qint64 limit = mode == BeforeHello ? 4096 : 16 * 1024 * 1024;
    int frames = 0;
    bool badLength = false;
    for (;;) {
      QByteArray payload;
      quint32 len = 0;
      const KvFrameReader::Result r = reader.next(limit, &payload, &len);
      if (r == KvFrameReader::Result::Frame) ++frames;
      if (r == KvFrameReader::Result::BadLength) badLength = true;
      if (r != KvFrameReader::Result::Frame) break;
      if (mode == BeforeHello) break;  // the first answer ends the connection
    }

    c.send(bytes);
    for (int i = 0; i < frames; ++i) {
      const RawConnection::Read r = c.next(&a, 10000);
      ASSERT_EQ(r, RawConnection::Read::Answer) << label << ": answer " << i + 1 << " of " << frames << ": got "
                                                << Name(r) << "\n" << KvHexHead(bytes);
      const int st = Status(a);
      if (statuses) *statuses << st;
      if (mode == BeforeHello)
        EXPECT_TRUE(st == 400 || st == 401) << label << ": first frame answered " << st;
      else
        EXPECT_TRUE(st == 200 || st == 400 || st == 401 || st == 403 || st == 429 || st == 500 || st == 501)
            << label << ": answered " << st << " " << a.value(QLatin1String("message")).toString().toStdString();
      EXPECT_TRUE(a.value(QLatin1String("rows")).isArray()) << label;
    }
    if (badLength && !(mode == BeforeHello && frames)) {
      const RawConnection::Read r = c.next(&a, 5000);
      ASSERT_EQ(r, RawConnection::Read::Answer) << label << ": bad length: got " << Name(r);
      EXPECT_EQ(Status(a), 400) << label;
      EXPECT_TRUE(a.value(QLatin1String("message")).toString().startsWith(QLatin1String("Invalid frame length")))
          << label;
    }
    if (badLength || (mode == BeforeHello && frames)) {
      const RawConnection::Read r = c.next(&a, 5000);
      EXPECT_EQ(r, RawConnection::Read::Closed) << label << ": after the last answer got " << Name(r);
    }
    c.close();
  }

  // Opens the stream's state: greeted, and with a session when loggedIn. A
  // Login or Logout in an earlier stream may have ended the session; then
  // this connection logs in anew (as ADMIN, whom the corpus never names, so
  // that mutated logins cannot lock the account out).
  void Greet(RawConnection& c, bool loggedIn, const std::string& label) {
    const QString secret = QString::fromLatin1(srv.db().secret());
    QJsonObject hello{{"function", "Hello"}, {"secret", secret}};
    if (loggedIn && !session_.isEmpty()) hello.insert(QStringLiteral("session"), QString::fromLatin1(session_));
    c.send(Frame(hello));
    QJsonObject a;
    RawConnection::Read r = c.next(&a, 5000);
    ASSERT_EQ(r, RawConnection::Read::Answer) << label << ": Hello got " << Name(r);
    if (!loggedIn || (Status(a) == 200 && !session_.isEmpty())) {
      ASSERT_EQ(Status(a), 200) << label << ": Hello refused: " << a.value(QLatin1String("message")).toString().toStdString();
      return;
    }
    if (Status(a) != 200) {  // the session has ended, and so has the connection
      c.close();
      ASSERT_TRUE(c.open(srv.port()));
      c.send(Frame(QJsonObject{{"function", "Hello"}, {"secret", secret}}));
      r = c.next(&a, 5000);
      ASSERT_EQ(r, RawConnection::Read::Answer) << label << ": Hello got " << Name(r);
      ASSERT_EQ(Status(a), 200) << label;
    }
    c.send(Frame(QJsonObject{{"function", "Login"}, {"user", "ADMIN"}, {"password", "ADMIN"}}));
    r = c.next(&a, 10000);
    ASSERT_EQ(r, RawConnection::Read::Answer) << label << ": Login got " << Name(r);
    session_ = a.value(QLatin1String("session")).toString().toLatin1();
    ASSERT_FALSE(session_.isEmpty()) << label << ": ADMIN login refused: "
                                     << QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
  }

  // The logged-in client on its own connection still gets the right answer, quickly.
  void CheckStillServing(const std::string& after) {
    QElapsedTimer t;
    t.start();
    const QJsonObject a = srv.request(QStringLiteral("MetaSql"), QStringLiteral("select 1 from SETUP"));
    ASSERT_EQ(Status(a), 200) << after << ": " << a.value(QLatin1String("message")).toString().toStdString();
    ASSERT_EQ(Rows(a), (QList<QVariantList>{{1}})) << after;
    EXPECT_LT(t.elapsed(), 2000) << after;
  }

  // Streams come over thousands of fresh connections, a third of them never
  // greeted: no connect rate here, or most would be closed unanswered.
  KvTestServer srv{[](KvServerOptions& o) { o.connectBurst = 0; }};
  QByteArray session_;  // an ADMIN session for streams sent logged in
};

TEST_F(ServerFuzz, CorpusAndMutatedStreamsOverFreshConnections) {
  srv.client().setTimeoutMs(10000);
  const QList<KvSeed> corpus = KvFuzzCorpus();
  ASSERT_FALSE(corpus.isEmpty());
  const char* modeName[] = {"before Hello", "after Hello", "logged in"};

  for (const KvSeed& s : corpus)
    for (const Mode m : {BeforeHello, Greeted, LoggedIn}) {
      QList<int> st;
      ASSERT_NO_FATAL_FAILURE(Exchange(s.bytes, m, s.name.toStdString() + ", " + modeName[m], &st));
      // The three states are what they claim to be.
      if (s.name == QLatin1String("metasql.bin"))
        EXPECT_EQ(st, (QList<int>{m == LoggedIn ? 200 : 401})) << modeName[m];
    }
  ASSERT_NO_FATAL_FAILURE(CheckStillServing("the corpus"));

  std::mt19937 rng(KvFuzzSeed(7031));
  constexpr int kStreams = 3000, kBatch = 200;
  for (int i = 0; i < kStreams; ++i) {
    const Mode m = Mode(i % 3);
    const QByteArray bytes = KvMutate(corpus, rng);
    ASSERT_NO_FATAL_FAILURE(Exchange(bytes, m, "stream " + std::to_string(i) + ", " + modeName[m]));
    if ((i + 1) % kBatch == 0) ASSERT_NO_FATAL_FAILURE(CheckStillServing("stream " + std::to_string(i)));
  }

  // Every connection the streams opened has ended on the server too: only
  // the checking client is left.
  QElapsedTimer t;
  t.start();
  while (srv.server().ClientCount() > 1 && t.elapsed() < 5000) QThread::msleep(20);
  EXPECT_EQ(srv.server().ClientCount(), 1);
  CheckStillServing("the end");
}

}  // namespace
