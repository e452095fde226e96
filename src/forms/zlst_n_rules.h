#pragma once
#include <QHash>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <memory>

#include "data/client/dbclient.h"
#include "forms/kvtexts.h"
#include "forms/zlstsearch_rules.h"
#include "shell/kvcontext.h"

// The rules of the second list window: the list of a program whose records
// are edited in a document window of their own. Parameters, master and
// detail queries, buttons by rights, quick search, request tabs, delete,
// status change, the print key and what happens around the document window.
// The window shows what these give and forwards the user's actions.

// The ML_PARAMETER keys this window reads, as text; a missing key is empty.
struct TZlstNParams {
  QString caption;  // FORMCAPTION
  QString masterTable, masterSelect, masterView, masterGrid, masterOrderBy, masterFilter;
  QString detailTable, detailSelect, detailView, detailGrid, detailOrderBy;
  QString linkField, childForm, reportForm;
  QString fCaption[4];  // F9CAPTION .. F12CAPTION
};

// Toolbar buttons in right order (right n = position n - 1); Exit takes none.
enum class TZlstNButton { Help, New, Edit, Del, ChgStatus, View, Copy, Report, F9, F10, F11, F12, Exit, Count };
struct TZlstNButtonState {
  bool enabled = false;
  bool setHint = false;  // the hint below replaces the designed one
  QString hint;
  QString caption;  // empty: keep the caption
};

// What the window does after a request tab was chosen.
struct TZlstNTabResult {
  int selectTab = 0;    // the tab to show selected
  QString sortCaption;  // the third tab's caption
};

class TZlstNRules {
 public:
  explicit TZlstNRules(KvContext context);
  ~TZlstNRules();

  static const KvTextTable& Texts();
  // The window speaks Chinese; only the all-records question follows the session.
  static QString Text(const char* key);

  static const QString kJobCase;  // "JOBCASE_N"
  static const QString kDescending, kAscending;  // third-tab captions

  // ---- Parameters and set-up -------------------------------------------------

  // Rows (KEY2ID, PVALUE) in the order the server gave them; the first row of a key wins.
  static TZlstNParams ParamsFromRows(const QVector<QPair<QString, QString>>& rows);
  // Reads the program's parameters and opens the master empty ("1=2").
  void SetupList(const QString& pgmId);

  const TZlstNParams& Params() const { return p_; }
  QString PgmID() const { return pgmId_; }
  bool IsJobCase() const;

  // ---- State -----------------------------------------------------------------
  QString CurrentFilter;
  QString CurrentOrder;
  int LastTabIndex = 0;
  QString SearchColumn;
  QString SortCaption;  // the third tab's caption, "◆" while descending

  TdbOClientDataset* Master() const { return master_.get(); }
  TdbOClientDataset* Detail() const { return detail_.get(); }
  // The detail's display table of JOBCASE_N (null for other programs).
  TdbOClientDataset* DisplayTable() const { return display_.get(); }

  // ---- Queries -----------------------------------------------------------------
  QString MasterQuery() const;
  // An empty link value gives the detail query under "where 1=2".
  QString DetailQuery(const QString& linkValue) const;
  // Sends the master query; a failed request is reported and throws.
  void RunMaster();
  // The detail of the master's current row (and, for JOBCASE_N, the display table).
  void LoadDetail();

  // ---- Buttons -----------------------------------------------------------------
  static QVector<TZlstNButtonState> ButtonStates(const TZlstNParams& p, const QString& rights,
                                                 const QString& functions, bool listEmpty, bool jobCase);
  // For the session's rights of the program and the master's rows.
  QVector<TZlstNButtonState> CurrentButtonStates() const;

  // ---- Quick search and tabs ---------------------------------------------------
  // The search box after trimming and, when ticked, upper-casing.
  static QString SearchBoxText(const QString& text, bool upperCase);
  // The condition on the search column for a prepared (non-empty) text.
  // Throws zsub::UserError: unknown column, not a number, not a date.
  QString SearchCondition(const QString& text, kvlist::TMatchMode match) const;
  // Replaces the filter with the search and fetches; an empty text does nothing.
  void QuickSearch(const QString& text, kvlist::TMatchMode match);
  // A master title was clicked: its field becomes the search column.
  void SetSearchColumn(const QString& field);
  // A request tab was chosen (0 "na", 1 "*", 2 sort).
  TZlstNTabResult ChooseTab(int index);

  // ---- Actions on the current row ----------------------------------------------
  // The current master row's value of a field; empty without a row or field.
  QString MasterValue(const QString& field) const;
  // Asks, then deletes the master row and its detail rows in one transaction.
  void Delete();
  // Asks, then switches the status between "O" and "X".
  void ChangeStatus();
  // The key handed to the report: OTHERTRAN1 the detail's caseno, else the master's keyno.
  QString ReportKey() const;
  // Print: checks the report program and gives the key to print.
  QString PrintKey() const;

  // ---- The program's window ----------------------------------------------------
  // "Tfrm_" + CHILDFORM.
  QString ChildWindowClass() const;
  // The message when that window is not registered.
  QString NoChildWindowText() const;
  // After the window closed with key K: re-read, show K alone when the list
  // came back empty, add K to the filter when it was saved but is not among
  // the rows, and move to K.
  void AfterChildWindow(const QString& key);
  // Moves to the row whose keyno equals key, ignoring case; false when none.
  bool Locate(const QString& key);

  // ---- JOBCASE_N display table -------------------------------------------------
  static QVector<TdbOField> DisplayFields();
  // "%8.2n": two decimals, thousands separators, right-aligned in eight.
  static QString FormatN82(double value);
  static QVector<QVariantList> DisplayRows(const TdbOClientDataset& detail);
  // Footer texts by lower-case display field: the eight amounts' totals
  // ("#,##0.00"); podamount and podpercentdisp leave out rows with prediv "Y".
  static QHash<QString, QString> FooterTotals(const TdbOClientDataset& detail);

 private:
  int searchField() const;  // index in the master; throws when not a field
  void failed(const char* key) const;

  KvContext ctx_;
  TZlstNParams p_;
  QString pgmId_;
  KvContext::Query master_, detail_, display_;
};
