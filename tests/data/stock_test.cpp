// Stock kept by the database from saved documents: lots from receipts and
// production, oldest-first draws of sales, production and issue lines, the
// give-back on delete and cancel, the refusals that protect drawn lots, and
// the on-hand guard when many clients sell the last units at once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QtEndian>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "kvtest.h"

namespace {

// Runs the statements in one request, as a document window's save does.
QJsonObject exec(KvTestServer& t, const QStringList& statements) {
  QJsonArray a;
  for (const QString& s : statements) a << s;
  return t.client().request({{"function", "ExecCacheSQL"}, {"statements", a}});
}

void mustExec(KvTestServer& t, const QStringList& statements) {
  const QJsonObject a = exec(t, statements);
  ASSERT_EQ(a["status"].toInt(), 200) << a["message"].toString().toStdString();
}

QList<QVariantList> rows(KvTestServer& t, const QString& sql) {
  const QJsonObject a = t.request("MetaSql", sql);
  EXPECT_EQ(a["status"].toInt(), 200) << sql.toStdString() << ": " << a["message"].toString().toStdString();
  return Rows(a);
}

double num(KvTestServer& t, const QString& sql) { return rows(t, sql).value(0).value(0).toDouble(); }

double onHand(KvTestServer& t, const QString& item) {
  return num(t, "select qty from WHH where itemno = '" + item + "'");
}

QString header(const QString& table, const QString& key, const QString& prefix, const QString& date) {
  return QStringLiteral("insert into %1 (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS, LASTSTAFF) "
                        "values ('%2', '%3', '%2', '%4', 'O', 'SUPERVISOR')")
      .arg(table, key, prefix, date);
}

QString receiptLine(const QString& key, int iseq, const QString& item, const QString& vendor, double qty,
                    double price, const QString& lot) {
  return QStringLiteral("insert into STOCKINL (KEYNO, ISEQ, ITEMNO, VENDORID, QTY, USEQTY, UNITPRICE, WHVNO, "
                        "SOURCENO, WHLKEYNO, REMARK, STATUS) values ('%1', %2, '%3', '%4', %5, 0, %6, 'W1', "
                        "'%7', '%7', 'in', 'O')")
      .arg(key)
      .arg(iseq)
      .arg(item, vendor)
      .arg(qty)
      .arg(price)
      .arg(lot);
}

QString saleLine(const QString& key, int iseq, const QString& item, double qty, const QString& source) {
  return QStringLiteral("insert into SALEL (KEYNO, ISEQ, ITEMNO, CUSTID, QTY, WHVNO, SOURCENO, REMARK, STATUS) "
                        "values ('%1', %2, '%3', 'C1', %4, 'W1', '%5', 'out', 'O')")
      .arg(key)
      .arg(iseq)
      .arg(item)
      .arg(qty)
      .arg(source);
}

// Item A: lot LB (5 units, February) saved before lot LA (5 units,
// January), so oldest-first is not simply the order of saving.
void receiveTenInTwoLots(KvTestServer& t) {
  mustExec(t, {header("STOCKINH", "RB", "SI", "2026-02-01"), receiptLine("RB", 1, "A", "V2", 5, 2.5, "LB")});
  mustExec(t, {header("STOCKINH", "RA", "SI", "2026-01-01"), receiptLine("RA", 1, "A", "V1", 5, 1.5, "LA")});
}

// What item A's stock looks like: on hand, each lot's used quantity in the
// receipt and in WHM, the deduction rows, and the movement total.
struct Picture {
  double whh, usedA, usedB, whmUsedA, whmUsedB, whlTotal;
  int deductions;
};

Picture picture(KvTestServer& t) {
  return {onHand(t, "A"),
          num(t, "select useqty from STOCKINL where sourceno = 'LA'"),
          num(t, "select useqty from STOCKINL where sourceno = 'LB'"),
          num(t, "select useqty from WHM where sourceno = 'LA'"),
          num(t, "select useqty from WHM where sourceno = 'LB'"),
          num(t, "select sum(qty) from WHL where itemno = 'A'"),
          rows(t, "select count(*) from SALEM").value(0).value(0).toInt()};
}

void expectPicture(KvTestServer& t, const Picture& want, const std::string& when) {
  const Picture got = picture(t);
  SCOPED_TRACE(when);
  EXPECT_NEAR(got.whh, want.whh, 1e-9);
  EXPECT_NEAR(got.usedA, want.usedA, 1e-9);
  EXPECT_NEAR(got.usedB, want.usedB, 1e-9);
  EXPECT_NEAR(got.whmUsedA, want.whmUsedA, 1e-9);
  EXPECT_NEAR(got.whmUsedB, want.whmUsedB, 1e-9);
  EXPECT_NEAR(got.whlTotal, want.whlTotal, 1e-9);
  EXPECT_EQ(got.deductions, want.deductions);
}

const Picture kReceived{10, 0, 0, 0, 0, 10, 0};
const Picture kSoldSeven{3, 5, 2, 5, 2, 3, 2};

}  // namespace

