/*
 * Builds the SQL conditions and queries behind the list window's quick search, request tabs, sort
 * toggle, advanced search and paging, and runs them on the master dataset. The free functions
 * check the column name and turn typed text, tab captions or a column kind into one condition.
 * TLstSearchRules writes the results into the shared list rules (ExtraCondition, CurrentFilter,
 * SearchColumn, Descending) and reopens the master through fetch. Each query is rebuilt from that
 * shared state by the list's BuildQuery, so an operation must change the state before it calls
 * CurrentQuery.
 */
#include "forms/zlstsearch_rules.h"

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"

namespace kvlist {

namespace {

// The one backslash used both to escape LIKE wildcards and in the " escape '\'" clause, so the two
// always agree.
const QString kEscape = QStringLiteral("\\");

// Looks a key up in this file's text table for the given language code.
QString Lang(const char* key, const QString& language) { return TLstSearchRules::Texts().Get(key, language); }

}  // namespace

const KvTextTable& TLstSearchRules::Texts() {
  // Built on the first call as a function-local static and shared by every caller, RequestTabs and
  // SortTabCaption included.
  static const KvTextTable texts = {
      {"tab_keep", "保持不变 ( na )", ""},
      {"tab_all", "显示所有数据 ( &* )", ""},
      {"tab_desc", "按所选列排序◆", ""},
      {"tab_asc", "按所选列排序□", ""},
      {"bad_date", "请输入正确的日期格式(如: 2011/01/31)!",
       "Input value should be in the format yyyy/mm/dd (e.g. 2011/01/31)!"},
      {"bad_number", "请输入正确的数字!", "Input value should be a number!"},
      {"bad_column", "查询列名称错误: ", "Invalid column name for a search: "},
      {"show_all", "你确定要查看所有的记录吗?", "Are you sure you want ALL the records?"},
      {"now_desc", "表格现在是按降序排列", "Dataset is in Descending Order now"},
      {"now_asc", "表格现在是按升序排列", "Dataset is in Ascending Order now"},
      // Record count and maximum go between the pieces.
      {"max1", "查询的记录数= ", "Record Selected = "},
      {"max2", " 超过最大条数= ", " > Max Limit = "},
      {"max3", ",请输入条件再查找 !", " !"},
      // The search bar, the request tabs and the packet panel.
      {"lbl_search", "查找值: ", ""},
      {"lbl_search.hint", "Find (ctrl-F):", ""},
      {"match_anywhere", "包含", ""},
      {"match_begin", "开头", ""},
      {"match_exactly", "等于", ""},
      {"GroupMatch.hint", "Anywhere Begin Exactly", ""},
      {"lbl_match", "匹配", ""},
      {"CheckUpperCase", "查询值为大写:", ""},
      {"btn_quicksearch", "查询", ""},
      {"btn_quicksearch.hint", "查询 (Quick Search)", ""},
      {"btn_advancesearch", "高级查询", "Advanced"},
      {"btn_advancesearch.hint", "高级查询 (Advance Search)", ""},
      {"RequestTabControl.hint", "查询条件设置 (Filter by Selection Match with Begin)", ""},
      {"btn_getnextpacket", "<<", ""},
      {"btn_getnextpacket.hint", "Get the most current records and get the next batch of records", ""},
      {"lbl_packet", "记录 ", ""},
      {"lbl_packet.hint", "Record", ""},
      {"lbl_lastupdate", "最后修改", ""},
      {"lbl_lastupdate.hint", "Last Updated", ""},
      {"select_key", "--- Select the key ---", ""},
  };
  return texts;
}

// ---- Conditions ----------------------------------------------------------------

void CheckColumn(const QString& column) {
  // The message always uses the "E" text, whatever language the window runs in.
  if (!kvsql::IsIdentifier(column))
    throw zsub::UserError(Lang("bad_column", QStringLiteral("E")) + column);
}

QString LikePrefixCondition(const QString& column, const QString& prefix) {
  CheckColumn(column);
  // A prefix with none of the three special characters needs no escape clause: "AB" gives column
  // like 'AB%'.
  if (!prefix.contains(QLatin1Char('%')) && !prefix.contains(QLatin1Char('_')) && !prefix.contains(kEscape))
    return column + QStringLiteral(" like ") + kvsql::Quote(prefix + QLatin1Char('%'));
  QString p = prefix;
  // Backslashes are doubled first; done after the % and _ steps, this would double the backslashes
  // those steps add. Example: "5%_a" becomes "5\%\_a", giving column like '5\%\_a%' escape '\'.
  p.replace(kEscape, kEscape + kEscape);
  p.replace(QLatin1Char('%'), kEscape + QLatin1Char('%'));
  p.replace(QLatin1Char('_'), kEscape + QLatin1Char('_'));
  return column + QStringLiteral(" like ") + kvsql::Quote(p + QLatin1Char('%')) + QStringLiteral(" escape ") +
         kvsql::Quote(kEscape);
}

QDate ParseSearchDate(const QString& text) {
  // Fewer than ten characters cannot hold yyyy/mm/dd, so "2011/1/31" is refused. Anything past the
  // tenth character is ignored: "2011/01/31 12:00" gives 31 Jan 2011.
  if (text.size() < 10) return QDate();
  bool okY = false, okM = false, okD = false;
  const int y = text.mid(0, 4).toInt(&okY);
  const int m = text.mid(5, 2).toInt(&okM);
  const int d = text.mid(8, 2).toInt(&okD);
  if (!okY || !okM || !okD) return QDate();
  return QDate(y, m, d);  // invalid for 2011/13/01 or 2011/02/30
}

QString QuickSearchCondition(const QString& column, const QString& text, TMatchMode mode, bool upperCase,
                             KvFieldKind kind, const QString& language) {
  CheckColumn(column);
  const QString value = upperCase ? text.toUpper() : text;
  // A date column ignores the match mode and takes the whole day as a half-open range, so a
  // date-time at any hour matches. For 2011/01/31 that is >= that day and < 2011/02/01.
  if (kind == KvFieldKind::DateTime || kind == KvFieldKind::Date) {
    const QDate d = ParseSearchDate(value);
    if (!d.isValid()) throw zsub::UserError(Lang("bad_date", language));
    return column + QStringLiteral(">=") + kvsql::QuoteDate(d) + QStringLiteral(" and ") + column +
           QStringLiteral("<") + kvsql::QuoteDate(d.addDays(1));
  }
  switch (mode) {
    case TMatchMode::Anywhere:
      return column + QStringLiteral(" containing ") + kvsql::Quote(value);
    case TMatchMode::Begin:
      return LikePrefixCondition(column, value);
    case TMatchMode::Exactly:
      // The server would refuse the comparison with a conversion error.
      if (IsNumericKind(kind)) {
        // Only tests that the trimmed text parses as a number: "12a" throws, " 12 " passes. The
        // comparison still quotes the text as typed.
        bool ok = false;
        value.trimmed().toDouble(&ok);
        if (!ok) throw zsub::UserError(Lang("bad_number", language));
      }
      return column + QStringLiteral(" = ") + kvsql::Quote(value);
  }
  // Reached only when mode holds none of the three enumerators; the condition is then empty.
  return QString();
}

QString PrefixTabCondition(const QString& column, const QString& caption, bool upperCase) {
  // Without upperCase the caption is lower-cased, not kept: a tab "Ab" gives column like 'ab%'.
  return LikePrefixCondition(column, upperCase ? caption.toUpper() : caption.toLower());
}

QString NoScanQuery(const QString& sql, const QString& filter) {
  static const QString select = QStringLiteral("select ");
  // The text is rewritten only when the filter is exactly "1=2" and the statement starts with
  // "select " in any case. The original casing is kept: "SELECT a from t" becomes "SELECT first 0
  // a from t".
  if (filter != QLatin1String("1=2") || !sql.startsWith(select, Qt::CaseInsensitive)) return sql;
  return sql.left(select.size()) + QStringLiteral("first 0 ") + sql.mid(select.size());
}

// ---- Request tabs ----------------------------------------------------------------

TTabKind TabKindAt(int index, const QString& caption) {
  // The first three positions decide by index alone, whatever their caption. From index 3 on, the
  // caption decides, and any caption other than the three markers is a prefix filter.
  if (index == 0) return TTabKind::Keep;
  if (index == 1) return TTabKind::ShowAll;
  if (index == 2) return TTabKind::ToggleSort;
  if (caption == QLatin1String("%")) return TTabKind::Parameters;
  if (caption == QLatin1String("<=")) return TTabKind::First;
  if (caption == QLatin1String("=>")) return TTabKind::Last;
  return TTabKind::Prefix;
}

QString SortTabCaption(bool descending) {
  return TLstSearchRules::Texts().Get(descending ? "tab_desc" : "tab_asc", QString());
}

bool CaptionIsDescending(const QString& caption) { return caption.contains(QChar(0x25C6)); }

QStringList RequestTabs(const QString& tabString, bool descending) {
  // An empty string splits into one empty item. A string of fewer than three items, such as "a,b",
  // is dropped whole in favour of the defaults, whose third slot is filled just below.
  QStringList tabs = tabString.split(QLatin1Char(','));
  if (tabString.isEmpty() || tabs.size() < 3) {
    const KvTextTable& t = TLstSearchRules::Texts();
    tabs = {t.Get("tab_keep", QString()), t.Get("tab_all", QString()), QString()};
  }
  // The stored third caption is always replaced, so the tab shows the direction passed in, not the
  // one saved.
  tabs[2] = SortTabCaption(descending);
  return tabs;
}

// ---- Operations ------------------------------------------------------------------

TLstSearchRules::TLstSearchRules(KvContext context, TZlstRules& list, TdbOClientDataset* master)
    : ctx_(context), list_(list), master_(master) {}

QString TLstSearchRules::childForm() const { return list_.Params().childForm.trimmed(); }

KvFieldKind TLstSearchRules::ColumnKind(const QString& column) const {
  // With no master, or a name the master lacks, the kind is Other, so QuickSearchCondition builds
  // no date range for it.
  const int i = master_ ? master_->FieldIndex(column) : -1;
  return i < 0 ? KvFieldKind::Other : master_->Fields()[i].kind;
}

QString TLstSearchRules::ordered(const QString& sql) const {
  // Appends " desc" to whatever text it gets. It fits only a query that ends in its order-by
  // column, which QuickSearch builds itself below.
  return list_.Descending ? sql + QStringLiteral(" desc") : sql;
}

QString TLstSearchRules::CurrentQuery() const {
  CheckColumn(list_.SearchColumn);
  return ordered(list_.BuildQuery(list_.CurrentFilter, list_.ExtraCondition, list_.SearchColumn));
}

void TLstSearchRules::fetch(const QString& sql, int packetLimit, bool confirm) {
  list_.OpenMaster(master_, sql, packetLimit, confirm);
}

void TLstSearchRules::checkMaxRows(const QString& sql, const QString& language) {
  // With no row in the result, no limit is applied.
  const KvContext::Query m = ctx_.Select(QStringLiteral("select omaxrecord from sp_jobpay_max_display"));
  if (m->RecordCount() == 0) return;
  const qint64 maximum = m->Value(0, 0).toLongLong();
  // The count reuses the text from the first "from" up to the first " order". For "select a from t
  // where x order by a" it runs "select count(*) from t where x".
  const int from = sql.indexOf(QLatin1String("from"), 0, Qt::CaseInsensitive);
  if (from < 0) return;
  const int order = sql.indexOf(QLatin1String(" order"), 0, Qt::CaseInsensitive);
  const QString body = order >= 0 ? sql.mid(from, order - from) : sql.mid(from);
  const KvContext::Query c = ctx_.Select(QStringLiteral("select count(*) ") + body);
  // An empty count result counts as zero. The throw comes before any fetch, so the master keeps
  // its rows.
  const qint64 count = c->RecordCount() ? c->Value(0, 0).toLongLong() : 0;
  if (count > maximum)
    throw zsub::UserError(Lang("max1", language) + QString::number(count) + Lang("max2", language) +
                          QString::number(maximum) + Lang("max3", language));
}

void TLstSearchRules::QuickSearch(const QString& text, TMatchMode mode, bool upperCase, const QString& language) {
  CheckColumn(list_.SearchColumn);
  QString sql;
  int packetLimit = master_->PacketSize;
  // Blank text keeps the master's current packet size as the limit and clears the extra condition,
  // so only the filter query remains.
  if (text.trimmed().isEmpty()) {
    // "1=2" stays here: a list that opened empty stays empty.
    list_.ExtraCondition.clear();
    sql = list_.CurrentFilterQuery();
  } else {
    // A typed search passes a packet limit of 0. The search column is left out of BuildQuery
    // because the order by is appended below.
    packetLimit = 0;
    list_.ExtraCondition = QuickSearchCondition(list_.SearchColumn, text, mode, upperCase,
                                                 ColumnKind(list_.SearchColumn), language);
    sql = list_.BuildQuery(list_.CurrentFilter, list_.ExtraCondition, QString());
  }
  // Both branches order by the search column, for example "... order by NAME desc" when
  // descending.
  sql = ordered(sql + QStringLiteral(" order by ") + list_.SearchColumn);
  // For the JOBPAYDTL child form, rows are first counted against the maximum and then fetched
  // without confirmation. Every other list fetches with confirmation.
  if (childForm().compare(QLatin1String("JOBPAYDTL"), Qt::CaseInsensitive) == 0) {
    checkMaxRows(sql, language);
    fetch(sql, packetLimit, false);
  } else {
    fetch(sql, packetLimit, true);
  }
}

TTabResult TLstSearchRules::ChooseTab(int index, const QString& caption, bool upperCase, const QString& language) {
  // Every tab choice zeroes the master's packet size. NextPacket then sees it differ from a
  // nonzero list packet size and starts a fresh first packet instead of continuing.
  master_->PacketSize = 0;
  TTabResult r;
  switch (TabKindAt(index, caption)) {
    case TTabKind::Keep:
      // Keep fetches nothing. When the list pages, it only puts the filter query back into the
      // master's text.
      if (list_.PacketSize != 0)
        master_->SetSqlText(list_.CurrentFilterQuery());
      return r;
    case TTabKind::ShowAll:
      if (!ctx_.Ui().Ask(Lang("show_all", language))) return r;
      // For USRDTL, showing all still hides the SUPERVISOR row. Restoring InitialFilter drops any
      // filter an advanced search added.
      list_.ExtraCondition = childForm().compare(QLatin1String("USRDTL"), Qt::CaseInsensitive) == 0
                                  ? QStringLiteral("USERID<>'SUPERVISOR'")
                                  : QString();
      list_.CurrentFilter = list_.InitialFilter;
      fetch(CurrentQuery(), 0, true);
      r.outcome = TTabOutcome::Fetched;
      return r;
    case TTabKind::ToggleSort:
      r.status = ToggleSort(language);
      r.outcome = TTabOutcome::SortToggled;
      return r;
    case TTabKind::Parameters:
      r.outcome = TTabOutcome::OpenParameters;
      return r;
    case TTabKind::First:
      r.outcome = TTabOutcome::MoveFirst;
      return r;
    case TTabKind::Last:
      r.outcome = TTabOutcome::MoveLast;
      return r;
    case TTabKind::Prefix:
      list_.ExtraCondition = PrefixTabCondition(list_.SearchColumn, caption, upperCase);
      fetch(CurrentQuery(), 0, true);
      r.outcome = TTabOutcome::Fetched;
      return r;
  }
  return r;
}

QString TLstSearchRules::ToggleSort(const QString& language) {
  // The new direction is stored only after fetch returns, so a failing fetch leaves Descending as
  // it was. The query appends " desc" itself because ordered would read the old direction.
  const bool descending = !list_.Descending;
  CheckColumn(list_.SearchColumn);
  QString sql = list_.BuildQuery(list_.CurrentFilter, list_.ExtraCondition, list_.SearchColumn);
  if (descending) sql += QStringLiteral(" desc");
  fetch(sql, 0, true);
  list_.Descending = descending;
  return Lang(descending ? "now_desc" : "now_asc", language);
}

void TLstSearchRules::ApplyAdvancedSearch(const QString& resultOrderBy, const QString& resultFilter) {
  // An empty order-by keeps the current search column.
  if (!resultOrderBy.isEmpty()) {
    CheckColumn(resultOrderBy);
    list_.SearchColumn = resultOrderBy;
  }
  // The result is joined to InitialFilter, not to CurrentFilter, so searches do not pile up: "a=1"
  // with "b=2" gives "a=1 and b=2". Under "1=2" the result replaces the filter.
  if (!resultFilter.isEmpty())
    list_.CurrentFilter = list_.InitialFilter == QLatin1String("1=2")
                               ? resultFilter
                               : list_.InitialFilter + QStringLiteral(" and ") + resultFilter;
  // The quick-search or tab condition is dropped so that only the advanced filter applies.
  list_.ExtraCondition.clear();
  fetch(CurrentQuery(), master_->PacketSize, false);
}

bool TLstSearchRules::NextPacket() {
  // The query is continued only while the master is open with the list's packet size. Otherwise it
  // is refetched from the start with that size.
  if (master_->Active() && master_->PacketSize == list_.PacketSize) return master_->FetchNextPacket();
  fetch(CurrentQuery(), list_.PacketSize, false);
  // After a fresh fetch, true when at least one row came back.
  return master_->RecordCount() > 0;
}

void TLstSearchRules::SearchRecentKey(const QString& key, bool upperCase, const QString& language) {
  // KeyField is checked before it replaces SearchColumn, so a rejected name leaves the search
  // column as it was. A blank key shows the filter query again, as QuickSearch does.
  CheckColumn(list_.KeyField);
  list_.SearchColumn = list_.KeyField;
  QuickSearch(key, TMatchMode::Exactly, upperCase, language);
}

void TLstSearchRules::SetSearchColumn(const QString& column) {
  // Checked before assignment, so a refused name leaves the current search column in place.
  CheckColumn(column);
  list_.SearchColumn = column;
}

}  // namespace kvlist
