#pragma once
#include <QString>
#include <QStringList>

#include <optional>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// The list-parameter window: a list program's request tabs, packet size, sort
// direction and print-after-save option, kept per program in the session's
// default.ini (the same file and section the list reads when it next opens).
// The opener sets the program and table, then calls each setter once with the
// list's current value; that first value is what a save compares against, so
// only settings the user changed are written.
class TZlstParmRules {
 public:
  explicit TZlstParmRules(KvContext context) : ctx_(context) {}

  static const KvTextTable& Texts();
  QString Text(const char* key) const;

  QString ProgramId;    // the default.ini section
  QString MasterTable;  // shown only
  // "Local PC" is the only store location there is; saves write only there.
  bool StoreLocalPc = true;

  // ---- Values from the opener (the first call also records the first value) --
  void SetTabStrings(const QStringList& tabs);
  void SetPacketSize(int size);
  void SetSortDescending(bool descending);
  void SetReportPgm(const QString& programId);
  void SetDocPrintOption(const QString& option);  // "N", "S", "P" or "J"

  // ---- Current values (the window edits these) --------------------------------
  QStringList Tabs;
  int SelectedTab = -1;  // -1: none
  int PacketSize = 15;
  bool SortDescending = false;
  QString ReportPgm;
  QString DocPrintOption = QStringLiteral("N");

  // The print option and its label are shown only for a program with a report.
  bool PrintOptionShown() const { return !ReportPgm.trimmed().isEmpty(); }
  // The four print options in the order of the radio group, and back.
  static QString PrintOptionAt(int index);
  static int PrintOptionIndex(const QString& option);

  // ---- Tab page -----------------------------------------------------------------

  // Asks for a caption (at most two characters are kept) through the UI;
  // nothing on cancel or an empty text. With a selected entry beyond the
  // fourth the caption goes in front of it, otherwise at the end; the new
  // entry is selected. True when one was added.
  bool NewTab();
  // Removes the selected entry and selects the one now in its place. The
  // first four and no selection are refused: the status text comes back.
  QString DeleteTab();
  // Writes "Tab String" when the list differs from its first value; returns the status text.
  QString SaveTabs();
  // Removes "Tab String"; returns the status text.
  QString ClearTabs();

  // ---- Miscellaneous page ---------------------------------------------------------

  // Writes each of "Packet Size", "Table Sort Order" and "Doc Print Option"
  // that differs from its first value; returns the status text.
  QString SaveMiscellaneous();
  // Removes the three keys; returns the status text.
  QString ClearMiscellaneous();

  // The file written: the list rules' own default.ini path.
  QString IniPath() const;

 private:
  // What the file is known to say for the program, to tell a change from none.
  // Empty after a clear: the default then in force is not known here, so the
  // next save writes what the window shows.
  std::optional<QStringList> firstTabs_;
  std::optional<int> firstPacket_;
  std::optional<bool> firstDescending_;
  std::optional<QString> firstPrintOption_;

  KvContext ctx_;
};
