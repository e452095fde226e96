// A request's wait: the UI is told when it begins, ticks and ends (also on
// failures), a cancel drops the connection so the server stops the statement,
// and a second request on the same client while one waits is refused.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpServer>
#include <QTimer>

#include "CommonPgm/kvui.h"
#include "kvbusy.h"
#include "kvtest.h"

namespace {



QJsonObject meta(const QString& sql) { return {{"function", "MetaSql"}, {"sql", sql}}; }

// Counts the wait calls on top of the recorder's answers.
class CountingUi : public kvui::RecordingUi {
 public:
  int begins = 0, ends = 0, ticks = 0, ticksAfterCancel = 0;
  bool saidCancel = false;
  void WaitBegin() override { ++begins; }
  void WaitEnd() override { ++ends; }
  bool WaitTick(int elapsedMs) override {
    ++ticks;
    if (saidCancel) ++ticksAfterCancel;
    const bool goOn = RecordingUi::WaitTick(elapsedMs);
    if (!goOn) saidCancel = true;
    return goOn;
  }
};

// A client of its own on the test server, in the arranging login's session.
void PointAt(KvWireClient& c, KvTestServer& t) {
  c.setEndpoint("127.0.0.1", t.port(), t.db().secret());
  c.setCertificate(t.db().certificate());
  c.setSession(t.session());
}

// Waits (serving events) until the server has `n` connection threads.
bool ClientsDropTo(KvTestServer& t, int n, int withinMs) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < withinMs) {
    if (t.server().ClientCount() <= n) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return t.server().ClientCount() <= n;
}

}  // namespace

TEST(RequestWait, CancelDropsTheConnectionAndTheNextRequestReconnects) {
  KvTestServer t;
  const int idle = t.server().ClientCount();  // the arranging client's connection
  KvWireClient c;
  PointAt(c, t);
  CountingUi ui;
  ASSERT_EQ(c.request(meta("select 1 from SETUP"))["status"].toInt(), 200);
  ui.begins = ui.ends = 0;
  ui.onWaitTick = [](int ms) { return ms < 300; };

  // A write that would run 20 s on the open connection: cancelled after
  // 300 ms and not sent again as a lost connection's write would be.
  QElapsedTimer timer;
  timer.start();
  const QJsonObject a = c.request({{"function", "ExecSql"}, {"sql", SlowWriteSql(20000)}});
  EXPECT_LT(timer.elapsed(), 3000);
  EXPECT_EQ(a["status"].toInt(), KvWireClient::Cancelled);
  EXPECT_EQ(a["error"].toInt(), KvWireClient::Cancelled);
  EXPECT_EQ(a["message"].toString(), "Cancelled by the user");
  EXPECT_FALSE(c.isConnected());
  EXPECT_EQ(ui.ticksAfterCancel, 0);
  EXPECT_EQ(ui.begins, 1);
  EXPECT_EQ(ui.ends, 1);

  // The server cancelled the statement and rolled it back: its worker ends
  // long before the statement's 20 s, and the row is gone.
  EXPECT_TRUE(ClientsDropTo(t, idle, 8000)) << t.server().ClientCount();
  EXPECT_EQ(Rows(t.request("MetaSql", "select count(*) from ML_CUR where CURRENCYID='ZZW'")),
            (QList<QVariantList>{{0}}));

  // Another connection answers at once.
  {
    KvWireClient other;
    PointAt(other, t);
    timer.restart();
    EXPECT_EQ(other.request(meta("select 1 from SETUP"))["status"].toInt(), 200);
    EXPECT_LT(timer.elapsed(), 5000);  // far below the cancelled 20 s
  }

  // The same client connects afresh, in its session.
  ui.onWaitTick = nullptr;
  const QJsonObject again = c.request(meta("select 7 from SETUP"));
  ASSERT_EQ(again["status"].toInt(), 200) << again["message"].toString().toStdString();
  EXPECT_EQ(Rows(again), (QList<QVariantList>{{7}}));
  EXPECT_EQ(ui.begins, ui.ends);
}

TEST(RequestWait, CancelWhileConnectingOrGreeting) {
  // A listener that accepts but never answers the Hello.
  QTcpServer mute;
  ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
  KvWireClient c;
  c.setEndpoint("127.0.0.1", mute.serverPort(), "secret");
  CountingUi ui;
  ui.onWaitTick = [](int ms) { return ms < 200; };
  QElapsedTimer timer;
  timer.start();
  const QJsonObject a = c.request(meta("select 1 from SETUP"));
  EXPECT_LT(timer.elapsed(), 2000);
  EXPECT_EQ(a["status"].toInt(), KvWireClient::Cancelled);
  EXPECT_EQ(ui.ticksAfterCancel, 0);
  EXPECT_EQ(ui.begins, 1);
  EXPECT_EQ(ui.ends, 1);

  // A refused connection ends its wait as well.
  mute.close();
  const QJsonObject refused = c.request(meta("select 1 from SETUP"));
  EXPECT_EQ(refused["status"].toInt(), KvWireClient::ConnectionRefused);
  EXPECT_EQ(ui.begins, 2);
  EXPECT_EQ(ui.ends, 2);
}

TEST(RequestWait, ASecondRequestDuringAWaitIsRefusedAndTheFirstAnswerIsIntact) {
  KvTestServer t;
  KvWireClient c;
  PointAt(c, t);
  CountingUi ui;

  // Re-entered from a timer and from the wait's own tick.
  QJsonObject fromTimer, fromTick;
  qint64 timerTook = -1;
  QTimer::singleShot(150, [&] {
    QElapsedTimer timer;
    timer.start();
    fromTimer = c.request(meta("select 2 from SETUP"));
    timerTook = timer.elapsed();
  });
  ui.onWaitTick = [&](int) {
    if (fromTick.isEmpty()) fromTick = c.request({{"function", "ExecSql"}, {"sql", "delete from ML_CUR"}});
    return true;
  };
  const QJsonObject a = c.request(meta(BusyForSql(700)));

  ASSERT_EQ(a["status"].toInt(), 200) << a["message"].toString().toStdString();
  const QJsonArray rows = a["rows"].toArray();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_GT(rows[0].toArray()[0].toInt(), 0);
  EXPECT_EQ(fromTimer["status"].toInt(), KvWireClient::Busy);
  EXPECT_EQ(fromTick["status"].toInt(), KvWireClient::Busy);
  EXPECT_GE(timerTook, 0);
  EXPECT_LT(timerTook, 400);  // refused at once, not after the 700 ms answer
  EXPECT_TRUE(c.isConnected());  // the refusal left the connection alone
  // Refusals take no wait of their own.
  EXPECT_EQ(ui.begins, 1);
  EXPECT_EQ(ui.ends, 1);
  EXPECT_GT(Rows(t.request("MetaSql", "select count(*) from ML_CUR"))[0][0].toInt(), 0);

  // The client goes on as before.
  ui.onWaitTick = nullptr;
  EXPECT_EQ(Rows(c.request(meta("select 3 from SETUP"))), (QList<QVariantList>{{3}}));
}
