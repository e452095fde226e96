/*
 * Tests TZlstParmRules, the logic behind the list's parameter window: first on a private session,
 * then against a KvTestSession and the real windows. Opened builds the rules with the list's
 * current tabs, packet size, sort direction, report program and print option. These first values
 * decide what a save writes, and each save goes to default.ini in the report temp folder, in a
 * section named after the program id. The server tests check that TZlstRules::Setup reads the
 * saved values on the next opening. The window test drives Tfrm_zlstparm, opened from the list's
 * "%" tab, through a timer that waits for the modal dialog.
 */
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
// The three fixed tabs as RequestTabs builds them for a descending list, then the "%" parameters
// tab at index 3 and two prefix tabs.
const QStringList kSixTabs = {"保持不变 ( na )", "显示所有数据 ( &* )", "按所选列排序◆", "%", "A", "B"};

// Rules on a session of their own whose report temp folder is a fresh folder.
struct LocalSession {
  // The folder is removed with the struct, so each LocalSession starts without an INI file.
  QTemporaryDir dir;
  TMLglobal global;
  LocalSession() { global.setRptTempPath(dir.path()); }
  // Only the global settings are supplied; the other two context members are null.
  KvContext context() { return KvContext{nullptr, &global, nullptr}; }
  // The file the rules save into, in the folder given as the report temp path.
  QString ini() const { return dir.filePath("default.ini"); }
};

// Fills the rules as the window would be filled when opened from a list. The values passed here
// are the first values a save compares against, so later saves write only what differs from them.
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

// Loads the INI file again on each call, so a check sees what is on disk.
QStringList Keys(const QString& ini, const QString& section) {
  zsub::IniFile f(ini);
  f.load();
  return f.keys(section);
}
}  // namespace

// ---- Tabs ---------------------------------------------------------------------------

TEST(ListParmRules, NewTabGoesBeforeASelectionBeyondTheFourthElseAtTheEnd) {
  // selected is the row chosen before New, typed is the answer to the text prompt (nullopt when
  // cancelled), and selectedAfter is the row chosen afterwards.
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
  // Worked case: with row 5 ("B") selected, "C" goes in at 5 and pushes "B" to 6 while the
  // selection stays on 5. The typed "CDE" arrives as "CD", so a new caption keeps two characters.
  // Rows up to 3, or no selection, append at the end and select the new row, 6.
  for (const Case& c : cases) {
    kvui::RecordingUi ui;
    // An empty or cancelled answer leaves the tabs and the selection as they were, and NewTab
    // returns false.
    ui.onAskText = [&] { return c.typed; };
    // A fresh session for each case, so no INI state carries over.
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
  // -1 means no selection, 0 and 3 are protected tabs, and 6 is one past the last row. Each is
  // refused with the same message and leaves the tabs unchanged.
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
  // Row 4 now holds "B", the last row, so deleting it moves the selection back to the new last
  // row, 3. The four rows left are all protected.
  EXPECT_EQ(r.DeleteTab(), "");
  EXPECT_EQ(r.Tabs, kSixTabs.mid(0, 4));
  EXPECT_EQ(r.SelectedTab, 3);
  EXPECT_EQ(r.DeleteTab(), "No delete for this item!");
}

// ---- Saving -----------------------------------------------------------------------------

TEST(ListParmRules, SavesOnlyWhatChangedAndClearRemovesOnlyItsKeys) {
  // A key of another program and an unrelated key of this program are written first, to show that
  // saves and clears touch only their own keys.
  LocalSession ls;
  // Another program and another key of this program are not touched.
  zsub::WriteIniValue(ls.ini(), "OTHER", "Packet Size", "99");
  zsub::WriteIniValue(ls.ini(), "LTLIST", "Master Column Widths", "KEYNO:50");
  TZlstParmRules r = Opened(ls.context(), kSixTabs, 15, false, "N");

  // Nothing changed: nothing written, the status says saved all the same.
  EXPECT_EQ(r.SaveMiscellaneous(), "Miscellaneeous is saved and effective on the next run.");
  EXPECT_EQ(r.SaveTabs(), "Tab String is saved and effective on the next run.");
  // Only the pre-existing key is in the section, so neither save wrote anything.
  EXPECT_EQ(Keys(ls.ini(), "LTLIST"), QStringList{"Master Column Widths"});

  // Only the changed packet size and print option are written.
  r.PacketSize = 40;
  r.DocPrintOption = "S";
  r.SaveMiscellaneous();
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "LTLIST", "Packet Size"), "40");
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "LTLIST", "Doc Print Option"), "S");
  // The sort direction still equals its first value, so its key is absent.
  EXPECT_FALSE(Keys(ls.ini(), "LTLIST").contains("Table Sort Order"));
  r.SortDescending = true;
  r.SaveMiscellaneous();
  // A descending sort is stored as "D".
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "LTLIST", "Table Sort Order"), "D");
  // Put back to the first value after a save: the file must follow, not keep 40.
  r.PacketSize = 15;
  r.SaveMiscellaneous();
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "LTLIST", "Packet Size"), "15");

  // Removing "B" leaves five tabs, stored comma-joined in list order.
  r.Tabs.removeLast();
  r.SaveTabs();
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "LTLIST", "Tab String"), "保持不变 ( na ),显示所有数据 ( &* ),按所选列排序◆,%,A");

  // A clear removes only this section's miscellaneous and tab keys; the column-width key and the
  // other program's packet size stay.
  EXPECT_EQ(r.ClearMiscellaneous(), "Miscellaneous is setted to default and effective on the next run.");
  EXPECT_EQ(r.ClearTabs(), "Tab String is reset to default and effective on the next run.");
  EXPECT_EQ(Keys(ls.ini(), "LTLIST"), QStringList{"Master Column Widths"});
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "OTHER", "Packet Size"), "99");

  // After a clear the default in force is not the first value any more: a
  // save writes what is shown.
  r.SaveMiscellaneous();
  EXPECT_EQ(zsub::ReadIniValue(ls.ini(), "LTLIST", "Packet Size"), "15");
  // Both are written now, although 15 is the first value and "D" matches what was on disk before
  // the clear.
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
  // The status has to name IniPath(), so the user sees which file could not be written.
  const QString status = r.SaveMiscellaneous();
  EXPECT_TRUE(status.contains(r.IniPath())) << status.toStdString();
}

