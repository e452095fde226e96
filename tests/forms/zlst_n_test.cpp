/*
 * Tests the N-style list window and the TZlstNRules object behind it, in three groups: functions
 * that need no server, rules run against a test session's database, and the full Tfrm_zlst_n
 * window driven by keys and signals. Server tests build a document table with detail lines
 * (MakeDocs), store a program's list settings as ML_PARAMETER rows (DocParams, Param), then create
 * rules for that program id with Rules. The list opens empty; ShowAll answers the confirmation so
 * every row is read. Message boxes are replaced by Answers, which records texts and answers
 * questions, except where a test installs real boxes and clicks them from a timer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "forms/frm_zlst_n.h"
#include "forms/qvdbgrid.h"
#include "forms/zlst_n_rules.h"
#include "forms/zregistry.h"
#include "forms_support.h"
#include "kvsession.h"

namespace {
// Records every message and question; questions get `answer`.
struct Answers {
  // Kind 2 gets the chosen answer and every other kind gets Ok; tests wrap it in a block so that
  // each call gets its own answer.
  explicit Answers(int answer = QMessageBox::Yes)
      : hook([this, answer](const QString& t, int kind) {
          texts << t;
          return kind == 2 ? answer : int(QMessageBox::Ok);
        }) {}
  QStringList texts;
  zsub::ScopedShowMsgHook hook;
};

// A document table with its lines, and a program's parameters on them.
void MakeDocs(KvTestSession& s) {
  // DOCNO values differ in letter case and K3's starts with digits, STATUS covers 'O', 'o', empty
  // and 'X', and only K1 (two lines) and K2 (one line) have detail rows.
  s.exec("create table LN_MAS (KEYNO varchar(15) not null primary key, DOCNO varchar(15), QTY integer,"
         " DOCDATE timestamp, STATUS varchar(1), LASTUPDATE timestamp, LASTSTAFF varchar(10))");
  s.exec("create table LN_DET (KEYNO varchar(15), LINENO integer, CASENO varchar(15), AMT numeric(15,2))");
  for (const char* row : {"('K1','A100',5,'2024-01-31','O')", "('K2','a200',12,'2024-02-01','o')",
                          "('K3','12AB',7,null,'')", "('K4','B300',9,null,'X')"})
    s.exec(QString("insert into LN_MAS (KEYNO,DOCNO,QTY,DOCDATE,STATUS) values ") + row);
  for (const char* row : {"('K1',1,'C-7',10)", "('K1',2,'C-8',20)", "('K2',1,'C-9',5)"})
    s.exec(QString("insert into LN_DET values ") + row);
}

void Param(KvTestSession& s, const QString& pgm, const QString& key, const QString& value) {
  // Single quotes in the value are doubled so the stored text equals what was passed.
  s.exec(QString("insert into ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) values ('%1','%2','%3')")
             .arg(pgm, key, QString(value).replace("'", "''")));
}

// An empty detailTable or childForm leaves that parameter out entirely, which the delete and
// window tests rely on.
void DocParams(KvTestSession& s, const QString& pgm, const QString& childForm = "LNCHILD",
               const QString& detailTable = "LN_DET") {
  for (auto [k, v] : {std::pair{"FORMCAPTION", "测试单据"}, {"MASTERTABLE", "LN_MAS"},
                      {"MASTERSELECTCOL", "KEYNO,DOCNO,QTY,DOCDATE,STATUS"},
                      {"MASTERVIEWCOL", "KEYNO,DOCNO:90,QTY,DOCDATE,STATUS"},
                      {"MASTERGRIDCOL", "编号,单号,数量,日期,状态"}, {"MASTERORDERBY", "DOCNO"},
                      {"MASTERFILTER", "DOCNO"}, {"DETAILSELECTCOL", "KEYNO,LINENO,CASENO,AMT"},
                      {"DETAILVIEWCOL", "LINENO,AMT"}, {"DETAILGRIDCOL", "行,金额"}, {"DETAILORDERBY", "LINENO"},
                      {"LINKFIELD", "KEYNO"}, {"F9CAPTION", "过账"}})
    Param(s, pgm, k, v);
  if (!detailTable.isEmpty()) Param(s, pgm, "DETAILTABLE", detailTable);
  if (!childForm.isEmpty()) Param(s, pgm, "CHILDFORM", childForm);
}

// Rules on the session's connection; messages go to the UI installed at the time.
std::unique_ptr<TZlstNRules> Rules(const QString& pgm) {
  KvContext c = KvContext::Framework();
  c.ui = nullptr;
  auto r = std::make_unique<TZlstNRules>(c);
  // SetupList reads the program's parameters and opens the master on its empty query, as the first
  // server test checks.
  r->SetupList(pgm);
  return r;
}

QStringList Column(const TdbOClientDataset& ds, const QString& field) {
  QStringList out;
  // Reads the named field from each record in dataset order, as strings.
  for (int r = 0; r < ds.RecordCount(); ++r) out << ds.Value(r, ds.FieldIndex(field)).toString();
  return out;
}

void ShowAll(TZlstNRules& r) {
  Answers yes;
  // Tab 1 asks before listing all rows; the local Answers says Yes and is removed once the tab is
  // chosen.
  r.ChooseTab(1);
}
}  // namespace

// ---- Without a server ----------------------------------------------------------------

TEST(ListNRules, FirstParameterRowWinsAndMissingKeysStayEmpty) {
  // Only the first MASTERTABLE row counts, so the lower-case duplicate is ignored; the padded
  // CHILDFORM key still matches, and F12CAPTION lands in slot 3 because slot 0 is F9.
  const TZlstNParams p = TZlstNRules::ParamsFromRows(
      {{"MASTERTABLE", "SALEH"}, {"mastertable", "OTHER"}, {" CHILDFORM ", "SALE"}, {"F12CAPTION", "结案"},
       {"SEARCHFORM", "ignored"}});
  EXPECT_EQ(p.masterTable, "SALEH");
  EXPECT_EQ(p.childForm, "SALE");
  EXPECT_EQ(p.fCaption[3], "结案");
  EXPECT_TRUE(p.caption.isEmpty() && p.masterFilter.isEmpty() && p.reportForm.isEmpty());
}

TEST(ListNRules, ButtonsFollowRightsRowsAndFunctionNames) {
  TZlstNParams p;
  p.fCaption[0] = "过账";
  p.fCaption[1] = "F10cap";
  p.fCaption[3] = "结案";
  // Turns the per-button states into a Y/N string in button order, help first and exit last.
  auto enabled = [](const QVector<TZlstNButtonState>& s) {
    QString out;
    for (int i = 0; i < int(TZlstNButton::Count); ++i) out += s[i].enabled ? 'Y' : 'N';
    return out;
  };
  struct Case {
    QString rights;
    bool empty;
    QString expected;  // help .. F12, exit
  } cases[] = {
      // An empty list: only help, new, print, F10 and F12 whatever the rights.
      {"YYYYYYYYYYYY", true, "YYNNNNNYNYNYY"},
      {"YYYYYYYYYYYY", false, "YYYYYYYYYYYYY"},
      {"NYNNNYNNYNNN", false, "NYNNNYNNYNNNY"},
      {"YY", false, "YYNNNNNNNNNNY"},
      {"", true, "NNNNNNNNNNNNY"},
  };
  // A rights string shorter than twelve characters leaves the remaining buttons off, and exit is
  // on in each case, even with no rights.
  for (const Case& c : cases)
    EXPECT_EQ(enabled(TZlstNRules::ButtonStates(p, c.rights, "", c.empty, false)), c.expected)
        << c.rights.toStdString() << " " << c.empty;

  // Twelve comma-separated names in button order; F9 and F12 hints append the key in brackets, and
  // captions come from fCaption, not from the names.
  const QString names = "帮助,新增,修改,删除,作废,浏览,复制,打印,过账单,,,结案单";
  const auto s = TZlstNRules::ButtonStates(p, "YYYYYYYYYYYY", names, false, false);
  EXPECT_EQ(s[int(TZlstNButton::New)].hint, "新增");
  EXPECT_EQ(s[int(TZlstNButton::Report)].hint, "打印");
  EXPECT_EQ(s[int(TZlstNButton::F9)].hint, "过账单 (F9)");
  EXPECT_EQ(s[int(TZlstNButton::F9)].caption, "过账");
  // An empty name leaves the F10 button as designed.
  EXPECT_FALSE(s[int(TZlstNButton::F10)].setHint);
  EXPECT_TRUE(s[int(TZlstNButton::F10)].caption.isEmpty());
  EXPECT_EQ(s[int(TZlstNButton::F12)].hint, "结案单 (F12)");
  EXPECT_EQ(s[int(TZlstNButton::F12)].caption, "结案");
  // JOBCASE_N keeps its F12 as designed.
  const auto j = TZlstNRules::ButtonStates(p, "YYYYYYYYYYYY", names, false, true);
  // With the last flag set, F12 gets neither hint nor caption, while F9 still takes its caption.
  EXPECT_FALSE(j[int(TZlstNButton::F12)].setHint);
  EXPECT_TRUE(j[int(TZlstNButton::F12)].caption.isEmpty());
  EXPECT_EQ(j[int(TZlstNButton::F9)].caption, "过账");
}

TEST(ListNRules, JobCaseDisplayRowsAndFooterTotals) {
  auto f = [](const char* name, const char* type) {
    TdbOField x;
    x.name = name;
    x.type = type;
    return x;
  };
  TdbOClientDataset d;
  d.LoadRows({f("SEQNO", "ftinteger"), f("CREDITORID", "ftString"), f("CREDITORNAME", "ftString"),
              f("SOAAMOUNT", "ftfloat"), f("SOAPERCENT", "ftfloat"), f("PREDIV", "ftString"),
              f("PODRETURNED", "ftString"), f("PODAMOUNT", "ftfloat"), f("PODPERCENT", "ftfloat"),
              f("PREAMOUNT", "ftfloat"), f("PREPERCENT", "ftfloat"), f("TOTALPAID", "ftfloat"),
              f("TOTALRESERVE", "ftfloat")},
             {{1, "C1", "银行甲", 1234.5, 12.345, "Y", "N", 1000.0, 10.0, 5.0, 0.5, 100.0, 1.0},
              {2, "C2", "Bank B", 1234567.891, 87.655, "N", "Y", 250.25, 2.5, 0.0, 0.0, 200.0, 2.0}});
  // String columns such as CREDITORNAME and PREDIV pass through unchanged, and float columns come
  // back as formatted text.
  const QVector<QVariantList> rows = TZlstNRules::DisplayRows(d);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0][0].toDouble(), 1.0);
  EXPECT_EQ(rows[0][2].toString(), "银行甲");
  // "%8.2n": eight wide, two decimals, thousands separators.
  EXPECT_EQ(rows[0][3].toString(), "1,234.50");
  // 12.345 rounds to 12.35 and is padded to eight characters; wider values such as 1,234.50 are
  // not cut.
  EXPECT_EQ(rows[0][4].toString(), "   12.35");
  EXPECT_EQ(rows[1][3].toString(), "1,234,567.89");
  EXPECT_EQ(rows[0][9].toString(), "    5.00");
  EXPECT_EQ(rows[1][5].toString(), "N");

  const QHash<QString, QString> totals = TZlstNRules::FooterTotals(d);
  // Totals are keyed by lower-case names and add the rows: 1234.5 + 1234567.891 = 1235802.391,
  // shown as 1,235,802.39; paid 100 + 200 = 300.00.
  EXPECT_EQ(totals.value("soaamount"), "1,235,802.39");
  EXPECT_EQ(totals.value("totalpaiddisp"), "300.00");
  // The rows paid before the dividend ("Y") stay out of the POD totals only.
  EXPECT_EQ(totals.value("podamount"), "250.25");
  EXPECT_EQ(totals.value("podpercentdisp"), "2.50");
  // Unlike the POD totals, PREAMOUNT adds both rows: 5.0 + 0.0.
  EXPECT_EQ(totals.value("preamount"), "5.00");
  EXPECT_FALSE(totals.contains("creditorname"));
}

// ---- On a server -------------------------------------------------------------------------

TEST(ListNRulesServer, OpensEmptyShowAllListsEveryRowAndTheDetailFollows) {
  KvTestSession s;
  MakeDocs(s);
  DocParams(s, "LNDOC");
  auto r = Rules("LNDOC");
  EXPECT_EQ(r->Params().caption, "测试单据");
  // The list opens with the always-false filter 1=2 and shows no rows until a tab or a search
  // replaces it.
  EXPECT_EQ(r->MasterQuery(), "select KEYNO,DOCNO,QTY,DOCDATE,STATUS from LN_MAS where 1=2");
  EXPECT_EQ(r->Master()->RecordCount(), 0);
  EXPECT_TRUE(r->Master()->HasField("DOCDATE"));  // the fields are known without rows
  EXPECT_EQ(r->SearchColumn, "DOCNO");
  r->LoadDetail();
  EXPECT_EQ(r->Detail()->RecordCount(), 0);
  EXPECT_EQ(r->DetailQuery(""), "select KEYNO,LINENO,CASENO,AMT from LN_DET where 1=2");
  // An empty key gives the false condition; a key is quoted with its single quotes doubled, so K'1
  // becomes 'K''1'.
  EXPECT_EQ(r->DetailQuery("K'1"), "select KEYNO,LINENO,CASENO,AMT from LN_DET where KEYNO='K''1'");

  {
    // Refusing the show-all question keeps tab 0 selected and the 1=2 filter in place.
    Answers no(QMessageBox::No);
    const TZlstNTabResult t = r->ChooseTab(1);
    EXPECT_EQ(no.texts, QStringList{"你确定要查看所有的记录吗?"});
    EXPECT_EQ(t.selectTab, 0);
    EXPECT_EQ(r->CurrentFilter, "1=2");
    EXPECT_EQ(r->Master()->RecordCount(), 0);
  }
  {
    // With session language E the same question comes in English; the language is set back before
    // the checks.
    s.m1().SessionLanguage = "E";
    Answers yes;
    const TZlstNTabResult t = r->ChooseTab(1);
    s.m1().SessionLanguage = "C";
    EXPECT_EQ(yes.texts, QStringList{"Are you sure you want ALL the records?"});
    EXPECT_EQ(t.selectTab, 1);
  }
  // Showing all drops the where clause and orders by MASTERORDERBY; the plain sort puts digits
  // first, then upper case, then lower case.
  EXPECT_EQ(r->MasterQuery(), "select KEYNO,DOCNO,QTY,DOCDATE,STATUS from LN_MAS order by DOCNO");
  EXPECT_EQ(Column(*r->Master(), "DOCNO"), (QStringList{"12AB", "A100", "B300", "a200"}));
  r->Master()->SetRecNo(1);
  r->LoadDetail();
  EXPECT_EQ(Column(*r->Detail(), "LINENO"), (QStringList{"1", "2"}));
  // Row 0 is K3 (12AB), which has no lines, so the detail empties.
  r->Master()->SetRecNo(0);
  r->LoadDetail();
  EXPECT_EQ(r->Detail()->RecordCount(), 0);
}

TEST(ListNRulesServer, QuickSearchReplacesTheFilterWithQuotedValues) {
  KvTestSession s;
  MakeDocs(s);
  DocParams(s, "LNDOC");
  auto r = Rules("LNDOC");
  const QString today = QDate::currentDate().toString("yyyy/MM/dd");
  // Each case sets the column and typed text and expects either the new filter with its row count
  // or, when rows is -1, the error text.
  struct Case {
    QString column, typed;
    bool upper;
    kvlist::TMatchMode match;
    QString filter;  // or the error
    int rows;
  } cases[] = {
      {"DOCNO", " 12a ", true, kvlist::TMatchMode::Begin, "DOCNO like '12A%'", 1},
      {"DOCNO", "a", false, kvlist::TMatchMode::Anywhere, "DOCNO like '%a%'", 1},
      {"DOCNO", "A100", true, kvlist::TMatchMode::Exactly, "DOCNO like 'A100'", 1},
      {"DOCNO", "x' or '1'='1", false, kvlist::TMatchMode::Anywhere, "DOCNO like '%x'' or ''1''=''1%'", 0},
      {"QTY", "12a", true, kvlist::TMatchMode::Anywhere, "错误: 12A 不是一个正确的数字 !", -1},
      {"QTY", "1e1; drop", false, kvlist::TMatchMode::Anywhere, "错误: 1e1; drop 不是一个正确的数字 !", -1},
      // The number is written from the value read.
      {"QTY", "012", false, kvlist::TMatchMode::Anywhere, "QTY = 12", 1},
      {"QTY", "7.0", false, kvlist::TMatchMode::Anywhere, "QTY = 7", 1},
      {"DOCDATE", "2024/01/31", false, kvlist::TMatchMode::Anywhere, "DOCDATE = '01/31/2024 00:00:00'", 1},
      {"DOCDATE", "2024/13/01", false, kvlist::TMatchMode::Anywhere,
       "错误: 2024/13/01 不是一个正确的日期! 正确日期如: " + today, -1},
      // A name that is no column of the list is never written into a statement.
      {"NOSUCH", "x", false, kvlist::TMatchMode::Anywhere, "错误:查找列 [NOSUCH] 不是列表中的字段!", -1},
  };
  // Worked cases: 012 matches K2's 12 and 7.0 matches K3's 7; a date typed as yyyy/MM/dd is
  // written as MM/dd/yyyy at midnight; quotes in text are doubled, so x' or '1'='1 stays one
  // literal and matches no row.
  for (const Case& c : cases) {
    r->SetSearchColumn(c.column);
    const QString before = r->CurrentFilter;
    // SearchBoxText trims the text and upper-cases it when asked, so " 12a " becomes 12A and Begin
    // mode gives '12A%'.
    const QString error =
        ErrorOf([&] { r->QuickSearch(TZlstNRules::SearchBoxText(c.typed, c.upper), c.match); });
    if (c.rows < 0) {
      EXPECT_EQ(error, c.filter);
      EXPECT_EQ(r->CurrentFilter, before) << c.typed.toStdString();
      continue;
    }
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The search replaces the filter; the order follows the sort tab (descending at start).
    EXPECT_EQ(r->CurrentFilter, c.filter);
    EXPECT_EQ(r->CurrentOrder, c.column + " desc");
    EXPECT_EQ(r->Master()->RecordCount(), c.rows) << c.typed.toStdString();
  }
  // No search changed the table: all four documents remain.
  EXPECT_EQ(s.scalar("select count(*) from LN_MAS").toInt(), 4);
  // An empty box does nothing.
  r->SetSearchColumn("DOCNO");
  r->QuickSearch(TZlstNRules::SearchBoxText("   ", true), kvlist::TMatchMode::Anywhere);
  // The filter is still the one from the last successful case, the DOCDATE search; the two cases
  // after it failed.
  EXPECT_EQ(r->CurrentFilter, "DOCDATE = '01/31/2024 00:00:00'");
}

TEST(ListNRulesServer, SortTabTogglesAndKeepsAnEmptyOrder) {
  KvTestSession s;
  MakeDocs(s);
  DocParams(s, "LNDOC");
  auto r = Rules("LNDOC");
  // ◆ marks descending and □ ascending; the list starts descending.
  EXPECT_EQ(r->SortCaption, "按所选列排序◆");
  ShowAll(*r);
  TZlstNTabResult t = r->ChooseTab(2);  // descending now: to ascending on the search column
  EXPECT_EQ(t.sortCaption, "按所选列排序□");
  EXPECT_EQ(t.selectTab, 1);
  EXPECT_EQ(r->CurrentOrder, "DOCNO");
  t = r->ChooseTab(2);
  EXPECT_EQ(t.sortCaption, "按所选列排序◆");
  EXPECT_EQ(r->CurrentOrder, "DOCNO desc");
  // Descending order: lower case, then upper case, then digits.
  EXPECT_EQ(Column(*r->Master(), "DOCNO"), (QStringList{"a200", "B300", "A100", "12AB"}));

  t = r->ChooseTab(2);  // to ascending
  t = r->ChooseTab(0);
  EXPECT_EQ(t.selectTab, 0);
  // The first tab clears both the order and the rows.
  EXPECT_TRUE(r->CurrentOrder.isEmpty());
  EXPECT_EQ(r->Master()->RecordCount(), 0);
  // After the first tab emptied the order, ascending -> descending keeps it empty.
  t = r->ChooseTab(2);
  EXPECT_EQ(t.sortCaption, "按所选列排序◆");
  // The caption still toggles, but with no order there is nothing to reverse, so no order by is
  // added and tab 0 stays selected.
  EXPECT_EQ(t.selectTab, 0);
  EXPECT_FALSE(r->MasterQuery().contains("order by"));
}

TEST(ListNRulesServer, StatusChangeRestoresAnythingButOpen) {
  KvTestSession s;
  MakeDocs(s);
  DocParams(s, "LNDOC");
  auto r = Rules("LNDOC");
  ShowAll(*r);
  struct Case {
    QString key, question, after;
  } cases[] = {
      {"K1", "你确定要 作废 当前记录吗?", "X"},
      {"K2", "你确定要 作废 当前记录吗?", "X"},  // "o" counts as open
      {"K3", "你确定要 恢复 当前记录吗?", "O"},  // an empty status is restored
      {"K4", "你确定要 恢复 当前记录吗?", "O"},
  };
  // Open statuses ('O' or 'o') are voided to X; anything else, including an empty status, is
  // restored to O. With rows in DOCNO order K3, K1, K4, K2, the final statuses read O, X, O, X.
  for (const Case& c : cases) {
    // Locate matches the key without regard to letter case, as the lower-case key shows.
    ASSERT_TRUE(r->Locate(c.key.toLower()));
    {
      Answers no(QMessageBox::No);
      r->ChangeStatus();
      EXPECT_EQ(no.texts, QStringList{c.question});
    }
    // Answering No leaves the stored status alone.
    EXPECT_NE(s.scalar("select STATUS from LN_MAS where KEYNO='" + c.key + "'").toString(), c.after);
    ASSERT_TRUE(r->Locate(c.key));
    Answers yes;
    r->ChangeStatus();
    EXPECT_EQ(yes.texts, (QStringList{c.question, "状态修改操作成功!"}));
    const auto row = s.rows("select STATUS, LASTSTAFF, LASTUPDATE from LN_MAS where KEYNO='" + c.key + "'");
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0][0].toString(), c.after);
    // A confirmed change also stamps LASTSTAFF and sets LASTUPDATE.
    EXPECT_EQ(row[0][1].toString(), "SUPERVISOR");
    EXPECT_FALSE(row[0][2].isNull());
  }
  // The list was read again after each change.
  EXPECT_EQ(Column(*r->Master(), "STATUS"), (QStringList{"O", "X", "O", "X"}));
}

TEST(ListNRulesServer, DeleteTakesMasterAndDetailTogetherOrNeither) {
  KvTestSession s;
  MakeDocs(s);
  DocParams(s, "LNDOC");
  DocParams(s, "LNBROKEN", "LNCHILD", "LN_NOSUCH");  // the detail delete fails
  // LNNODET has no DETAILTABLE parameter, and LNTYPE names KVTYPE as its child form.
  DocParams(s, "LNNODET", "LNCHILD", "");
  DocParams(s, "LNTYPE", "KVTYPE");
  auto r = Rules("LNDOC");
  ShowAll(*r);
  ASSERT_TRUE(r->Locate("K2"));
  {
    Answers no(QMessageBox::No);
    r->Delete();
    EXPECT_EQ(no.texts, QStringList{"你确定要 删除 当前记录吗?"});
  }
  // After the refusal K2's one detail line is still there.
  EXPECT_EQ(s.scalar("select count(*) from LN_DET where KEYNO='K2'").toInt(), 1);
  {
    Answers yes;
    r->Delete();
    EXPECT_EQ(yes.texts, (QStringList{"你确定要 删除 当前记录吗?", "删除操作成功 !"}));
  }
  EXPECT_EQ(s.scalar("select count(*) from LN_MAS where KEYNO='K2'").toInt(), 0);
  EXPECT_EQ(s.scalar("select count(*) from LN_DET where KEYNO='K2'").toInt(), 0);
  // The list is read again: four rows less the deleted one.
  EXPECT_EQ(r->Master()->RecordCount(), 3);

  // One transaction: the refused detail delete keeps the master row.
  auto broken = Rules("LNBROKEN");
  ShowAll(*broken);
  ASSERT_TRUE(broken->Locate("K1"));
  {
    Answers yes;
    EXPECT_EQ(ErrorOf([&] { broken->Delete(); }), "错误:删除操作失败!");
  }
  EXPECT_EQ(s.scalar("select count(*) from LN_MAS where KEYNO='K1'").toInt(), 1);

  auto noDetail = Rules("LNNODET");
  ShowAll(*noDetail);
  {
    Answers yes;
    // With no detail table set, the delete ends with a notice as its last message.
    noDetail->Delete();
    EXPECT_EQ(yes.texts.last(), "注意:缺少必要数据,不能进行删除操作!");
  }
  auto type = Rules("LNTYPE");
  ShowAll(*type);
  Answers yes;
  // For the KVTYPE child form the delete is refused with an error before any question, and all
  // three rows remain.
  EXPECT_EQ(ErrorOf([&] { type->Delete(); }), "基本类型信息不能删除 !");
  EXPECT_TRUE(yes.texts.isEmpty());
  EXPECT_EQ(s.scalar("select count(*) from LN_MAS").toInt(), 3);
}

TEST(ListNRulesServer, PrintKeyAndTheRowSavedInTheProgramsWindow) {
  KvTestSession s;
  MakeDocs(s);
  DocParams(s, "LNDOC");
  DocParams(s, "LNRPT");
  Param(s, "LNRPT", "REPORTFORM", "RPTDOC");
  DocParams(s, "LNOTH");
  Param(s, "LNOTH", "REPORTFORM", " othertran1 ");
  // PrintKey raises this error when REPORTFORM is not set, even on the empty list.
  EXPECT_EQ(ErrorOf([&] { Rules("LNDOC")->PrintKey(); }), "错误:你的报表窗体参数(reprotform)为空!");

  auto rpt = Rules("LNRPT");
  ShowAll(*rpt);
  ASSERT_TRUE(rpt->Locate("K1"));
  // For RPTDOC the report key is the master's key.
  EXPECT_EQ(rpt->ReportKey(), "K1");
  EXPECT_EQ(rpt->PrintKey(), "K1");
  auto oth = Rules("LNOTH");
  ShowAll(*oth);
  ASSERT_TRUE(oth->Locate("K1"));
  oth->LoadDetail();
  // For othertran1, stored with spaces and in lower case, the key is the CASENO of the first
  // detail line once the detail is loaded: C-7 for K1.
  EXPECT_EQ(oth->ReportKey(), "C-7");

  // Saved from an empty list: the list shows exactly that record.
  auto r = Rules("LNDOC");
  EXPECT_TRUE(r->MasterValue("keyno").isEmpty());
  s.exec("insert into LN_MAS (KEYNO,DOCNO,STATUS) values ('K9','Z900','O')");
  // On an empty list, AfterChildWindow replaces the 1=2 filter with the saved key.
  r->AfterChildWindow("K9");
  EXPECT_EQ(r->CurrentFilter, "keyno='K9'");
  EXPECT_EQ(Column(*r->Master(), "KEYNO"), QStringList{"K9"});
  // The next one saved joins it (the list keeps what it showed) and is the
  // current row; a window left without saving changes nothing.
  s.exec("insert into LN_MAS (KEYNO,DOCNO,STATUS) values ('K10','Z901','O')");
  r->AfterChildWindow("K10");
  QStringList shown = Column(*r->Master(), "KEYNO");
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"K10", "K9"}));
  EXPECT_EQ(r->MasterValue("KEYNO"), "K10");
  const QString filter = r->CurrentFilter;
  // K77 was never inserted, so the list and its filter stay as they were.
  r->AfterChildWindow("K77");
  EXPECT_EQ(r->CurrentFilter, filter);
  EXPECT_EQ(r->Master()->RecordCount(), 2);
  // A search that shows other rows: the saved one is added to them.
  r->QuickSearch("A1", kvlist::TMatchMode::Anywhere);
  ASSERT_EQ(Column(*r->Master(), "KEYNO"), QStringList{"K1"});
  r->AfterChildWindow("K9");
  shown = Column(*r->Master(), "KEYNO");
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"K1", "K9"}));
  EXPECT_EQ(r->MasterValue("KEYNO"), "K9");
  // On a list with rows the cursor moves to the key, whatever its case.
  ShowAll(*r);
  // On a list with rows the empty show-all filter stays and only the cursor moves; k3 finds K3.
  r->AfterChildWindow("k3");
  EXPECT_EQ(r->CurrentFilter, "");
  EXPECT_EQ(r->MasterValue("KEYNO"), "K3");
}

// ---- The window -------------------------------------------------------------------------

namespace {
// Records each child window's SetupScreen call so the window test can check mode, key and caption.
struct ChildLog {
  QStringList calls;  // "mode:key:caption"
};
ChildLog gChild;

// A document window: in mode 0 it saves a new record and hands its key back.
class Tfrm_lnchild : public Tfrm_zsimple {
 public:
  explicit Tfrm_lnchild(QWidget* parent = nullptr) : Tfrm_zsimple(parent, "LNCHILD") {}
  void SetupScreen() override {
    gChild.calls << QString("%1:%2:%3").arg(EntryMode).arg(EntryKeyNo, windowTitle());
  }

 protected:
  // The single shot runs once control returns to the event loop after the show, so done() can
  // close the window; in new mode it first writes K9 and hands the key back through EntryKeyNo.
  void showEvent(QShowEvent* e) override {
    Tfrm_zsimple::showEvent(e);
    QTimer::singleShot(0, this, [this] {
      if (EntryMode == ModeNew) {
        KvContext::Framework().Exec("insert into LN_MAS (KEYNO,DOCNO,STATUS) values ('K9','Z900','O')");
        EntryKeyNo = "K9";
      }
      done(QDialog::Accepted);
    });
  }
};
}  // namespace

TEST(ListNWindow, NewFromAnEmptyListShowsTheSavedRecordAndKeysFollowTheButtons) {
  KvTestSession s;
  MakeDocs(s);
  DocParams(s, "LNDOC");
  DocParams(s, "LNNOWIN", "LNNOWIN");
  // Child windows are looked up as Tfrm_ plus the CHILDFORM value, so LNCHILD maps to this class;
  // it is unregistered at the end of the test.
  kvforms::RegisterWindowClass<Tfrm_lnchild>("Tfrm_LNCHILD");
  gChild.calls.clear();
  s.global().setPgmFunkey("YYYYYYYYYYYY");
  // Function names give the child window's caption suffix, such as 新增单据 for new, while the button
  // text stays 新增.
  s.global().setPgmFunList("帮助,新增单据,修改单据,删除,作废,浏览单据,复制,打印,过账单,,,");
  Answers answers;

  QPointer<Tfrm_zlst_n> w = new Tfrm_zlst_n;
  w->PgmID = "LNDOC";
  w->SetupList();
  w->RefreshButtons();
  w->show();
  QApplication::setActiveWindow(w);
  EXPECT_TRUE(w->windowTitle().contains("测试单据"));
  EXPECT_EQ(w->StatusText(w->LastPanel()), "LNDOC");
  // Window defaults: no OK button, upper case and anywhere search on, tab captions, grid titles
  // from MASTERGRIDCOL and width 90 from DOCNO:90 in MASTERVIEWCOL.
  EXPECT_FALSE(w->btn_ok->isVisible());
  EXPECT_EQ(w->btn_new->text(), "新增");
  EXPECT_EQ(w->btn_chgstatus->text(), "作废");
  EXPECT_EQ(w->btn_quicksearch->toolTip(), "快速查找(Quick Search)");
  EXPECT_TRUE(w->CheckUpperCase->isChecked());
  EXPECT_TRUE(w->rb_anywhere->isChecked());
  EXPECT_EQ(w->RequestTabControl->tabText(1), "显示所有数据 ( &* )");
  EXPECT_EQ(w->RequestTabControl->tabText(2), "按所选列排序◆");
  EXPECT_EQ(w->Grid_master->Model()->Title(1), "单号");
  EXPECT_EQ(w->Grid_master->columnWidth(1), 90);
  // Empty list: edit, view and F9 wait for a row; F9 shows its caption and hint.
  EXPECT_TRUE(w->btn_new->isEnabled());
  EXPECT_FALSE(w->btn_edit->isEnabled());
  EXPECT_FALSE(w->btn_F9->isEnabled());
  EXPECT_TRUE(w->btn_F10->isEnabled());
  EXPECT_EQ(w->btn_F9->text(), "过账");
  EXPECT_EQ(w->btn_F9->toolTip(), "过账单 (F9)");
  EXPECT_EQ(w->btn_F10->text(), "F10");

  w->Edit_search->setFocus();
  PressKey(w, Qt::Key_F3);  // disabled: nothing opens
  EXPECT_TRUE(gChild.calls.isEmpty());
  PressKey(w, Qt::Key_F2);
  ASSERT_EQ(gChild.calls.size(), 1);
  // F2 opens the child in mode 0 with an empty key and the window title plus " - " plus the
  // function name; the saved K9 then becomes the only listed row.
  EXPECT_EQ(gChild.calls[0], "0::" + w->windowTitle() + " - 新增单据");
  EXPECT_EQ(s.zdm().cds_MasterList->RecordCount(), 0);  // the window's own datasets
  EXPECT_EQ(w->Rules().Master()->RecordCount(), 1);
  EXPECT_EQ(w->Rules().MasterValue("KEYNO"), "K9");
  EXPECT_TRUE(w->btn_edit->isEnabled());

  // View by double click, on the current row's key.
  emit w->Grid_master->doubleClicked(w->Grid_master->Model()->index(0, 0));
  ASSERT_EQ(gChild.calls.size(), 2);
  EXPECT_EQ(gChild.calls[1], "2:K9:" + w->windowTitle() + " - 浏览单据");

  // Enter searches the search column; the detail follows the master's row.
  w->Edit_search->setText("a1");
  w->Edit_search->setFocus();
  PressKey(w, Qt::Key_Return);
  // Upper case is on, so the box text itself becomes A1 and the filter matches A100 only; K1's two
  // lines fill the detail.
  EXPECT_EQ(w->Edit_search->text(), "A1");
  EXPECT_EQ(w->Rules().CurrentFilter, "DOCNO like '%A1%'");
  EXPECT_EQ(w->Rules().MasterValue("KEYNO"), "K1");
  EXPECT_EQ(w->Grid_detail->Model()->rowCount(), 2);
  EXPECT_EQ(w->Grid_footer->columnCount(), w->Grid_detail->Model()->columnCount());

  // The tabs: show all asks, the first tab empties the list.
  w->RequestTabControl->setCurrentIndex(1);
  EXPECT_EQ(answers.texts.last(), "你确定要查看所有的记录吗?");
  // Show all now lists five rows: the four documents plus K9.
  EXPECT_EQ(w->Rules().Master()->RecordCount(), 5);
  w->RequestTabControl->setCurrentIndex(2);
  EXPECT_EQ(w->RequestTabControl->tabText(2), "按所选列排序□");
  // The sort tab toggles to ascending and hands the selection back to tab 1.
  EXPECT_EQ(w->RequestTabControl->currentIndex(), 1);

  // A title click makes its column the search column and searches the box.
  w->Edit_search->setText("12");
  emit w->Grid_master->horizontalHeader()->sectionClicked(2);
  // Header section 2 is QTY in MASTERVIEWCOL, so 12 is searched as a number and matches K2.
  EXPECT_EQ(w->Rules().SearchColumn, "QTY");
  EXPECT_EQ(w->Rules().CurrentFilter, "QTY = 12");
  EXPECT_EQ(w->Rules().Master()->RecordCount(), 1);

  // Ctrl+Enter does nothing here; print without a report program says so.
  answers.texts.clear();
  PressKey(w, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(answers.texts.isEmpty());
  PressKey(w, Qt::Key_F8);
  EXPECT_EQ(answers.texts, QStringList{"错误:你的报表窗体参数(reprotform)为空!"});
  // Esc leaves the list as the exit button does.
  answers.texts.clear();
  PressKey(w, Qt::Key_Escape);
  EXPECT_EQ(answers.texts, QStringList{"你确定要现在关闭吗 ?"});
  // Esc asks before closing; the QPointer check also holds if the window was deleted on close.
  EXPECT_FALSE(w && w->isVisible());
  delete w.data();

  // A program window that is not registered gets a clear message.
  QPointer<Tfrm_zlst_n> n = new Tfrm_zlst_n;
  n->PgmID = "LNNOWIN";
  n->SetupList();
  n->RefreshButtons();
  answers.texts.clear();
  n->btn_new->click();
  ASSERT_EQ(answers.texts.size(), 1);
  // LNNOWIN names a child form with no registered class, and the message names Tfrm_LNNOWIN.
  EXPECT_TRUE(answers.texts[0].contains("Tfrm_LNNOWIN")) << answers.texts[0].toStdString();
  delete n.data();
  kvforms::TWindowRegistry::Instance().Unregister("Tfrm_LNCHILD");
}

#include "shell/zlauncher.h"

// With real message boxes (which take the activation with them), the keys
// still reach the master grid afterwards: a delete's question and its
// result leave the focus on the rows, so arrows and F-keys work at once.
TEST(ListNWindow, KeysStayWithTheGridAfterMessageBoxes) {
  KvTestSession s;
  MakeDocs(s);
  DocParams(s, "LNDOC");
  s.global().setPgmFunkey("YYYYYYYYYYYY");
  QPointer<Tfrm_zlst_n> w = new Tfrm_zlst_n;
  w->PgmID = "LNDOC";
  w->SetupList();
  w->RefreshButtons();
  w->show();
  QApplication::setActiveWindow(w);
  // ShowAll answers its own question through a hook before the real boxes are installed.
  ShowAll(w->Rules());
  w->RefreshButtons();
  ASSERT_EQ(w->Rules().Master()->RecordCount(), 4);

  // Real message boxes, answered Yes / OK as they come.
  zsub::KvWidgetUi boxes;
  // Installs widget message boxes and puts the previous UI back when the test scope ends.
  struct Installed {
    KvUi* previous;
    ~Installed() { kvui::Install(previous); }
  } installed{kvui::Install(&boxes)};
  QStringList seen;
  QTimer answer;
  answer.setInterval(10);
  // Every 10 ms, clicks Yes on a visible modal message box, or its first button when it has no
  // Yes, and records its text.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    seen << box->text();
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    (yes ? yes : box->buttons().value(0))->click();
  });
  answer.start();
  // After 20 s any modal dialog still open is closed, so an unanswered box cannot hang the run.
  QTimer::singleShot(20000, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
  });

  w->Grid_master->setFocus();
  ASSERT_TRUE(w->Rules().Locate("K2"));
  PressKey(w, Qt::Key_F4);
  QApplication::processEvents();
  // F4 deletes K2: the question and the success box appear, four rows become three, the window
  // stays active and focus is back on the grid.
  EXPECT_EQ(seen, (QStringList{"你确定要 删除 当前记录吗?", "删除操作成功 !"}));
  EXPECT_EQ(w->Rules().Master()->RecordCount(), 3);
  EXPECT_EQ(QApplication::activeWindow(), w.data());
  EXPECT_EQ(QApplication::focusWidget(), w->Grid_master);
  // An error box too (print without a report program).
  PressKey(w, Qt::Key_F8);
  QApplication::processEvents();
  // F8 adds the error box as the third text, and focus again returns to the grid.
  EXPECT_EQ(seen.size(), 3);
  EXPECT_EQ(QApplication::focusWidget(), w->Grid_master);
  answer.stop();
  delete w.data();
}

// Report group "PGM2" opens this window from the launcher, empty, with the
// user's rights; exit asks the base's question.
TEST(ListNWindow, TheLauncherOpensItForReportGroupPgm2) {
  KvTestSession s;
  MakeDocs(s);
  DocParams(s, "LNDOC");
  // A program row in report group Pgm2 that is not a report, which LaunchProgram opens as the
  // LNDOC list window.
  s.exec("insert into ML_PGM (PROGRAMID, DESCRIPTION, DESCRIPTION_C, ISREPORT, REPORTGROUP, FUNCTION1)"
         " values ('LNDOC', 'Documents', '单据', 'N', 'Pgm2', 'Help')");
  Answers answers;
  QString title;
  // Start values are the opposite of the expected ones, so a capture that never runs fails the
  // checks.
  bool newOn = false, editOn = true;
  int rows = -1;
  QTimer poll;
  poll.setInterval(20);
  // LaunchProgram does not return while the window is open; the timer reads its state once it is
  // visible and clicks exit.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* w = qobject_cast<Tfrm_zlst_n*>(QApplication::activeModalWidget());
    if (!w || !w->isVisible()) return;
    poll.stop();
    title = w->windowTitle();
    newOn = w->btn_new->isEnabled();
    editOn = w->btn_edit->isEnabled();
    rows = w->Rules().Master()->RecordCount();
    w->btn_exit->click();
  });
  QTimer::singleShot(20000, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
  });
  poll.start();
  LaunchProgram("LNDOC");
  EXPECT_TRUE(title.contains("测试单据")) << title.toStdString();
  EXPECT_EQ(rows, 0);
  EXPECT_TRUE(newOn);
  EXPECT_FALSE(editOn);
  EXPECT_EQ(answers.texts, QStringList{"你确定要现在关闭吗 ?"});
  // Exit was confirmed by the Yes answer, and no modal window is left when LaunchProgram returns.
  EXPECT_FALSE(QApplication::activeModalWidget());
}

// JOBCASE_N shows its detail through the display table, with totals in the
// footer; its search column is caseno.
TEST(ListNWindow, JobCaseDetailShowsFormattedAmountsAndFooterTotals) {
  KvTestSession s;
  s.exec("create table LN_CASE (KEYNO varchar(15) not null primary key, CASENO varchar(15), STATUS varchar(1))");
  s.exec("create table LN_CRED (KEYNO varchar(15), SEQNO integer, CREDITORNAME varchar(50), SOAAMOUNT double precision,"
         " PREDIV varchar(1), PODAMOUNT double precision)");
  s.exec("insert into LN_CASE values ('J1','C100','O')");
  s.exec("insert into LN_CASE values ('J2','D200','O')");
  // J1 has two creditor lines, one with PREDIV 'Y'; J2 has none.
  s.exec("insert into LN_CRED values ('J1',1,'银行甲',1234.5,'Y',100)");
  s.exec("insert into LN_CRED values ('J1',2,'Bank B',10,'N',0.25)");
  for (auto [k, v] : {std::pair{"FORMCAPTION", "案件"}, {"MASTERTABLE", "LN_CASE"}, {"MASTERSELECTCOL", "*"},
                      {"MASTERVIEWCOL", "KEYNO,CASENO"}, {"MASTERGRIDCOL", "编号,案件号"}, {"DETAILTABLE", "LN_CRED"},
                      {"DETAILSELECTCOL", "*"}, {"DETAILVIEWCOL", "seqno,creditorname,soaamount,podamount"},
                      {"DETAILGRIDCOL", "序,名称,SOA,POD"}, {"LINKFIELD", "KEYNO"}, {"CHILDFORM", "JOBCASE_N"}})
    Param(s, "LNJOB", k, v);
  s.global().setPgmFunkey("YYYYYYYYYYYY");
  Answers answers;
  QPointer<Tfrm_zlst_n> w = new Tfrm_zlst_n;
  w->PgmID = "LNJOB";
  w->SetupList();
  w->RefreshButtons();
  w->show();
  QApplication::setActiveWindow(w);
  // The search column comes back in lower case, caseno, while the filter writes CASENO.
  EXPECT_EQ(w->Rules().SearchColumn, "caseno");
  w->Edit_search->setText("c1");
  w->Edit_search->setFocus();
  PressKey(w, Qt::Key_Return);
  EXPECT_EQ(w->Rules().CurrentFilter, "CASENO like '%C1%'");
  KvDatasetModel* m = w->Grid_detail->Model();
  ASSERT_EQ(m->rowCount(), 2);
  EXPECT_EQ(m->data(m->index(0, 1)).toString(), "银行甲");
  // SOA amounts are formatted eight wide with two decimals and separators: 1,234.50 and "
  // 10.00".
  EXPECT_EQ(m->data(m->index(0, 2)).toString(), "1,234.50");
  EXPECT_EQ(m->data(m->index(1, 2)).toString(), "   10.00");
  ASSERT_EQ(w->Grid_footer->columnCount(), 4);
  EXPECT_TRUE(w->Grid_footer->item(0, 1)->text().isEmpty());
  // SOA adds both rows, 1234.5 + 10 = 1,244.50; POD adds only the 'N' row, 0.25, leaving out the
  // 100 on the 'Y' row.
  EXPECT_EQ(w->Grid_footer->item(0, 2)->text(), "1,244.50");
  EXPECT_EQ(w->Grid_footer->item(0, 3)->text(), "0.25");  // the "Y" row stays out
  // Another case: the display table and its footer follow.
  w->Edit_search->setText("d");
  PressKey(w, Qt::Key_Return);
  EXPECT_EQ(m->rowCount(), 0);
  // D200 (J2) has no lines, so the table empties and the totals read 0.00.
  EXPECT_EQ(w->Grid_footer->item(0, 2)->text(), "0.00");
  EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join("|").toStdString();
  delete w.data();
}
