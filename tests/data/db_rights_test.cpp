// The database itself decides what a session may read and write: each
// logged-in user works under a role holding what the user's rights give, the
// bookkeeping tables are the triggers' and procedures' alone, and the audit
// stamps are the database's.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <memory>

#include "data/client/zrequest.h"
#include "data/server/kvlogin.h"
#include "kvtest.h"

namespace {

QJsonObject meta(const QString& sql) { return {{"function", "MetaSql"}, {"sql", sql}}; }
QJsonObject exec(const QString& sql) { return {{"function", "ExecSql"}, {"sql", sql}}; }
int Status(const QJsonObject& a) { return a.value("status").toInt(); }
QString Message(const QJsonObject& a) { return a.value("message").toString(); }

// A server, its SUPERVISOR (level 99) logged in, and users made as needed.
struct RightsServer {
  KvTestDb db;
  Tfrm_server server;
  KvWireClient admin;
  std::vector<std::unique_ptr<KvWireClient>> clients;

  RightsServer() {
    KvServerOptions opt;
    opt.db = db.config();
    opt.port = 0;
    opt.secret = db.secret();
    opt.certificate = db.certificate();
    opt.key = db.key();
    Tfrm_server::StartError why;
    QString err;
    if (!server.Start(opt, &why, &err)) throw std::runtime_error(err.toStdString());
    admin.setEndpoint("127.0.0.1", server.Port(), db.secret());
    admin.setCertificate(db.certificate());
    LoginForArranging(admin);
  }
  ~RightsServer() {
    for (auto& c : clients) c->disconnectFromServer();
    admin.disconnectFromServer();
  }
  QJsonObject sup(const QString& sql) { return admin.request(exec(sql)); }
  QList<QVariantList> rows(const QString& sql) { return Rows(admin.request(meta(sql))); }

  // A user of that level holding `rights` (12 Y/N) on each program named.
  void makeUser(const QString& id, int level, const QList<QPair<QString, QString>>& rights,
                const QString& equalTo = {}) {
    EXPECT_EQ(Status(sup(QStringLiteral("insert into ML_USR (USERID, NAME, LEVELNO, STATUS, EQUALUSERID) "
                                        "values ('%1', '%1', %2, 'O', %3)")
                             .arg(id)
                             .arg(level)
                             .arg(equalTo.isEmpty() ? QStringLiteral("null") : "'" + equalTo + "'"))),
              200);
    for (const auto& [pgm, r] : rights) grant(id, pgm, r);
    KvLoginService(db.config()).SetPassword(id, id.toLower(), {}, false);
  }
  void grant(const QString& id, const QString& pgm, const QString& r) {
    const QJsonObject a = sup(GrantSql(id, pgm, r));
    EXPECT_EQ(Status(a), 200) << Message(a).toStdString();
  }
  KvWireClient& login(const QString& id) {
    clients.push_back(std::make_unique<KvWireClient>());
    KvWireClient& c = *clients.back();
    c.setEndpoint("127.0.0.1", server.Port(), db.secret());
    c.setCertificate(db.certificate());
    if (LoginAs(c, id, id.toLower()).isEmpty()) ADD_FAILURE() << "login of " << id.toStdString();
    return c;
  }
};

const QString kViewOnly = QStringLiteral("YNNNNYNNNNNN");     // help, view
const QString kNewOnly = QStringLiteral("YYNNNYNNNNNN");      // help, new, view
const QString kEdit = QStringLiteral("YNYNNYNNNNNN");         // help, edit, view
const QString kAll = QStringLiteral("YYYYYYYYNNNN");

bool Refused(const QJsonObject& a) {
  return Status(a) == 500 && Message(a).contains(QLatin1String("no permission"), Qt::CaseInsensitive);
}

}  // namespace

