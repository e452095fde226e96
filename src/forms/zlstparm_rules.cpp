/*
 * Rules for the window that sets a program's local list settings: tab strings, packet size, sort
 * order and the print option after save. These are stored in default.ini under the program ID. The
 * opener supplies the current values through the Set methods, and the first value each one
 * receives becomes a baseline. A save writes a value only when StoreLocalPc is set and the value
 * differs from its baseline, and a successful write then becomes the new baseline. A clear deletes
 * the keys whatever StoreLocalPc holds and drops the baselines. Results come back as message text
 * for the window to show.
 */
#include "forms/zlstparm_rules.h"

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_ini.h"
#include "forms/zlst_rules.h"
#include "shell/kvsession.h"

namespace {
const QString kTabKey = QStringLiteral("Tab String");
const QString kPacketKey = QStringLiteral("Packet Size");
const QString kSortKey = QStringLiteral("Table Sort Order");
const QString kPrintKey = QStringLiteral("Doc Print Option");
// One letter per print choice, in the order of the print.N, print.S, print.P and print.J texts;
// PrintOptionAt and PrintOptionIndex map between a letter and its position here.
const QString kPrintOptions = QStringLiteral("NSPJ");
// The first four tabs (keep, show all, sort and the one after) stay.
constexpr int kFixedTabs = 4;
// New tab captions are cut to this many characters, so "ABC" is stored as "AB".
constexpr int kMaxTabLength = 2;
}  // namespace

// Each entry holds a key and one text per language; Text picks the text for the session's
// language.
const KvTextTable& TZlstParmRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Setup Program Parameter", "Setup Program Parameter"},
      {"lbl_store", "Store Location", "Store Location"},
      {"local_pc", "Local PC", "Local PC"},
      {"btn_close", "&Close", "&Close"},
      {"page_tab", "Tab String", "Tab String"},
      {"page_miscellaneous", "Miscellaneous", "Miscellaneous"},
      {"page_grid", "Database Grid", "Database Grid"},
      {"lbl_tab", "Setup the Tab String:", "Setup the Tab String:"},
      {"btn_newtab", "New Tab", "New Tab"},
      {"btn_newtab.hint", "New Tab", "New Tab"},
      {"btn_deltab", "Delete Tab", "Delete Tab"},
      {"btn_deltab.hint", "Delete Tab", "Delete Tab"},
      {"btn_save", "Save", "Save"},
      {"btn_save.hint", "Save", "Save"},
      {"btn_clear", "Clear Previous Setting", "Clear Previous Setting"},
      {"btn_clear.hint", "Clear Previous Setting", "Clear Previous Setting"},
      {"input_title", "Input Tab String", "Input Tab String"},
      {"input_prompt", "Input Tab String:", "Input Tab String:"},
      {"lbl_packet", "No. of Packets retrieved", "No. of Packets retrieved"},
      {"checkSortDescending", "Table Sort in Descending Order", "Table Sort in Descending Order"},
      {"lbl_print", "Print Document after save", "Print Document after save"},
      {"print.N", "&Not Print", "&Not Print"},
      {"print.S", "&Screen", "&Screen"},
      {"print.P", "&Printer", "&Printer"},
      {"print.J", "&Job Queue", "&Job Queue"},
      {"no_delete", "No delete for this item!", "No delete for this item!"},
      {"tab_saved", "Tab String is saved and effective on the next run.",
       "Tab String is saved and effective on the next run."},
      {"tab_cleared", "Tab String is reset to default and effective on the next run.",
       "Tab String is reset to default and effective on the next run."},
      {"misc_saved", "Miscellaneeous is saved and effective on the next run.",
       "Miscellaneeous is saved and effective on the next run."},
      {"misc_cleared", "Miscellaneous is setted to default and effective on the next run.",
       "Miscellaneous is setted to default and effective on the next run."},
      {"not_written", "无法写入 %1 !", "%1 could not be written!"},
  };
  return texts;
}

QString TZlstParmRules::Text(const char* key) const { return Texts().Get(key, SessionLanguage()); }

// Uses the list rules' path, so this window writes the same default.ini the list window reads.
QString TZlstParmRules::IniPath() const { return TZlstRules(ctx_).IniPath(); }

// ---- Values from the opener ------------------------------------------------------------

void TZlstParmRules::SetTabStrings(const QStringList& tabs) {
  Tabs = tabs;
  // A new tab list starts with no tab selected.
  SelectedTab = -1;
  // Only a value received while no baseline is held becomes the baseline; later calls change the
  // value alone.
  if (!firstTabs_) firstTabs_ = tabs;
}

void TZlstParmRules::SetPacketSize(int size) {
  PacketSize = size;
  if (!firstPacket_) firstPacket_ = size;
}

void TZlstParmRules::SetSortDescending(bool descending) {
  SortDescending = descending;
  if (!firstDescending_) firstDescending_ = descending;
}

void TZlstParmRules::SetReportPgm(const QString& programId) {
  ReportPgm = programId;
}

