/*
 * Tests for the list window's rules, run in three stages. First come the pure parameter,
 * validation, layout, query, button and export rules. Then set-up and data loading on a real
 * server session. Last, the Tfrm_zlst window itself is driven by clicks and key presses, followed
 * by workbook export and lookup through a list. Helpers build two small linked tables and write
 * ML_PARAMETER rows for a program id, and ListFixture binds a Tfrm_zlstcomp to the data module's
 * master and detail datasets. Message boxes are caught by a hook that records their text and
 * answers Yes, so a test can assert that an action showed no box. Modal child windows are driven
 * by a 20 ms polling timer that acts once the expected window is the active modal widget, and a 20
 * s single-shot timer closes any modal dialog still open so no test hangs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ini.h"
#include "forms/zlst_rules.h"
#include "forms/zlstcomp.h"
#include "forms_support.h"
#include "kvsession.h"

namespace {
// Fills only caption, master table and master order by, the three parameters Validate checks
// first. Each validation case starts from this and breaks one thing.
TZlstParams Complete() {
  TZlstParams p;
  p.caption = "Items";
  p.masterTable = "ITEM";
  p.masterOrderBy = "ITEMNO";
  return p;
}

// A small master and detail table of our own, with the link column ITEMNO.
void MakeTables(KvTestSession& s) {
  // K1 links to ITEMNO A1 and has a mixed Chinese and ASCII description, and K3's description
  // holds a literal '%'. The window tests search on both. Only K1 has a staff stamp.
  s.exec("create table LT_MAS (KEYNO varchar(10) not null primary key, ITEMNO varchar(10), DESCRIPTION varchar(40),"
         " AMT numeric(15,2), FIRSTSTAFF varchar(10), FIRSTUPDATE timestamp, LASTSTAFF varchar(10),"
         " LASTUPDATE timestamp)");
  // There is no key here. ITEMNO joins each line to a master row, and LINENO and QTY give two
  // columns to order by.
  s.exec("create table LT_DET (ITEMNO varchar(10), LINENO integer, QTY double precision)");
  for (const char* row : {"('K1','A1','苹果 apple',12.5,'ANN',null,null,null)", "('K2','B2','pear',3,null,null,null,null)",
                          "('K3','C3','50% off',0,null,null,null,null)"})
    s.exec(QString("insert into LT_MAS values ") + row);
  // A1 gets two lines and B2 one, C3 none, so the detail shows 2, 1 or 0 rows for K1, K2 or K3.
  for (const char* row : {"('A1',1,1.5)", "('A1',2,2.5)", "('B2',1,9)"}) s.exec(QString("insert into LT_DET values ") + row);
}

// Only the value has its single quotes doubled, so a value a'b is stored through the literal
// 'a''b'. Callers pass plain program ids and keys.
void Param(KvTestSession& s, const QString& pgm, const QString& key, const QString& value) {
  s.exec(QString("insert into ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) values ('%1','%2','%3')")
             .arg(pgm, key, QString(value).replace("'", "''")));
}

// Holds a reference to the session, so the session must outlive the fixture. Master and detail
// point at the data module's own list datasets, which later assertions read directly.
struct ListFixture {
  KvTestSession& s;
  Tfrm_zlstcomp comp;
  explicit ListFixture(KvTestSession& session, const QString& pgm) : s(session) {
    // Reset comes first so the program id and datasets set next are not cleared by it.
    comp.ResetProperties();
    comp.Pgm->LstFormPgmID = pgm;
    comp.MasterData->DataSet = s.zdm().cds_MasterList;
    comp.DetailData->DataSet = s.zdm().cds_DetailList;
  }
};
}  // namespace

// ---- Parameters without a server ---------------------------------------------------

TEST(ListRules, PresetsWinFirstRowWinsAlwaysKeysTakeTheLast) {
  // Values preset on the component outrank the parameter rows: the caption and table set here
  // survive the FORMCAPTION and MASTERTABLE rows.
  Tfrm_zlstcomp c;
  c.ResetProperties();
  c.LstForm->Caption = "Preset caption";
  c.MasterData->TableName = "PRESET_TABLE";
  // Reads the component's presets into the params before any rows are applied.
  TZlstParams p = TZlstRules::FromComponent(c);
  // For a repeated key, MASTERORDERBY keeps its first row (ITEMNO), while MASTERSORT and
  // DETAILINVISIBLE take the last (Y). Key names match regardless of case: f12form fills fForm[3],
  // so F9 to F12 map to indexes 0 to 3.
  TZlstRules::ApplyParameterRows(p, {{"FORMCAPTION", "From table"},
                                     {"MASTERTABLE", "ITEM"},
                                     {"MASTERORDERBY", "ITEMNO"},
                                     {"MASTERORDERBY", "KEYNO"},
                                     {"MASTERSORT", "N"},
                                     {"MASTERSORT", "Y"},
                                     {"DETAILINVISIBLE", "N"},
                                     {"DETAILINVISIBLE", "Y"},
                                     {"F9CALLBY", "ZDTL"},  // never from the table
                                     {"f12form", "ZX"}});
  EXPECT_EQ(p.caption, "Preset caption");
  EXPECT_EQ(p.masterTable, "PRESET_TABLE");
  EXPECT_EQ(p.masterOrderBy, "ITEMNO");
  EXPECT_EQ(p.masterSort, "Y");
  EXPECT_EQ(p.detailInvisible, "Y");
  EXPECT_TRUE(p.fCallBy[0].isEmpty());
  EXPECT_EQ(p.fForm[3], "ZX");
}

// Unlike table rows, the XML text may set F9CALLBY and F10CALLBY.
TEST(ListRules, ProgramParameterTextReadsOnlyTheProgramsAttributes) {
  TZlstParams p;
  const QString xml =
      "<PgmParameter><OTHER MASTERTABLE=\"WRONG\"/>"
      "<CUSTLIST MASTERTABLE=\"CUSTOMER\" MASTERORDERBY=\"CUSTNO\" F9CALLBY=\"ZRPT\" F10CALLBY=\"ZDTL\""
      " MASTERGRIDCOL=\"编号,名称\"/></PgmParameter>";
  // Only the element named after the program is read, so OTHER's MASTERTABLE never lands.
  EXPECT_TRUE(TZlstRules::ApplyParameterXml(p, xml, "CUSTLIST"));
  EXPECT_EQ(p.masterTable, "CUSTOMER");
  EXPECT_EQ(p.masterOrderBy, "CUSTNO");
  EXPECT_EQ(p.fCallBy[0], "ZRPT");
  EXPECT_EQ(p.fCallBy[1], "ZDTL");
  EXPECT_EQ(p.masterGrid, "编号,名称");
  TZlstParams q;
  // An unknown program or malformed XML returns false and leaves the params as they were, as the
  // empty masterTable shows.
  EXPECT_FALSE(TZlstRules::ApplyParameterXml(q, xml, "NOSUCH"));
  EXPECT_FALSE(TZlstRules::ApplyParameterXml(q, "<broken", "CUSTLIST"));
  EXPECT_TRUE(q.masterTable.isEmpty());
}

// Shows the order of the checks. Caption comes before master table, since the first case clears
// both and gets the caption error. Then come order by, the detail dataset, detail order by, link
// field, and the link field's presence in each select list.
TEST(ListRules, ValidationStopsAtTheFirstFailure) {
  struct Case {
    std::function<void(TZlstParams&)> change;
    bool detailDataset;
    QString message;
  } cases[] = {
      {[](TZlstParams& p) { p.caption.clear(); p.masterTable.clear(); }, true, "Parameter: FORMCAPTION setup Error."},
      {[](TZlstParams& p) { p.masterTable.clear(); }, true, "Parameter: MASTERTABLE setup Error."},
      {[](TZlstParams& p) { p.masterOrderBy.clear(); }, true, "Parameter: MASTERORDERBY setup Error."},
      {[](TZlstParams& p) { p.detailTable = "D"; }, false, "Detail List dataset: setup Error."},
      {[](TZlstParams& p) { p.detailTable = "D"; }, true, "Parameter: DETAILORDERBY setup Error."},
      {[](TZlstParams& p) { p.detailTable = "D"; p.detailOrderBy = "LINENO"; }, true,
       "Parameter: LINKFIELD setup Error."},
      {[](TZlstParams& p) {
         // An empty detailSelect passes, and the master select holds the link field, so this case
         // expects no error.
         p.detailTable = "D"; p.detailOrderBy = "LINENO"; p.linkField = "ITEMNO";
         p.masterSelect = "KEYNO,ITEMNO,DESCRIPTION";
       },
       true, ""},
      {[](TZlstParams& p) {
         // The link field ITEMNO is missing from the master select list, so this fails even though
         // the detail side is complete.
         p.detailTable = "D"; p.detailOrderBy = "LINENO"; p.linkField = "ITEMNO"; p.masterSelect = "KEYNO,DESCRIPTION";
       },
       true, "Parameter: MASTERSELECTCOL do not contain field: ITEMNO setup Error."},
      {[](TZlstParams& p) {
         // The master select is satisfied here, so the failure can only come from the detail
         // select list lacking ITEMNO.
         p.detailTable = "D"; p.detailOrderBy = "LINENO"; p.linkField = "ITEMNO"; p.masterSelect = "ITEMNO";
         p.detailSelect = "LINENO,QTY";
       },
       true, "Parameter: DETAILSELECTCOL do not contain field: ITEMNO setup Error."},
      // Names are written into statements: anything but a plain name is refused.
      {[](TZlstParams& p) { p.masterTable = "ITEM; drop table X"; }, true, "MASTERTABLE"},
      {[](TZlstParams& p) { p.masterOrderBy = "ITEMNO desc"; }, true, "MASTERORDERBY"},
  };
  // Each case gets a fresh complete set of params, so the failures do not pile up.
  for (const Case& c : cases) {
    TZlstParams p = Complete();
    c.change(p);
    // ErrorOf yields the thrown message, or an empty string when nothing is thrown.
    const QString got = ErrorOf([&] { TZlstRules::Validate(p, c.detailDataset); });
    // Expected texts under 15 characters are matched as substrings. These are the refused-name
    // cases, where only the parameter name in the message is pinned down.
    if (c.message.isEmpty())
      EXPECT_TRUE(got.isEmpty()) << got.toStdString();
    else
      EXPECT_TRUE(got == c.message || (c.message.size() < 15 && got.contains(c.message))) << got.toStdString();
  }
}

TEST(ListRules, GridLayout) {
  // View items take the form FIELD or FIELD:width. A grid title of NODISPLAY hides its column, and
  // the order field matches regardless of case, so keyno marks KEYNO.
  TZlstLayout l = TZlstRules::LayoutGridColumns("ITEMNO:80,DESCRIPTION,KEYNO:wide", "编号,NODISPLAY,Key", "keyno");
  ASSERT_EQ(l.columns.size(), 3);
  EXPECT_EQ(l.columns[0].field, "ITEMNO");
  EXPECT_EQ(l.columns[0].width, 80);
  EXPECT_EQ(l.columns[0].title, "编号");
  EXPECT_FALSE(l.columns[1].visible);
  // The width text "wide" does not parse as an integer, so the width stays -1 rather than raising
  // an error.
  EXPECT_EQ(l.columns[2].width, -1);  // not an integer: ignored
  EXPECT_TRUE(l.columns[2].orderBy);
  EXPECT_FALSE(l.columns[0].orderBy);
  // A title list of "*" keeps the columns as they are, while an empty title list takes every
  // field.
  EXPECT_TRUE(TZlstRules::LayoutGridColumns("A,B", "*", "A").keepColumns);
  EXPECT_TRUE(TZlstRules::LayoutGridColumns("A,B", "", "A").allFields);
  // No trimming: an empty item counts.
  EXPECT_EQ(TZlstRules::LayoutGridColumns("A,", "X,Y", "A").columns.size(), 2);
  // The counts must match: two view items against three titles raises an error naming both lists
  // and their sizes.
  EXPECT_EQ(ErrorOf([] { TZlstRules::LayoutGridColumns("A,B", "X,Y,Z", "A"); }),
            "No. of string parameter not matched: A,B (2) <>X,Y,Z (3)");
}

TEST(ListRules, QueriesCountsAndHints) {
  const QString base = "select * from ITEM where 1=1 ";
  // The placeholder filter "1=2" is dropped here, so the query returns rows. With an empty search,
  // only the order by is appended.
  EXPECT_EQ(TZlstRules::BuildQueryText(base, "1=2", "", "ITEMNO"), base + " order by ITEMNO");
  // Filter and search are each joined with " and ", and an empty order field adds no order by. The
  // base already ends in a space, hence the double spaces.
  EXPECT_EQ(TZlstRules::BuildQueryText(base, "STATUS='O'", "ITEMNO like 'A%'", ""),
            base + " and STATUS='O' and ITEMNO like 'A%'");
  // Thousands are grouped with commas, and the language code chooses the word: "E" gives records,
  // "C" gives the Chinese text.
  EXPECT_EQ(TZlstRules::RecordCountText(1234567, "E"), "1,234,567 records");
  EXPECT_EQ(TZlstRules::RecordCountText(0, "C"), "0 条记录");
  // "1=2" alone is shown as is. Next to a search it is dropped, and otherwise both parts are
  // joined with " and ".
  EXPECT_EQ(TZlstRules::ResultHint("1=2", ""), "Query Result: 1=2");
  EXPECT_EQ(TZlstRules::ResultHint("A=1", "B=2"), "Query Result: A=1 and B=2");
  EXPECT_EQ(TZlstRules::ResultHint("1=2", "B=2"), "Query Result: B=2");
}

TEST(ListRules, RightsEnableButtons) {
  TZlstParams p = Complete();
  // The child form enables New through Copy, the report form enables Report, and fForm[0] with
  // fCaption[0] enable and label F9.
  p.childForm = "ITEMDTL";
  p.reportForm = "ITEMRPT";
  p.fForm[0] = "F9P";
  p.fCaption[0] = "Stock";
  auto enabled = [](const QVector<TZlstButtonState>& s) {
    QString out;
    // The twelve flags become a Y/N string, one character per button in button order.
    for (int i = 0; i < 12; ++i) out += s[i].enabled ? 'Y' : 'N';
    return out;
  };
  // Empty list: edit, delete, cancel, view and copy stay off.
  EXPECT_EQ(enabled(TZlstRules::ButtonStates(p, "YYYYYYYYYYYY", "", true)), "YYNNNNNYYNNN");
  EXPECT_EQ(enabled(TZlstRules::ButtonStates(p, "YYYYYYYYYYYY", "", false)), "YYYYYYYYYNNN");
  // A rights character of N switches its button off whatever the params say. An empty rights
  // string switches all twelve off.
  EXPECT_EQ(enabled(TZlstRules::ButtonStates(p, "YYNNNNYNNNNN", "", false)), "YYNNNNYNNNNN");
  EXPECT_EQ(enabled(TZlstRules::ButtonStates(p, "", "", false)), "NNNNNNNNNNNN");
  TZlstParams bare = Complete();
  const auto noChild = TZlstRules::ButtonStates(bare, "YYYYYYYYYYYY", "", false);
  // Without a child form, report form or F-key form, only the first of the twelve stays on.
  // Advance search is off while Exit stays on.
  EXPECT_EQ(enabled(noChild), "YNNNNNNNNNNN");
  EXPECT_FALSE(noChild[int(TZlstButton::AdvanceSearch)].enabled);
  EXPECT_TRUE(noChild[int(TZlstButton::Exit)].enabled);

  // Hints are comma-separated in button order, and an empty item leaves that hint empty.
  const auto s = TZlstRules::ButtonStates(p, "YYYYYYYYYYYY", "h,n,e,d,c,v,cp,pr,Stock Card,,,", false);
  EXPECT_EQ(s[int(TZlstButton::New)].hint, "n");
  EXPECT_EQ(s[int(TZlstButton::Report)].hint, "pr");
  // The F9 hint gets the key name appended, while the button caption comes from fCaption[0].
  EXPECT_EQ(s[int(TZlstButton::F9)].hint, "Stock Card (F9)");
  EXPECT_EQ(s[int(TZlstButton::F9)].caption, "Stock");
  EXPECT_TRUE(s[int(TZlstButton::F10)].hint.isEmpty());

  // Keys follow their buttons; the direct prints follow the print button.
  EXPECT_EQ(TZlstRules::ActionForKey(Qt::Key_F3, Qt::NoModifier, false), TZlstAction::Edit);
  EXPECT_EQ(TZlstRules::ActionForKey(Qt::Key_P, Qt::ControlModifier, false), TZlstAction::PrintPrinter);
  EXPECT_EQ(TZlstRules::ActionForKey(Qt::Key_Return, Qt::ControlModifier, false), TZlstAction::None);
  EXPECT_EQ(TZlstRules::ActionForKey(Qt::Key_Return, Qt::ControlModifier, true), TZlstAction::Ok);
  EXPECT_EQ(TZlstRules::ActionForKey(Qt::Key_Return, Qt::NoModifier, true), TZlstAction::QuickSearch);
  // The actions are checked against the same button states. Edit is refused on an empty list, and
  // the file print follows the Report button, which stays on.
  const auto empty = TZlstRules::ButtonStates(p, "YYYYYYYYYYYY", "", true);
  EXPECT_FALSE(TZlstRules::ActionAllowed(TZlstAction::Edit, empty, false));
  EXPECT_TRUE(TZlstRules::ActionAllowed(TZlstAction::PrintFile, empty, false));
  EXPECT_FALSE(TZlstRules::ActionAllowed(TZlstAction::Ok, empty, false));
}

// Cells and the title pass through HTML escaping of <, > and &, and the apostrophe is left as is.
// A row of nulls must still render.
TEST(ListRules, HtmlExportEscapesAndShowsAmounts) {
  TZlstExportTable t;
  t.title = "Items <all>";
  t.headers = {"编号", "Amount"};
  t.kinds = {KvFieldKind::String, KvFieldKind::Money};
  t.rows = {{"<b>&'", 1234.5}, {QVariant(), QVariant()}};
  const QString h = TZlstRules::ExportHtml(t);
  EXPECT_TRUE(h.contains("<th>编号</th>"));
  EXPECT_TRUE(h.contains("&lt;b&gt;&amp;'"));
  // A Money cell is shown with grouping and two decimals: 1234.5 becomes 1,234.50.
  EXPECT_TRUE(h.contains("1,234.50"));
  EXPECT_FALSE(h.contains("<b>"));
}

// ---- Set-up and data on a real server ------------------------------------------------

TEST(ListRulesServer, SetupReadsParametersSettingsAndOpensEmptyThenLoadsDetail) {
  KvTestSession s;
  MakeTables(s);
  // DETAILSORT N makes the detail load in descending order, as the first detail row asserted below
  // shows.
  for (auto [k, v] : {std::pair{"FORMCAPTION", "测试列表"}, {"MASTERTABLE", "LT_MAS"}, {"MASTERORDERBY", "KEYNO"},
                      {"MASTERSELECTCOL", "KEYNO,ITEMNO,DESCRIPTION,AMT"}, {"DETAILTABLE", "LT_DET"},
                      {"DETAILORDERBY", "LINENO"}, {"DETAILSORT", "N"}, {"LINKFIELD", "ITEMNO"},
                      {"CHILDFORM", "LTDTL"}})
    Param(s, "LTLIST", k, v);
  // No default.ini is written, so the packet size and the other settings below are defaults.
  ListFixture f(s, "LTLIST");
  TZlstRules r(KvContext::Framework());
  r.Setup(f.comp);
  EXPECT_EQ(r.Params().caption, "测试列表");
  EXPECT_EQ(r.KeyField, "KEYNO");
  // Defaults without local settings: packets of 15 rows, the placeholder filter "1=2" so the list
  // opens empty, and print option N.
  EXPECT_EQ(r.PacketSize, 15);
  EXPECT_EQ(r.CurrentFilter, "1=2");
  EXPECT_EQ(r.DocPrintOption, "N");
  EXPECT_TRUE(r.DetailShown());
  // The select list comes from MASTERSELECTCOL, and "where 1=1 " gives later conditions a base to
  // append " and ..." to.
  EXPECT_EQ(r.BaseSelect, "select KEYNO,ITEMNO,DESCRIPTION,AMT from LT_MAS where 1=1 ");

  TdbOClientDataset* m = s.zdm().cds_MasterList;
  // The initial query keeps "1=2" and asks for "first 0". It returns no rows but still defines the
  // fields.
  EXPECT_EQ(r.InitialQuery(), "select first 0 KEYNO,ITEMNO,DESCRIPTION,AMT from LT_MAS where 1=1  and 1=2 order by KEYNO");
  r.OpenMaster(m, r.InitialQuery(), r.PacketSize);
  EXPECT_EQ(m->RecordCount(), 0);  // opens empty
  EXPECT_TRUE(m->HasField("DESCRIPTION"));
  // BuildQuery drops the "1=2" placeholder, so all three rows arrive.
  r.OpenMaster(m, r.BuildQuery(r.CurrentFilter, "", r.KeyField), r.PacketSize);
  ASSERT_EQ(m->RecordCount(), 3);  // "1=2" is dropped once rows are asked for
  m->First();
  // K1's ITEMNO is A1, whose two lines come back in descending LINENO order, with LINENO 2 first.
  r.LoadDetail(*m, s.zdm().cds_DetailList);
  ASSERT_EQ(s.zdm().cds_DetailList->RecordCount(), 2);
  EXPECT_EQ(s.zdm().cds_DetailList->Value(0, s.zdm().cds_DetailList->FieldIndex("LINENO")).toInt(), 2);

  // A detail title clicked orders the next load.
  r.SetDetailOrderBy("QTY");
  r.LoadDetail(*m, s.zdm().cds_DetailList);
  EXPECT_EQ(s.zdm().cds_DetailList->Value(0, s.zdm().cds_DetailList->FieldIndex("LINENO")).toInt(), 2);
  EXPECT_TRUE(s.zdm().cds_DetailList->SqlText().endsWith("order by QTY desc"));
  // The column name goes into the statement text, so anything but a plain name is refused with an
  // error.
  EXPECT_FALSE(ErrorOf([&] { r.SetDetailOrderBy("QTY; delete from LT_DET"); }).isEmpty());

  // Locate searches the key field regardless of case. K3 is the third row, and RecNo is
  // zero-based, hence 2.
  EXPECT_TRUE(r.Locate(m, "k3"));
  EXPECT_EQ(m->RecNo(), 2);
  // The condition quotes the current key value, and the caption appends the action to the form
  // caption.
  const TZlstEntryRequest e = r.EntryRequest(TZlstAction::Edit, *m);
  EXPECT_EQ(e.condition, "KEYNO='K3'");
  EXPECT_EQ(e.mode, Tdostatus::doEdit);
  EXPECT_EQ(e.caption, "测试列表 - Edit");
  // New has no current row to point at, so it gets the empty-result condition "1=2".
  EXPECT_EQ(r.EntryRequest(TZlstAction::New, *m).condition, "1=2");
}

// Two programs keep their amounts to 2 decimals as the rows arrive: the
// master's PAYAMOUNT of JOBPAYHDR (every packet), the detail amounts of APPLYHDR.
TEST(ListRulesServer, ProgramRoundingOfFetchedAmounts) {
  // Rounding to two decimals is tied to the program id. Under JOBPAYHDR it applies to the master's
  // PAYAMOUNT, under APPLYHDR to the detail's CAC_AMT and ARD_APPLY but not QTY.
  KvTestSession s;
  s.exec("create table LT_PAY (KEYNO varchar(10) not null primary key, PAYAMOUNT double precision)");
  s.exec("create table LT_APPLY (KEYNO varchar(10), CAC_AMT double precision, ARD_APPLY double precision,"
         " QTY double precision)");
  for (const char* row : {"('P1', 1.005)", "('P2', 2.3449)", "('P3', null)"}) s.exec(QString("insert into LT_PAY values ") + row);
  s.exec("insert into LT_APPLY values ('P1', 10.126, 0.333333, 1.23456)");
  for (const char* pgm : {"JOBPAYHDR", "APPLYHDR"})
    for (auto [k, v] : {std::pair{"FORMCAPTION", "P"}, {"MASTERTABLE", "LT_PAY"}, {"MASTERORDERBY", "KEYNO"},
                        {"DETAILTABLE", "LT_APPLY"}, {"DETAILORDERBY", "KEYNO"}, {"LINKFIELD", "KEYNO"}})
      Param(s, pgm, k, v);
  TdbOClientDataset* m = s.zdm().cds_MasterList;
  TdbOClientDataset* d = s.zdm().cds_DetailList;
  auto value = [](TdbOClientDataset* ds, int row, const char* f) { return ds->Value(row, ds->FieldIndex(f)); };
  {
    ListFixture f(s, "JOBPAYHDR");
    TZlstRules r(KvContext::Framework());
    r.Setup(f.comp);
    // WatchMaster lets the rules round each packet as it arrives.
    r.WatchMaster(m);
    // With a packet size of 1 the open brings one row, and the two fetches bring the other two.
    r.OpenMaster(m, "select KEYNO, PAYAMOUNT from LT_PAY order by KEYNO", 1);
    ASSERT_TRUE(m->FetchNextPacket());
    ASSERT_TRUE(m->FetchNextPacket());
    // 1.005 arrives as 1.01 and 2.3449 as 2.34. A null stays null.
    EXPECT_EQ(value(m, 0, "PAYAMOUNT").toDouble(), 1.01);
    EXPECT_EQ(value(m, 1, "PAYAMOUNT").toDouble(), 2.34);
    EXPECT_TRUE(value(m, 2, "PAYAMOUNT").isNull());
    // The rounding is not recorded as an edit, so the dataset has no pending changes.
    EXPECT_EQ(m->ChangeCount(), 0);
    // JOBPAYHDR does not round the detail, so 10.126 is left untouched.
    r.LoadDetail(*m, d);  // not this program's rule
    EXPECT_EQ(value(d, 0, "CAC_AMT").toDouble(), 10.126);
  }
  // Rules gone, rows as the server sends them.
  ListFixture f(s, "APPLYHDR");
  TZlstRules r(KvContext::Framework());
  r.Setup(f.comp);
  // A packet size of 0 reads all rows in one go.
  r.OpenMaster(m, "select KEYNO, PAYAMOUNT from LT_PAY order by KEYNO", 0);
  EXPECT_EQ(value(m, 0, "PAYAMOUNT").toDouble(), 1.005);
  r.LoadDetail(*m, d);
  // APPLYHDR rounds CAC_AMT 10.126 to 10.13 and ARD_APPLY 0.333333 to 0.33, leaves QTY as read,
  // and does not round the master.
  EXPECT_EQ(value(d, 0, "CAC_AMT").toDouble(), 10.13);
  EXPECT_EQ(value(d, 0, "ARD_APPLY").toDouble(), 0.33);
  EXPECT_EQ(value(d, 0, "QTY").toDouble(), 1.23456);
}

TEST(ListRulesServer, LocalSettingsAndLoadAllOverride) {
  KvTestSession s;
  MakeTables(s);
  for (auto [k, v] : {std::pair{"FORMCAPTION", "L"}, {"MASTERTABLE", "LT_MAS"}, {"MASTERORDERBY", "KEYNO"}})
    Param(s, "LTLIST", k, v);
  ListFixture f(s, "LTLIST");
  // Local settings live in default.ini in the session's work folder, in a section named after the
  // program id.
  const QString ini = QDir(s.workFolder()).filePath("default.ini");
  zsub::WriteIniValue(ini, "LTLIST", "Packet Size", "40");
  zsub::WriteIniValue(ini, "LTLIST", "Table Sort Order", "D");
  zsub::WriteIniValue(ini, "LTLIST", "Doc Print Option", "S");
  {
    TZlstRules r(KvContext::Framework());
    r.Setup(f.comp);
    EXPECT_EQ(r.PacketSize, 40);
    EXPECT_TRUE(r.Descending);
    EXPECT_EQ(r.DocPrintOption, "S");
    // Table Sort Order D gives Descending, so the initial query orders by the key with desc.
    EXPECT_TRUE(r.InitialQuery().endsWith("order by KEYNO desc"));
    // Widths the user dragged come back per program.
    r.SaveWidth("Master", "ITEMNO", 90);
    r.SaveWidth("Master", "KEYNO", 50);
    // Saving ITEMNO again updates its width in place: two entries remain, and ITEMNO keeps first
    // place with 120.
    r.SaveWidth("Master", "ITEMNO", 120);
    const auto w = r.SavedWidths("Master");
    ASSERT_EQ(w.size(), 2);
    EXPECT_EQ(w[0], qMakePair(QString("ITEMNO"), 120));
  }
  zsub::WriteIniValue(ini, "LTLIST", "Packet Size", "many");
  // An unreadable packet size together with the load-all override yields a packet size of 0 and
  // the filter "1=1". The override is turned off again at the end of the test.
  s.global().setLoadAllRecordOverride(true);
  TZlstRules r(KvContext::Framework());
  r.Setup(f.comp);
  EXPECT_EQ(r.PacketSize, 0);
  EXPECT_EQ(r.CurrentFilter, "1=1");  // opens with every row
  r.OpenMaster(s.zdm().cds_MasterList, r.InitialQuery(), r.PacketSize);
  EXPECT_EQ(s.zdm().cds_MasterList->RecordCount(), 3);
  s.global().setLoadAllRecordOverride(false);
}

TEST(ListRulesServer, ProgramParameterTextReplacesTheTableRows) {
  KvTestSession s;
  MakeTables(s);
  // While the session holds program parameter text, these ML_PARAMETER rows are not consulted, so
  // the bad table name never reaches a query.
  Param(s, "LTLIST", "MASTERTABLE", "NO_SUCH_TABLE");  // not read in this mode
  s.exec("insert into ML_PGM (PROGRAMID, DESCRIPTION, PRINTDOCOPTION) values ('LTLIST', 'Items from ML_PGM', 'P')");
  s.global().setPgmParameter(
      "<PgmParameter><LTLIST FORMCAPTION=\"ignored\" MASTERTABLE=\"LT_MAS\" MASTERORDERBY=\"KEYNO\""
      " F10CALLBY=\"ZDTL\" F10FORM=\"LTF10\"/></PgmParameter>");
  ListFixture f(s, "LTLIST");
  TZlstRules r(KvContext::Framework());
  // The parameter text is cleared right after Setup, which shows Setup has already read what it
  // needs.
  r.Setup(f.comp);
  s.global().setPgmParameter("");
  // Caption and print option come from the ML_PGM row, not from the XML's FORMCAPTION.
  EXPECT_EQ(r.Params().caption, "Items from ML_PGM");
  EXPECT_EQ(r.Params().masterTable, "LT_MAS");
  EXPECT_EQ(r.DocPrintOption, "P");
  // F10 "ZDTL": an entry window on the key column.
  TdbOClientDataset* m = s.zdm().cds_MasterList;
  r.OpenMaster(m, r.BuildQuery(r.CurrentFilter, "", r.KeyField), 0);
  m->First();
  // F10CALLBY ZDTL makes an entry request for the F10FORM program, linked on the key column of the
  // current row (K1) and opened in edit mode.
  const TZlstFunctionKey k = r.FunctionKey(10, *m);
  EXPECT_EQ(k.kind, TZlstFunctionKey::Entry);
  EXPECT_EQ(k.entry.program, "LTF10");
  EXPECT_EQ(k.entry.linkField, "KEYNO");
  EXPECT_EQ(k.entry.condition, "KEYNO='K1'");
  EXPECT_EQ(k.entry.mode, Tdostatus::doEdit);
}

TEST(ListRulesServer, SetupErrors) {
  KvTestSession s;
  Tfrm_zlstcomp c;
  c.ResetProperties();
  TZlstRules r(KvContext::Framework());
  // Setup checks the master dataset first, then the program id, then the parameters, and throws
  // the first failure.
  EXPECT_EQ(ErrorOf([&] { r.Setup(c); }), "主表数据源设置错误!");
  c.MasterData->DataSet = s.zdm().cds_MasterList;
  EXPECT_EQ(ErrorOf([&] { r.Setup(c); }), "程序模块编号设置错误!");
  c.Pgm->LstFormPgmID = "NOPARMS";
  EXPECT_EQ(ErrorOf([&] { r.Setup(c); }), "Parameter: FORMCAPTION setup Error.");
}

// ---- The window, driven through the real server ---------------------------------------

#include <QApplication>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include "CommonPgm/zsub_ui.h"
#include "forms/frm_zlst.h"
#include "forms/frm_zlstsearch.h"
#include "forms/kvexport.h"
#include "forms/qvdbgrid.h"
#include "forms_support.h"

namespace {
// Keeps every message box text shown while the object lives and answers Yes. The hook captures
// this, so a Boxes must stay where it was built.
struct Boxes {
  QStringList texts;
  zsub::ScopedShowMsgHook hook{[this](const QString& t, int) {
    texts << t;
    return int(QMessageBox::Yes);
  }};
};

void ListParams(KvTestSession& s) {
  MakeTables(s);
  // The view column list hides ITEMNO (NODISPLAY) and gives KEYNO a width of 70. There is no
  // MASTERFILTER, so the window opens empty.
  for (auto [k, v] : {std::pair{"FORMCAPTION", "测试列表"}, {"MASTERTABLE", "LT_MAS"}, {"MASTERORDERBY", "KEYNO"},
                      {"MASTERVIEWCOL", "KEYNO:70,ITEMNO,DESCRIPTION,AMT"}, {"MASTERGRIDCOL", "编号,NODISPLAY,描述,金额"},
                      {"DETAILTABLE", "LT_DET"}, {"DETAILORDERBY", "LINENO"}, {"LINKFIELD", "ITEMNO"},
                      {"CHILDFORM", "LTNOWINDOW"}})
    Param(s, "LTLIST", k, v);
  // Rights grant the first eight buttons: F9 and the later keys stay off.
  s.global().setPgmFunkey("YYYYYYYYNNNN");
  s.global().setPgmFunList("");
}

void Search(Tfrm_zlst& w, const QString& text) {
  // Focus goes to the search box before the text is set, so Return runs a search.
  w.Edit_search->setFocus();
  w.Edit_search->setText(text);
  PressKey(&w, Qt::Key_Return);
}
}  // namespace

TEST(ListWindow, OpensEmptySearchesByRightsAndShowsDetail) {
  KvTestSession s;
  ListParams(s);
  ListFixture f(s, "LTLIST");
  Tfrm_zlst w(&f.comp);
  w.show();
  EXPECT_TRUE(w.windowTitle().contains("测试列表"));
  // Status panel 1 shows the record count, and the last panel shows the program id.
  EXPECT_EQ(w.StatusText(1), "0 条记录");
  EXPECT_EQ(w.StatusText(w.LastPanel()), "LTLIST");
  EXPECT_TRUE(w.btn_new->isEnabled());
  EXPECT_FALSE(w.btn_edit->isEnabled());
  EXPECT_FALSE(w.btn_ok->isVisible());
  // Grid layout: titles, a hidden column, a width.
  KvDatasetModel* m = w.Grid_master->Model();
  ASSERT_EQ(m->columnCount(), 4);
  EXPECT_EQ(m->Title(0), "编号");
  // ITEMNO, the second column, is hidden by its NODISPLAY title, yet it still counts in the
  // model's four columns.
  EXPECT_TRUE(w.Grid_master->isColumnHidden(1));
  EXPECT_EQ(w.Grid_master->columnWidth(0), 70);

  // What the user types never changes the statement: quotes, % and Chinese,
  // here on the description (its title clicked).
  emit w.Grid_master->horizontalHeader()->sectionClicked(2);
  EXPECT_EQ(w.Rules().SearchColumn, "DESCRIPTION");
  // The typed text is searched as data, not as statement text. The injection text matches no row,
  // "50%" and "_" match only literally, "苹果" finds K1, and an empty search gives no rows, all
  // without a box.
  for (auto [text, rows] : {std::pair{"'; drop table LT_MAS --", 0}, {"50%", 1}, {"苹果", 1}, {"_", 0}, {"", 0}}) {
    Boxes boxes;
    Search(w, text);
    EXPECT_EQ(s.zdm().cds_MasterList->RecordCount(), rows) << text;
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
  }
  // The table still has its three rows after the search that carried a drop statement.
  EXPECT_EQ(s.scalar("select count(*) from LT_MAS").toInt(), 3);

  emit w.Grid_master->horizontalHeader()->sectionClicked(0);
  // On the key column the text "k" is upper-cased and matched anywhere in the key, so K1 to K3 all
  // match.
  Search(w, "k");  // containing, upper-cased: every row
  EXPECT_EQ(s.zdm().cds_MasterList->RecordCount(), 3);
  EXPECT_EQ(w.StatusText(1), "3 条记录");
  EXPECT_TRUE(w.btn_edit->isEnabled());
  // F9 stays off despite the F-key settings, because the rights string denies it.
  EXPECT_FALSE(w.btn_F9->isEnabled());
  EXPECT_TRUE(w.Grid_master->toolTip().startsWith("Query Result: KEYNO containing 'K'"));
  // The detail follows the master's row.
  EXPECT_EQ(s.zdm().cds_DetailList->RecordCount(), 2);
  // Moving to K2 reloads the detail once events are processed: B2 has a single line.
  s.zdm().cds_MasterList->SetRecNo(1);
  QApplication::processEvents();
  EXPECT_EQ(s.zdm().cds_DetailList->RecordCount(), 1);

  // An entry program without a registered window says so.
  Boxes boxes;
  // F3 asks for the edit entry. The box names both the program and the window class it looked for.
  PressKey(&w, Qt::Key_F3);
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].contains("LTNOWINDOW") && boxes.texts[0].contains("Tfrm_LTNOWINDOW"))
      << boxes.texts[0].toStdString();
  // After the failed action the window is no longer busy and the menu panel is enabled again.
  EXPECT_FALSE(w.ActionBusy());
  EXPECT_TRUE(w.Panel_menu->isEnabled());
  // F9 without its right does nothing.
  PressKey(&w, Qt::Key_F9);
  EXPECT_EQ(boxes.texts.size(), 1);
  w.hide();
}

// "<<" reads packet after packet although the detail is read in between
// (the server keeps one paged select per connection).
TEST(ListWindow, PagesWhileTheDetailFollowsTheRow) {
  KvTestSession s;
  ListParams(s);
  // MASTERFILTER 1=1 with a packet size of 1 makes the window open with exactly one row.
  Param(s, "LTLIST", "MASTERFILTER", "1=1");  // opens with its first packet
  zsub::WriteIniValue(QDir(s.workFolder()).filePath("default.ini"), "LTLIST", "Packet Size", "1");
  ListFixture f(s, "LTLIST");
  // The connection the data module's dataset holds before the window exists.
  TdbOClientConnection* shared = f.comp.MasterData->DataSet->ClientConnection;
  {
    Tfrm_zlst w(&f.comp);
    w.show();
    Boxes boxes;
    TdbOClientDataset* m = s.zdm().cds_MasterList;
    EXPECT_EQ(m->RecordCount(), 1);
    for (int rows : {2, 3}) {
      // Each click fetches one more packet. The detail is reloaded in between, and the cursor
      // stays on K1, so the detail keeps its two lines.
      w.btn_getnextpacket->click();
      EXPECT_EQ(m->RecordCount(), rows);
      EXPECT_EQ(s.zdm().cds_DetailList->RecordCount(), 2);  // K1's two lines: the cursor stays on the first row
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
  }
  // The data module's dataset has its shared connection back.
  EXPECT_EQ(f.comp.MasterData->DataSet->ClientConnection, shared);
}

// The keys keep working without a click: arrows move through the list from
// the search box where every action leaves the focus, and after an action
// whose box closed onto another window the list is the active window again,
// where Esc closes it.
TEST(ListWindow, KeysReachTheListAfterAnActionWithoutAClick) {
  KvTestSession s;
  ListParams(s);
  Param(s, "LTLIST", "MASTERFILTER", "1=1");
  ListFixture f(s, "LTLIST");
  Tfrm_zlst w(&f.comp);
  w.show();
  QApplication::setActiveWindow(&w);
  TdbOClientDataset* m = s.zdm().cds_MasterList;
  ASSERT_EQ(m->RecordCount(), 3);
  w.Edit_search->setFocus();
  // From the search box, Down moves the master cursor from row 0 to 1, and PageDown stops at the
  // last of the three rows.
  PressKey(&w, Qt::Key_Down);
  EXPECT_EQ(m->RecNo(), 1);
  PressKey(&w, Qt::Key_PageDown);
  EXPECT_EQ(m->RecNo(), 2);
  PressKey(&w, Qt::Key_Up);
  EXPECT_EQ(m->RecNo(), 1);
  // The grid's current row follows the dataset, while keyboard focus stays in the search box.
  EXPECT_EQ(w.Grid_master->currentIndex().row(), 1);
  EXPECT_EQ(w.focusWidget(), w.Edit_search);

  {
    // The entry program has no window: a box, and meanwhile another window
    // took the activation.
    QWidget other;
    Boxes boxes;
    // Declared after Boxes, this hook records into the same list and also activates another window
    // before returning, standing in for a box that closed onto a different window.
    zsub::ScopedShowMsgHook hook{[&](const QString& t, int) {
      boxes.texts << t;
      other.show();
      QApplication::setActiveWindow(&other);
      return int(QMessageBox::Ok);
    }};
    PressKey(&w, Qt::Key_F3);
    EXPECT_EQ(boxes.texts.size(), 1);
    // Once events are processed, the list must be active again with focus back in its search box.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), w.Edit_search);
  }
  PressKey(&w, Qt::Key_Down);
  EXPECT_EQ(m->RecNo(), 2);
  // Escape closes the list and rejects the dialog.
  PressKey(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), int(QDialog::Rejected));
}

// Ctrl+J runs the list's report at once to a report file for the current
// key: the archive and its job row, and the list stays on its row.
TEST(ListWindow, PrintToFileRunsTheReportForTheCurrentKey) {
  KvTestSession s;
  ListParams(s);
  Param(s, "LTLIST", "MASTERFILTER", "1=1");
  Param(s, "LTLIST", "REPORTFORM", "ZUSRMAS1");
  // All twelve rights, so the print actions are allowed.
  s.global().setPgmFunkey("YYYYYYYYYYYY");
  QTemporaryDir out;
  // Report files go under this temporary folder.
  s.global().setRptOutputPath(out.path());
  ListFixture f(s, "LTLIST");
  Tfrm_zlst w(&f.comp);
  w.show();
  Boxes boxes;
  TdbOClientDataset* m = s.zdm().cds_MasterList;
  ASSERT_TRUE(w.Rules().Locate(m, "K2"));
  // Ctrl+J writes the report to a file without asking and shows no box.
  PressKey(&w, Qt::Key_J, Qt::ControlModifier);
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
  // Exactly one job row is written. Its REPORTID is compared trimmed, and its OUTPUTPATH must name
  // an existing file under the output folder.
  const auto jobs = s.rows("select OUTPUTPATH, REPORTID, PRINTFLAG from ML_RPTJOB");
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(jobs[0][1].toString().trimmed(), "ZUSRMAS1");
  EXPECT_TRUE(QFile::exists(jobs[0][0].toString()));
  EXPECT_TRUE(jobs[0][0].toString().startsWith(out.path()));
  // Running the report leaves the cursor on K2.
  EXPECT_EQ(m->AsString("KEYNO"), "K2");
}

TEST(ListWindow, ExportsTheShownRowsAndKeepsDraggedWidths) {
  KvTestSession s;
  ListParams(s);
  ListFixture f(s, "LTLIST");
  Tfrm_zlst w(&f.comp);
  w.show();
  QStringList opened;
  // The opener hook records the path instead of opening the file, and is reset to an empty
  // function once the HTML checks are done.
  kvexport::SetFileOpener([&](const QString& p) {
    opened << p;
    return true;
  });
  // On an empty list the export only sets status text, and no file is opened.
  w.ExportHtml();  // empty list: nothing
  EXPECT_EQ(w.StatusText(0), "Dataset is empty, no print out");
  EXPECT_TRUE(opened.isEmpty());

  Search(w, "K");
  w.ExportHtml();
  ASSERT_EQ(opened.size(), 1);
  // The HTML goes to temp.html in the work folder.
  EXPECT_EQ(opened[0], QDir(s.workFolder()).filePath("temp.html"));
  QFile html(opened[0]);
  ASSERT_TRUE(html.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(html.readAll());
  // Titles come from MASTERGRIDCOL and amounts carry two decimals.
  EXPECT_TRUE(text.contains("苹果 apple") && text.contains("<th>描述</th>") && text.contains("12.50"));
  // A1 is K1's ITEMNO value, so its absence shows the hidden column is left out of the export.
  EXPECT_FALSE(text.contains("A1"));  // the hidden column stays out
  kvexport::SetFileOpener({});

  const QString xlsx = QDir(s.workFolder()).filePath("list.xlsx");
  // The chooser hook supplies the workbook path instead of a file dialog, and is reset right after
  // the click.
  Tfrm_zlst::SetXlsxPathChooser([&](const QString&) { return xlsx; });
  w.btn_export->click();
  Tfrm_zlst::SetXlsxPathChooser({});
  QFile book(xlsx);
  ASSERT_TRUE(book.open(QIODevice::ReadOnly));
  // A workbook is a zip archive, so its first two bytes are the zip signature "PK".
  EXPECT_TRUE(book.read(2) == "PK");

  // A width the user drags is kept for the program.
  w.Grid_master->horizontalHeader()->resizeSection(2, 133);
  TZlstRules r(KvContext::Framework());
  r.Setup(f.comp);
  const auto widths = r.SavedWidths("Master");
  ASSERT_EQ(widths.size(), 1);
  EXPECT_EQ(widths[0], qMakePair(QString("DESCRIPTION"), 133));
  w.hide();
  Tfrm_zlst again(&f.comp);
  EXPECT_EQ(again.Grid_master->columnWidth(2), 133);
}

TEST(ListWindow, LookupModePicksTheRowsValue) {
  KvTestSession s;
  ListParams(s);
  ListFixture f(s, "LTLIST");
  // In lookup mode the window searches LookupField and returns LookupResultField from the chosen
  // row.
  f.comp.LookupMode = true;
  f.comp.LookupField = "KEYNO";
  f.comp.LookupResultField = "DESCRIPTION";
  Tfrm_zlst w(&f.comp);
  w.show();
  // Lookup mode shows the OK button and hides the packet panel.
  EXPECT_TRUE(w.btn_ok->isVisible());
  EXPECT_FALSE(w.Panel_packet->isVisible());
  // "k2" is upper-cased and matched at the start of the key, so only K2 remains.
  w.SetLookupSearch("k2");  // begins with, upper-cased
  EXPECT_EQ(s.zdm().cds_MasterList->RecordCount(), 1);
  // Ctrl+Return accepts the window, and the result is K2's description, pear.
  PressKey(&w, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(w.result(), int(QDialog::Accepted));
  EXPECT_EQ(w.GetLookupResult(), "pear");
}

TEST(ListWindow, SetupErrorsAbortTheWindow) {
  KvTestSession s;
  MakeTables(s);
  for (auto [k, v] : {std::pair{"FORMCAPTION", "L"}, {"MASTERTABLE", "LT_MAS"}, {"MASTERORDERBY", "KEYNO"},
                      {"MASTERVIEWCOL", "KEYNO,ITEMNO"}, {"MASTERGRIDCOL", "A,B,C"}})
    Param(s, "LTBAD", k, v);
  for (auto [k, v] : {std::pair{"FORMCAPTION", "L"}, {"MASTERTABLE", "NO_SUCH_TABLE"}, {"MASTERORDERBY", "KEYNO"}})
    Param(s, "LTMISSING", k, v);
  ListFixture f(s, "LTBAD");
  // A column count mismatch is thrown out of the window's constructor, so no window is built.
  EXPECT_EQ(ErrorOf([&] { Tfrm_zlst w(&f.comp); }),
            "No. of string parameter not matched: KEYNO,ITEMNO (2) <>A,B,C (3)");
  // A table the database does not have: the server's message, no window.
  ListFixture g(s, "LTMISSING");
  Boxes boxes;
  bool failed = false;
  // A missing table surfaces as the server's error, thrown as either an abort or a user error.
  // Boxes catches any box shown on the way.
  try {
    Tfrm_zlst w(&g.comp);
  } catch (const zsub::Abort&) {
    failed = true;
  } catch (const zsub::UserError&) {
    failed = true;
  }
  EXPECT_TRUE(failed);
}

#include <QTimer>

#include "forms/frm_zdtl.h"
#include "forms/frm_zdtlmas.h"
#include "admin/frm_zcurrate.h"

namespace {
void TypeInto(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  for (QChar c : text) {
    // A key code of 0 with only the text makes the editor take each character as typed input, so
    // Chinese characters need no key of their own.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
}
}  // namespace

// The currency list of the seed: New opens the registered entry window in
// its host, and after the save the list is read again, the cursor is back on
// the row it was on and the new key is among the recent keys.
TEST(ListWindow, NewThroughTheEntryWindowRefreshesAndRemembersTheKey) {
  KvTestSession s;
  s.global().setPgmFunkey("YYYYYYYYYYYY");
  // ZCURMAS comes from the seed data, where MASTERFILTER 1=1 opens the list with its rows.
  ListFixture f(s, "ZCURMAS");
  Tfrm_zlst w(&f.comp);
  w.show();
  QApplication::setActiveWindow(&w);
  TdbOClientDataset* m = s.zdm().cds_MasterList;
  const int before = m->RecordCount();
  ASSERT_GT(before, 0);  // MASTERFILTER 1=1: the list opens with its rows
  // The cursor goes to the last row, so the test can check it returns there after the refresh.
  m->Last();
  const QString current = m->AsString("CURRENCYID");

  Boxes boxes;
  bool entered = false;
  // The host opens after its own requests: wait for its modal loop.
  QTimer poll;
  poll.setInterval(20);
  // The entry host opens only after its own requests, so the timer polls until it is the visible
  // active modal widget, then stops itself.
  QObject::connect(&poll, &QTimer::timeout, &w, [&] {
    auto* host = qobject_cast<Tfrm_zdtl*>(QApplication::activeModalWidget());
    if (!host || !host->isVisible()) return;
    poll.stop();
    QApplication::setActiveWindow(host);
    auto* code = host->findChild<QLineEdit*>("edt_currency");
    auto* desc = host->findChild<QLineEdit*>("edt_description");
    // If the editors are not found, the host closes with code 3 and entered stays false, which
    // fails the assertion below.
    if (!code || !desc) return host->done(3);
    entered = true;
    TypeInto(code, "xyz");
    TypeInto(desc, "测试币");
    // Ctrl+Return saves. Boxes answers Yes to any confirmation on the way.
    QKeyEvent save(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(desc, &save);
  });
  // Fallback after 20 s: closing any modal dialog lets the click return so the test fails instead
  // of hanging.
  QTimer::singleShot(20000, &w, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(3);
  });
  poll.start();
  // The click blocks in the host's modal loop, and the polling timer runs inside that loop.
  w.btn_new->click();
  ASSERT_TRUE(entered);
  // "xyz" is stored upper-cased as XYZ.
  EXPECT_EQ(s.scalar("select DESCRIPTION from ML_CUR where CURRENCYID='XYZ'").toString(), "测试币");
  EXPECT_EQ(m->RecordCount(), before + 1);
  EXPECT_EQ(m->AsString("CURRENCYID"), current);
  EXPECT_EQ(w.StatusText(0), "New record is success.");
  // After the save the new key appears among the recent keys, at position 1 or later.
  EXPECT_GE(w.SearchBar()->ComboLastUpdateKey->findText("XYZ"), 1);
  EXPECT_FALSE(w.ActionBusy());
  w.hide();
}

#include "shell/zlauncher.h"

// The currency list opened from the menu for a user whose rights lack delete
// and change status: those buttons stay off. F9 opens the rate window on the
// current currency; after its OK the list is read again on that currency.
TEST(ListWindow, RightsFromTheUserAndTheRateWindowOnF9) {
  KvTestSession s;
  // EUR gets a staff and time stamp, which the edit caption below shows.
  s.ownerExec("insert into ML_CUR (CURRENCYID, DESCRIPTION, LASTSTAFF, LASTUPDATE) values ('EUR', '欧元', 'ANN',"
         " '2011-01-31 08:05:00')");
  s.exec("insert into ML_CUR (CURRENCYID, DESCRIPTION) values ('USD', '美元')");
  s.exec("insert into ML_USR (USERID, NAME, LEVELNO, STATUS) values ('CLERK', 'Clerk', 10, 'O')");
  // The CLERK rights deny FUNCTION4, FUNCTION5 and FUNCTION10 to FUNCTION12, so delete, change
  // status and F10 are off, while F9 is granted.
  s.exec("insert into ML_SECU (USERID, PROGRAMID, FUNCTION1, FUNCTION2, FUNCTION3, FUNCTION4, FUNCTION5, FUNCTION6,"
         " FUNCTION7, FUNCTION8, FUNCTION9, FUNCTION10, FUNCTION11, FUNCTION12) values"
         " ('CLERK', 'ZCURMAS', 'Y', 'Y', 'Y', 'N', 'N', 'Y', 'Y', 'Y', 'Y', 'N', 'N', 'N')");
  s.global().setUserCode("CLERK");
  s.global().setCompCur("CNY");
  bool opened = false;
  // The hook takes over showing the list LaunchProgram opens and returns the previous hook, which
  // is put back afterwards. The opened flag shows the hook ran during the launch.
  const auto previous = SetOpenListHook([&](Tfrm_zlstcomp* comp) {
    opened = true;
    Tfrm_zlst w(comp);
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(w.btn_new->isEnabled());
    EXPECT_TRUE(w.btn_edit->isEnabled());
    EXPECT_FALSE(w.btn_del->isEnabled());
    EXPECT_FALSE(w.btn_chgstatus->isEnabled());
    EXPECT_TRUE(w.btn_F9->isEnabled());
    // The F9 caption comes from the ZCURMAS parameters.
    EXPECT_EQ(w.btn_F9->text(), "汇率");
    TdbOClientDataset* m = comp->MasterData->DataSet;
    EXPECT_TRUE(w.Rules().Locate(m, "EUR"));
    // The edit window's caption shows the stamp as the grid does.
    EXPECT_EQ(w.Rules().EntryRequest(TZlstAction::Edit, *m).caption,
              "Currency Maintenance - Edit, Last Update: ANN on 2011/01/31 08:05:00");

    Boxes boxes;
    QString shownKey, typed;
    QTimer poll;
    poll.setInterval(20);
    // Once the rate window is the visible active modal widget, the timer records the currency it
    // shows, types the rate and saves with Ctrl+Return.
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
      auto* rate = qobject_cast<Tfrm_zcurrate*>(QApplication::activeModalWidget());
      if (!rate || !rate->isVisible()) return;
      poll.stop();
      QApplication::setActiveWindow(rate);
      shownKey = rate->edt_currency->text();
      TypeInto(rate->edt_rate, "7.85");
      typed = rate->edt_rate->text();
      QKeyEvent save(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
      QApplication::sendEvent(rate->edt_rate, &save);
    });
    QTimer::singleShot(20000, &w, [] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(3);
    });
    poll.start();
    m->Last();  // away from EUR: the list comes back to it afterwards
    EXPECT_TRUE(w.Rules().Locate(m, "EUR"));
    // F9 opens the rate window on EUR, the current row, and blocks until the window closes.
    PressKey(&w, Qt::Key_F9);
    EXPECT_EQ(shownKey, "EUR");
    EXPECT_EQ(typed, "7.85");
    // The only box is the rate window's confirmation, answered Yes, so the rate 7.85 is stored.
    EXPECT_EQ(boxes.texts, QStringList{"你确定要保存并退出吗?"});
    EXPECT_EQ(s.scalar("select RATE from ML_RATE where CURRENCYID='EUR'").toDouble(), 7.85);
    EXPECT_EQ(m->AsString("CURRENCYID"), "EUR");
    // F10 is not granted: nothing opens.
    PressKey(&w, Qt::Key_F10);
    EXPECT_EQ(boxes.texts.size(), 1);
    w.hide();
    return 0;
  });
  LaunchProgram("ZCURMAS");
  SetOpenListHook(previous);
  EXPECT_TRUE(opened);
}

#include <QProcess>
#include <QTemporaryDir>

// The workbook keeps amounts as numbers under the amount format, dates as
// date serials under a date format and Chinese text as it is.
TEST(ListExport, WorkbookCellsKeepTheirKinds) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.xlsx");
  TZlstExportTable t;
  t.headers = {"描述", "金额", "日期", "数量"};
  t.kinds = {KvFieldKind::String, KvFieldKind::Money, KvFieldKind::DateTime, KvFieldKind::Integer};
  t.rows = {{"苹果 apple", 1234.5, QDateTime(QDate(2011, 1, 31), QTime(0, 0)), 7}, {QVariant(), -0.25, QVariant(), 0}};
  QString error;
  ASSERT_TRUE(kvexport::WriteXlsx(t, path, &error)) << error.toStdString();
  QProcess unzip;
  // python3's zipfile reads the sheet, shared strings and styles parts and writes them to stdout
  // joined by newlines. python3 must be on the path, or the output is empty.
  unzip.start("python3", {"-c",
                          "import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                          "sys.stdout.buffer.write(b'\\n'.join(z.read(n) for n in "
                          "('xl/worksheets/sheet1.xml','xl/sharedStrings.xml','xl/styles.xml')))",
                          path});
  ASSERT_TRUE(unzip.waitForFinished(20000));
  const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
  ASSERT_FALSE(xml.isEmpty()) << unzip.readAllStandardError().toStdString();
  EXPECT_TRUE(xml.contains("苹果 apple"));
  // Amounts are stored as numeric values: 1234.5 appears as the value 1234.5, not as the display
  // text 1,234.50.
  EXPECT_TRUE(xml.contains("<v>1234.5</v>"));
  EXPECT_TRUE(xml.contains("<v>-0.25</v>"));
  // Dates are stored as spreadsheet day counts from 1899-12-30: 2011-01-31 is day 40574.
  EXPECT_TRUE(xml.contains("<v>40574</v>"));  // 2011/01/31 as a date serial
  EXPECT_TRUE(xml.contains("formatCode=\"#,##0.00;-#,##0.00\""));
  EXPECT_TRUE(xml.contains("formatCode=\"yyyy/mm/dd hh:mm:ss\""));
  EXPECT_FALSE(xml.contains("1,234.50"));  // numbers, not display text
  // A path in a folder that does not exist makes WriteXlsx return false.
  EXPECT_FALSE(kvexport::WriteXlsx(t, dir.filePath("no/such/folder/t.xlsx"), &error));
}

// An editor's button picks a value through a program's list in lookup mode.
TEST(ListWindow, LookupByListPutsThePickedValueIntoTheEditor) {
  KvTestSession s;
  s.exec("insert into ML_CUR (CURRENCYID, DESCRIPTION) values ('USD', '美元')");
  for (bool readOnly : {false, true}) {
    QLineEdit edit;
    // "u" is the text the lookup list searches from.
    edit.setText("u");
    edit.setReadOnly(readOnly);
    QString caption;
    int rows = -1;
    QTimer poll;
    poll.setInterval(20);
    // Once the list is the visible active modal widget, the timer records its caption and row
    // count, then picks the row with Ctrl+Return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* list = qobject_cast<Tfrm_zlst*>(QApplication::activeModalWidget());
      if (!list || !list->isVisible()) return;
      poll.stop();
      caption = list->DesignCaption();
      rows = list->Grid_master->Dataset()->RecordCount();
      QApplication::setActiveWindow(list);
      PressKey(list, Qt::Key_Return, Qt::ControlModifier);
    });
    QTimer::singleShot(20000, [] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(3);
    });
    poll.start();
    // The list opens in lookup mode on the ZCURMAS program and returns true in both editor modes.
    EXPECT_TRUE(LookupByList("Currency Search", "ZCURMAS", "CurrencyID", &edit, QString()));
    EXPECT_EQ(caption, "Currency Search");
    EXPECT_EQ(rows, 1);  // "开头" on the typed text, upper-cased
    // A read-only editor keeps its text, and an editable one receives the picked CurrencyID.
    EXPECT_EQ(edit.text(), readOnly ? "u" : "USD");
  }
  // The framework's own list datasets are left alone.
  EXPECT_FALSE(s.zdm().cds_MasterList->Active());
}