// What a level-0 clerk with "help" and "view" on the currency list tried by
// script: each is refused by the database, and nothing changed.
TEST(DatabaseRights, ALowRightsUserCannotTakeOverOrTouchOthersWork) {
  RightsServer s;
  s.makeUser("CLERK", 0, {{"ZCURMAS", kViewOnly}});
  // A saved sale, a cash line and a stock lot that must stay as they are.
  s.db.ownerExec("insert into SALEH (KEYNO, VTXNO, ALLAMT, STATUS) values ('K1', 'S1', 10, 'O')");
  KvWireClient& clerk = s.login("CLERK");
  auto state = [&] {
    QString out;
    for (const char* sql :
         {"select USERID, LEVELNO, FAILLOGINCOUNT, STATUS from ML_USR order by USERID",
          "select USERID, PROGRAMID, FUNCTION1, FUNCTION2, FUNCTION3, FUNCTION4 from ML_SECU order by 1, 2",
          "select USERLOGINMAXTRY from SETUP", "select KEYNO, ALLAMT, LASTSTAFF from SALEH",
          "select count(*) from WHM", "select TRANYEAR, TRADINGMONTHSTATUS from ML_PERIOD order by 1",
          "select CURRENCYID from ML_CUR order by 1", "select count(*) from ML_PGM"})
      out += QString::fromUtf8(QJsonDocument(s.admin.request(meta(sql)).value("rows").toArray()).toJson());
    return out;
  };
  const QString before = state();

  // The list it holds works.
  const QJsonObject cur = clerk.request(meta("select CURRENCYID from ML_CUR"));
  EXPECT_EQ(Status(cur), 200) << Message(cur).toStdString();
  EXPECT_FALSE(Rows(cur).isEmpty());

  const char* attacks[] = {
      "insert into ML_SECU (USERID, PROGRAMID, FUNCTION1, FUNCTION2, FUNCTION3, FUNCTION4, FUNCTION5, FUNCTION6) "
      "select 'CLERK', PROGRAMID, 'Y', 'Y', 'Y', 'Y', 'Y', 'Y' from ML_PGM where PROGRAMID <> 'ZCURMAS'",
      "update ML_USR set LEVELNO = 99 where USERID = 'CLERK'",
      "insert into ML_USR (USERID, NAME, LEVELNO, STATUS) values ('BOSS', 'Boss', 99, 'O')",
      "update SETUP set USERLOGINMAXTRY = 0",
      "update ML_USR set FAILLOGINCOUNT = 0 where USERID = 'SUPERVISOR'",
      "update SALEH set ALLAMT = 3 where KEYNO = 'K1'",
      "delete from CASHL",
      "insert into WHM (SOURCENO, ITEMNO, INQTY, USEQTY, CHAQTY) values ('X1', 'I1', 50, 0, 50)",
      "update ML_PERIOD set TRADINGMONTHSTATUS = 'OOOOOOOOOOOOOOOOOOOOOOOOOOOOOOOO'",
      "insert into ML_PGM (PROGRAMID, DESCRIPTION) values ('EVIL', 'x')",
      "insert into ML_CUR (CURRENCYID) values ('ZZZ')",
      "delete from ML_CUR",
      "execute procedure KV_LOT_USE('X1', -5)",
      "execute procedure KV_ROLE_ALLDIRTY",
  };
  for (const char* sql : attacks) {
    const QJsonObject a = clerk.request(exec(sql));
    EXPECT_TRUE(Refused(a)) << sql << ": " << Status(a) << " " << Message(a).toStdString();
  }
  for (const char* sql : {"select * from ML_SECU", "select * from SALEH", "select * from CASHH",
                          "select * from KV_REQUEST", "select * from ML_USRPWD"}) {
    const QJsonObject a = clerk.request(meta(sql));
    EXPECT_TRUE(Refused(a)) << sql << ": " << Status(a) << " " << Message(a).toStdString();
  }
  // The user reads why in words, not the database's text.
  EXPECT_EQ(DatabaseValueText(Message(clerk.request(exec("delete from ML_CUR"))), "C"),
            "权限不足: 您没有删除 [ML_CUR] 的权限, 请联系系统管理员!");
  // Another user's password is not the clerk's to set.
  const QJsonObject pw = clerk.request(
      {{"function", "SetPassword"}, {"user", "SUPERVISOR"}, {"newPassword", "mine"}});
  EXPECT_EQ(pw.value("outcome").toString(), "DENIED");
  EXPECT_EQ(state(), before);
}