// ---- What the list reads next time -------------------------------------------------------

namespace {
// Registers list program LTLIST: its master table with one row, and ML_PARAMETER rows for the
// caption, master table, order-by and report form.
void ListProgram(KvTestSession& s) {
  s.exec("create table LT_MAS (KEYNO varchar(10) not null primary key, DESCRIPTION varchar(40))");
  s.exec("insert into LT_MAS values ('K1', 'one')");
  for (auto [k, v] : {std::pair{"FORMCAPTION", "测试列表"}, {"MASTERTABLE", "LT_MAS"}, {"MASTERORDERBY", "KEYNO"},
                      {"REPORTFORM", "LTRPT"}})
    s.exec(QString("insert into ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) values ('LTLIST','%1','%2')").arg(k, v));
}

// A component reset to empty, pointed at LTLIST and at the session's master and detail list
// datasets, as a list window is given.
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
  // The tabs the open list shows, built from its tab string and direction, are what the parameter
  // window starts from.
  const QStringList tabs = kvlist::RequestTabs(before.TabString, before.Descending);

  kvui::RecordingUi ui;
  // The answer to NewTab's prompt; the check below expects it as the last tab.
  ui.onAskText = [] { return std::optional<QString>("b"); };
  TZlstParmRules r = Opened(KvContext::Framework(), tabs, before.PacketSize, before.Descending, before.DocPrintOption);
  // Both sides must use the same INI file, or the list would never see what the window saves.
  EXPECT_EQ(r.IniPath(), before.IniPath());
  r.NewTab();
  r.PacketSize = 25;
  r.SortDescending = !before.Descending;
  r.DocPrintOption = "J";
  r.SaveTabs();
  r.SaveMiscellaneous();

  // A new TZlstRules reads the file again; the already set-up `before` keeps its values.
  TZlstRules after(KvContext::Framework());
  after.Setup(c.comp);
  EXPECT_EQ(after.PacketSize, 25);
  EXPECT_EQ(after.Descending, !before.Descending);
  EXPECT_EQ(after.DocPrintOption, "J");
  EXPECT_EQ(kvlist::RequestTabs(after.TabString, after.Descending).last(), "b") << after.TabString.toStdString();

  // After the clears, Setup falls back to the values it had before any save. The tab string is
  // empty, so only the fixed tabs would be built.
  r.ClearTabs();
  r.ClearMiscellaneous();
  TZlstRules cleared(KvContext::Framework());
  cleared.Setup(c.comp);
  EXPECT_EQ(cleared.PacketSize, before.PacketSize);
  EXPECT_EQ(cleared.Descending, before.Descending);
  EXPECT_EQ(cleared.DocPrintOption, before.DocPrintOption);
  EXPECT_TRUE(cleared.TabString.isEmpty());
}

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "forms/frm_zlst.h"
#include "forms/frm_zlstparm.h"
#include "forms/frm_zlstsearch.h"

// ---- The window, opened from the list's "%" tab ------------------------------------------

