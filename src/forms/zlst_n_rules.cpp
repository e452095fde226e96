/*
 * Rules of a master/detail list window driven by ML_PARAMETER rows of a program id. SetupList
 * reads the parameters, opens the list with no rows and, for the JOBCASE_N child form, creates a
 * display table whose current row moves the detail's. Quick search, tabs and the sort toggle
 * rewrite CurrentFilter and CurrentOrder, then re-run the master query. LoadDetail reads the
 * detail rows whose link field matches the current master row. Delete, status change, printing and
 * the return from the child window work on the keyno of the current master row and re-read the
 * list.
 */
#include "forms/zlst_n_rules.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <cmath>

#include "CommonPgm/kvmoney.h"
#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_util.h"
#include "data/client/kvcall.h"
#include "data/kvsql.h"
#include "shell/kvsession.h"

namespace {
// Condition that opens the list with no rows; SetupList and tab 0 start from it.
const QString kNoRows = QStringLiteral("1=2");

// The eight amount and percentage fields of the JOBCASE_N display table.
const QStringList& AmountFields() {
  static const QStringList f = {
      QStringLiteral("soaamount"),  QStringLiteral("soapercentdisp"), QStringLiteral("podamount"),
      QStringLiteral("podpercentdisp"), QStringLiteral("preamount"), QStringLiteral("prepercentdisp"),
      QStringLiteral("totalpaiddisp"), QStringLiteral("totalreservedisp")};
  return f;
}

bool SameName(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Empty when the dataset is closed, has no current row, the column is missing or the value is
// null.
QString ValueText(const TdbOClientDataset& ds, int col) {
  if (!ds.Active() || ds.RecNo() < 0 || ds.RecNo() >= ds.RecordCount() || col < 0) return QString();
  const QVariant v = ds.Value(ds.RecNo(), col);
  return v.isNull() ? QString() : v.toString();
}

// The detail column an amount of the display table comes from: the same
// name, or the name without its "disp" ending (soapercentdisp <- soapercent).
int SourceColumn(const TdbOClientDataset& detail, const QString& field) {
  int i = detail.FieldIndex(field);
  // chopped(4) drops the "disp" ending.
  if (i < 0 && field.endsWith(QLatin1String("disp"))) i = detail.FieldIndex(field.chopped(4));
  return i;
}

double Number(const TdbOClientDataset& detail, int row, int col) {
  return col < 0 ? 0.0 : detail.Value(row, col).toDouble();
}

QString CellText(const TdbOClientDataset& detail, int row, const char* field) {
  const int col = detail.FieldIndex(QLatin1String(field));
  if (col < 0) return QString();
  const QVariant v = detail.Value(row, col);
  return v.isNull() ? QString() : v.toString();
}

// A date-time as the workstation writes it: yyyy/mm/dd, with or without a time.
QDateTime ReadDateTime(const QString& text) {
  // Single M, d, H and m accept one or two digits, so "2024/3/5 9:7" reads too. A bare time gets
  // the same fixed day 1899-12-30 that grid sorting uses.
  static const char* const forms[] = {"yyyy/M/d H:m:s", "yyyy/M/d H:m", "yyyy/M/d"};
  for (const char* f : forms) {
    const QDateTime d = QDateTime::fromString(text, QLatin1String(f));
    if (d.isValid()) return d;
  }
  for (const char* f : {"H:m:s", "H:m"}) {
    const QTime t = QTime::fromString(text, QLatin1String(f));
    if (t.isValid()) return QDateTime(QDate(1899, 12, 30), t);
  }
  return QDateTime();
}
}  // namespace

const QString TZlstNRules::kJobCase = QStringLiteral("JOBCASE_N");
// The two captions differ only in their last mark; the code treats a caption holding "◆" as
// descending.
const QString TZlstNRules::kDescending = QStringLiteral("按所选列排序◆");
const QString TZlstNRules::kAscending = QStringLiteral("按所选列排序□");

const KvTextTable& TZlstNRules::Texts() {
  static const KvTextTable texts = {
      {"kvtype", "基本类型信息不能删除 !", ""},
      {"ask_delete", "你确定要 删除 当前记录吗?", ""},
      {"deleted", "删除操作成功 !", ""},
      {"delete_failed", "错误:删除操作失败!", ""},
      {"delete_missing", "注意:缺少必要数据,不能进行删除操作!", ""},
      {"ask_restore", "你确定要 恢复 当前记录吗?", ""},
      {"ask_cancel", "你确定要 作废 当前记录吗?", ""},
      {"status_done", "状态修改操作成功!", ""},
      {"status_failed", "错误:状态修改操作失败!", ""},
      {"status_missing", "注意:缺少必要数据,不能进行状态修改操作!", ""},
      {"no_reportform", "错误:你的报表窗体参数(reprotform)为空!", ""},
      {"not_number", "错误: %1 不是一个正确的数字 !", ""},
      {"not_date", "错误: %1 不是一个正确的日期! 正确日期如: %2", ""},
      {"ask_all", "你确定要查看所有的记录吗?", "Are you sure you want ALL the records?"},
      {"bad_column", "错误:查找列 [%1] 不是列表中的字段!", ""},
      {"no_window", "程序 %1 的窗口 (%2) 尚未安装!", ""},
      // Captions and hints of the window.
      {"btn_help", "帮助", ""},
      {"btn_new", "新增", ""},
      {"btn_edit", "修改", ""},
      {"btn_del", "删除", ""},
      {"btn_chgstatus", "作废", ""},
      {"btn_view", "浏览", ""},
      {"btn_copy", "复制", ""},
      {"btn_report", "打印", ""},
      {"btn_ok", "确定", ""},
      {"btn_ok.hint", "确定并退出 (Accept)", ""},
      {"lbl_search", "查找值: ", ""},
      {"lbl_search.hint", "Find (ctrl-F):", ""},
      {"btn_quicksearch", "查找", ""},
      {"btn_quicksearch.hint", "快速查找(Quick Search)", ""},
      {"GroupMatch.hint", "Anywhere Begin Exactly", ""},
      {"rb_anywhere", "包含", ""},
      {"rb_begin", "开头", ""},
      {"rb_exactly", "等于", ""},
      {"lbl_upper", "查询值为大写:", ""},
      {"lbl_upper.hint", "Uppercase Value", ""},
      {"RequestTabControl.hint", "Filter by Selection (Match with Begin)", ""},
      {"tab_na", "按条件显示 ( na )", ""},
      {"tab_all", "显示所有数据 ( &* )", ""},
  };
  return texts;
}

QString TZlstNRules::Text(const char* key) {
  // Only "ask_all" follows the session language; every other text is asked for in Chinese.
  return Texts().Get(key, qstrcmp(key, "ask_all") == 0 ? SessionLanguage() : QStringLiteral("C"));
}

TZlstNRules::TZlstNRules(KvContext context) : ctx_(context) {
  SortCaption = kDescending;
  // The master and detail datasets live as long as the rules; the display table is created only in
  // SetupList.
  master_ = ctx_.NewDataset();
  master_->setObjectName(QStringLiteral("cds_MasterList"));
  detail_ = ctx_.NewDataset();
  detail_->setObjectName(QStringLiteral("cds_DetailList"));
}

TZlstNRules::~TZlstNRules() = default;

bool TZlstNRules::IsJobCase() const { return p_.childForm.trimmed().compare(kJobCase, Qt::CaseInsensitive) == 0; }

// ---- Parameters and set-up ----------------------------------------------------------

TZlstNParams TZlstNRules::ParamsFromRows(const QVector<QPair<QString, QString>>& rows) {
  // Keys are trimmed and upper-cased, the first row of a key wins, unknown keys are ignored and
  // missing ones stay empty. Example: ("formcaption","A") then ("FORMCAPTION","B") gives caption
  // "A".
  TZlstNParams p;
  QHash<QString, QString*> keys = {
      {QStringLiteral("FORMCAPTION"), &p.caption},        {QStringLiteral("MASTERTABLE"), &p.masterTable},
      {QStringLiteral("MASTERSELECTCOL"), &p.masterSelect}, {QStringLiteral("MASTERVIEWCOL"), &p.masterView},
      {QStringLiteral("MASTERGRIDCOL"), &p.masterGrid},   {QStringLiteral("MASTERORDERBY"), &p.masterOrderBy},
      {QStringLiteral("MASTERFILTER"), &p.masterFilter},  {QStringLiteral("DETAILTABLE"), &p.detailTable},
      {QStringLiteral("DETAILSELECTCOL"), &p.detailSelect}, {QStringLiteral("DETAILVIEWCOL"), &p.detailView},
      {QStringLiteral("DETAILGRIDCOL"), &p.detailGrid},   {QStringLiteral("DETAILORDERBY"), &p.detailOrderBy},
      {QStringLiteral("LINKFIELD"), &p.linkField},        {QStringLiteral("CHILDFORM"), &p.childForm},
      {QStringLiteral("REPORTFORM"), &p.reportForm},      {QStringLiteral("F9CAPTION"), &p.fCaption[0]},
      {QStringLiteral("F10CAPTION"), &p.fCaption[1]},     {QStringLiteral("F11CAPTION"), &p.fCaption[2]},
      {QStringLiteral("F12CAPTION"), &p.fCaption[3]}};
  QSet<QString> seen;
  for (const auto& [key, value] : rows) {
    const QString k = key.trimmed().toUpper();
    if (seen.contains(k)) continue;
    seen.insert(k);
    if (QString* s = keys.value(k)) *s = value;
  }
  return p;
}

// The parameters must be read before IsJobCase and RunMaster, which use them. The list opens with
// no rows until a search or a tab asks for rows, and the search column starts as the MASTERFILTER
// parameter.
void TZlstNRules::SetupList(const QString& pgmId) {
  pgmId_ = pgmId;
  const auto q = ctx_.Select(QStringLiteral("select KEY1ID,KEY2ID,PVALUE from ML_PARAMETER where KEY1ID=") +
                             kvsql::Quote(pgmId));
  QVector<QPair<QString, QString>> rows;
  for (int r = 0; r < q->RecordCount(); ++r)
    rows.append({q->Value(r, q->FieldIndex(QStringLiteral("KEY2ID"))).toString(),
                 q->Value(r, q->FieldIndex(QStringLiteral("PVALUE"))).toString()});
  p_ = ParamsFromRows(rows);

  CurrentFilter = kNoRows;
  CurrentOrder.clear();
  LastTabIndex = 0;
  SortCaption = kDescending;
  SearchColumn = p_.masterFilter.trimmed();
  if (IsJobCase()) {
    display_ = ctx_.NewDataset();
    display_->setObjectName(QStringLiteral("kbm_display"));
    display_->CreateFields(DisplayFields());
    // The detail follows the row chosen in the display table (the print key).
    QObject::connect(display_.get(), &TdbOClientDataset::CurrentChanged, detail_.get(), [this](int row) {
      if (row >= 0 && row < detail_->RecordCount() && row != detail_->RecNo()) detail_->SetRecNo(row);
    });
    SearchColumn = QStringLiteral("caseno");
  }
  RunMaster();
}

// ---- Queries ---------------------------------------------------------------------------

QString TZlstNRules::MasterQuery() const {
  // Example: select "a,b", table "t", filter "x=1" and order "a desc" give "select a,b from t
  // where x=1 order by a desc". An empty filter or order drops its clause.
  QString sql = QStringLiteral("select ") + p_.masterSelect + QStringLiteral(" from ") + p_.masterTable;
  if (!CurrentFilter.isEmpty()) sql += QStringLiteral(" where ") + CurrentFilter;
  if (!CurrentOrder.isEmpty()) sql += QStringLiteral(" order by ") + CurrentOrder;
  return sql;
}

QString TZlstNRules::DetailQuery(const QString& linkValue) const {
  const QString head = QStringLiteral("select ") + p_.detailSelect + QStringLiteral(" from ") + p_.detailTable;
  // With no link value, no detail row can match.
  if (linkValue.isEmpty()) return head + QStringLiteral(" where 1=2");
  return head + QStringLiteral(" where ") + p_.linkField + QLatin1Char('=') + kvsql::Quote(linkValue);
}

void TZlstNRules::RunMaster() {
  master_->Close();
  master_->PacketSize = 0;
  master_->FunctionCode = QStringLiteral("MetaSql");
  // "1=2" would still read the whole table: the same columns without the scan.
  master_->SetSqlText(kvlist::NoScanQuery(MasterQuery(), CurrentFilter));
  // A failed open throws zsub::Abort, so the steps the caller meant to take after it are not run.
  if (!master_->Open()) throw zsub::Abort();
}

void TZlstNRules::LoadDetail() {
  // Without a detail table, the detail and the display table are left untouched.
  if (p_.detailTable.trimmed().isEmpty()) return;
  const QString link = ValueText(*master_, master_->FieldIndex(p_.linkField.trimmed()));
  detail_->Close();
  detail_->PacketSize = 0;
  detail_->FunctionCode = QStringLiteral("MetaSql");
  const QString sql = DetailQuery(link);
  detail_->SetSqlText(link.isEmpty() ? kvlist::NoScanQuery(sql, kNoRows) : sql);
  const bool ok = detail_->Open();
  // The display table is reloaded before the failure is thrown, so after a failed read it is empty
  // instead of showing the previous master row's details.
  if (display_) display_->LoadRows(DisplayFields(), ok ? DisplayRows(*detail_) : QVector<QVariantList>());
  if (!ok) throw zsub::Abort();
}

// ---- Buttons ------------------------------------------------------------------------------

QVector<TZlstNButtonState> TZlstNRules::ButtonStates(const TZlstNParams& p, const QString& rights,
                                                     const QString& functions, bool listEmpty, bool jobCase) {
  // Button i is enabled only when the rights hold right i+1 and, for buttons that need a row, the
  // list has rows. Exit is then enabled whatever the rights. In the function list, the first eight
  // names become hints as they stand; names 9 to 12 become the hints of F9 to F12 with their
  // captions. Example: names[8] "Print" gives hint "Print (F9)" and caption fCaption[0].
  QVector<TZlstNButtonState> s(int(TZlstNButton::Count));
  // Buttons that need a row: edit, delete, status, view, copy, F9, F11.
  static const bool needsRow[] = {false, false, true, true, true, true, true, false, true, false, true, false};
  for (int i = 0; i < 12; ++i) s[i].enabled = zsub::HasRight(rights, i + 1) && !(needsRow[i] && listEmpty);
  s[int(TZlstNButton::Exit)].enabled = true;

  const QStringList names = zsub::SplitList(functions);
  for (int i = 0; i < 12 && i < names.size(); ++i) {
    if (i < 8) {
      s[i].setHint = true;
      s[i].hint = names[i];
    } else if (!names[i].isEmpty() && !(i == 11 && jobCase)) {
      s[i].setHint = true;
      s[i].hint = names[i] + QStringLiteral(" (F") + QString::number(i + 1) + QLatin1Char(')');
      s[i].caption = p.fCaption[i - 8];
    }
  }
  return s;
}

QVector<TZlstNButtonState> TZlstNRules::CurrentButtonStates() const {
  return ButtonStates(p_, ctx_.Session().PgmFunkey(), ctx_.Session().PgmFunList(), !master_->HasRows(), IsJobCase());
}

// ---- Quick search and tabs -------------------------------------------------------------------

QString TZlstNRules::SearchBoxText(const QString& text, bool upperCase) {
  const QString t = text.trimmed();
  return upperCase ? t.toUpper() : t;
}

// Throws bad_column when the search column is empty, is not a column the list fetched, or its
// fetched name is not an identifier. Callers get the index or the error before any name goes into
// a statement.
int TZlstNRules::searchField() const {
  const int f = master_->FieldIndex(SearchColumn);
  // Only a column the list fetched is written into a statement.
  if (SearchColumn.isEmpty() || f < 0 || !kvsql::IsIdentifier(master_->Fields()[f].name))
    throw zsub::UserError(Text("bad_column").arg(SearchColumn));
  return f;
}

// Number columns read the text with the C locale, so the decimal mark is a dot. Whole values under
// 9e15 in size are written as integers, e.g. "1e3" gives "col = 1000"; others in their shortest
// exact form. A bad date shows today's date as the example. Text columns use like, with % on both
// sides for Anywhere and after the text for Begin.
QString TZlstNRules::SearchCondition(const QString& text, kvlist::TMatchMode match) const {
  const TdbOField& field = master_->Fields()[searchField()];
  const QString column = field.name;
  if (IsNumericKind(field.kind)) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) throw zsub::UserError(Text("not_number").arg(text));
    // Written from the value read, never from the text typed.
    const bool whole = v == std::floor(v) && std::fabs(v) < 9.0e15;
    const QString number = whole ? QString::number(qint64(v)) : QLocale::c().toString(v, 'g', QLocale::FloatingPointShortest);
    return column + QStringLiteral(" = ") + number;
  }
  if (IsTemporalKind(field.kind)) {
    const QDateTime d = ReadDateTime(text);
    if (!d.isValid())
      throw zsub::UserError(Text("not_date").arg(text, QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))));
    return column + QStringLiteral(" = ") + zsub::QuoteDateTime(d);
  }
  QString pattern = text;
  if (match == kvlist::TMatchMode::Anywhere) pattern = QLatin1Char('%') + text + QLatin1Char('%');
  else if (match == kvlist::TMatchMode::Begin) pattern = text + QLatin1Char('%');
  return column + QStringLiteral(" like ") + kvsql::Quote(pattern);
}