// Rights given and taken back reach a session that is already logged in;
// the slots decide which writes: new inserts, edit updates, no delete
// without the delete right; a user taking rights from another (EQUALUSERID)
// gets that user's.
TEST(DatabaseRights, RightsChangesReachOpenSessions) {
  RightsServer s;
  s.makeUser("CLERK", 0, {{"ZCURMAS", kViewOnly}});
  s.makeUser("TWIN", 0, {}, "CLERK");
  KvWireClient& clerk = s.login("CLERK");
  KvWireClient& twin = s.login("TWIN");
  EXPECT_TRUE(Refused(clerk.request(exec("insert into ML_CUR (CURRENCYID) values ('AAA')"))));

  s.grant("CLERK", "ZCURMAS", kNewOnly);
  for (KvWireClient* c : {&clerk, &twin}) {
    const QString id = c == &clerk ? "AAA" : "BBB";
    const QJsonObject a = c->request(exec("insert into ML_CUR (CURRENCYID) values ('" + id + "')"));
    EXPECT_EQ(Status(a), 200) << Message(a).toStdString();
  }
  EXPECT_TRUE(Refused(clerk.request(exec("update ML_CUR set DESCRIPTION = 'x' where CURRENCYID = 'AAA'"))));
  EXPECT_TRUE(Refused(clerk.request(exec("delete from ML_CUR where CURRENCYID = 'AAA'"))));

  s.grant("CLERK", "ZCURMAS", kEdit);
  EXPECT_EQ(Status(clerk.request(exec("update ML_CUR set DESCRIPTION = 'x' where CURRENCYID = 'AAA'"))), 200);
  EXPECT_TRUE(Refused(clerk.request(exec("delete from ML_CUR where CURRENCYID = 'AAA'"))));

  // Taken away altogether, even reading stops.
  EXPECT_EQ(Status(s.sup("delete from ML_SECU where USERID = 'CLERK'")), 200);
  EXPECT_TRUE(Refused(clerk.request(meta("select CURRENCYID from ML_CUR"))));
  EXPECT_TRUE(Refused(twin.request(meta("select CURRENCYID from ML_CUR"))));

  // Level 99 holds every program's rights.
  EXPECT_EQ(Status(s.sup("update ML_USR set LEVELNO = 99 where USERID = 'CLERK'")), 200);
  EXPECT_EQ(Status(clerk.request(exec("delete from ML_CUR where CURRENCYID = 'AAA'"))), 200);
}

// The bookkeeping is the database's own: not even level 99 writes the stock
// tables or the request ids, and no statement switches the stock guards off.
TEST(DatabaseRights, BookkeepingTablesAreWrittenOnlyByTheirTriggers) {
  RightsServer s;
  for (const char* sql : {
           "insert into WHM (SOURCENO, ITEMNO, INQTY, USEQTY, CHAQTY) values ('X1', 'I1', 50, 0, 50)",
           "update WHH set QTY = 100", "delete from WHL", "insert into SALEM (KEYNO, ISEQ, VSEQ) values ('x', 1, 1)",
           "delete from KV_REQUEST", "execute procedure KV_LOT_USE('X1', -5)",
           "execute procedure KV_ROLES_BUILD('KVAPP')", "update ML_USRROLE set ROLENAME = 'KVR_1'",
       }) {
    const QJsonObject a = s.sup(sql);
    EXPECT_TRUE(Refused(a)) << sql << ": " << Status(a) << " " << Message(a).toStdString();
  }
}