TEST(Stock, SaleDrawsOldestLotsFirstAndRefusesMoreThanOnHand) {
  KvTestServer t;
  receiveTenInTwoLots(t);
  expectPicture(t, kReceived, "received");
  EXPECT_EQ(rows(t, "select bookdate, inqty, chaqty from WHM where sourceno = 'LA'").value(0),
            (QVariantList{"2026-01-01T00:00:00.000", 5.0, 5.0}));

  mustExec(t, {header("SALEH", "S1", "SO", "2026-03-01"), saleLine("S1", 1, "A", 7, "O1")});
  expectPicture(t, kSoldSeven, "sold 7");
  // One deduction per lot, oldest first, with the lot's vendor and price.
  EXPECT_EQ(rows(t, "select keyno, iseq, vseq, qty, vendorid, unitprice, kssourceno from SALEM order by vseq"),
            (QList<QVariantList>{{"S1", 1, 1, 5.0, "V1", 1.5, "LA"}, {"S1", 1, 2, 2.0, "V2", 2.5, "LB"}}));
  EXPECT_EQ(rows(t, "select prefixid, vendorcustid, qty, sourceno, kssourceno from WHL "
                    "where kssourceno is not null order by kssourceno"),
            (QList<QVariantList>{{"SO", "C1", -5.0, "O1", "LA"}, {"SO", "C1", -2.0, "O1", "LB"}}));

  // Five more than the three on hand: refused with the stock message and
  // nothing of the document is kept.
  const QJsonObject a = exec(t, {header("SALEH", "S2", "SO", "2026-03-02"), saleLine("S2", 1, "A", 5, "O2")});
  EXPECT_NE(a["status"].toInt(), 200);
  EXPECT_TRUE(a["message"].toString().contains("错误:物品编号[ A ]出货数量不能大于库存数量3"))
      << a["message"].toString().toStdString();
  EXPECT_TRUE(rows(t, "select keyno from SALEH where keyno = 'S2'").isEmpty());
  expectPicture(t, kSoldSeven, "after the refused sale");

  // An item never received has nothing on hand.
  const QJsonObject none = exec(t, {saleLine("S1", 2, "NEW", 0.5, "O3")});
  EXPECT_TRUE(none["message"].toString().contains("错误:物品编号[ NEW ]出货数量不能大于库存数量0"))
      << none["message"].toString().toStdString();

  // A quantity below 0 (the windows refuse it) moves nothing, saved or deleted.
  mustExec(t, {saleLine("S1", 3, "A", -2, "O4")});
  expectPicture(t, kSoldSeven, "negative line saved");
  mustExec(t, {"delete from SALEL where keyno = 'S1' and iseq = 3"});
  expectPicture(t, kSoldSeven, "negative line deleted");
}