void TZlstNRules::QuickSearch(const QString& text, kvlist::TMatchMode match) {
  // An empty search text changes nothing and does not re-read the list.
  if (text.isEmpty()) return;
  // The condition is built first, so a bad value throws before the filter changes. The search then
  // replaces the filter instead of narrowing it.
  const QString condition = SearchCondition(text, match);
  CurrentFilter = condition;
  CurrentOrder = master_->Fields()[searchField()].name;
  if (SortCaption.contains(QStringLiteral("◆"))) CurrentOrder += QStringLiteral(" desc");
  RunMaster();
}

void TZlstNRules::SetSearchColumn(const QString& field) { SearchColumn = field; }

// Tab 0 goes back to no rows. Tab 1 asks first; on any answer but Yes it returns the previous tab
// and the sort caption without a query. Tab 2 flips the sort: with the descending caption it
// orders ascending and shows the ascending caption; otherwise it orders descending, unless there
// is no order, and shows the descending caption. Tab 2 keeps LastTabIndex, so the returned tab is
// still the data tab. Other indexes change nothing.
TZlstNTabResult TZlstNRules::ChooseTab(int index) {
  TZlstNTabResult r;
  // The order column: the search column as the list fetched it, or none.
  auto orderColumn = [this] {
    // A set search column that the list did not fetch throws bad_column here.
    return SearchColumn.isEmpty() ? QString() : master_->Fields()[searchField()].name;
  };
  if (index == 0) {
    CurrentFilter = kNoRows;
    CurrentOrder.clear();
    LastTabIndex = 0;
  } else if (index == 1) {
    if (ctx_.Ui().ShowMsg(Text("ask_all"), 2, SessionLanguage()) != KvUi::Yes) {
      r.selectTab = LastTabIndex;
      r.sortCaption = SortCaption;
      return r;
    }
    const QString order = orderColumn();
    CurrentFilter.clear();
    CurrentOrder = order;
    LastTabIndex = 1;
  } else if (index == 2) {
    const QString order = orderColumn();
    if (SortCaption.contains(QStringLiteral("◆"))) {
      CurrentOrder = order;
      SortCaption = kAscending;
    } else {
      if (!CurrentOrder.isEmpty()) CurrentOrder = order + QStringLiteral(" desc");
      SortCaption = kDescending;
    }
  } else {
    r.selectTab = LastTabIndex;
    r.sortCaption = SortCaption;
    return r;
  }
  r.selectTab = LastTabIndex;
  r.sortCaption = SortCaption;
  RunMaster();
  return r;
}

