#pragma once
#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

#include "CommonPgm/kvfieldkind.h"
#include "forms/kvtexts.h"
#include "shell/kvcontext.h"
#include "shell/kvsession.h"

class Tfrm_zlstcomp;
class TdbOClientDataset;

// The rules of the list window (program list built from ML_PARAMETER rows or
// the program-parameter text): parameters, their checks, the queries, grid
// layout, detail loading, counts, rights and the actions of buttons and keys.
// The window only shows what these give and forwards the user's actions.

// One list's settings, filled from the component first and then from the
// parameters (each into a setting still empty; the "always" keys take the
// last row's value).
struct TZlstParams {
  QString caption;  // FORMCAPTION
  QString masterSelect, masterView, masterGrid, masterTable, masterOrderBy;
  QString masterSort;  // "N" descending
  QString masterFilter;
  int masterFixed = 0;
  QString detailTable, detailSelect, detailView, detailGrid, detailOrderBy;
  QString detailSort;       // "N" descending
  QString detailInvisible;  // "Y" hides the detail grid
  QString detailFilter;     // the component's detail filter
  int detailFixed = 0;
  QString linkField;
  QString childForm, reportForm, searchForm;
  QString fForm[4];     // F9FORM .. F12FORM
  QString fCaption[4];  // F9CAPTION .. F12CAPTION
  QString fCallBy[2];   // F9CALLBY, F10CALLBY (program-parameter text only)
};

// One grid column of a laid-out grid.
struct TZlstColumn {
  QString field;
  QString title;
  int width = -1;  // pixels; -1 when none was given
  bool visible = true;
  bool orderBy = false;  // the order-by column: its title is yellow
};
struct TZlstLayout {
  bool keepColumns = false;  // titles "*": the grid keeps what it has
  bool allFields = false;    // no titles: every field of the dataset
  QVector<TZlstColumn> columns;
};

// The buttons of the list, in right order (right n = position n - 1);
// AdvanceSearch and Exit take no right.
enum class TZlstButton {
  Help, New, Edit, Del, ChgStatus, View, Copy, Report, F9, F10, F11, F12, AdvanceSearch, Exit, Count
};
struct TZlstButtonState {
  bool enabled = false;
  QString hint;     // empty: keep the designed hint
  QString caption;  // empty: keep the designed caption
};

// What a button or key does.
enum class TZlstAction {
  None, Help, New, Edit, Del, ChgStatus, View, Copy, Print, PrintScreen, PrintPrinter, PrintFile,
  F9, F10, F11, F12, FocusSearch, QuickSearch, Ok, Exit
};

// How an entry window is opened (OpenEntryWindow).
struct TZlstEntryRequest {
  QString program;     // entry program ID; the window is "Tfrm_" + program
  QString actionName;  // "New", "Edit", ... ; empty for F9/F10 "ZDTL"
  Tdostatus mode = Tdostatus::doNone;
  QString linkField;
  QString condition;   // "1=2" or KeyField + "=" + quoted key
  QString keyValue;    // the current key, re-found afterwards
  QString caption;     // the host's caption
};

// What F9 .. F12 do for the current row.
struct TZlstFunctionKey {
  enum Kind { Nothing, Entry, Report, Process } kind = Nothing;
  QString program;
  QString key;              // the current row's key
  TZlstEntryRequest entry;  // for Entry
};

// One table to export: titles, kinds and the rows as shown.
struct TZlstExportTable {
  QString title;
  QStringList headers;
  QVector<KvFieldKind> kinds;
  QVector<QVariantList> rows;
};

class TZlstRules {
 public:
  explicit TZlstRules(KvContext context) : ctx_(context) {}
  ~TZlstRules();
  TZlstRules(const TZlstRules&) = delete;
  TZlstRules& operator=(const TZlstRules&) = delete;

  static const KvTextTable& Texts();
  QString Text(const char* key) const;

  // ---- Parameters (pure) -------------------------------------------------------

  // The settings the component presets.
  static TZlstParams FromComponent(const Tfrm_zlstcomp& comp);
  // Rows (KEY2ID, PVALUE) of ML_PARAMETER, in the order the server returned them.
  static void ApplyParameterRows(TZlstParams& p, const QVector<QPair<QString, QString>>& rows);
  // The program's element of the program-parameter text; false when the text
  // holds no element for the program (nothing is then read). FORMCAPTION is
  // not read here: in this mode the caption is the program's description.
  static bool ApplyParameterXml(TZlstParams& p, const QString& xml, const QString& programId);
  // The checks of set-up, in order; throws zsub::UserError with the first failure.
  static void Validate(const TZlstParams& p, bool hasDetailDataset);
  // Defaults after the checks: select and view lists "*", frozen columns 1 where 0.
  static void ApplyDefaults(TZlstParams& p);

  // ---- Set-up ------------------------------------------------------------------

  // Reads and checks the parameters of the component's program, local
  // settings included, and builds the queries. Throws zsub::UserError.
  void Setup(const Tfrm_zlstcomp& comp);

  const TZlstParams& Params() const { return p_; }
  QString ProgramId() const { return programId_; }
  bool DetailShown() const;  // DETAILTABLE set and not DETAILINVISIBLE "Y"
  bool LookupMode() const { return lookupMode_; }