void TZlstParmRules::SetDocPrintOption(const QString& option) {
  DocPrintOption = option;
  if (!firstPrintOption_) firstPrintOption_ = option;
}

QString TZlstParmRules::PrintOptionAt(int index) {
  // Any index outside 0..3 falls back to "N".
  return index >= 0 && index < kPrintOptions.size() ? QString(kPrintOptions.at(index)) : QStringLiteral("N");
}

int TZlstParmRules::PrintOptionIndex(const QString& option) {
  // Only a single character counts, and case is ignored: "p" gives 2, while "PJ" or "" gives 0.
  const qsizetype i = option.size() == 1 ? kPrintOptions.indexOf(option.at(0).toUpper()) : -1;
  return i < 0 ? 0 : int(i);
}

// ---- Tab page ------------------------------------------------------------------------------

bool TZlstParmRules::NewTab() {
  const std::optional<QString> answer = ctx_.Ui().AskText(Text("input_title"), Text("input_prompt"));
  // A cancelled or empty answer changes nothing and returns false.
  if (!answer || answer->isEmpty()) return false;
  const QString caption = answer->left(kMaxTabLength);
  // With a movable tab selected (index 4 or more), the new tab is inserted at that index, and
  // SelectedTab then points at the new tab. Otherwise, including when a fixed tab or no tab is
  // selected, it is appended and selected.
  if (SelectedTab >= kFixedTabs && SelectedTab < Tabs.size()) {
    Tabs.insert(SelectedTab, caption);
  } else {
    Tabs.append(caption);
    SelectedTab = int(Tabs.size()) - 1;
  }
  return true;
}

QString TZlstParmRules::DeleteTab() {
  // The four fixed tabs and the -1 "no selection" cannot be deleted; the message is returned
  // instead.
  if (SelectedTab < kFixedTabs || SelectedTab >= Tabs.size()) return Text("no_delete");
  Tabs.removeAt(SelectedTab);
  // When the last tab was removed, the selection moves to the new last one: with 6 tabs and index
  // 5 selected, it becomes 4.
  if (SelectedTab >= Tabs.size()) SelectedTab = int(Tabs.size()) - 1;
  // An empty result means the tab was deleted and there is no message to show.
  return QString();
}

QString TZlstParmRules::SaveTabs() {
  // If the settings are not stored on the local PC, or the list is unchanged, nothing is written,
  // but the saved message is still returned.
  if (StoreLocalPc && (!firstTabs_ || Tabs != *firstTabs_)) {
    // On a failed write the baseline stays, so the next save tries again.
    if (!zsub::WriteIniList(IniPath(), ProgramId, kTabKey, Tabs)) return Text("not_written").arg(IniPath());
    firstTabs_ = Tabs;
  }
  return Text("tab_saved");
}

QString TZlstParmRules::ClearTabs() {
  if (!zsub::DeleteIniKey(IniPath(), ProgramId, kTabKey)) return Text("not_written").arg(IniPath());
  // Without a baseline, the next save writes even a list that has not changed.
  firstTabs_.reset();
  return Text("tab_cleared");
}

// ---- Miscellaneous page ---------------------------------------------------------------------

QString TZlstParmRules::SaveMiscellaneous() {
  if (StoreLocalPc) {
    const QString path = IniPath();
    bool ok = true;
    // Each value is written only when it differs from its baseline, and its baseline moves only
    // after a successful write.
    if (!firstPacket_ || PacketSize != *firstPacket_) {
      // Because of short-circuiting, once one write fails, the writes after it in this save are
      // skipped.
      ok = ok && zsub::WriteIniValue(path, ProgramId, kPacketKey, QString::number(PacketSize));
      if (ok) firstPacket_ = PacketSize;
    }
    if (!firstDescending_ || SortDescending != *firstDescending_) {
      ok = ok && zsub::WriteIniValue(path, ProgramId, kSortKey,
                                     SortDescending ? QStringLiteral("D") : QStringLiteral("A"));
      if (ok) firstDescending_ = SortDescending;
    }
    if (!firstPrintOption_ || DocPrintOption != *firstPrintOption_) {
      ok = ok && zsub::WriteIniValue(path, ProgramId, kPrintKey, DocPrintOption);
      if (ok) firstPrintOption_ = DocPrintOption;
    }
    if (!ok) return Text("not_written").arg(path);
  }
  return Text("misc_saved");
}

QString TZlstParmRules::ClearMiscellaneous() {
  const QString path = IniPath();
  bool ok = true;
  // The call comes before "&& ok", so every key is deleted even after an earlier failure.
  for (const QString& key : {kPacketKey, kSortKey, kPrintKey}) ok = zsub::DeleteIniKey(path, ProgramId, key) && ok;
  if (!ok) return Text("not_written").arg(path);
  // The baselines are dropped only when all three deletions succeeded.
  firstPacket_.reset();
  firstDescending_.reset();
  firstPrintOption_.reset();
  return Text("misc_cleared");
}