TEST(Stock, DeletingOrCancellingGivesBackWhatWasTaken) {
  struct Case {
    const char* name;
    QStringList undo;
    QStringList redo;  // brings the sale back, if the way allows it
  };
  const QList<Case> cases = {
      {"line deleted", {"delete from SALEL where keyno = 'S1' and iseq = 1"}, {}},
      {"document cancelled and restored",
       {"update SALEH set status = 'X' where keyno = 'S1'"},
       {"update SALEH set status = 'O' where keyno = 'S1'"}},
      {"line cancelled and restored",
       {"update SALEL set status = 'X' where keyno = 'S1'"},
       {"update SALEL set status = 'O' where keyno = 'S1'"}},
      // the list window deletes the header first, then the lines
      {"document deleted", {"delete from SaleH where keyno = 'S1'", "delete from Salel where keyno = 'S1'"}, {}},
      {"cancelled document deleted",
       {"update SALEH set status = 'X' where keyno = 'S1'", "delete from SaleH where keyno = 'S1'"},
       {}},
      {"quantity lowered to 0 and raised again",
       {"update SALEL set qty = 0 where keyno = 'S1'"},
       {"update SALEL set qty = 7 where keyno = 'S1'"}},
  };
  for (const Case& c : cases) {
    KvTestServer t;
    receiveTenInTwoLots(t);
    mustExec(t, {header("SALEH", "S1", "SO", "2026-03-01"), saleLine("S1", 1, "A", 7, "O1")});
    for (const QString& s : c.undo) mustExec(t, {s});
    expectPicture(t, kReceived, std::string(c.name) + ": given back");
    if (!c.redo.isEmpty()) {
      mustExec(t, c.redo);
      expectPicture(t, kSoldSeven, std::string(c.name) + ": taken again");
    }
  }
}

TEST(Stock, EditingRemarksMovesNoStockAndStaleUsedQuantitiesAreIgnored) {
  KvTestServer t;
  receiveTenInTwoLots(t);
  mustExec(t, {header("SALEH", "S1", "SO", "2026-03-01"), saleLine("S1", 1, "A", 7, "O1")});
  const QList<QVariantList> before = rows(t, "select vseq, qty, kssourceno from SALEM order by vseq");

  mustExec(t, {"update SALEL set remark = 'changed' where keyno = 'S1'",
               "update SALEH set remark = 'changed' where keyno = 'S1'",
               // a client saving the receipt line with the USEQTY it read before the sale
               "update STOCKINL set remark = 'changed', useqty = 0 where sourceno = 'LA'"});
  expectPicture(t, kSoldSeven, "after remark edits");
  EXPECT_EQ(rows(t, "select vseq, qty, kssourceno from SALEM order by vseq"), before);
  EXPECT_EQ(rows(t, "select distinct remark from WHL where sourceno = 'O1'"), (QList<QVariantList>{{"changed"}}));
}

TEST(Stock, DrawnLotsCannotBeRemovedOrReducedBelowTheirUse) {
  KvTestServer t;
  receiveTenInTwoLots(t);
  mustExec(t, {header("SALEH", "S1", "SO", "2026-03-01"), saleLine("S1", 1, "A", 7, "O1")});

  const QString drawnLA = "错误:此物品的已用数量=5 (等于0可删除),不能删除 !";
  const QString drawnLB = "错误:此物品的已用数量=2 (等于0可删除),不能删除 !";
  const QString belowUse = "错误:进货数量不能小于已用数量 !";
  const struct {
    const char* sql;
    QString message;
  } refused[] = {
      {"delete from STOCKINL where sourceno = 'LA'", drawnLA},
      {"delete from STOCKINH where keyno = 'RB'", drawnLB},
      {"update STOCKINH set status = 'X' where keyno = 'RA'", drawnLA},
      {"update STOCKINL set status = 'X' where sourceno = 'LB'", drawnLB},
      {"update STOCKINL set qty = 1.5 where sourceno = 'LB'", belowUse},
      {"update STOCKINL set itemno = 'B' where sourceno = 'LB'", drawnLB},
  };
  for (const auto& r : refused) {
    const QJsonObject a = exec(t, {r.sql});
    EXPECT_NE(a["status"].toInt(), 200) << r.sql;
    EXPECT_TRUE(a["message"].toString().contains(r.message)) << r.sql << ": " << a["message"].toString().toStdString();
  }
  expectPicture(t, kSoldSeven, "after the refusals");

  // Down to exactly what was drawn is allowed; the lot is then used up.
  mustExec(t, {"update STOCKINL set qty = 2 where sourceno = 'LB'"});
  EXPECT_DOUBLE_EQ(onHand(t, "A"), 0);
  EXPECT_EQ(rows(t, "select inqty, useqty, chaqty from WHM where sourceno = 'LB'").value(0),
            (QVariantList{2.0, 2.0, 0.0}));

  // Once the sale is gone the lots may go too, or move to another item.
  mustExec(t, {"delete from SALEL where keyno = 'S1'"});
  mustExec(t, {"update STOCKINL set itemno = 'B' where sourceno = 'LB'"});
  EXPECT_DOUBLE_EQ(onHand(t, "A"), 5);
  EXPECT_DOUBLE_EQ(onHand(t, "B"), 2);
  EXPECT_EQ(rows(t, "select itemno, inqty, chaqty from WHM where sourceno = 'LB'").value(0),
            (QVariantList{"B", 2.0, 2.0}));
  mustExec(t, {"delete from STOCKINH where keyno = 'RA'", "delete from STOCKINL where keyno = 'RA'"});
  EXPECT_DOUBLE_EQ(onHand(t, "A"), 0);
  EXPECT_TRUE(rows(t, "select sourceno from WHM where sourceno = 'LA'").isEmpty());
  EXPECT_TRUE(rows(t, "select keyno from WHL where sourceno = 'LA'").isEmpty());
}

