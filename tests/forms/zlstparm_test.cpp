#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_ini.h"
#include "forms/zlst_rules.h"
#include "forms/zlstcomp.h"
#include "forms/zlstparm_rules.h"
#include "forms/zlstsearch_rules.h"
#include "kvsession.h"

namespace {
const QStringList kSixTabs = {"保持不变 ( na )", "显示所有数据 ( &* )", "按所选列排序◆", "%", "A", "B"};

// Rules on a session of their own whose report temp folder is a fresh folder.
struct LocalSession {
  QTemporaryDir dir;
  TMLglobal global;
  LocalSession() { global.setRptTempPath(dir.path()); }
  KvContext context() { return KvContext{nullptr, &global, nullptr}; }
  QString ini() const { return dir.filePath("default.ini"); }
};

TZlstParmRules Opened(KvContext ctx, const QStringList& tabs, int packet, bool descending, const QString& print) {
  TZlstParmRules r(ctx);
  r.ProgramId = "LTLIST";
  r.MasterTable = "LT_MAS";
  r.SetTabStrings(tabs);
  r.SetPacketSize(packet);
  r.SetSortDescending(descending);
  r.SetReportPgm("LTRPT");
  r.SetDocPrintOption(print);
  return r;
}

QStringList Keys(const QString& ini, const QString& section) {
  zsub::IniFile f(ini);
  f.load();
  return f.keys(section);
}
}  // namespace

// ---- Tabs ---------------------------------------------------------------------------

TEST(ListParmRules, NewTabGoesBeforeASelectionBeyondTheFourthElseAtTheEnd) {
  struct Case {
    int selected;
    std::optional<QString> typed;
    QStringList expected;
    int selectedAfter;
  } cases[] = {
      {5, QString("C"), {"保持不变 ( na )", "显示所有数据 ( &* )", "按所选列排序◆", "%", "A", "C", "B"}, 5},
      {4, QString("CDE"), {"保持不变 ( na )", "显示所有数据 ( &* )", "按所选列排序◆", "%", "CD", "A", "B"}, 4},
      {3, QString("C"), kSixTabs + QStringList{"C"}, 6},  // the fourth selected: at the end
      {-1, QString("C"), kSixTabs + QStringList{"C"}, 6},
      {5, QString(""), kSixTabs, 5},
      {5, std::nullopt, kSixTabs, 5},
  };
  for (const Case& c : cases) {
    kvui::RecordingUi ui;
    ui.onAskText = [&] { return c.typed; };
    LocalSession ls;
    TZlstParmRules r = Opened(ls.context(), kSixTabs, 15, false, "N");
    r.SelectedTab = c.selected;
    EXPECT_EQ(r.NewTab(), c.typed && !c.typed->isEmpty());
    EXPECT_EQ(r.Tabs, c.expected) << c.selected;
    EXPECT_EQ(r.SelectedTab, c.selectedAfter) << c.selected;
  }
}

TEST(ListParmRules, TheFirstFourTabsAndNoSelectionCannotBeDeleted) {
  LocalSession ls;
  TZlstParmRules r = Opened(ls.context(), kSixTabs, 15, false, "N");
  for (int selected : {-1, 0, 3, 6}) {
    r.SelectedTab = selected;
    EXPECT_EQ(r.DeleteTab(), "No delete for this item!") << selected;
    EXPECT_EQ(r.Tabs, kSixTabs);
  }
  // The entry now in the deleted one's place is selected; at the end, the new last.
  r.SelectedTab = 4;
  EXPECT_EQ(r.DeleteTab(), "");
  EXPECT_EQ(r.Tabs, kSixTabs.mid(0, 4) + QStringList{"B"});
  EXPECT_EQ(r.SelectedTab, 4);
  EXPECT_EQ(r.DeleteTab(), "");
  EXPECT_EQ(r.Tabs, kSixTabs.mid(0, 4));
  EXPECT_EQ(r.SelectedTab, 3);
  EXPECT_EQ(r.DeleteTab(), "No delete for this item!");
}

// ---- Saving -----------------------------------------------------------------------------

