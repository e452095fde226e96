/*
 * Tests the entry-window rules and window services against a test database, in Chinese and English
 * message texts. Each test opens a KvTestSession and installs a recording UI that answers Yes. It
 * calls Prepare with a hand-over, then Validate, then Save, DeleteRecord or InactivateRecord.
 * Refusals are caught as text through ErrorOf and compared with the exact message. The tables are
 * then read back to prove what was or was not written. Some cases change global state through
 * MLglobal() or SessionLanguage, and the user-level test puts its flag back at the end.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextEdit>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "admin/zcurdtl_rules.h"
#include "data/client/dbclient.h"
#include "data/client/zrequest.h"
#include "forms/frm_zdtlmas.h"
#include "forms/zdtl_rules.h"
#include "kvsession.h"
#include "kvwidgettest.h"

namespace {

// Answers every question Yes and keeps what was shown.
struct YesUi : kvui::RecordingUi {
  // Every question returns Yes, so confirmations in save or delete go ahead without a real box;
  // the base still records each message.
  YesUi() {
    onMessage = [](const QString&, int) { return int(QMessageBox::Yes); };
  }
  QStringList shown() const {
    QStringList out;
    for (const auto& m : messages) out << m.text;
    return out;
  }
};

// PgmID is always TESTMAS; link and detail order default to empty for rules without a detail
// table.
TDtlHandOver HandOver(Tdostatus status, const QString& docId, const QString& keyField, const QVariant& key,
                      const QString& link = QString(), const QString& detailOrder = QString()) {
  TDtlHandOver h;
  h.PgmID = QStringLiteral("TESTMAS");
  h.DocID = docId;
  h.Status = status;
  h.KeyFieldName = keyField;
  h.KeyValue = key;
  h.LinkFieldName = link;
  h.DetailOrderBy = detailOrder;
  return h;
}

// An empty result means f finished; a UserError gives its text, an Abort gives "<abort>", and any
// other exception propagates and fails the test.
QString ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const zsub::UserError& e) {
    return e.text();
  } catch (const zsub::Abort&) {
    return QStringLiteral("<abort>");
  }
  return QString();
}

// A currency with its rates as detail rows: a master-detail pair of tables
// every database has.
class CurWithRates : public TDtlMasRules {
 public:
  // The master table ML_CUR is keyed on CURRENCYID, and ML_RATE is its detail on CURRENCYID plus
  // REFDATE; the master BeforePost hook counts how often it runs.
  explicit CurWithRates(const QString& newId = QString()) : TDtlMasRules(KvContext::Framework()), newId_(newId) {
    SetDatasets(NewTable("ML_CUR", {"CURRENCYID"}), NewTable("ML_RATE", {"CURRENCYID", "REFDATE"}));
    Master()->BeforePost = [this](TdbOClientDataset&) { ++masterRuleRuns; };
  }
  // On copy the master key becomes the id given to the constructor, in place of the source row's
  // key.
  void CopyMasterFieldProcess() override { Master()->SetFieldValue("CURRENCYID", newId_); }
  // Records the copy-mode flag seen as each detail row is copied; the copy test expects "Y" once
  // per row.
  void CopyDetailFieldProcess() override { copyModes << MLglobal().PgmInCopyMode(); }
  int masterRuleRuns = 0;
  QStringList copyModes;

 private:
  QString newId_;
};

// Support-log rows: a table with a date and a status for the period checks.
class LogRules : public TDtlMasRules {
 public:
  // The period check reads the row's date from ISSUEDATE.
  LogRules() : TDtlMasRules(KvContext::Framework()) {
    SetDatasets(NewTable("ML_SYSLOG", {"KEYNO"}));
    PeriodDateField = "ISSUEDATE";
  }
};

}  // namespace

TEST(EntryRules, NewEditAndDeleteOfACurrency) {
  KvTestSession s;
  YesUi ui;
  {
    TCurDtlRules r(KvContext::Framework());
    // An insert has no key value, so the master condition is "1=2" and the master opens empty in
    // insert state.
    r.Prepare(HandOver(Tdostatus::doInsert, "ZCURDTL", "CURRENCYID", {}));
    EXPECT_EQ(r.MasterCondition, "1=2");
    EXPECT_EQ(r.CheckPeriod, "N");  // no ML_DOC row
    ASSERT_EQ(r.Master()->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(r.Validate());
    r.Master()->SetFieldValue("CURRENCYID", "USD");
    r.Master()->SetFieldValue("DESCRIPTION", "美元 O'Neil 100%_");
    r.Save();
    EXPECT_EQ(r.SavedKeyValue.toString(), "USD");
  }
  auto row = s.rows("select DESCRIPTION, FIRSTSTAFF, LASTSTAFF from ML_CUR where CURRENCYID='USD'");
  ASSERT_EQ(row.size(), 1);
  EXPECT_EQ(row[0][0].toString(), "美元 O'Neil 100%_");
  // The save fills FIRSTSTAFF with SUPERVISOR, the user of the test session.
  EXPECT_EQ(row[0][1].toString(), "SUPERVISOR");

  {  // A second USD is refused before anything is sent; the row stays typed.
    TCurDtlRules r(KvContext::Framework());
    r.Prepare(HandOver(Tdostatus::doInsert, "ZCURDTL", "CURRENCYID", {}));
    r.Master()->SetFieldValue("CURRENCYID", "USD");
    // The duplicate key is refused with this message, and the typed row stays in insert state with
    // its key.
    EXPECT_EQ(ErrorOf([&] { r.Save(); }), "Input Field: 'CurrencyID' value already exists, try again!");
    EXPECT_EQ(r.Master()->State(), TDataSetState::dsInsert);
    EXPECT_EQ(r.Master()->AsString("CURRENCYID"), "USD");
  }
  {  // Edit: the key cannot change.
    TCurDtlRules r(KvContext::Framework());
    r.Prepare(HandOver(Tdostatus::doEdit, "ZCURDTL", "CURRENCYID", "USD"));
    // The key value is quoted into the condition that selects the master row.
    EXPECT_EQ(r.MasterCondition, "CURRENCYID='USD'");
    ASSERT_EQ(r.Master()->State(), TDataSetState::dsEdit);
    EXPECT_TRUE(r.Master()->IsReadOnlyField("CURRENCYID"));
    EXPECT_TRUE(r.Validate());
    r.Master()->SetFieldValue("DESCRIPTION", "US Dollar");
    r.Save();
  }
  EXPECT_EQ(s.scalar("select DESCRIPTION from ML_CUR where CURRENCYID='USD'").toString(), "US Dollar");
  {
    TCurDtlRules r(KvContext::Framework());
    r.Prepare(HandOver(Tdostatus::doDel, "ZCURDTL", "CURRENCYID", "USD"));
    EXPECT_TRUE(r.Validate());
    // Delete runs after Validate; the count below shows the row is gone.
    r.DeleteRecord();
  }
  EXPECT_FALSE(s.scalar("select count(*) from ML_CUR where CURRENCYID='USD'").toInt());
}

TEST(EntryRules, HandOverIsQuotedAndChecked) {
  KvTestSession s;
  YesUi ui;
  // An empty error means Prepare succeeds; each other case fails with the text given.
  const struct {
    const char* name;
    TDtlHandOver h;
    QString error;  // empty: prepares
  } cases[] = {
      {"quote in key", HandOver(Tdostatus::doEdit, "ZCURDTL", "CURRENCYID", "X'Y"),
       "该记录已不存在, 请刷新列表!"},
      {"condition in key column", HandOver(Tdostatus::doEdit, "ZCURDTL", "CURRENCYID=CURRENCYID or 1", "CNY"),
       "Entry window: key column \"CURRENCYID=CURRENCYID or 1\" is not a column name."},
      {"no key", HandOver(Tdostatus::doView, "ZCURDTL", "CURRENCYID", {}), "Entry window: no record is selected."},
      {"bad link", HandOver(Tdostatus::doView, "ZCURDTL", "CURRENCYID", "CNY", "A B"),
       "Entry window: link column \"A B\" is not a column name."},
      {"view", HandOver(Tdostatus::doView, "ZCURDTL", "CURRENCYID", "CNY"), ""},
  };
  for (const auto& c : cases) {
    TCurDtlRules r(KvContext::Framework());
    // Each case gets fresh rules, so a failed Prepare cannot affect the next one.
    EXPECT_EQ(ErrorOf([&] { r.Prepare(c.h); }), c.error) << c.name;
  }
  // A single quote in the key is doubled, so O'K is sent as 'O''K' inside the condition.
  EXPECT_EQ(MasterConditionOf(HandOver(Tdostatus::doEdit, "X", "CURRENCYID", "O'K")), "CURRENCYID='O''K'");
}

TEST(EntryRules, CopyBringsTheDetailRowsUnderTheNewKey) {
  KvTestSession s;
  YesUi ui;
  s.exec("insert into ML_CUR (CURRENCYID, DESCRIPTION) values ('EUR', 'Euro')");
  for (const char* day : {"01/01/2020", "02/01/2020", "03/01/2020"})
    s.exec(QStringLiteral("insert into ML_RATE (CURRENCYID, REFDATE, RATE) values ('EUR', '%1', 7.5)").arg(day));

  CurWithRates r("EUX");
  // Copy from EUR, with CURRENCYID linking the detail and REFDATE ordering it.
  r.Prepare(HandOver(Tdostatus::doCopy, "ZCURDTL", "CURRENCYID", "EUR", "CURRENCYID", "REFDATE"));
  EXPECT_EQ(r.Master()->State(), TDataSetState::dsInsert);
  EXPECT_EQ(r.Master()->AsString("CURRENCYID"), "EUX");
  // Fields other than the key are taken from the source row.
  EXPECT_EQ(r.Master()->AsString("DESCRIPTION"), "Euro");
  EXPECT_EQ(r.Detail()->RecordCount(), 3);
  EXPECT_EQ(r.copyModes, QStringList({"Y", "Y", "Y"}));
  // The copy-mode flag is back to "N" once Prepare has finished.
  EXPECT_EQ(MLglobal().PgmInCopyMode(), "N");
  EXPECT_EQ(r.masterRuleRuns, 0);  // detached while copying
  // The BeforePost hook was not run during the copy, but it is still set for the save.
  ASSERT_TRUE(bool(r.Master()->BeforePost));
  // Nothing is written before the save.
  EXPECT_EQ(s.scalar("select count(*) from ML_RATE where CURRENCYID='EUX'").toInt(), 0);

  // Save writes the master row and all three rates under EUX, runs the master hook once, and
  // leaves the EUR rates untouched.
  r.Save();
  EXPECT_EQ(r.masterRuleRuns, 1);
  EXPECT_EQ(s.scalar("select DESCRIPTION from ML_CUR where CURRENCYID='EUX'").toString(), "Euro");
  EXPECT_EQ(s.scalar("select count(*) from ML_RATE where CURRENCYID='EUX'").toInt(), 3);
  EXPECT_EQ(s.scalar("select count(*) from ML_RATE where CURRENCYID='EUR'").toInt(), 3);
}

TEST(EntryRules, SaveSendsMasterAndDetailAsOneTransaction) {
  KvTestSession s;
  YesUi ui;
  CurWithRates r;
  r.Prepare(HandOver(Tdostatus::doInsert, "ZCURDTL", "CURRENCYID", {}, "CURRENCYID", "REFDATE"));
  r.Master()->SetFieldValue("CURRENCYID", "GBP");
  // Two rates of one day break the key of ML_RATE: the currency must not stay.
  for (int i = 0; i < 2; ++i) {
    r.Detail()->Append();
    r.Detail()->SetFieldValue("CURRENCYID", "GBP");
    // Both rows get the same REFDATE, so the second breaks the detail key on the server.
    r.Detail()->SetFieldValue("REFDATE", QDateTime(QDate(2021, 5, 1), QTime(0, 0)));
    r.Detail()->SetFieldValue("RATE", 9.1);
    r.Detail()->Post();
  }
  // The failure aborts the whole save; GBP is absent from both tables, so the master insert was
  // not kept either.
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "<abort>");
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR where CURRENCYID='GBP'").toInt(), 0);
  EXPECT_EQ(s.scalar("select count(*) from ML_RATE where CURRENCYID='GBP'").toInt(), 0);
  EXPECT_FALSE(ui.messages.empty());
  // The master is back as the user left it.
  EXPECT_EQ(r.Master()->State(), TDataSetState::dsInsert);
  EXPECT_EQ(r.Master()->AsString("CURRENCYID"), "GBP");
}

TEST(EntryRules, RefusedSaveCanBeCorrectedAndSavedAgain) {
  KvTestSession s;
  YesUi ui;
  TCurDtlRules r(KvContext::Framework());
  r.Prepare(HandOver(Tdostatus::doInsert, "ZCURDTL", "CURRENCYID", {}));
  r.Master()->SetFieldValue("CURRENCYID", "JPY");
  // 40 characters against a 30-character column.
  r.Master()->SetFieldValue("DESCRIPTION", QString(40, 'x'));  // wider than the column
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "DESCRIPTION 最多只能输入 30 个字符!");
  ASSERT_EQ(r.Master()->State(), TDataSetState::dsInsert);
  // The refused value stays typed in the row, so the user can correct it and save again.
  EXPECT_EQ(r.Master()->AsString("DESCRIPTION"), QString(40, 'x'));
  r.Master()->SetFieldValue("DESCRIPTION", "Yen");
  r.Save();
  EXPECT_EQ(s.scalar("select DESCRIPTION from ML_CUR where CURRENCYID='JPY'").toString(), "Yen");
}

TEST(EntryRules, ClosedTradingDayRefusesEveryChange) {
  KvTestSession s;
  YesUi ui;
  // CHECKPERIOD 'Y' turns the period check on for TESTLOG; TYPEID 'T' becomes the PeriodType.
  s.exec("insert into ML_DOC (DOCID, TYPEID, SYSTEMGENERATE, CHECKPERIOD) values ('TESTLOG', 'T', 'N', 'Y')");
  // January 2011: the 15th closed, every other day open.
  s.exec(QStringLiteral("insert into ML_PERIOD (TRANYEAR, TRADINGMONTHSTATUS, ACCOUNTMONTHSTATUS) values "
                        "('201101', '%1', '%2')")
             .arg(QString(14, 'O') + "C" + QString(17, 'O'), QString(32, 'O')));
  s.exec("insert into ML_SYSLOG (KEYNO, ISSUEDATE, STATUS) values ('K15', '01/15/2011', 'O')");
  s.exec("insert into ML_SYSLOG (KEYNO, ISSUEDATE, STATUS) values ('K16', '01/16/2011', 'O')");

  const struct {
    Tdostatus action;
    const char* message;
  } refused[] = {
      {Tdostatus::doEdit, "Work Day is Closed, No Edit!"},
      {Tdostatus::doDel, "Work Day is Closed, No Del!"},
      {Tdostatus::doChgStatus, "Work Day is Closed, No Cancel!"},
  };
  // Edit, delete and status change of the K15 row are each refused at Validate, each with its own
  // message.
  for (const auto& c : refused) {
    LogRules r;
    r.Prepare(HandOver(c.action, "TESTLOG", "KEYNO", "K15"));
    EXPECT_EQ(r.PeriodType, "T");
    EXPECT_EQ(ErrorOf([&] { r.Validate(); }), c.message);
  }
  {  // Moving an open row into the closed day is refused at the save.
    LogRules r;
    // K16 lies on an open day and passes Validate; moving its date to the 15th is caught only when
    // saving.
    r.Prepare(HandOver(Tdostatus::doEdit, "TESTLOG", "KEYNO", "K16"));
    EXPECT_TRUE(r.Validate());
    r.Master()->SetFieldValue("ISSUEDATE", QDateTime(QDate(2011, 1, 15), QTime(0, 0)));
    EXPECT_EQ(ErrorOf([&] { r.Save(); }), "Work Day is Closed, No Save!");
  }
  {  // A document without an ML_DOC row is never tested.
    LogRules r;
    r.Prepare(HandOver(Tdostatus::doEdit, "NODOC", "KEYNO", "K15"));
    // Without an ML_DOC row CheckPeriod is "N", so the closed 15th does not block this save.
    EXPECT_EQ(r.CheckPeriod, "N");
    EXPECT_TRUE(r.Validate());
    r.Master()->SetFieldValue("DESCRIPTION", "kept");
    r.Save();
  }
  EXPECT_EQ(s.scalar("select DESCRIPTION from ML_SYSLOG where KEYNO='K15'").toString(), "kept");
  {  // Cancel sets X even when it is X already.
    LogRules r;
    s.exec("update ML_SYSLOG set STATUS='X' where KEYNO='K16'");
    r.Prepare(HandOver(Tdostatus::doChgStatus, "TESTLOG", "KEYNO", "K16"));
    EXPECT_TRUE(r.Validate());
    // Inactivating sets STATUS to X, even on a row that is already X.
    r.InactivateRecord();
  }
  EXPECT_EQ(s.scalar("select STATUS from ML_SYSLOG where KEYNO='K16'").toString(), "X");
}

TEST(EntryRules, UserLevelHierarchy) {
  KvTestSession s;
  YesUi ui;
  // BOSS has level 5, CLERK level 1; the current user is set to 3 below.
  s.exec("insert into ML_USR (USERID, NAME, LEVELNO, STATUS) values ('BOSS', 'Boss', 5, 'O')");
  s.exec("insert into ML_USR (USERID, NAME, LEVELNO, STATUS) values ('CLERK', 'Clerk', 1, 'O')");
  // BY5 was last changed by BOSS, FIRST1 was created by CLERK, NOBODY has no staff, and GONE names
  // a user not in ML_USR.
  s.ownerExec("insert into ML_SYSLOG (KEYNO, STATUS, LASTSTAFF) values ('BY5', 'O', 'BOSS')");
  s.ownerExec("insert into ML_SYSLOG (KEYNO, STATUS, FIRSTSTAFF) values ('FIRST1', 'O', 'CLERK')");
  s.ownerExec("insert into ML_SYSLOG (KEYNO, STATUS) values ('NOBODY', 'O')");
  s.ownerExec("insert into ML_SYSLOG (KEYNO, STATUS, LASTSTAFF) values ('GONE', 'O', 'NOSUCH')");
  MLglobal().setUserLevel(3);
  const struct {
    bool hierarchy;
    const char* key;
    bool allowed;
  } cases[] = {
      {true, "BY5", false}, {true, "FIRST1", true}, {true, "NOBODY", true},
      {true, "GONE", true}, {false, "BY5", true},
  };
  for (const auto& c : cases) {
    MLglobal().setUserLevelHierarchy(c.hierarchy);
    // Edit, delete and status change give the same result for each row.
    for (Tdostatus action : {Tdostatus::doEdit, Tdostatus::doDel, Tdostatus::doChgStatus}) {
      LogRules r;
      r.Prepare(HandOver(action, "NODOC", "KEYNO", c.key));
      EXPECT_EQ(ErrorOf([&] { r.Validate(); }),
                c.allowed ? QString() : QStringLiteral("User Level not high enough to process this record!"))
          << c.key;
    }
  }
  // MLglobal() is shared across tests, so the flag is put back.
  MLglobal().setUserLevelHierarchy(false);
}

namespace {
// An entry window with a document number and its prefix list.
// Users: a table with small whole numbers, text of several lengths and a key.
class UserRows : public TDtlMasRules {
 public:
  UserRows() : TDtlMasRules(KvContext::Framework()) {
    SetDatasets(NewTable("ML_USR", {"USERID"}));
    // FAILLOGINCOUNT is refused when negative.
    SetNonNegative({"FAILLOGINCOUNT"});
    RequiredFields << "USERID";
    // Messages name LEVELNO and NAME by these captions; other columns appear under their own
    // names.
    FieldCaptions = {{"LEVELNO", "级别"}, {"NAME", "姓名"}};
  }
};

class LogWindow : public Tfrm_zdtlmas {
 public:
  LogWindow() {
    number = new QLineEdit(this);
    prefix = new QComboBox(this);
    memo = new QTextEdit(this);
  }
  TDtlMasRules& Rules() override { return rules; }
  // Binds the number edit and the prefix list to PREFIXID of the master row.
  void Prepare_screen() override { SetupDocPrefix(number, prefix, rules.Master(), "PREFIXID"); }
  LogRules rules;
  QLineEdit* number;
  QComboBox* prefix;
  QTextEdit* memo;
};
}  // namespace

TEST(EntryWindowServices, DocumentPrefixesAndRemarkMemo) {
  KvTestSession s;
  YesUi ui;
  // TESTLOG offers prefixes AA, none and CC, and SYSTEMGENERATE 'Y' lets the system number
  // documents.
  s.exec("insert into ML_DOC (DOCID, TYPEID, PREFIXID, PREFIXID2, PREFIXID3, SYSTEMGENERATE, CHECKPERIOD) "
         "values ('TESTLOG', 'T', 'AA', NULL, 'CC', 'Y', 'N')");
  s.exec("insert into ML_SYSLOG (KEYNO, PREFIXID, STATUS) values ('L1', 'CC', 'O')");
  const struct {
    Tdostatus action;
    QVariant key;
    QStringList items;  // empty: the list is hidden
    const char* prefix;
  } cases[] = {
      {Tdostatus::doInsert, {}, {"AA", "CC"}, "AA"},
      {Tdostatus::doCopy, "L1", {"AA", "CC"}, "CC"},  // the copied prefix stays chosen
      {Tdostatus::doEdit, "L1", {}, "CC"},
  };
  for (const auto& c : cases) {
    LogWindow w;
    w.rules.Prepare(HandOver(c.action, "TESTLOG", "KEYNO", c.key));
    w.Prepare_screen();
    QStringList items;
    for (int i = 0; i < w.prefix->count(); ++i) items << w.prefix->itemText(i);
    if (c.items.isEmpty()) {
      EXPECT_TRUE(w.prefix->isHidden());
    } else {
      EXPECT_EQ(items, c.items);
      EXPECT_EQ(w.prefix->currentText(), c.prefix);
      // Picking the second entry writes CC into PREFIXID.
      w.prefix->setCurrentIndex(1);
      EXPECT_EQ(w.rules.Master()->AsString("PREFIXID"), "CC");
    }
    EXPECT_EQ(w.rules.Master()->AsString("PREFIXID"), "CC");  // picked, or kept while editing
    EXPECT_TRUE(w.number->isReadOnly());  // the system numbers it, or the row exists
  }

  s.exec("insert into ML_REMARK2 (REMARKID, CONTENTWIDTH, REMARKCONTENT, REMARKFONTNAME, REMARKFONTSIZE) "
         "values ('R1', 300, 'line 1' || ascii_char(10) || '第二行', 'Serif', 14)");
  LogRules rules;
  const struct {
    int width, expected;
  } widths[] = {{200, 220}, {640, 320}, {0, 320}};
  for (const auto& c : widths) {
    const auto memo = rules.ReadRemarkMemo("R1", c.width);
    EXPECT_EQ(memo.width, c.expected) << c.width;
    EXPECT_EQ(memo.text, "line 1\n第二行");
    EXPECT_EQ(memo.fontName, "Serif");
  }
  LogWindow w;
  w.DisplayRemarkMemo(w.memo, "R1", 200);
  EXPECT_EQ(w.memo->toPlainText(), "line 1\n第二行");
  EXPECT_EQ(w.memo->width(), 220);
  // An empty remark id clears the memo.
  w.DisplayRemarkMemo(w.memo, "", 200);
  EXPECT_TRUE(w.memo->toPlainText().isEmpty());
  // A quoted, unknown id gives empty text rather than an error.
  EXPECT_TRUE(rules.ReadRemarkMemo("O'NO", 0).text.isEmpty());
}

// Typed text reaches a bound field in the field's own kind: a number column
// takes no letters and gets a number, a text column stops at its width.
TEST(EntryWindowServices, BoundEditsKeepToTheFieldsKind) {
  KvTestSession s;
  TdbOClientDataset ds(nullptr, "ds");
  // N is an integer column holding null, F a float holding 2.5, and S a string of width 5 holding
  // "abc".
  ds.LoadRows({{"N", "ftinteger"}, {"F", "ftfloat"}, {"S", "ftString", 5}}, {{QVariant(), 2.5, "abc"}});
  LogWindow w;
  auto* n = new QLineEdit(&w);
  auto* f = new QLineEdit(&w);
  auto* t = new QLineEdit(&w);
  w.BindEdit(n, &ds, "N");
  w.BindEdit(f, &ds, "F");
  w.BindEdit(t, &ds, "S");
  EXPECT_EQ(f->text(), "2.50");  // as the grid shows an amount

  const struct {
    QLineEdit* edit;
    const char* typed;
    QString shown;
    QVariant stored;
  } cases[] = {
      {n, "1a2b", "12", 12},
      {n, "-", "-", "-"},  // a sign alone stays text: the save names the field
      {n, "-7", "-7", -7},
      {f, "1.", "1.", 1.0},  // the point stays while the decimals are typed
      {f, "1.25x", "1.25", 1.25},
      {f, "1.2.3", "1.23", 1.23},
      {t, "abcdefgh", "abcde", "abcde"},
  };
  // Each case clears the edit, types the text key by key, then checks both what is shown and what
  // is stored in the field.
  for (const auto& c : cases) {
    c.edit->clear();
    Type(c.edit, c.typed);
    EXPECT_EQ(c.edit->text(), c.shown) << c.typed;
    const QVariant v = ds.FieldByName(c.edit == n ? "N" : c.edit == f ? "F" : "S");
    EXPECT_EQ(v, c.stored) << c.typed;
    // For numbers the stored variant must be numeric, not a string that merely compares equal.
    if (c.edit != t && c.stored.typeId() != QMetaType::QString) EXPECT_NE(v.typeId(), QMetaType::QString) << c.typed;
  }
}

// A value that is no number, out of its column's or the program's range, too
// long, or a blank required key is refused by name before anything is sent,
// and the row stays as typed.
TEST(EntryRules, TypedValuesAreCheckedAgainstTheirColumns) {
  KvTestSession s;
  YesUi ui;
  const struct {
    const char* field;
    QVariant value;
    const char* message;
  } cases[] = {
      {"USERID", " ", "USERID 不能为空!"},
      {"LEVELNO", "abc", "级别 必须是数字!"},
      {"LEVELNO", 1.5, "级别 必须是数字!"},
      {"LEVELNO", 40000, "级别 必须在 -32768 到 32767 之间!"},
      {"FAILLOGINCOUNT", -1, "FAILLOGINCOUNT 不能是负数!"},
      {"NAME", QString(21, QChar(0x674E)), "姓名 最多只能输入 20 个字符!"},
  };
  // Each case uses fresh rules with USERID set, so only the one bad field can refuse the save.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    UserRows r;
    r.Prepare(HandOver(Tdostatus::doInsert, "ZUSRDTL", "USERID", {}));
    r.Master()->SetFieldValue("USERID", "T1");
    r.Master()->SetFieldValue(c.field, c.value);
    // The 21-character NAME fails against a limit of 20, so the length is counted in characters.
    EXPECT_EQ(ErrorOf([&] { r.Save(); }), QString::fromUtf8(c.message));
    EXPECT_EQ(r.Master()->State(), TDataSetState::dsInsert);
    // The refused value stays in the row exactly as typed.
    EXPECT_EQ(r.Master()->FieldByName(c.field), c.value);
  }
  EXPECT_EQ(s.scalar("select count(*) from ML_USR where USERID='T1'").toInt(), 0);

  // In English the message wording changes, but the caption stays as given.
  s.m1().SessionLanguage = "E";
  UserRows r;
  r.Prepare(HandOver(Tdostatus::doInsert, "ZUSRDTL", "USERID", {}));
  r.Master()->SetFieldValue("USERID", "T1");
  r.Master()->SetFieldValue("LEVELNO", "x");
  EXPECT_EQ(ErrorOf([&] { r.Save(); }), "级别 must be a number!");
  r.Master()->SetFieldValue("LEVELNO", 5);
  r.Save();
  EXPECT_EQ(s.scalar("select LEVELNO from ML_USR where USERID='T1'").toInt(), 5);
}

// What the database still refuses is told as one sentence naming the field,
// under the error icon; the full text goes to ErrorSQL.txt only.
TEST(EntryRules, DatabaseRefusalsNameTheField) {
  KvTestSession s;
  kvui::RecordingUi ui;
  ui.onMessage = [](const QString&, int) { return int(QMessageBox::Yes); };
  // T_CURREF refers to ML_CUR, so inserting an unknown code breaks the foreign key.
  s.server().db().ownerExec("create table T_CURREF (C varchar(3) references ML_CUR (CURRENCYID))");
  const KvContext ctx = KvContext::Framework();
  // Maps a column and its length to a caption; an empty result keeps the column name, as C shows
  // in the last case.
  const KvColumnNamer names([](const QString& column, int length) -> QString {
    if (column == "CURRENCYID") return "货币";
    return length == 30 ? "描述" : QString();
  });
  const struct {
    QString sql;
    const char* shown;
  } cases[] = {
      {"insert into ML_CUR (CURRENCYID) values ('CNY')", "货币 [CNY] 已经存在, 不能重复!"},
      {"insert into ML_CUR (CURRENCYID, DESCRIPTION) values ('EUR', '" + QString(76, 'x') + "')",
       "描述 最多只能输入 30 个字符!"},
      {"insert into ML_CUR (CURRENCYID) values (null)", "货币 不能为空!"},
      {"insert into T_CURREF (C) values ('ZZZ')", "C [ZZZ] 不存在!"},
  };
  for (const auto& c : cases) {
    ui.messages.clear();
    // Exec shows exactly one message of kind 1 and then throws Abort.
    EXPECT_THROW(ctx.Exec(c.sql), zsub::Abort) << c.sql.toStdString();
    ASSERT_EQ(ui.messages.size(), 1) << c.sql.toStdString();
    EXPECT_EQ(ui.messages[0].text, QString::fromUtf8(c.shown));
    EXPECT_EQ(ui.messages[0].kind, 1);
  }
  // ML_CUR still holds only its one existing row, so none of the refused inserts was kept.
  EXPECT_EQ(s.scalar("select count(*) from ML_CUR").toInt(), 1);
  QFile log(QDir(s.workFolder()).filePath("ErrorSQL.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The full database text, here the foreign-key refusal, is written to ErrorSQL.txt in the work
  // folder.
  EXPECT_TRUE(log.readAll().contains("FOREIGN KEY"));

  // A second rate on one day: both key columns are named, in English too.
  s.m1().SessionLanguage = "E";
  s.exec("insert into ML_RATE (CURRENCYID, REFDATE, RATE) values ('CNY', '2024-01-02', 1)");
  ui.messages.clear();
  // A second identical rate breaks the two-column key of ML_RATE, and the message names both
  // columns and both values.
  EXPECT_THROW(ctx.Exec("insert into ML_RATE (CURRENCYID, REFDATE, RATE) values ('CNY', '2024-01-02', 1)"),
               zsub::Abort);
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].text.startsWith("货币, REFDATE \"CNY, 2024-01-02")) << ui.messages[0].text.toStdString();
  EXPECT_TRUE(ui.messages[0].text.endsWith("already exists!"));
}