TEST(Stock, ProductionAndIssuedMaterial) {
  KvTestServer t;
  mustExec(t, {header("STOCKINH", "R1", "SI", "2026-01-01"), receiptLine("R1", 1, "M", "V1", 10, 1, "LM")});

  // Issue 4 of M; produce 3 of P from 2 of M.
  mustExec(t, {header("ISSUEH", "I1", "IS", "2026-01-05"),
               "insert into ISSUEL (KEYNO, ISEQ, ITEMNO, QTY, USEQTY, SOURCENO, STATUS) "
               "values ('I1', 1, 'M', 4, 0, 'IL1', 'O')"});
  mustExec(t, {"insert into PRODH (KEYNO, PREFIXID, VTXNO, BOOKDATE, ITEMNO, QTY, USEQTY, WHVNO, UNITPRICE, STATUS) "
               "values ('P1', 'PR', 'P1', '2026-01-10', 'P', 3, 0, 'W1', 8, 'O')",
               "insert into PRODL (KEYNO, ISEQ, ITEMNO, QTY, SOURCENO, STATUS) values ('P1', 1, 'M', 2, 'PL1', 'O')"});
  EXPECT_DOUBLE_EQ(onHand(t, "M"), 4);
  EXPECT_DOUBLE_EQ(onHand(t, "P"), 3);
  EXPECT_EQ(rows(t, "select keyno, iseq, vseq, qty, kssourceno from ISSUEM"),
            (QList<QVariantList>{{"I1", 1, 1, 4.0, "LM"}}));
  EXPECT_EQ(rows(t, "select keyno, iseq, vseq, qty, kssourceno from PRODM"),
            (QList<QVariantList>{{"P1", 1, 1, 2.0, "LM"}}));
  EXPECT_DOUBLE_EQ(num(t, "select useqty from STOCKINL where sourceno = 'LM'"), 6);

  // Material beyond stock speaks of material; an issue beyond stock of issue.
  QJsonObject a = exec(t, {"insert into PRODL (KEYNO, ISEQ, ITEMNO, QTY, SOURCENO, STATUS) "
                           "values ('P1', 2, 'M', 5, 'PL2', 'O')"});
  EXPECT_TRUE(a["message"].toString().contains("错误:物品编号[ M ]用料数量不能大于库存数量4"))
      << a["message"].toString().toStdString();
  a = exec(t, {"insert into ISSUEL (KEYNO, ISEQ, ITEMNO, QTY, SOURCENO, STATUS) values ('I1', 2, 'M', 4.5, 'IL2', 'O')"});
  EXPECT_TRUE(a["message"].toString().contains("错误:物品编号[ M ]领料数量不能大于库存数量4"))
      << a["message"].toString().toStdString();

  // Production from the issued material: 1 of P, using 3 of the issue line.
  mustExec(t, {"insert into ISSUEPRODH (KEYNO, PREFIXID, VTXNO, BOOKDATE, ITEMNO, QTY, USEQTY, WHVNO, UNITPRICE, "
               "STATUS) values ('Q1', 'IP', 'Q1', '2026-01-20', 'P', 1, 0, 'W1', 9, 'O')",
               "insert into ISSUEPRODL (KEYNO, ISEQ, ITEMNO, QTY, ISSUESOURCENO, STATUS) "
               "values ('Q1', 1, 'M', 3, 'IL1', 'O')"});
  EXPECT_DOUBLE_EQ(num(t, "select useqty from ISSUEL where sourceno = 'IL1'"), 3);
  EXPECT_DOUBLE_EQ(onHand(t, "P"), 4);
  EXPECT_DOUBLE_EQ(onHand(t, "M"), 4);  // issued material left stock when it was issued

  // A sale of 3.5 P takes the older production first.
  mustExec(t, {header("SALEH", "S1", "SO", "2026-02-01"), saleLine("S1", 1, "P", 3.5, "O1")});
  EXPECT_EQ(rows(t, "select vseq, qty, kssourceno, unitprice from SALEM order by vseq"),
            (QList<QVariantList>{{1, 3.0, "P1", 8.0}, {2, 0.5, "Q1", 9.0}}));
  EXPECT_DOUBLE_EQ(num(t, "select useqty from PRODH where keyno = 'P1'"), 3);
  EXPECT_DOUBLE_EQ(num(t, "select useqty from ISSUEPRODH where keyno = 'Q1'"), 0.5);

  const struct {
    const char* sql;
    const char* message;
  } refused[] = {
      {"delete from PRODH where keyno = 'P1'", "错误:生产物品的已用数量=3 (等于0可删除),不能删除 !"},
      {"update ISSUEPRODH set status = 'X' where keyno = 'Q1'", "错误:生产物品的已用数量=0.5 (等于0可删除),不能删除 !"},
      {"update PRODH set qty = 2 where keyno = 'P1'", "错误:生产数量不能小于已用数量 !"},
      {"delete from ISSUEL where sourceno = 'IL1'", "错误:领料物品的已用数量大于0,不能删除领料信息!"},
      {"update ISSUEH set status = 'X' where keyno = 'I1'", "错误:领料物品的已用数量大于0,不能删除领料信息!"},
      {"update ISSUEL set qty = 2.5 where sourceno = 'IL1'", "错误:领料数量不能小于已用数量 !"},
  };
  for (const auto& r : refused) {
    a = exec(t, {r.sql});
    EXPECT_NE(a["status"].toInt(), 200) << r.sql;
    EXPECT_TRUE(a["message"].toString().contains(QString::fromUtf8(r.message)))
        << r.sql << ": " << a["message"].toString().toStdString();
  }

  // Undo it all, newest first: everything comes back.
  mustExec(t, {"delete from SALEL where keyno = 'S1'"});
  mustExec(t, {"update ISSUEPRODL set qty = 1 where keyno = 'Q1'"});
  EXPECT_DOUBLE_EQ(num(t, "select useqty from ISSUEL where sourceno = 'IL1'"), 1);
  mustExec(t, {"delete from ISSUEPRODH where keyno = 'Q1'", "delete from ISSUEPRODL where keyno = 'Q1'"});
  EXPECT_DOUBLE_EQ(num(t, "select useqty from ISSUEL where sourceno = 'IL1'"), 0);
  mustExec(t, {"update PRODH set status = 'X' where keyno = 'P1'"});
  EXPECT_DOUBLE_EQ(onHand(t, "P"), 0);
  EXPECT_DOUBLE_EQ(onHand(t, "M"), 6);
  EXPECT_TRUE(rows(t, "select keyno from PRODM").isEmpty());
  mustExec(t, {"delete from ISSUEH where keyno = 'I1'", "delete from ISSUEL where keyno = 'I1'"});
  EXPECT_DOUBLE_EQ(onHand(t, "M"), 10);
  EXPECT_DOUBLE_EQ(num(t, "select useqty from STOCKINL where sourceno = 'LM'"), 0);
  EXPECT_TRUE(rows(t, "select keyno from ISSUEM").isEmpty());
  EXPECT_DOUBLE_EQ(num(t, "select sum(qty) from WHL where itemno = 'M'"), 10);
}