TEST(ListParmRules, SavesOnlyWhatChangedAndClearRemovesOnlyItsKeys) {
  LocalSession ls;
  // Another program and another key of this program are not touched.
  zsub::WriteIniValue(ls.ini(), "OTHER", "Packet Size", "99");
  zsub::WriteIniValue(ls.ini(), "LTLIST", "Master Column Widths", "KEYNO:50");
  TZlstParmRules r = Opened(ls.context(), kSixTabs, 15, false, "N");

  // Nothing changed: nothing written, the status says saved all the same.
  EXPECT_EQ(r.SaveMiscellaneous(), "Miscellaneeous is saved and effective on the next run.");
  EXPECT_EQ(r.SaveTabs(), "Tab String is saved and effective on the next run.");
  EXPECT_EQ(Keys(ls.ini(), "LTLIST"), QStringList{"Master Column Widths"});

  // Only the changed packet size and print option are written.
  r.PacketSize = 40;
  r.DocPrintOption = "S";
  r.SaveMiscellaneous();
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "LTLIST", "Packet Size"), "40");
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "LTLIST", "Doc Print Option"), "S");
  EXPECT_FALSE(Keys(ls.ini(), "LTLIST").contains("Table Sort Order"));
  r.SortDescending = true;
  r.SaveMiscellaneous();
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "LTLIST", "Table Sort Order"), "D");
  // Put back to the first value after a save: the file must follow, not keep 40.
  r.PacketSize = 15;
  r.SaveMiscellaneous();
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "LTLIST", "Packet Size"), "15");

  r.Tabs.removeLast();
  r.SaveTabs();
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "LTLIST", "Tab String"), "保持不变 ( na ),显示所有数据 ( &* ),按所选列排序◆,%,A");

  EXPECT_EQ(r.ClearMiscellaneous(), "Miscellaneous is setted to default and effective on the next run.");
  EXPECT_EQ(r.ClearTabs(), "Tab String is reset to default and effective on the next run.");
  EXPECT_EQ(Keys(ls.ini(), "LTLIST"), QStringList{"Master Column Widths"});
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "OTHER", "Packet Size"), "99");

  // After a clear the default in force is not the first value any more: a
  // save writes what is shown.
  r.SaveMiscellaneous();
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "LTLIST", "Packet Size"), "15");
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "LTLIST", "Table Sort Order"), "D");
}

TEST(ListParmRules, AFileThatCannotBeWrittenIsReportedNotCalledSaved) {
  LocalSession ls;
  ls.global.setRptTempPath(ls.dir.filePath("default.ini"));  // a file where the folder should be
  QFile f(ls.dir.filePath("default.ini"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  TZlstParmRules r = Opened(ls.context(), kSixTabs, 15, false, "N");
  r.PacketSize = 30;
  const QString status = r.SaveMiscellaneous();
  EXPECT_TRUE(status.contains(r.IniPath())) << status.toStdString();
}

// ---- What the list reads next time -------------------------------------------------------

namespace {
void ListProgram(KvTestSession& s) {
  s.exec("create table LT_MAS (KEYNO varchar(10) not null primary key, DESCRIPTION varchar(40))");
  s.exec("insert into LT_MAS values ('K1', 'one')");
  for (auto [k, v] : {std::pair{"FORMCAPTION", "测试列表"}, {"MASTERTABLE", "LT_MAS"}, {"MASTERORDERBY", "KEYNO"},
                      {"REPORTFORM", "LTRPT"}})
    s.exec(QString("insert into ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) values ('LTLIST','%1','%2')").arg(k, v));
}

struct ListComp {
  Tfrm_zlstcomp comp;
  explicit ListComp(KvTestSession& s) {
    comp.ResetProperties();
    comp.Pgm->LstFormPgmID = "LTLIST";
    comp.MasterData->DataSet = s.zdm().cds_MasterList;
    comp.DetailData->DataSet = s.zdm().cds_DetailList;
  }
};
}  // namespace

TEST(ListParmRulesServer, TheListReadsTheSavedSettingsOnItsNextOpening) {
  KvTestSession s;
  ListProgram(s);
  ListComp c(s);
  TZlstRules before(KvContext::Framework());
  before.Setup(c.comp);
  const QStringList tabs = kvlist::RequestTabs(before.TabString, before.Descending);

  kvui::RecordingUi ui;
  ui.onAskText = [] { return std::optional<QString>("b"); };
  TZlstParmRules r = Opened(KvContext::Framework(), tabs, before.PacketSize, before.Descending, before.DocPrintOption);
  EXPECT_EQ(r.IniPath(), before.IniPath());
  r.NewTab();
  r.PacketSize = 25;
  r.SortDescending = !before.Descending;
  r.DocPrintOption = "J";
  r.SaveTabs();
  r.SaveMiscellaneous();

  TZlstRules after(KvContext::Framework());
  after.Setup(c.comp);
  EXPECT_EQ(after.PacketSize, 25);
  EXPECT_EQ(after.Descending, !before.Descending);
  EXPECT_EQ(after.DocPrintOption, "J");
  EXPECT_EQ(kvlist::RequestTabs(after.TabString, after.Descending).last(), "b") << after.TabString.toStdString();

  r.ClearTabs();
  r.ClearMiscellaneous();
  TZlstRules cleared(KvContext::Framework());
  cleared.Setup(c.comp);
  EXPECT_EQ(cleared.PacketSize, before.PacketSize);
  EXPECT_EQ(cleared.Descending, before.Descending);
  EXPECT_EQ(cleared.DocPrintOption, before.DocPrintOption);
  EXPECT_TRUE(cleared.TabString.isEmpty());
}