// ---- Actions on the current row ------------------------------------------------------------

QString TZlstNRules::MasterValue(const QString& field) const {
  return ValueText(*master_, master_->FieldIndex(field));
}

void TZlstNRules::failed(const char* key) const { throw zsub::UserError(Text(key)); }

void TZlstNRules::Delete() {
  // KVTYPE records are refused before any question is asked.
  if (p_.childForm.trimmed().compare(QLatin1String("KVTYPE"), Qt::CaseInsensitive) == 0) failed("kvtype");
  if (ctx_.Ui().ShowMsg(Text("ask_delete"), 2, QStringLiteral("C")) != KvUi::Yes) return;
  const QString key = MasterValue(QStringLiteral("keyno"));
  const QString table = p_.masterTable.trimmed(), detail = p_.detailTable.trimmed();
  // The keyno column, both table names and a non-blank key are all required; without one of them
  // the user is told and nothing is deleted.
  if (!master_->HasField(QStringLiteral("keyno")) || table.isEmpty() || detail.isEmpty() || key.trimmed().isEmpty()) {
    ctx_.Ui().ShowMsg(Text("delete_missing"), 3, QStringLiteral("C"));
    return;
  }
  // Both deletes in one transaction: a refused detail delete keeps the master row.
  try {
    RequestExecStatements(ctx_.connection,
                          {QStringLiteral("delete from ") + table + QStringLiteral(" where keyno=") + kvsql::Quote(key),
                           QStringLiteral("delete from ") + detail + QStringLiteral(" where keyno=") + kvsql::Quote(key)});
  } catch (const zsub::Abort&) {
    // A failure of either kind becomes the delete_failed error, so the list is not re-read and no
    // success message follows.
    failed("delete_failed");
  } catch (const zsub::UserError&) {
    failed("delete_failed");
  }
  RunMaster();
  ctx_.Ui().ShowMsg(Text("deleted"), 0, QStringLiteral("C"));
}

