/*
 * Tests the list's search rules in kvlist and TLstSearchRules, and the Tfrm_zlstsearch controls.
 * Pure functions turn a column, typed text, match mode, case choice and field kind into a SQL
 * condition, or raise a message in the chosen language; TabKindAt maps a tab's position and
 * caption to its action. The server tests build a SearchList, which registers a program in
 * ML_PARAMETER, sets up TZlstRules from it and opens the master dataset with the list's initial
 * query. They then run quick searches, tabs, packets, recent keys and advanced searches against
 * LS_ITEM rows chosen for quoting, LIKE wildcards, case and date edges. The control tests check
 * the captions, and check that only user actions raise signals, not the window's own setup calls.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <functional>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "forms/zlst_rules.h"
#include "forms/frm_zlstsearch.h"
#include "forms/zlstcomp.h"
#include "forms/zlstsearch_rules.h"
#include "forms_support.h"
#include "kvsession.h"

using namespace kvlist;

namespace {

// A list over a table of our own: KEYNO (order-by), a text, a date and an amount.
struct SearchList {
  KvTestSession& s;
  Tfrm_zlstcomp comp;
  // Declaration order matters: list and master are built before search, which takes both in its
  // constructor.
  TZlstRules list;
  TdbOClientDataset* master;
  TLstSearchRules search;

  SearchList(KvTestSession& session, const QString& pgm, const QString& table, const QString& orderBy,
             const QString& childForm = QString())
      : s(session),
        list(KvContext::Framework()),
        master(session.zdm().cds_MasterList),
        search(KvContext::Framework(), list, master) {
    // Each call adds one ML_PARAMETER row for this program; Setup reads them.
    auto param = [&](const QString& key, const QString& value) {
      s.exec(QString("insert into ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) values ('%1','%2','%3')").arg(pgm, key, value));
    };
    param("FORMCAPTION", "Search test");
    param("MASTERTABLE", table);
    param("MASTERORDERBY", orderBy);
    // CHILDFORM is written only when given; the USRDTL and JOBPAYDTL cases below use it.
    if (!childForm.isEmpty()) param("CHILDFORM", childForm);
    comp.ResetProperties();
    comp.Pgm->LstFormPgmID = pgm;
    comp.MasterData->DataSet = master;
    list.Setup(comp);
    // Setup must come first, since the initial query is built from what it read.
    list.OpenMaster(master, list.InitialQuery(), 0);
  }

  // Collects one column over all fetched rows, trimmed of padding, in fetch order.
  QStringList keys(const QString& column = "KEYNO") const {
    QStringList out;
    const int c = master->FieldIndex(column);
    for (int r = 0; r < master->RecordCount(); ++r) out << master->Value(r, c).toString().trimmed();
    return out;
  }
};

// The rows cover the cases below: a leading percent sign, a digit start, an apostrophe, an
// underscore against any character, mixed Chinese and Latin text, upper-case APPLE and a
// backslash. Two rows fall on 2011-01-31, at its first and its last second.
void MakeItems(KvTestSession& s) {
  s.exec("create table LS_ITEM (KEYNO varchar(12) not null primary key, DESCRIPTION varchar(40),"
         " DATEIN timestamp, AMT numeric(15,2))");
  s.exec("create index LS_ITEM_DESC on LS_ITEM (DESCRIPTION)");
  const char* rows[] = {
      "('K01','50% off','2011-01-31 23:59:59',12.5)", "('K02','500 pens','2011-01-31 00:00:00',3)",
      "('K03','O''Brien','2011-02-01 00:00:00',0)",  "('K04','a_b','2011-01-30 12:00:00',1)",
      "('K05','axb','2011-01-29 00:00:00',1)",       "('K06','苹果 APPLE','2011-03-01 00:00:00',7)",
      "('K07','APPLE','2011-03-02 00:00:00',8)",     "('K08','back\\slash','2011-03-03 00:00:00',9)",
  };
  for (const char* r : rows) s.exec(QString("insert into LS_ITEM values ") + r);
}

}  // namespace

// ---- Conditions without a server -------------------------------------------------

TEST(ListSearchConditions, QuickSearchByMatchKindAndCase) {
  struct Case {
    QString column, text;
    TMatchMode mode;
    bool upper;
    KvFieldKind kind;
    QString condition;
  } cases[] = {
      {"ITEMNO", "abc", TMatchMode::Begin, true, KvFieldKind::String, "ITEMNO like 'ABC%'"},
      {"ITEMNO", "abc", TMatchMode::Anywhere, true, KvFieldKind::String, "ITEMNO containing 'ABC'"},
      {"ITEMNO", "abc", TMatchMode::Exactly, true, KvFieldKind::String, "ITEMNO = 'ABC'"},
      {"ITEMNO", "abc", TMatchMode::Begin, false, KvFieldKind::String, "ITEMNO like 'abc%'"},
      // Blanks as typed; quotes doubled.
      {"NAME", " o'b ", TMatchMode::Exactly, true, KvFieldKind::String, "NAME = ' O''B '"},
      {"NAME", "x' or '1'='1", TMatchMode::Anywhere, false, KvFieldKind::String,
       "NAME containing 'x'' or ''1''=''1'"},
      // Wildcards of LIKE match themselves; containing has none.
      {"NAME", "50%", TMatchMode::Begin, false, KvFieldKind::String, "NAME like '50\\%%' escape '\\'"},
      {"NAME", "a_b\\", TMatchMode::Begin, false, KvFieldKind::String, "NAME like 'a\\_b\\\\%' escape '\\'"},
      {"NAME", "50%", TMatchMode::Anywhere, false, KvFieldKind::String, "NAME containing '50%'"},
      {"NAME", "苹果a", TMatchMode::Begin, true, KvFieldKind::String, "NAME like '苹果A%'"},
      {"AMT", "12.5", TMatchMode::Exactly, true, KvFieldKind::Money, "AMT = '12.5'"},
      {"AMT", "12", TMatchMode::Anywhere, true, KvFieldKind::Money, "AMT containing '12'"},
      // Dates: the day's range whatever the match and the separators.
      {"DATEIN", "2011/01/31", TMatchMode::Anywhere, true, KvFieldKind::DateTime,
       "DATEIN>='01/31/2011' and DATEIN<'02/01/2011'"},
      {"DATEIN", "2011-12-31 and more", TMatchMode::Begin, true, KvFieldKind::Date,
       "DATEIN>='12/31/2011' and DATEIN<'01/01/2012'"},
      {"DATEIN", "2012/02/29", TMatchMode::Exactly, true, KvFieldKind::DateTime,
       "DATEIN>='02/29/2012' and DATEIN<'03/01/2012'"},
  };
  // Worked examples: Begin with upper on turns abc into ITEMNO like 'ABC%'. Begin escapes %, _ and
  // the backslash itself and adds escape '\', while containing passes them as typed. A date with
  // either separator becomes a half-open range from that day to the next, written mm/dd/yyyy, so
  // 2011-12-31 rolls over to 01/01/2012 and the leap day 2012/02/29 ends at 03/01/2012.
  for (const Case& c : cases)
    EXPECT_EQ(QuickSearchCondition(c.column, c.text, c.mode, c.upper, c.kind, "E"), c.condition) << c.text.toStdString();
}

TEST(ListSearchConditions, BadInputGetsAMessageNeverAStatement) {
  const QString dateEn = "Input value should be in the format yyyy/mm/dd (e.g. 2011/01/31)!";
  const QString dateZh = "请输入正确的日期格式(如: 2011/01/31)!";
  struct Case {
    QString column, text;
    KvFieldKind kind;
    TMatchMode mode;
    QString language, message;
  } cases[] = {
      {"DATEIN", "2011/13/01", KvFieldKind::DateTime, TMatchMode::Anywhere, "E", dateEn},
      {"DATEIN", "2011/02/30", KvFieldKind::DateTime, TMatchMode::Anywhere, "C", dateZh},
      {"DATEIN", "2011/1/31", KvFieldKind::DateTime, TMatchMode::Anywhere, "E", dateEn},
      {"DATEIN", "31/01/2011", KvFieldKind::Date, TMatchMode::Anywhere, "E", dateEn},
      {"DATEIN", "二〇一一", KvFieldKind::Date, TMatchMode::Anywhere, "C", dateZh},
      {"AMT", "12,5x", KvFieldKind::Float, TMatchMode::Exactly, "E", "Input value should be a number!"},
      {"QTY", "'1", KvFieldKind::Integer, TMatchMode::Exactly, "C", "请输入正确的数字!"},
      {"ITEMNO; drop table X", "a", KvFieldKind::String, TMatchMode::Begin, "E",
       "Invalid column name for a search: ITEMNO; drop table X"},
      {"", "a", KvFieldKind::String, TMatchMode::Anywhere, "E", "Invalid column name for a search: "},
  };
  // Each bad input raises an error whose text ErrorOf returns. Impossible dates, a one-digit month
  // and day-first order fail the yyyy/mm/dd form. Numeric kinds need a parsable number. A column
  // name with blanks, punctuation or no characters is refused before any text reaches SQL. "C"
  // selects the Chinese message.
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf([&] { QuickSearchCondition(c.column, c.text, c.mode, true, c.kind, c.language); }), c.message)
        << c.text.toStdString();
  // The prefix-tab condition checks its column name the same way.
  EXPECT_EQ(ErrorOf([] { PrefixTabCondition("A B", "x", true); }), "Invalid column name for a search: A B");
}

TEST(ListSearchConditions, RequestTabsByPositionThenCaption) {
  // An empty string gives only the three fixed tabs; the third carries the sort sign set by the
  // descending argument.
  EXPECT_EQ(RequestTabs("", true), QStringList({"保持不变 ( na )", "显示所有数据 ( &* )", "按所选列排序◆"}));
  EXPECT_EQ(RequestTabs("", false)[2], "按所选列排序□");
  // Fewer than three items cannot carry the fixed tabs.
  EXPECT_EQ(RequestTabs("A,B", false), QStringList({"保持不变 ( na )", "显示所有数据 ( &* )", "按所选列排序□"}));
  // With three or more items, the first two captions are kept as given, but the third is replaced
  // by the sort caption.
  EXPECT_EQ(RequestTabs("Keep,All,Sort,A,%,<=,=>", true),
            QStringList({"Keep", "All", "按所选列排序◆", "A", "%", "<=", "=>"}));

  struct Case {
    int index;
    QString caption;
    TTabKind kind;
  } cases[] = {
      {0, "%", TTabKind::Keep},       {1, "<=", TTabKind::ShowAll},   {2, "A", TTabKind::ToggleSort},
      {3, "%", TTabKind::Parameters}, {4, "<=", TTabKind::First},     {5, "=>", TTabKind::Last},
      {6, "A", TTabKind::Prefix},     {7, "%%", TTabKind::Prefix},
  };
  // Positions 0 to 2 decide the kind whatever the caption. From 3 on, the caption decides: "%"
  // opens the parameters, "<=" and "=>" are first and last, and anything else, even "%%", is a
  // prefix.
  for (const Case& c : cases) EXPECT_EQ(TabKindAt(c.index, c.caption), c.kind) << c.index;

  EXPECT_TRUE(CaptionIsDescending("按所选列排序◆"));
  EXPECT_FALSE(CaptionIsDescending("按所选列排序□"));
  EXPECT_FALSE(CaptionIsDescending("Sort"));
  // The prefix letter is raised or lowered by the upper flag, so "B" with false gives 'b%'.
  EXPECT_EQ(PrefixTabCondition("ITEMNO", "a", false), "ITEMNO like 'a%'");
  EXPECT_EQ(PrefixTabCondition("ITEMNO", "a", true), "ITEMNO like 'A%'");
  EXPECT_EQ(PrefixTabCondition("ITEMNO", "B", false), "ITEMNO like 'b%'");
}

TEST(ListSearchConditions, OnlyTheNoRowsFilterSkipsTheScan) {
  const QString q = "select KEYNO, NAME from ITEM where 1=1  and 1=2 order by KEYNO";
  // Only a filter of exactly "1=2" puts "first 0" after the first select keyword, whose case is
  // kept, so the server returns no row but still describes the columns. A filter with a leading
  // blank, or any other filter, leaves the query unchanged.
  EXPECT_EQ(NoScanQuery(q, "1=2"), "select first 0 KEYNO, NAME from ITEM where 1=1  and 1=2 order by KEYNO");
  EXPECT_EQ(NoScanQuery("SELECT distinct A from T where 1=1 and 1=2", "1=2"),
            "SELECT first 0 distinct A from T where 1=1 and 1=2");
  EXPECT_EQ(NoScanQuery(q, "1=1"), q);
  EXPECT_EQ(NoScanQuery(q, " 1=2"), q);
}

// ---- On a real server --------------------------------------------------------------

TEST(ListSearch, QuickSearchFindsWhatWasTypedAndNothingElse) {
  KvTestSession s;
  MakeItems(s);
  SearchList l(s, "LSITEM", "LS_ITEM", "KEYNO");
  EXPECT_TRUE(l.keys().isEmpty());  // opened under "1=2"
  l.search.SetSearchColumn("DESCRIPTION");

  struct Case {
    QString text;
    TMatchMode mode;
    bool upper;
    QStringList keys;
  } cases[] = {
      {"50%", TMatchMode::Begin, false, {"K01"}},
      {"a_", TMatchMode::Begin, false, {"K04"}},
      {"back\\", TMatchMode::Begin, false, {"K08"}},
      {"O'Brien", TMatchMode::Exactly, false, {"K03"}},
      {"苹果", TMatchMode::Begin, true, {"K06"}},
      {"apple", TMatchMode::Anywhere, false, {"K07", "K06"}},  // containing ignores case
      {"apple", TMatchMode::Exactly, true, {"K07"}},
      {"x' or '1'='1", TMatchMode::Anywhere, false, {}},
      {"%", TMatchMode::Begin, false, {}},
  };
  // Each quick search replaces the previous one. PacketSize 0 means the result is not split into
  // packets. The quote case finds nothing because the text is searched literally, and "%" with
  // Begin matches only a literal leading percent sign.
  for (const Case& c : cases) {
    l.search.QuickSearch(c.text, c.mode, c.upper, "E");
    EXPECT_EQ(l.keys(), c.keys) << c.text.toStdString();
    EXPECT_EQ(l.master->PacketSize, 0);
  }
  // The search column becomes the order-by.
  EXPECT_TRUE(l.master->SqlText().endsWith(" order by DESCRIPTION")) << l.master->SqlText().toStdString();

  // The date form on a timestamp column: the whole day, not the next.
  l.search.SetSearchColumn("DATEIN");
  l.search.QuickSearch("2011/01/31", TMatchMode::Anywhere, true, "E");
  // K02 at midnight and K01 at 23:59:59 are both in the day, in DATEIN order.
  EXPECT_EQ(l.keys(), QStringList({"K02", "K01"}));
  EXPECT_EQ(ErrorOf([&] { l.search.QuickSearch("2011/13/01", TMatchMode::Anywhere, true, "E"); }),
            "Input value should be in the format yyyy/mm/dd (e.g. 2011/01/31)!");
  EXPECT_EQ(l.keys(), QStringList({"K02", "K01"}));  // a refused search leaves the list alone

  // A blank search keeps "1=2": the list that opened empty stays empty.
  // It is sent so that the database does not read the table to find no row.
  l.search.QuickSearch("  ", TMatchMode::Anywhere, true, "E");
  EXPECT_TRUE(l.keys().isEmpty());
  // No extra condition is set, so the base query's own 1=2 remains.
  EXPECT_TRUE(l.list.ExtraCondition.isEmpty());
  EXPECT_TRUE(l.master->SqlText().startsWith("select first 0 ")) << l.master->SqlText().toStdString();
  // Even with "first 0" the dataset gets all four columns.
  EXPECT_EQ(l.master->Fields().size(), 4);
}

TEST(ListSearch, TabsShowAllSortAndPrefix) {
  KvTestSession s;
  MakeItems(s);
  kvui::RecordingUi ui;  // before the list: its context keeps the UI in use
  SearchList l(s, "LSITEM", "LS_ITEM", "KEYNO");
  bool answer = false;
  // Questions are answered from answer, so the test can refuse and then accept.
  ui.onAsk = [&](const QString&) { return answer; };

  // Tab 1 asks first; a refusal fetches nothing, and the list stays empty.
  EXPECT_EQ(l.search.ChooseTab(1, "All", true, "E").outcome, TTabOutcome::Nothing);
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions.back(), "Are you sure you want ALL the records?");
  EXPECT_TRUE(l.keys().isEmpty());
  answer = true;
  EXPECT_EQ(l.search.ChooseTab(1, "All", true, "C").outcome, TTabOutcome::Fetched);
  EXPECT_EQ(ui.questions.back(), "你确定要查看所有的记录吗?");
  EXPECT_EQ(l.keys().size(), 8);
  EXPECT_EQ(l.keys().first(), "K01");

  // Tab 2 flips Descending and fetches again, so K08 comes first.
  TTabResult r = l.search.ChooseTab(2, "Sort", true, "E");
  EXPECT_EQ(r.outcome, TTabOutcome::SortToggled);
  EXPECT_EQ(r.status, "Dataset is in Descending Order now");
  EXPECT_TRUE(l.list.Descending);
  EXPECT_EQ(l.keys().first(), "K08");
  r = l.search.ChooseTab(2, SortTabCaption(true), true, "C");
  EXPECT_EQ(r.status, "表格现在是按升序排列");
  EXPECT_FALSE(l.list.Descending);
  EXPECT_EQ(l.keys().first(), "K01");

  // Prefix tabs follow the upper-case box; lower-case keys find nothing.
  l.search.SetSearchColumn("DESCRIPTION");
  // With upper case off the letter stays lower, matching only "a_b" and "axb".
  EXPECT_EQ(l.search.ChooseTab(3, "A", false, "E").outcome, TTabOutcome::Fetched);
  EXPECT_EQ(l.list.ExtraCondition, "DESCRIPTION like 'a%'");
  EXPECT_EQ(l.keys(), QStringList({"K04", "K05"}));
  // With upper case on, 'A%' matches only APPLE; K06 starts with Chinese characters.
  l.search.ChooseTab(3, "a", true, "E");
  EXPECT_EQ(l.keys(), QStringList({"K07"}));

  // At index 4 these captions lead to window actions, not fetches.
  for (auto [caption, outcome] : {std::pair{"%", TTabOutcome::OpenParameters}, std::pair{"<=", TTabOutcome::MoveFirst},
                                  std::pair{"=>", TTabOutcome::MoveLast}})
    EXPECT_EQ(l.search.ChooseTab(4, caption, true, "E").outcome, outcome);
  EXPECT_EQ(l.keys(), QStringList({"K07"}));  // those fetch nothing

  // The first tab fetches nothing but puts the plain query back for "<<".
  l.search.ChooseTab(0, "Keep", true, "E");
  // The expected text is the base select with " and 1=2", run through NoScanQuery.
  EXPECT_EQ(l.master->SqlText(), NoScanQuery(l.list.BaseSelect + " and 1=2", "1=2"));
}

TEST(ListSearch, NextPacketPagesThroughTheServer) {
  KvTestSession s;
  s.exec("create table LS_PAGE (KEYNO varchar(12) not null primary key, NAME varchar(20))");
  // P001 to P040, zero-padded, so string order is number order.
  for (int i = 1; i <= 40; ++i) s.exec(QString("insert into LS_PAGE values ('P%1','n%1')").arg(i, 3, 10, QChar('0')));
  SearchList l(s, "LSPAGE", "LS_PAGE", "KEYNO");
  ASSERT_EQ(l.list.PacketSize, 15);

  // Each call adds the next 15 rows to those already fetched: 15, 30, then the last 10, reaching
  // 40. Once nothing is left, it returns false.
  EXPECT_TRUE(l.search.NextPacket());
  EXPECT_EQ(l.master->RecordCount(), 15);
  EXPECT_EQ(l.keys().first(), "P001");
  EXPECT_TRUE(l.search.NextPacket());
  EXPECT_EQ(l.master->RecordCount(), 30);
  EXPECT_EQ(l.keys()[15], "P016");
  EXPECT_TRUE(l.search.NextPacket());
  EXPECT_EQ(l.master->RecordCount(), 40);
  EXPECT_FALSE(l.search.NextPacket());

  // After a search (no packet limit) "<<" starts again with the first packet
  // of that search, in the direction shown.
  l.search.QuickSearch("P0", TMatchMode::Begin, true, "E");
  // The search fetched all 40 at once.
  EXPECT_EQ(l.master->RecordCount(), 40);
  l.list.Descending = true;
  // In descending order the first packet starts at P040.
  EXPECT_TRUE(l.search.NextPacket());
  EXPECT_EQ(l.master->RecordCount(), 15);
  EXPECT_EQ(l.keys().first(), "P040");
}

TEST(ListSearch, RecentKeyAdvancedSearchAndProgramRules) {
  KvTestSession s;
  MakeItems(s);
  {
    SearchList l(s, "LSITEM", "LS_ITEM", "KEYNO");
    l.search.SetSearchColumn("DESCRIPTION");
    // The recent key is searched on KEYNO in upper case, and the search column moves to KEYNO.
    l.search.SearchRecentKey("k03", true, "E");
    EXPECT_EQ(l.keys(), QStringList({"K03"}));
    EXPECT_EQ(l.list.SearchColumn, "KEYNO");

    // Advanced search: its order-by and filter; the default "1=2" is dropped.
    l.list.ExtraCondition = "KEYNO='K01'";
    l.search.ApplyAdvancedSearch("AMT", "AMT>=7");
    EXPECT_EQ(l.list.CurrentFilter, "AMT>=7");
    EXPECT_TRUE(l.list.ExtraCondition.isEmpty());
    // AMT>=7 keeps K06, K07, K08 and K01 at 12.5, in AMT order.
    EXPECT_EQ(l.keys(), QStringList({"K06", "K07", "K08", "K01"}));
    // The order-by must be a bare column name, so "AMT desc" is refused.
    EXPECT_EQ(ErrorOf([&] { l.search.ApplyAdvancedSearch("AMT desc", ""); }),
              "Invalid column name for a search: AMT desc");
  }
  // USRDTL: showing all leaves out SUPERVISOR.
  {
    kvui::RecordingUi ui;
    SearchList u(s, "LSUSR", "ML_USR", "USERID", "USRDTL");
    // Inserted after the list opened; the show-all fetch reads it.
    s.exec("insert into ML_USR (USERID, NAME) values ('CLERK', 'Clerk')");
    ui.onAsk = [](const QString&) { return true; };
    u.search.ChooseTab(1, "All", true, "E");
    const QStringList users = u.keys("USERID");
    EXPECT_TRUE(users.contains("CLERK"));
    EXPECT_FALSE(users.contains("SUPERVISOR"));
  }
  // JOBPAYDTL: more rows than the database's maximum stop the search.
  {
    // Creates the procedure whose output, omaxrecord, is the maximum row count; here it is 1.
    s.server().db().ownerExec(
        "set term ^;\ncreate procedure sp_jobpay_max_display returns (omaxrecord integer) as begin"
        " omaxrecord = 1; suspend; end^\nset term ;^");
    SearchList j(s, "LSJOB", "LS_ITEM", "KEYNO", "JOBPAYDTL");
    j.search.SetSearchColumn("DESCRIPTION");
    // Anywhere "apple" matches K06 and K07: 2 rows against a limit of 1, so the search stops with
    // a message in the chosen language.
    EXPECT_EQ(ErrorOf([&] { j.search.QuickSearch("apple", TMatchMode::Anywhere, false, "E"); }),
              "Record Selected = 2 > Max Limit = 1 !");
    EXPECT_EQ(ErrorOf([&] { j.search.QuickSearch("apple", TMatchMode::Anywhere, false, "C"); }),
              "查询的记录数= 2 超过最大条数= 1,请输入条件再查找 !");
    // Exactly "APPLE" matches only K07, within the limit.
    j.search.QuickSearch("apple", TMatchMode::Exactly, true, "E");
    EXPECT_EQ(j.keys(), QStringList({"K07"}));
  }
}

// ---- The search controls -------------------------------------------------------------

TEST(ListSearchControls, CaptionsAndStartingState) {
  QWidget host;
  Tfrm_zlstsearch c(&host);
  EXPECT_EQ(c.btn_getnextpacket->text(), "<<");
  EXPECT_EQ(c.btn_getnextpacket->toolTip(), "Get the most current records and get the next batch of records");
  EXPECT_EQ(c.lbl_packet->text(), "记录 ");
  EXPECT_EQ(c.lbl_lastupdate->toolTip(), "Last Updated");
  // The packet spinner shows the size but cannot be edited.
  EXPECT_TRUE(c.spin_packet->isReadOnly());
  EXPECT_EQ(c.spin_packet->value(), 15);
  EXPECT_EQ(c.ComboLastUpdateKey->itemText(0), "--- Select the key ---");
  EXPECT_EQ(c.RequestTabControl->toolTip(), "查询条件设置 (Filter by Selection Match with Begin)");
  EXPECT_EQ(c.RequestTabControl->tabText(1), "显示所有数据 ( &* )");
  EXPECT_EQ(c.lbl_search->text(), "查找值: ");
  EXPECT_EQ(c.lbl_search->toolTip(), "Find (ctrl-F):");
  EXPECT_EQ(c.GroupMatch->toolTip(), "Anywhere Begin Exactly");
  EXPECT_EQ(c.rb_anywhere->text() + c.rb_begin->text() + c.rb_exactly->text(), "包含开头等于");
  // Anywhere and upper case are the starting choices.
  EXPECT_EQ(c.Match(), TMatchMode::Anywhere);
  EXPECT_EQ(c.CheckUpperCase->text(), "查询值为大写:");
  EXPECT_TRUE(c.UpperCase());
  EXPECT_EQ(c.btn_quicksearch->text(), "查询");
  EXPECT_EQ(c.btn_quicksearch->toolTip(), "查询 (Quick Search)");
  EXPECT_EQ(c.btn_advancesearch->toolTip(), "高级查询 (Advance Search)");
  EXPECT_FALSE(c.btn_advancesearch->isEnabled());
}

TEST(ListSearchControls, ReportTheUsersActionsOnly) {
  QWidget host;
  Tfrm_zlstsearch c(&host);
  QList<QPair<int, QString>> tabs;
  int searches = 0, next = 0;
  QObject::connect(&c, &Tfrm_zlstsearch::tabChosen, [&](int i, const QString& caption) { tabs.append({i, caption}); });
  QObject::connect(&c, &Tfrm_zlstsearch::quickSearchRequested, [&] { ++searches; });
  QObject::connect(&c, &Tfrm_zlstsearch::nextPacketRequested, [&] { ++next; });

  // Set up by the window: not reported.
  c.SetTabs(RequestTabs("Keep,All,Sort,A,B", true));
  c.ShowSortDirection(false);
  c.SelectTab(2);
  c.SelectTab(0);
  EXPECT_TRUE(tabs.isEmpty());
  // ShowSortDirection(false) put in the ascending sign.
  EXPECT_EQ(c.RequestTabControl->tabText(2), "按所选列排序□");

  // A tab change made directly on the bar counts as a user action and is reported with its index
  // and caption.
  c.RequestTabControl->setCurrentIndex(3);
  ASSERT_EQ(tabs.size(), 1);
  EXPECT_EQ(tabs[0], qMakePair(3, QString("A")));

  c.Edit_search->setText("abc");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(c.Edit_search, &enter);
  c.btn_quicksearch->click();
  // Return in the edit box and the button each raise one request.
  EXPECT_EQ(searches, 2);
  c.btn_getnextpacket->click();
  EXPECT_EQ(next, 1);

  // A recent key is searched with "等于", then the match choice is back.
  c.SetMatch(TMatchMode::Begin);
  c.AddRecentKey("K03");
  // Adding the same key twice keeps one entry, after the prompt item at row 0.
  c.AddRecentKey("K03");
  EXPECT_EQ(c.ComboLastUpdateKey->count(), 2);
  TMatchMode during = TMatchMode::Anywhere;
  QObject::connect(&c, &Tfrm_zlstsearch::recentKeyChosen, [&](const QString& key) {
    EXPECT_EQ(key, "K03");
    EXPECT_EQ(c.SearchText(), "K03");
    during = c.Match();
  });
  // The slot runs while Match is Exactly and the key is in the search box; the Begin choice is
  // restored afterwards.
  emit c.ComboLastUpdateKey->activated(1);
  EXPECT_EQ(during, TMatchMode::Exactly);
  EXPECT_EQ(c.Match(), TMatchMode::Begin);
}