// Who and when a row was written is the database's: what the client sends in
// the audit columns is ignored; the first stamps survive later changes.
TEST(DatabaseRights, AuditStampsComeFromTheSessionUser) {
  RightsServer s;
  s.makeUser("CLERK", 0, {{"ZCURMAS", kAll}});
  s.makeUser("CLERK2", 0, {{"ZCURMAS", kAll}});
  KvWireClient& clerk = s.login("CLERK");
  KvWireClient& clerk2 = s.login("CLERK2");
  EXPECT_EQ(Status(clerk.request(exec("insert into ML_CUR (CURRENCYID, FIRSTUPDATE, FIRSTSTAFF, LASTUPDATE, LASTSTAFF) "
                                      "values ('AUD', '2000-01-01', 'SUPERVISOR', '2000-01-01', 'SUPERVISOR')"))),
            200);
  auto stamps = [&] {
    return s.rows("select FIRSTSTAFF, LASTSTAFF, extract(year from FIRSTUPDATE), extract(year from LASTUPDATE), "
                  "datediff(second from LASTUPDATE to current_timestamp) from ML_CUR where CURRENCYID = 'AUD'");
  };
  auto r = stamps();
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r[0][0].toString().trimmed(), "CLERK");
  EXPECT_EQ(r[0][1].toString().trimmed(), "CLERK");
  EXPECT_GT(r[0][2].toInt(), 2000);
  EXPECT_LT(qAbs(r[0][4].toInt()), 60);

  EXPECT_EQ(Status(clerk2.request(exec("update ML_CUR set FIRSTSTAFF = 'X', FIRSTUPDATE = '2001-01-01', "
                                       "LASTSTAFF = 'SUPERVISOR' where CURRENCYID = 'AUD'"))),
            200);
  r = stamps();
  EXPECT_EQ(r[0][0].toString().trimmed(), "CLERK");
  EXPECT_EQ(r[0][1].toString().trimmed(), "CLERK2");
  EXPECT_GT(r[0][2].toInt(), 2001);

  // A login's bookkeeping on the user's own row is no change of the record,
  // and touches no other user's row.
  const QString row = "select LASTSTAFF, LASTUPDATE, LASTLOGINSTATUS from ML_USR where USERID in ('CLERK', 'CLERK2') "
                      "order by USERID";
  const auto before = s.rows(row);
  EXPECT_EQ(Status(clerk.request(exec("execute procedure SP_ZMYLOGIN_RECORD"))), 200);
  const auto after = s.rows(row);
  ASSERT_EQ(after.size(), 2);
  EXPECT_EQ(after[0].mid(0, 2), before[0].mid(0, 2));
  EXPECT_EQ(after[0][2].toString().trimmed(), "Success");
  EXPECT_EQ(after[1], before[1]);
}

// Setting another user's password needs the user program's edit right and a
// level above that user's.
TEST(DatabaseRights, SettingPasswordsNeedsEditRightAndAHigherLevel) {
  RightsServer s;
  s.makeUser("USERADM", 50, {{"ZUSRMAS", kEdit}});
  s.makeUser("NEWONLY", 50, {{"ZUSRMAS", kNewOnly}});
  s.makeUser("PEER", 50, {});
  s.makeUser("LOW", 10, {});
  const struct {
    const char* by;
    const char* target;
    const char* outcome;
  } cases[] = {
      {"USERADM", "LOW", "OK"},      {"USERADM", "PEER", "DENIED"}, {"USERADM", "SUPERVISOR", "DENIED"},
      {"NEWONLY", "LOW", "DENIED"},  {"USERADM", "USERADM", "OK"},  {"USERADM", "NOBODY", "NOUSER"},
  };
  for (const auto& c : cases) {
    KvWireClient& by = s.login(c.by);
    const QJsonObject a = by.request({{"function", "SetPassword"}, {"user", c.target}, {"newPassword", "secret1"}});
    EXPECT_EQ(a.value("outcome").toString(), c.outcome) << c.by << " -> " << c.target;
    if (QString(c.outcome) == "OK" && QString(c.by) == c.target)
      KvLoginService(s.db.config()).SetPassword(c.by, QString(c.by).toLower(), {}, false);
  }
}