namespace {

// A client of its own for one thread: a blocking socket, greeted with the
// test's session.
class ThreadClient {
 public:
  ThreadClient(quint16 port, const QByteArray& secret, const QByteArray& session) {
    ConnectTls(s_, port);
    s_.waitForEncrypted(5000);
    ok_ = status(ask({{"function", "Hello"},
                      {"secret", QString::fromUtf8(secret)},
                      {"session", QString::fromLatin1(session)}})) == 200;
  }
  bool ok() const { return ok_; }
  std::optional<QJsonObject> ask(const QJsonObject& o, int timeoutMs = 30000) {
    s_.write(Tfrm_server::Frame(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    s_.waitForBytesWritten(5000);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
      if (buf_.size() >= 4) {
        const qint64 n = qFromBigEndian<quint32>(buf_.constData());
        if (buf_.size() >= n + 4) {
          const QJsonObject a = QJsonDocument::fromJson(buf_.mid(4, n)).object();
          buf_.remove(0, n + 4);
          return a;
        }
      }
      if (s_.state() != QAbstractSocket::ConnectedState && s_.bytesAvailable() == 0) return std::nullopt;
      s_.waitForReadyRead(50);
      buf_.append(s_.readAll());
    }
    return std::nullopt;
  }
  static int status(const std::optional<QJsonObject>& a) { return a ? (*a)["status"].toInt() : -1; }

 private:
  QSslSocket s_;
  QByteArray buf_;
  bool ok_ = false;
};

struct Outcome {
  bool connected = false;
  int status = 0;
  QString message;
};

// Twenty clients of one address connecting at one moment: more than an
// address may open at once by default.
void ManyClientsAtOnce(KvServerOptions& o) { o.connectBurst = 64; }

// Each client saves the statements made for its number, all released at the
// same moment.
QList<Outcome> atOnce(KvTestServer& t, int clients, const std::function<QStringList(int)>& statements) {
  QList<Outcome> out(clients);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  auto worker = [&](int i) {
    ThreadClient c(t.port(), t.db().secret(), t.session());
    out[i].connected = c.ok();
    QJsonArray a;
    for (const QString& s : statements(i)) a << s;
    ++ready;
    while (!go.load()) std::this_thread::yield();
    if (!out[i].connected) return;
    const auto answer = c.ask({{"function", "ExecCacheSQL"}, {"statements", a}});
    out[i].status = ThreadClient::status(answer);
    out[i].message = answer ? (*answer)["message"].toString() : QStringLiteral("no answer");
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) threads.emplace_back(worker, i);
  while (ready.load() < clients) std::this_thread::yield();
  go = true;
  for (auto& th : threads) th.join();
  return out;
}

}  // namespace

// Twenty clients each sell one unit of an item with ten on hand, all at
// once: ten succeed, ten get the stock message, and nothing goes negative.
// An item cancelled by another user after a window listed it: no new line
// or product may name it, in one table or another, and nothing of the
// refused document is kept; lines saved before the cancel stay editable.
TEST(Stock, CancelledItemsTakeNoNewLines) {
  KvTestServer t;
  receiveTenInTwoLots(t);
  mustExec(t, {"insert into KVITEM (ITEMNO, CNAME, STATUS) values ('A', '甲', 'O')",
               "insert into KVITEM (ITEMNO, CNAME, STATUS) values ('X', '乙''s', 'X')"});
  mustExec(t, {header("SALEH", "S0", "SO", "2026-03-01"), saleLine("S0", 1, "A", 1, "O0")});
  mustExec(t, {"update KVITEM set STATUS = 'X' where ITEMNO = 'A'"});

  const char* refused = "错误:物品编号[ A ]已经作废,不能再使用 !";
  const struct {
    const char* head;
    QString line;
  } cases[] = {
      {"SALEH", saleLine("D1", 1, "A", 1, "O1")},
      {"STOCKINH", receiptLine("D1", 1, "A", "V1", 1, 1, "L9")},
      {"ISSUEH", "insert into ISSUEL (KEYNO, ISEQ, ITEMNO, QTY, STATUS) values ('D1', 1, 'A', 1, 'O')"},
      {"PRODH", "insert into PRODL (KEYNO, ISEQ, ITEMNO, QTY, STATUS) values ('D1', 1, 'A', 1, 'O')"},
      {"ISSUEPRODH", "insert into ISSUEPRODL (KEYNO, ISEQ, ITEMNO, QTY, STATUS) values ('D1', 1, 'A', 1, 'O')"},
      {"PRODH", "update PRODH set ITEMNO = 'A' where KEYNO = 'D1'"},
      {"SALEH", "update SALEL set ITEMNO = 'A' where KEYNO = 'D1'"},
  };
  for (const auto& c : cases) {
    const QString table = QString::fromLatin1(c.head);
    // Production headers are lots of their own item (B, not cancelled).
    QStringList batch{table.endsWith("PRODH")
                          ? "insert into " + table + " (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS, ITEMNO, QTY) "
                                                     "values ('D1', 'PR', 'D1', '2026-03-02', 'O', 'B', 1)"
                          : header(table, "D1", "XX", "2026-03-02")};
    if (c.line.startsWith("update SALEL")) batch << saleLine("D1", 1, "B", 0, "O2");
    batch << c.line;
    const QJsonObject a = exec(t, batch);
    EXPECT_NE(a["status"].toInt(), 200) << c.line.toStdString();
    EXPECT_TRUE(a["message"].toString().contains(QString::fromUtf8(refused))) << a["message"].toString().toStdString();
    EXPECT_TRUE(rows(t, "select KEYNO from " + table + " where KEYNO = 'D1'").isEmpty()) << c.line.toStdString();
  }
  // A product that was cancelled before is refused the same way.
  const QJsonObject p = exec(t, {"insert into PRODH (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS, ITEMNO, QTY) "
                                 "values ('D2', 'PR', 'D2', '2026-03-02', 'O', 'X', 1)"});
  EXPECT_TRUE(p["message"].toString().contains(QString::fromUtf8("错误:物品编号[ X ]已经作废,不能再使用 !")));
  // The sale saved before the cancel keeps its item and takes a new remark.
  mustExec(t, {"update SALEL set REMARK = 'later' where KEYNO = 'S0'"});
  EXPECT_DOUBLE_EQ(onHand(t, "A"), 9);
}

TEST(Stock, ConcurrentSalesNeverTakeMoreThanOnHand) {
  KvTestServer t(ManyClientsAtOnce);
  receiveTenInTwoLots(t);
  const QList<Outcome> out = atOnce(t, 20, [](int i) {
    const QString key = QStringLiteral("C%1").arg(i);
    return QStringList{header("SALEH", key, "SO", "2026-03-01"), saleLine(key, 1, "A", 1, "O" + key)};
  });
  int sold = 0, refused = 0;
  for (const Outcome& o : out) {
    ASSERT_TRUE(o.connected);
    if (o.status == 200)
      ++sold;
    else if (o.message.contains("错误:物品编号[ A ]出货数量不能大于库存数量0"))
      ++refused;
    else
      ADD_FAILURE() << "unexpected answer " << o.status << ": " << o.message.toStdString();
  }
  EXPECT_EQ(sold, 10);
  EXPECT_EQ(refused, 10);
  EXPECT_NEAR(onHand(t, "A"), 0, 1e-9);
  EXPECT_EQ(rows(t, "select count(*) from SALEH").value(0).value(0).toInt(), 10);
  EXPECT_NEAR(num(t, "select sum(qty) from SALEM"), 10, 1e-9);
  EXPECT_TRUE(rows(t, "select sourceno from WHM where chaqty < -0.0000999 or useqty > inqty + 0.0000999").isEmpty());
  EXPECT_NEAR(num(t, "select sum(useqty) from STOCKINL where itemno = 'A'"), 10, 1e-9);
}

// The first receipts of a new item, saved at once, all count.
TEST(Stock, ConcurrentFirstReceiptsOfAnItemAllCount) {
  KvTestServer t(ManyClientsAtOnce);
  const QList<Outcome> out = atOnce(t, 12, [](int i) {
    const QString key = QStringLiteral("R%1").arg(i);
    return QStringList{header("STOCKINH", key, "SI", "2026-01-01"), receiptLine(key, 1, "NEW", "V1", 2, 1, "L" + key)};
  });
  for (const Outcome& o : out) EXPECT_EQ(o.status, 200) << o.message.toStdString();
  EXPECT_NEAR(onHand(t, "NEW"), 24, 1e-9);
  EXPECT_EQ(rows(t, "select count(*) from WHH where itemno = 'NEW'").value(0).value(0).toInt(), 1);
}