void TZlstNRules::ChangeStatus() {
  if (!master_->HasField(QStringLiteral("status"))) return;
  // Status "O" becomes "X"; any other status, blank included, becomes "O". The question asked
  // matches the direction.
  const bool open = MasterValue(QStringLiteral("status")).toUpper() == QLatin1String("O");
  const QString status = open ? QStringLiteral("X") : QStringLiteral("O");
  if (ctx_.Ui().ShowMsg(Text(open ? "ask_cancel" : "ask_restore"), 2, QStringLiteral("C")) != KvUi::Yes) return;
  const QString key = MasterValue(QStringLiteral("keyno"));
  const QString table = p_.masterTable.trimmed();
  if (!master_->HasField(QStringLiteral("keyno")) || table.isEmpty() || key.trimmed().isEmpty()) {
    ctx_.Ui().ShowMsg(Text("status_missing"), 3, QStringLiteral("C"));
    return;
  }
  try {
    // Besides the status, the update stamps lastupdate with the current time and laststaff with
    // the session user.
    ctx_.Exec(QStringLiteral(" update ") + table + QStringLiteral(" set status=") + kvsql::Quote(status) +
              QStringLiteral(" ,lastupdate=") + zsub::QuoteDateTime(QDateTime::currentDateTime()) +
              QStringLiteral(" ,laststaff=") + kvsql::Quote(ctx_.Session().UserCode()) +
              QStringLiteral(" where keyno=") + kvsql::Quote(key));
  } catch (const zsub::Abort&) {
    failed("status_failed");
  } catch (const zsub::UserError&) {
    failed("status_failed");
  }
  RunMaster();
  ctx_.Ui().ShowMsg(Text("status_done"), 0, QStringLiteral("C"));
}