// A closed day is closed in the database too: a sale cannot be written on
// it, moved to it, changed, cancelled or deleted on it, nor can its lines;
// the refusal carries the entry windows' own words. A month the period list
// does not hold is not guarded.
TEST(DatabaseRights, ClosedDaysRefuseDocumentsWithTheWindowsWords) {
  RightsServer s;
  s.makeUser("SELLER", 0, {{"SALE", kAll}});
  // December 2026: the 10th closed, the rest open.
  QString days(32, 'O');
  days[9] = 'C';
  s.db.ownerExec("insert into ML_PERIOD (TRANYEAR, ACCOUNTYEAR, ACCOUNTPERIOD, TRADINGMONTHSTATUS, "
                 "ACCOUNTMONTHSTATUS) values ('202612', 2026, 12, '" + days + "', '" + days + "')");
  s.db.ownerExec("insert into SALEH (KEYNO, VTXNO, BOOKDATE, STATUS) values ('SHUT', 'S-SHUT', '2026-12-10', 'O')");
  KvWireClient& seller = s.login("SELLER");
  const struct {
    const char* sql;
    const char* words;  // empty: it runs
  } cases[] = {
      {"insert into SALEH (KEYNO, VTXNO, BOOKDATE, STATUS) values ('K1', 'S1', '2026-12-10', 'O')",
       "Work Day is Closed, No Save!"},
      {"insert into SALEH (KEYNO, VTXNO, BOOKDATE, STATUS) values ('K2', 'S2', '2026-12-11', 'O')", ""},
      {"insert into SALEH (KEYNO, VTXNO, BOOKDATE, STATUS) values ('K3', 'S3', '2027-01-10', 'O')", ""},
      {"update SALEH set BOOKDATE = '2026-12-10' where KEYNO = 'K2'", "Work Day is Closed, No Save!"},
      {"update SALEH set REMARK = 'x' where KEYNO = 'SHUT'", "Work Day is Closed, No Edit!"},
      {"update SALEH set BOOKDATE = '2026-12-11' where KEYNO = 'SHUT'", "Work Day is Closed, No Edit!"},
      {"update SALEH set STATUS = 'X' where KEYNO = 'SHUT'", "Work Day is Closed, No Cancel!"},
      {"delete from SALEH where KEYNO = 'SHUT'", "Work Day is Closed, No Del!"},
      {"insert into SALEL (KEYNO, ISEQ, ITEMNO, QTY) values ('SHUT', 1, 'NOITEM', 1)", "Work Day is Closed, No Edit!"},
      {"update SALEH set REMARK = 'y' where KEYNO = 'K2'", ""},
      {"delete from SALEH where KEYNO = 'K2'", ""},
  };
  for (const auto& c : cases) {
    const QJsonObject a = seller.request(exec(c.sql));
    SCOPED_TRACE(c.sql);
    if (QString(c.words).isEmpty()) {
      EXPECT_EQ(Status(a), 200) << Message(a).toStdString();
    } else {
      EXPECT_EQ(Status(a), 500);
      EXPECT_EQ(DatabaseRuleText(Message(a)), c.words) << Message(a).toStdString();
    }
  }
  EXPECT_EQ(s.rows("select BOOKDATE, STATUS, REMARK from SALEH where KEYNO = 'SHUT'").value(0).value(1).toString(), "O");
  // Reopening the day is the period program's, which the seller does not hold.
  EXPECT_TRUE(Refused(seller.request(exec("update ML_PERIOD set TRADINGMONTHSTATUS = '" + QString(32, 'O') + "'"))));
}