  // ---- Window state ------------------------------------------------------------
  QString BaseSelect;
  QString DisplayCondition;
  QString DetailBaseSelect;
  QString CurrentFilter;
  QString InitialFilter;
  QString ExtraCondition;
  QString KeyField;
  QString SearchColumn;
  QString DocPrintOption = QStringLiteral("N");
  QString TabString;        // "Tab String" of default.ini; empty when none
  int PacketSize = 15;      // 0 = all rows
  bool Descending = false;  // master sort
  QStringList RecentKeys;
  QString DetailOrderBy;  // DETAILORDERBY until a detail title is clicked

  // ---- Queries -----------------------------------------------------------------

  // BaseSelect + " and " + filter (unless "1=2") + " and " + extra (when
  // given) + " order by " + orderBy (when given).
  QString BuildQuery(const QString& filter, const QString& extra, const QString& orderBy) const;
  static QString BuildQueryText(const QString& baseSelect, const QString& filter, const QString& extra,
                                const QString& orderBy);
  // The list's own filter, kept as it is (unlike BuildQuery, "1=2" stays: the
  // list shows nothing), without reading the table when the filter is "1=2".
  QString CurrentFilterQuery() const;
  // The query the list opens with (set-up step 8 and 13).
  QString InitialQuery() const;
  // The detail query for the master row's link value.
  QString DetailQuery(const QVariant& linkValue) const;

  // Runs the master query on the dataset (packet size as set) with the row-count
  // confirmation; a failed request throws (already reported).
  void OpenMaster(TdbOClientDataset* master, const QString& sql, int packetSize, bool confirm = true) const;
  // A detail title was clicked: its column orders the next detail load.
  // Throws zsub::UserError for a name that is no plain column name.
  void SetDetailOrderBy(const QString& column);
  // Loads the detail of the master's current row; nothing when the detail is not shown.
  void LoadDetail(const TdbOClientDataset& master, TdbOClientDataset* detail) const;

  // ---- Layout, counts, rights (pure) -------------------------------------------

  // Throws zsub::UserError with the count-mismatch message.
  static TZlstLayout LayoutGridColumns(const QString& view, const QString& titles, const QString& orderBy);
  // "1,234 records" / "1,234 条记录".
  static QString RecordCountText(int count, const QString& language);
  static QString ResultHint(const QString& currentFilter, const QString& extra);
  // Buttons for a right string, function names and the list's state.
  static QVector<TZlstButtonState> ButtonStates(const TZlstParams& p, const QString& rights,
                                                const QString& functions, bool listEmpty);
  // The action of a key (Qt key code and modifiers) and of a button.
  // Keys that move the list's current row wherever the focus is in the window.
  static bool MovesThroughList(int key, Qt::KeyboardModifiers mods);
  static TZlstAction ActionForKey(int key, Qt::KeyboardModifiers mods, bool okVisible);
  static TZlstAction ActionForButton(TZlstButton b);
  // Whether an action may run: its button enabled (print actions follow the
  // report button), Ok only when visible, Exit/search always.
  static bool ActionAllowed(TZlstAction a, const QVector<TZlstButtonState>& buttons, bool okVisible);

  // ---- Entry windows, function keys, lookup ------------------------------------

  // The request for New/Edit/Del/ChgStatus/View/Copy on the master's current row.
  TZlstEntryRequest EntryRequest(TZlstAction a, const TdbOClientDataset& master) const;
  TZlstFunctionKey FunctionKey(int n /* 9..12 */, const TdbOClientDataset& master) const;
  // The window class of an entry or F-key program: "Tfrm_" + program.
  static QString EntryWindowClass(const QString& program);
  // The message when no window is registered under that class.
  static QString NoWindowText(const QString& program, const QString& language);
  // The value a lookup returns from the current row.
  QString LookupValue(const TdbOClientDataset& master) const;
  // Moves to the first row whose KeyField equals key (case-insensitive); false when none.
  // The program's own rules on the master's rows as they arrive (JOBPAYHDR:
  // PAYAMOUNT to 2 decimals), for as long as these rules live.
  void WatchMaster(TdbOClientDataset* master);
  // Rounds the named fields present in rows first..last to 2 decimals.
  static void RoundFetched(TdbOClientDataset* ds, const QStringList& fields, int first, int last);

  // The current row's value of the key column (empty without a row).
  QString CurrentKey(const TdbOClientDataset& master) const;
  bool Locate(TdbOClientDataset* master, const QString& key) const;
  // Moves to the first row whose key begins with `prefix` (case ignored),
  // reading further packets until one does or none is left.
  bool LocatePrefix(TdbOClientDataset* master, const QString& prefix) const;
  void AddRecentKey(const QString& key);

  // ---- Local settings ----------------------------------------------------------

  // default.ini in the session's RptTempPath.
  QString IniPath() const;
  // Column widths kept per program: field -> pixels ("Column Width <grid>").
  QVector<QPair<QString, int>> SavedWidths(const QString& grid) const;
  void SaveWidth(const QString& grid, const QString& field, int width) const;

  // ---- Export ------------------------------------------------------------------

  // The master rows of the visible columns, as the grid shows them.
  static TZlstExportTable ExportTable(const TdbOClientDataset& ds, const TZlstLayout& layout, const QString& title);
  static QString ExportHtml(const TZlstExportTable& t);
  // Path of the HTML export: RptTempPath + "/temp.html".
  QString HtmlExportPath() const;

 private:
  void readParameters(const Tfrm_zlstcomp& comp);
  void readLocalSettings();

  KvContext ctx_;
  TZlstParams p_;
  QString programId_;
  bool lookupMode_ = false;
  QString lookupField_, lookupResultField_;
  bool hasDetailDataset_ = false;
  QVector<QMetaObject::Connection> watch_;
};