QString TZlstNRules::ReportKey() const {
  // For the OTHERTRAN1 report the key is the caseno of the current detail row; every other report
  // uses the master keyno.
  if (SameName(p_.reportForm, "OTHERTRAN1")) return ValueText(*detail_, detail_->FieldIndex(QStringLiteral("caseno")));
  return MasterValue(QStringLiteral("keyno"));
}

QString TZlstNRules::PrintKey() const {
  if (p_.reportForm.trimmed().isEmpty()) failed("no_reportform");
  return ReportKey();
}

// ---- The program's window -------------------------------------------------------------------

QString TZlstNRules::ChildWindowClass() const { return QStringLiteral("Tfrm_") + p_.childForm.trimmed(); }

QString TZlstNRules::NoChildWindowText() const { return Text("no_window").arg(p_.childForm.trimmed(), ChildWindowClass()); }

// Re-reads the list and moves to the key when it is shown. If the list is empty, the filter
// becomes that record alone. Otherwise the record is added to a non-empty filter only when it
// exists in the master table. Example: filter "status='O'" becomes "(status='O') or keyno="
// followed by the quoted key. An empty filter already shows all rows, so a key missing from it is
// not in the table.
void TZlstNRules::AfterChildWindow(const QString& key) {
  RunMaster();
  if (Locate(key) || key.trimmed().isEmpty()) return;
  const QString own = QStringLiteral("keyno=") + kvsql::Quote(key);
  if (!master_->HasRows()) {
    CurrentFilter = own;
  } else {
    // A record saved outside what the list shows joins it, so that the
    // list keeps its rows and shows the new one too; a window left without
    // saving leaves the list as it was.
    const QString table = p_.masterTable.trimmed();
    if (table.isEmpty() || CurrentFilter.isEmpty() ||
        !ctx_.Exists(QStringLiteral("select keyno from ") + table + QStringLiteral(" where ") + own))
      return;
    CurrentFilter = QStringLiteral("(") + CurrentFilter + QStringLiteral(") or ") + own;
  }
  RunMaster();
  Locate(key);
}

