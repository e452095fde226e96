#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

#include "CommonPgm/kvfieldkind.h"
#include "forms/kvtexts.h"
#include "forms/zlst_rules.h"
#include "shell/kvcontext.h"

class TdbOClientDataset;

// Searching, request tabs, sort direction and paging of the list window.
// Every value the user types goes into the statement quoted, and every column
// name is checked, so that no search can change the statement's shape.
namespace kvlist {

// The match choice of the quick search: "包含", "开头", "等于".
enum class TMatchMode { Anywhere, Begin, Exactly };

// ---- Conditions (pure) ---------------------------------------------------------

// Throws zsub::UserError when the name cannot be written into a statement.
void CheckColumn(const QString& column);

// `column like 'prefix%'`; when the prefix holds %, _ or \ they are escaped and
// " escape '\'" is added, so they match themselves.
QString LikePrefixCondition(const QString& column, const QString& prefix);

// The date a search text names: characters 1-4, 6-7 and 9-10 are year, month
// and day (separators not tested). Null when they make no valid date.
QDate ParseSearchDate(const QString& text);

// The quick search's condition on `column` (of kind `kind`) for the typed
// text, upper-cased first when `upperCase`. A date or date-time column gives
// the day's range column>='mm/dd/yyyy' and column<'next day'; a text that is
// no date throws zsub::UserError with the date message in `language`, as does
// "等于" on a numeric column with a text that is no number.
QString QuickSearchCondition(const QString& column, const QString& text, TMatchMode mode, bool upperCase,
                             KvFieldKind kind, const QString& language);

// The condition of a prefix tab: upper-cased when `upperCase`, else lower-cased.
QString PrefixTabCondition(const QString& column, const QString& caption, bool upperCase);

// A query under the filter "1=2" returns no rows, but the database still
// reads the whole table to find that out (it does not fold "1=2"). Such a
// query is sent as "select first 0 ...": the same columns, no rows, no scan.
// Other queries come back as they are.
QString NoScanQuery(const QString& sql, const QString& filter);

// ---- Request tabs --------------------------------------------------------------

// What a request tab does: the first three by position, the rest by caption.
enum class TTabKind { Keep, ShowAll, ToggleSort, Parameters, First, Last, Prefix };
TTabKind TabKindAt(int index, const QString& caption);

// The tab captions: the "Tab String" of default.ini split at commas, or the
// three default tabs when it is empty or holds fewer than three items. The
// third caption shows the sort direction.
QStringList RequestTabs(const QString& tabString, bool descending);
// "按所选列排序◆" when descending, "按所选列排序□" otherwise.
QString SortTabCaption(bool descending);
// A third-tab caption without "◆" counts as ascending.
bool CaptionIsDescending(const QString& caption);

// What the window does after a tab was chosen. After SortToggled it shows
// SortTabCaption(Descending) on the third tab, `status` in status panel 0 and
// selects the first tab.
enum class TTabOutcome { Nothing, Fetched, SortToggled, OpenParameters, MoveFirst, MoveLast };
struct TTabResult {
  TTabOutcome outcome = TTabOutcome::Nothing;
  QString status;
};

// ---- The operations on the list --------------------------------------------------

// Works on the list rules' window state (CurrentFilter, InitialFilter,
// ExtraCondition, SearchColumn, KeyField, Descending, PacketSize), builds
// each query with its BuildQuery and fetches through the master dataset
// (query text and packet limit are set here).
class TLstSearchRules {
 public:
  TLstSearchRules(KvContext context, TZlstRules& list, TdbOClientDataset* master);

  static const KvTextTable& Texts();

  // The quick search (button, Enter, SetLookupSearch). Blank text shows the
  // list under its filter again. Throws zsub::UserError for a bad date or,
  // for JOBPAYDTL, too many rows; zsub::Abort when the request failed.
  void QuickSearch(const QString& text, TMatchMode mode, bool upperCase, const QString& language);

  // A request tab was chosen (index 0-based, with its caption). The show-all
  // tab asks first; a "No" fetches nothing and returns Nothing. Throws
  // zsub::Abort when a request failed (the server's message was shown).
  TTabResult ChooseTab(int index, const QString& caption, bool upperCase, const QString& language);

  // Turns the sort direction round and fetches; returns the status text. The
  // window then shows SortTabCaption(Descending) on the third tab and selects
  // the first tab.
  QString ToggleSort(const QString& language);

  // The advanced-search window ended with OK.
  void ApplyAdvancedSearch(const QString& resultOrderBy, const QString& resultFilter);

  // "<<": the next packet of the same query when paging already, else the
  // first packet of the current search. True when rows were added or fetched.
  bool NextPacket();

  // A recent key was picked: searched with "等于" on the key column, which
  // stays the search column. Throws as QuickSearch.
  void SearchRecentKey(const QString& key, bool upperCase, const QString& language);

  // A master grid title was clicked: that column is searched from now on.
  // Throws zsub::UserError for a name that is no plain column name.
  void SetSearchColumn(const QString& column);

  // The kind of a master column as last fetched; Other when unknown.
  KvFieldKind ColumnKind(const QString& column) const;

  // The master query with the current filter, extra condition, search column
  // and direction.
  QString CurrentQuery() const;

 private:
  QString ordered(const QString& sql) const;
  void fetch(const QString& sql, int packetLimit, bool confirm);
  void checkMaxRows(const QString& sql, const QString& language);

  QString childForm() const;

  KvContext ctx_;
  TZlstRules& list_;
  TdbOClientDataset* master_;
};

}  // namespace kvlist