TEST(ListParmWindow, OpensFromThePercentTabFilledWithTheListsSettings) {
  KvTestSession s;
  ListProgram(s);
  s.global().setPgmFunkey("YYYYYYYYYYYY");
  const QString ini = QDir(s.workFolder()).filePath("default.ini");
  // Settings the list reads when it opens: the six tabs and print option "P".
  zsub::WriteIniValue(ini, "LTLIST", "Tab String", kSixTabs.join(","));
  zsub::WriteIniValue(ini, "LTLIST", "Doc Print Option", "P");
  ListComp c(s);
  Tfrm_zlst list(&c.comp);
  list.show();
  QTabBar* tabs = list.SearchBar()->RequestTabControl;
  ASSERT_EQ(tabs->tabText(3), "%");
  QStringList listTabs;  // the third shows the list's direction
  for (int i = 0; i < tabs->count(); ++i) listTabs << tabs->tabText(i);

  kvui::RecordingUi ui;
  // Answer for the New Tab prompt inside the window.
  ui.onAskText = [] { return std::optional<QString>("Z"); };
  bool seen = false;
  QTimer poll;
  poll.setInterval(20);
  // The parameter window is modal, so the test cannot act after opening it. A 20 ms timer polls
  // for the active modal widget and runs the checks and clicks from inside the dialog's event
  // loop.
  QObject::connect(&poll, &QTimer::timeout, &list, [&] {
    auto* w = qobject_cast<Tfrm_zlstparm*>(QApplication::activeModalWidget());
    if (!w || !w->isVisible()) return;
    // The timer stops before any check, so the body runs once.
    poll.stop();
    seen = true;
    EXPECT_EQ(w->DesignCaption(), "Setup Program Parameter");
    EXPECT_EQ(w->ComboStoreLocation->currentText(), "Local PC");
    EXPECT_EQ(w->pageSetup->currentWidget(), w->page_tab);
    EXPECT_FALSE(w->pageSetup->isTabVisible(w->pageSetup->indexOf(w->page_grid)));
    QStringList shown;
    for (int i = 0; i < w->ListBoxTabString->count(); ++i) shown << w->ListBoxTabString->item(i)->text();
    EXPECT_EQ(shown, listTabs);
    EXPECT_EQ(w->spin_packetvalue->value(), 15);
    EXPECT_FALSE(w->checkSortDescending->isChecked());
    // Print option "P" from the INI shows as the third radio button.
    EXPECT_TRUE(w->rb_print[2]->isChecked());
    w->pageSetup->setCurrentWidget(w->page_miscellaneous);
    EXPECT_TRUE(w->RadioGroupPrintDocOption->isVisible());  // the list has a report program
    EXPECT_TRUE(w->lbl_print->isVisible());
    w->pageSetup->setCurrentWidget(w->page_tab);

    // Row 3 is the "%" tab, which cannot be deleted.
    w->ListBoxTabString->setCurrentRow(3);
    w->btn_deltab->click();
    EXPECT_EQ(w->StatusText(0), "No delete for this item!");
    // With row 5 ("B") selected, the new tab goes in before it, at row 5.
    w->ListBoxTabString->setCurrentRow(5);
    w->btn_newtab->click();
    EXPECT_EQ(w->ListBoxTabString->item(5)->text(), "Z");
    EXPECT_EQ(w->ListBoxTabString->currentRow(), 5);
    w->btn_savetab->click();
    EXPECT_EQ(w->StatusText(0), "Tab String is saved and effective on the next run.");
    w->checkSortDescending->setChecked(true);
    w->btn_savemisc->click();
    // Closing ends the modal loop, so setCurrentIndex below returns.
    w->btn_close->click();
  });
  // After 20 s any modal dialog still open is closed, so a poll that never matched does not hang
  // the test; seen then stays false.
  QTimer::singleShot(20000, &list, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
  });
  poll.start();
  // Choosing "%" opens the window modally; this call returns only when it closes.
  tabs->setCurrentIndex(3);
  ASSERT_TRUE(seen);
  EXPECT_EQ(tabs->currentIndex(), 0);  // back on the first tab, not on "%"
  EXPECT_FALSE(list.ActionBusy());
  // The saved tabs are the list's own captions, direction sign included, with "Z" before "B".
  EXPECT_EQ(zsub::ReadIniValue(ini, "LTLIST", "Tab String"), (listTabs.mid(0, 5) + QStringList{"Z", "B"}).join(","));
  EXPECT_EQ(zsub::ReadIniValue(ini, "LTLIST", "Table Sort Order"), "D");
  EXPECT_FALSE(Keys(ini, "LTLIST").contains("Packet Size"));  // unchanged: not written
  // Nothing changes in the open list.
  EXPECT_EQ(tabs->count(), 6);
  EXPECT_FALSE(list.Rules().Descending);
  list.hide();

  // Without a report program there is no print option to choose.
  Tfrm_zlstparm w;
  w.SetProgram("LTLIST", "LT_MAS");
  w.SetReportPgm("");
  w.show();
  w.pageSetup->setCurrentWidget(w.page_miscellaneous);
  EXPECT_TRUE(w.spin_packetvalue->isVisible());
  EXPECT_FALSE(w.RadioGroupPrintDocOption->isVisible());
  EXPECT_FALSE(w.lbl_print->isVisible());
  w.hide();
}