bool TZlstNRules::Locate(const QString& key) {
  // A list without a keyno column cannot be located.
  const int f = master_->FieldIndex(QStringLiteral("keyno"));
  if (f < 0) return false;
  for (int r = 0; r < master_->RecordCount(); ++r)
    if (master_->Value(r, f).toString().compare(key, Qt::CaseInsensitive) == 0) {
      master_->SetRecNo(r);
      return true;
    }
  return false;
}

// ---- JOBCASE_N display table ----------------------------------------------------------------

QVector<TdbOField> TZlstNRules::DisplayFields() {
  auto text = [](const char* name, int size) {
    TdbOField f;
    f.name = QLatin1String(name);
    f.type = QStringLiteral("ftString");
    f.size = size;
    return f;
  };
  TdbOField seqno;
  seqno.name = QStringLiteral("seqno");
  seqno.type = QStringLiteral("ftFloat");
  return {seqno,
          text("creditorid", 10),
          text("creditorname", 50),
          text("soaamount", 15),
          text("soapercentdisp", 15),
          text("prediv", 1),
          text("podreturned", 1),
          text("podamount", 15),
          text("podpercentdisp", 15),
          text("preamount", 15),
          text("prepercentdisp", 15),
          text("totalpaiddisp", 15),
          text("totalreservedisp", 15)};
}

// Pads on the left to 8 characters; longer text is kept whole, not cut.
QString TZlstNRules::FormatN82(double value) { return kvmoney::FormatAmount(value).rightJustified(8); }

// One row per detail row, in detail order. seqno is a number, or null without a source column.
// Amount fields are formatted, and a missing source column gives a formatted 0. Other fields are
// copied as text, and a missing column or null gives empty text. A closed dataset gives no rows.
QVector<QVariantList> TZlstNRules::DisplayRows(const TdbOClientDataset& d) {
  QVector<QVariantList> rows;
  if (!d.Active()) return rows;
  const QVector<TdbOField> fields = DisplayFields();
  QVector<int> source;
  for (const TdbOField& f : fields) source << SourceColumn(d, f.name);
  for (int r = 0; r < d.RecordCount(); ++r) {
    QVariantList row;
    for (int i = 0; i < fields.size(); ++i) {
      const QString& name = fields[i].name;
      if (i == 0) row << (source[i] < 0 ? QVariant() : QVariant(Number(d, r, source[i])));
      else if (AmountFields().contains(name)) row << FormatN82(Number(d, r, source[i]));
      else row << CellText(d, r, name.toLatin1().constData());
    }
    rows << row;
  }
  return rows;
}

// Each of the eight fields is summed over every detail row. The POD amount and POD percentage skip
// rows whose prediv is "Y". A closed dataset or a missing column gives a formatted 0. Totals are
// formatted but not padded like the cells.
QHash<QString, QString> TZlstNRules::FooterTotals(const TdbOClientDataset& d) {
  QHash<QString, QString> out;
  for (const QString& name : AmountFields()) {
    const int col = d.Active() ? SourceColumn(d, name) : -1;
    const bool podOnly = name == QLatin1String("podamount") || name == QLatin1String("podpercentdisp");
    double total = 0;
    for (int r = 0; col >= 0 && r < d.RecordCount(); ++r) {
      if (podOnly && CellText(d, r, "prediv").trimmed() == QLatin1String("Y")) continue;
      total += Number(d, r, col);
    }
    out.insert(name, kvmoney::FormatAmount(total));
  }
  return out;
}
