/*
 * Gathers a list program's settings from the window component, the program-parameter XML or
 * ml_parameter rows, and a local ini file. It checks those settings and builds the SQL for a
 * master list and an optional detail list. Setup must run before the rest, because it fills p_,
 * KeyField, SearchColumn, BaseSelect, CurrentFilter, PacketSize and Descending, which the query
 * builders, locating, entry requests and exports read. The other functions map keys and buttons to
 * actions, and enable buttons from a rights string of 'Y' flags. They also prepare requests for
 * entry windows and function keys, round fetched money fields for some programs, keep column
 * widths in the ini, and turn a dataset into an HTML table.
 */
#include "forms/zlst_rules.h"

#include <QDir>
#include <QLocale>
#include <QXmlStreamReader>

#include "CommonPgm/kvmoney.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ini.h"
#include "data/client/dbclient.h"
#include "data/client/zrequest.h"
#include "data/kvsql.h"
#include "forms/zlstcomp.h"
#include "forms/zlstsearch_rules.h"

namespace {
// A condition that selects no rows. It opens a list empty and is the New entry's condition;
// BuildQueryText and ResultHint leave it out of what they build.
const QString kNoRows = QStringLiteral("1=2");

// Because only an empty setting is filled, the first non-empty source wins: the component's values
// come before any parameter row or XML attribute.
void SetIfEmpty(QString& setting, const QString& value) {
  if (setting.isEmpty()) setting = value;
}

// Reads one key into the settings: most keys only into a still-empty
// setting, the "always" ones whatever they hold. CALLBY keys come only from
// the program-parameter text.
void ApplyKey(TZlstParams& p, const QString& rawKey, const QString& value, bool fromXml) {
  // Keys are matched after trimming and upper-casing, so " f9form " and "F9FORM" both set
  // fForm[0].
  const QString key = rawKey.trimmed().toUpper();
  static const QStringList fkeys = {QStringLiteral("F9"), QStringLiteral("F10"), QStringLiteral("F11"),
                                    QStringLiteral("F12")};
  // The three sort and visibility keys overwrite. When they appear more than once, the last row or
  // attribute decides, unlike the SetIfEmpty keys below.
  if (key == QLatin1String("MASTERSORT")) p.masterSort = value;
  else if (key == QLatin1String("DETAILSORT")) p.detailSort = value;
  else if (key == QLatin1String("DETAILINVISIBLE")) p.detailInvisible = value;
  // The program-parameter text takes the caption from the program's row instead.
  else if (key == QLatin1String("FORMCAPTION")) { if (!fromXml) SetIfEmpty(p.caption, value); }
  else if (key == QLatin1String("MASTERSELECTCOL")) SetIfEmpty(p.masterSelect, value);
  else if (key == QLatin1String("MASTERVIEWCOL")) SetIfEmpty(p.masterView, value);
  else if (key == QLatin1String("MASTERGRIDCOL")) SetIfEmpty(p.masterGrid, value);
  else if (key == QLatin1String("MASTERTABLE")) SetIfEmpty(p.masterTable, value);
  else if (key == QLatin1String("MASTERORDERBY")) SetIfEmpty(p.masterOrderBy, value);
  else if (key == QLatin1String("MASTERFILTER")) SetIfEmpty(p.masterFilter, value);
  else if (key == QLatin1String("DETAILTABLE")) SetIfEmpty(p.detailTable, value);
  else if (key == QLatin1String("DETAILSELECTCOL")) SetIfEmpty(p.detailSelect, value);
  else if (key == QLatin1String("DETAILVIEWCOL")) SetIfEmpty(p.detailView, value);
  else if (key == QLatin1String("DETAILGRIDCOL")) SetIfEmpty(p.detailGrid, value);
  else if (key == QLatin1String("DETAILORDERBY")) SetIfEmpty(p.detailOrderBy, value);
  else if (key == QLatin1String("LINKFIELD")) SetIfEmpty(p.linkField, value);
  else if (key == QLatin1String("CHILDFORM")) SetIfEmpty(p.childForm, value);
  else if (key == QLatin1String("REPORTFORM")) SetIfEmpty(p.reportForm, value);
  else if (key == QLatin1String("SEARCHFORM")) SetIfEmpty(p.searchForm, value);
  else {
    // Builds names such as "F10FORM" and "F10CAPTION" for i = 1. CALLBY is read only for F9 and
    // F10 (i < 2), and only when the key comes from the XML.
    for (int i = 0; i < 4; ++i) {
      if (key == fkeys[i] + QLatin1String("FORM")) SetIfEmpty(p.fForm[i], value);
      else if (key == fkeys[i] + QLatin1String("CAPTION")) SetIfEmpty(p.fCaption[i], value);
      else if (i < 2 && fromXml && key == fkeys[i] + QLatin1String("CALLBY")) SetIfEmpty(p.fCallBy[i], value);
    }
  }
}

// Throws zsub::UserError with the text, so a failing check ends the caller at that point; Setup
// therefore stops at the first bad setting.
void Fail(const QString& text) { throw zsub::UserError(text); }

// Whether a select list names the field: a text check, as the list's own
// check has always been; "*" selects every field.
bool SelectListHas(const QString& list, const QString& field) {
  // A list such as "CODE,NAME" passes for field "name" because the match ignores case.
  return list.trimmed() == QLatin1String("*") || list.contains(field, Qt::CaseInsensitive);
}
}  // namespace

const KvTextTable& TZlstRules::Texts() {
  // Each row holds a key, the Chinese text and the English text. Get picks a column by the
  // language passed in; several rows hold the same text in both columns.
  static const KvTextTable texts = {
      {"no_master", "主表数据源设置错误!", "Master List dataset: setup Error."},
      {"no_program", "程序模块编号设置错误!", "Program ID: setup Error."},
      {"done", "%1 record is success.", "%1 record is success."},
      {"printing", "打印中...", "Printing..."},
      {"printed", "打印完成!", "Printing is completed!"},
      {"records", " 条记录", " records"},
      {"empty_export", "Dataset is empty, no print out", "Dataset is empty, no print out"},
      {"help", "如需帮助, 请联系系统管理员。", "For help, please ask your system administrator."},
      {"no_window", "程序 %1 的窗口 (%2) 尚未安装!", "The window of program %1 (%2) is not installed!"},
      {"bad_name", "参数 %1 不是有效的名称: %2", "Parameter %1 is not a valid name: %2"},
      // Captions and hints of the window.
      {"btn_help", "帮助", "帮助"},
      {"btn_new", "新增", "新增"},
      {"btn_edit", "修改", "修改"},
      {"btn_del", "删除", "删除"},
      {"btn_chgstatus", "作废", "作废"},
      {"btn_view", "浏览", "浏览"},
      {"btn_copy", "复制", "复制"},
      {"btn_report", "打印", "打印"},
      {"btn_ok", "确定", "确定"},
      {"btn_ok.hint", "确定并退出 (Accept)", "确定并退出 (Accept)"},
      {"btn_exit", "退出", "退出"},
      {"btn_exit.hint", "退出 (Exit)", "退出 (Exit)"},
  };
  return texts;
}

// Looks the key up in the session's current language, unlike the static callers, which pass a
// language themselves.
QString TZlstRules::Text(const char* key) const { return Texts().Get(key, SessionLanguage()); }

// ---- Parameters ------------------------------------------------------------------

TZlstParams TZlstRules::FromComponent(const Tfrm_zlstcomp& c) {
  // Starts from the values designed on the window component; parameter rows or XML later fill only
  // what this leaves empty.
  TZlstParams p;
  p.caption = c.LstForm->Caption;
  const TDataProperty& m = *c.MasterData;
  p.masterSelect = m.SelectColumn;
  p.masterView = m.ViewColumn;
  p.masterGrid = m.GridColumn;
  p.masterTable = m.TableName;
  p.masterOrderBy = m.OrderBy;
  p.masterFilter = m.FilterString;
  p.masterFixed = m.FixedColumn;
  // Only an explicit "N" is copied, so any other SortAscending leaves masterSort empty and the
  // list ascending unless a parameter or the ini sets it.
  if (m.SortAscending == QLatin1String("N")) p.masterSort = QStringLiteral("N");
  const TDataProperty& d = *c.DetailData;
  p.detailSelect = d.SelectColumn;
  p.detailView = d.ViewColumn;
  p.detailGrid = d.GridColumn;
  p.detailTable = d.TableName;
  p.detailOrderBy = d.OrderBy;
  p.detailFilter = d.FilterString;
  p.detailFixed = d.FixedColumn;
  if (d.SortAscending == QLatin1String("N")) p.detailSort = QStringLiteral("N");
  p.detailInvisible = d.Invisible;
  p.linkField = c.DatasetLinkFieldName;
  const TPgmProperty& g = *c.Pgm;
  p.childForm = g.ChildPgmID;
  p.reportForm = g.ReportPgmID;
  p.searchForm = g.SearchPgmID;
  p.fForm[0] = g.F9PgmID;
  p.fForm[1] = g.F10PgmID;
  p.fForm[2] = g.F11PgmID;
  p.fForm[3] = g.F12PgmID;
  p.fCaption[0] = g.F9PgmCaption;
  p.fCaption[1] = g.F10PgmCaption;
  p.fCaption[2] = g.F11PgmCaption;
  p.fCaption[3] = g.F12PgmCaption;
  return p;
}

// Rows are applied in the server's order with fromXml false, so FORMCAPTION is taken from rows but
// F9CALLBY and F10CALLBY are not.
void TZlstRules::ApplyParameterRows(TZlstParams& p, const QVector<QPair<QString, QString>>& rows) {
  for (const auto& r : rows) ApplyKey(p, r.first, r.second, false);
}

bool TZlstRules::ApplyParameterXml(TZlstParams& p, const QString& xml, const QString& programId) {
  // Depth counts open elements. The root is depth 1, so only the root's direct children are
  // compared with the program id, e.g. <params><ORDLST MASTERTABLE="ORDHDR"/></params> for
  // "ordlst".
  QXmlStreamReader r(xml);
  int depth = 0;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      ++depth;
      // Only the first matching child is used; its attributes are applied and the search ends with
      // true. Without a match nothing is changed and the result is false.
      if (depth == 2 && r.name().compare(programId, Qt::CaseInsensitive) == 0) {
        for (const QXmlStreamAttribute& a : r.attributes())
          ApplyKey(p, a.name().toString(), a.value().toString(), true);
        return true;
      }
    } else if (r.isEndElement()) {
      --depth;
    }
  }
  return false;
}

// Runs before ApplyDefaults, so the select lists still hold only what was configured; an unset
// MASTERSELECTCOL skips the link-field checks.
void TZlstRules::Validate(const TZlstParams& p, bool hasDetailDataset) {
  if (p.caption.isEmpty()) Fail(QStringLiteral("Parameter: FORMCAPTION setup Error."));
  if (p.masterTable.isEmpty()) Fail(QStringLiteral("Parameter: MASTERTABLE setup Error."));
  if (p.masterOrderBy.isEmpty()) Fail(QStringLiteral("Parameter: MASTERORDERBY setup Error."));
  // The detail checks apply only when a detail table is named. A detail table needs the detail
  // dataset on the window, a detail order and a link field.
  if (!p.detailTable.isEmpty()) {
    if (!hasDetailDataset) Fail(QStringLiteral("Detail List dataset: setup Error."));
    if (p.detailOrderBy.isEmpty()) Fail(QStringLiteral("Parameter: DETAILORDERBY setup Error."));
    if (p.linkField.isEmpty()) Fail(QStringLiteral("Parameter: LINKFIELD setup Error."));
    if (!p.masterSelect.isEmpty()) {
      if (!SelectListHas(p.masterSelect, p.linkField))
        Fail(QStringLiteral("Parameter: MASTERSELECTCOL do not contain field: ") + p.linkField +
             QStringLiteral(" setup Error."));
      if (!p.detailSelect.isEmpty() && !SelectListHas(p.detailSelect, p.linkField))
        Fail(QStringLiteral("Parameter: DETAILSELECTCOL do not contain field: ") + p.linkField +
             QStringLiteral(" setup Error."));
    }
  }
  // Names go into statements as they stand: only plain identifiers pass.
  const QPair<const char*, QString> names[] = {
      {"MASTERTABLE", p.masterTable},     {"MASTERORDERBY", p.masterOrderBy}, {"DETAILTABLE", p.detailTable},
      {"DETAILORDERBY", p.detailOrderBy}, {"LINKFIELD", p.linkField}};
  // Empty names are allowed here because their required-ness was checked above; each non-empty one
  // must pass kvsql::IsIdentifier or the bad_name text is thrown.
  for (const auto& n : names)
    if (!n.second.isEmpty() && !kvsql::IsIdentifier(n.second))
      Fail(Texts().Get("bad_name", SessionLanguage()).arg(QLatin1String(n.first), n.second));
}

// Unset select and view lists become "*", and a fixed-column count of 0 becomes 1.
void TZlstRules::ApplyDefaults(TZlstParams& p) {
  const QString all = QStringLiteral("*");
  SetIfEmpty(p.masterSelect, all);
  SetIfEmpty(p.masterView, all);
  SetIfEmpty(p.detailSelect, all);
  SetIfEmpty(p.detailView, all);
  if (p.masterFixed == 0) p.masterFixed = 1;
  if (p.detailFixed == 0) p.detailFixed = 1;
}

// ---- Set-up ------------------------------------------------------------------------

void TZlstRules::Setup(const Tfrm_zlstcomp& comp) {
  // Setup order matters: the program id must be known before parameters and ini settings are read
  // under it. Validation comes before defaults, and the ini is read before the filter default
  // because that default depends on PacketSize.
  const QString lang = SessionLanguage();
  if (!comp.MasterData->DataSet) Fail(Texts().Get("no_master", lang));
  programId_ = comp.Pgm->LstFormPgmID.trimmed();
  if (programId_.isEmpty()) Fail(Texts().Get("no_program", lang));
  // Stored as a bool: true when the component has a detail dataset.
  hasDetailDataset_ = comp.DetailData->DataSet;
  lookupMode_ = comp.LookupMode;
  lookupField_ = comp.LookupField;
  lookupResultField_ = comp.LookupResultField;

  p_ = FromComponent(comp);
  readParameters(comp);
  Validate(p_, hasDetailDataset_);
  ApplyDefaults(p_);
  // The master's order-by column doubles as the key field and the first search column; CurrentKey,
  // Locate, EntryRequest and FunctionKey all read KeyField.
  KeyField = p_.masterOrderBy;
  SearchColumn = p_.masterOrderBy;
  DetailOrderBy = p_.detailOrderBy;

  readLocalSettings();
  // Without a configured filter, a paged list (PacketSize non-zero) opens empty with "1=2". With
  // PacketSize 0, from the ini or the load-all override, it opens every row with "1=1".
  if (p_.masterFilter.isEmpty()) p_.masterFilter = PacketSize != 0 ? kNoRows : QStringLiteral("1=1");
  CurrentFilter = p_.masterFilter;
  InitialFilter = CurrentFilter;

  const QString user = ctx_.Session().UserCode();
  // For ZMSGDTL children, every master query is limited to messages the current user sent or
  // received; the condition replaces the "1=1" of the base select.
  if (p_.childForm.compare(QLatin1String("ZMSGDTL"), Qt::CaseInsensitive) == 0)
    DisplayCondition = QStringLiteral("(SendFromUserID=") + kvsql::Quote(user) + QStringLiteral(" or SendToUserID=") +
                       kvsql::Quote(user) + QLatin1Char(')');
  // The base select always ends in a where clause, so later conditions can be appended as " and
  // ...". Example: masterSelect "*" and table ORDHDR give "select * from ORDHDR where 1=1 ".
  BaseSelect = QStringLiteral("select ") + p_.masterSelect + QStringLiteral(" from ") + p_.masterTable +
               (DisplayCondition.isEmpty() ? QStringLiteral(" where 1=1 ") : QStringLiteral(" where ") + DisplayCondition);
  // The detail base is built only when a detail table is configured; DetailQuery and LoadDetail
  // append the filter, link and order to it.
  if (!p_.detailTable.isEmpty())
    DetailBaseSelect = QStringLiteral("select ") + p_.detailSelect + QStringLiteral(" from ") + p_.detailTable +
                       QStringLiteral(" where 1=1");
}

void TZlstRules::readParameters(const Tfrm_zlstcomp& comp) {
  // The component is not read here; all values come from the session and the database.
  Q_UNUSED(comp);
  const QString xml = ctx_.Session().PgmParameter();
  // A non-blank program-parameter text replaces the ml_parameter rows entirely; the two sources
  // are never combined.
  if (!xml.trimmed().isEmpty()) {
    ApplyParameterXml(p_, xml, programId_);
    // The caption comes from the program's row, not from FORMCAPTION.
    const auto q = ctx_.Select(QStringLiteral("select DESCRIPTION from ML_PGM where PROGRAMID=") +
                               kvsql::Quote(programId_));
    // The caption is set from the program's DESCRIPTION only when the component left it empty,
    // since FORMCAPTION attributes are ignored on this path.
    if (q->HasRows()) SetIfEmpty(p_.caption, q->AsString(QStringLiteral("DESCRIPTION")));
    return;
  }
  const auto q = ctx_.Select(QStringLiteral("select key2ID, pvalue from ml_parameter where key1ID=") +
                             kvsql::Quote(programId_));
  QVector<QPair<QString, QString>> rows;
  // An inactive query gives no rows, so the parameters stay as the component set them.
  if (q->Active())
    for (int r = 0; r < q->RecordCount(); ++r)
      rows.append({q->Value(r, 0).toString(), q->Value(r, 1).toString()});
  ApplyParameterRows(p_, rows);
}

void TZlstRules::readLocalSettings() {
  zsub::IniFile ini(IniPath());
  ini.load();
  // The default packet size is 15; a missing or non-numeric "Packet Size" entry keeps it.
  PacketSize = 15;
  bool ok = false;
  const int packet = ini.value(programId_, QStringLiteral("Packet Size")).toInt(&ok);
  if (ok) PacketSize = packet;
  // The ini's "Table Sort Order" overrides the parameters: "A" gives ascending ("Y"), and any
  // other text gives descending ("N").
  if (ini.contains(programId_, QStringLiteral("Table Sort Order")))
    p_.masterSort = ini.value(programId_, QStringLiteral("Table Sort Order")) == QLatin1String("A")
                        ? QStringLiteral("Y")
                        : QStringLiteral("N");
  // The session's load-all override is applied after the ini, so it wins over any saved packet
  // size.
  if (ctx_.Session().LoadAllRecordOverride()) PacketSize = 0;
  // Descending follows the final masterSort, so only "N" sorts the master descending.
  Descending = p_.masterSort == QLatin1String("N");
  TabString = ini.value(programId_, QStringLiteral("Tab String"));
  // The ini's "Doc Print Option" comes first; otherwise the program's PRINTDOCOPTION is read,
  // trimmed, with "N" when the program has no row.
  if (ini.contains(programId_, QStringLiteral("Doc Print Option"))) {
    DocPrintOption = ini.value(programId_, QStringLiteral("Doc Print Option"));
  } else {
    const auto q = ctx_.Select(QStringLiteral("select PRINTDOCOPTION from ML_PGM where PROGRAMID=") +
                               kvsql::Quote(programId_));
    DocPrintOption = q->HasRows() ? q->AsString(QStringLiteral("PRINTDOCOPTION")).trimmed()
                                                          : QStringLiteral("N");
  }
}

bool TZlstRules::DetailShown() const {
  // Needs a detail table and a DETAILINVISIBLE other than "Y"; LoadDetail does nothing while this
  // is false.
  return !p_.detailTable.isEmpty() && p_.detailInvisible != QLatin1String("Y");
}

// ---- Queries -----------------------------------------------------------------------

QString TZlstRules::BuildQueryText(const QString& base, const QString& filter, const QString& extra,
                                   const QString& orderBy) {
  // Example: base "select * from T where 1=1 ", filter "1=2", extra "code='A'" and order "code"
  // give "... where 1=1  and code='A' order by code". The "1=2" marker is never appended.
  QString sql = base;
  if (filter != kNoRows && !filter.isEmpty()) sql += QStringLiteral(" and ") + filter;
  if (!extra.isEmpty()) sql += QStringLiteral(" and ") + extra;
  if (!orderBy.isEmpty()) sql += QStringLiteral(" order by ") + orderBy;
  return sql;
}

QString TZlstRules::BuildQuery(const QString& filter, const QString& extra, const QString& orderBy) const {
  return BuildQueryText(BaseSelect, filter, extra, orderBy);
}

QString TZlstRules::CurrentFilterQuery() const {
  // Unlike BuildQuery, the current filter is appended as it stands, including "1=2", and the text
  // then goes through kvlist::NoScanQuery together with the filter.
  return kvlist::NoScanQuery(BaseSelect + QStringLiteral(" and ") + CurrentFilter, CurrentFilter);
}

QString TZlstRules::InitialQuery() const {
  QString sql = CurrentFilterQuery() + QStringLiteral(" order by ") + p_.masterOrderBy;
  // Only the master order column gets "desc"; the order text holds a single identifier, as
  // Validate requires.
  if (Descending) sql += QStringLiteral(" desc");
  return sql;
}

QString TZlstRules::DetailQuery(const QVariant& linkValue) const {
  QString sql = DetailBaseSelect;
  // The optional detail filter comes first, then the link condition, which is always added. The
  // link value is quoted, so a master value 1001 gives "LINKFIELD='1001'" in the form kvsql::Quote
  // produces.
  if (!p_.detailFilter.isEmpty()) sql += QStringLiteral(" and ") + p_.detailFilter;
  sql += QStringLiteral(" and ") + p_.linkField + QLatin1Char('=') + kvsql::Quote(linkValue.toString());
  // A column chosen through SetDetailOrderBy replaces the configured DETAILORDERBY; an empty
  // DetailOrderBy falls back to it.
  sql += QStringLiteral(" order by ") + (DetailOrderBy.isEmpty() ? p_.detailOrderBy : DetailOrderBy);
  if (p_.detailSort == QLatin1String("N")) sql += QStringLiteral(" desc");
  return sql;
}

void TZlstRules::OpenMaster(TdbOClientDataset* master, const QString& sql, int packetSize, bool confirm) const {
  // The dataset is closed before its packet size, function code and SQL change. A connection is
  // assigned only when none is set, so an existing one is kept.
  master->Close();
  master->PacketSize = packetSize;
  if (!master->ClientConnection) master->ClientConnection = ctx_.connection;
  master->FunctionCode = QStringLiteral("MetaSql");
  master->SetSqlText(sql);
  // When confirm is set, zsub::ConfirmLargeResult runs on the prepared dataset before it opens.
  if (confirm) zsub::ConfirmLargeResult(master);
  // A failed open throws zsub::Abort, so callers do not continue with an inactive master.
  if (!master->Open()) throw zsub::Abort();
}

void TZlstRules::SetDetailOrderBy(const QString& column) {
  // A name that is not a plain identifier throws the bad_name text and leaves the previous
  // DetailOrderBy in place.
  if (!kvsql::IsIdentifier(column))
    Fail(Texts().Get("bad_name", SessionLanguage()).arg(QStringLiteral("DETAILORDERBY"), column));
  DetailOrderBy = column;
}

TZlstRules::~TZlstRules() {
  // Removes the rounding handlers WatchMaster attached, so the master stops calling them once
  // these rules are gone.
  for (const QMetaObject::Connection& c : watch_) QObject::disconnect(c);
}

void TZlstRules::RoundFetched(TdbOClientDataset* ds, const QStringList& fields, int first, int last) {
  // Rounds the named fields of rows first..last to two decimals through kvmoney::RoundTo. Nulls
  // stay null, missing fields are skipped, and first is clamped to 0.
  if (!ds || !ds->Active()) return;
  for (const QString& name : fields) {
    const int f = ds->FieldIndex(name);
    if (f < 0) continue;
    // The count check also covers last = -1, which an empty dataset gives through RecordCount() -
    // 1, so no row is touched.
    for (int r = qMax(0, first); r <= last && r < ds->RecordCount(); ++r) {
      const QVariant v = ds->Value(r, f);
      if (!v.isNull()) ds->SetFetchedValue(r, f, kvmoney::RoundTo(2, v.toDouble()));
    }
  }
}

void TZlstRules::WatchMaster(TdbOClientDataset* master) {
  // Only the JOBPAYHDR program rounds its master's PAYAMOUNT; for any other program, or a null
  // master, nothing is connected.
  if (!master || programId_.compare(QLatin1String("JOBPAYHDR"), Qt::CaseInsensitive) != 0) return;
  const QStringList fields{QStringLiteral("PAYAMOUNT")};
  // After a reset every row is rounded; after an insert only the new range, e.g. rows 15..29 when
  // the second packet of 15 arrives.
  watch_ << QObject::connect(master, &TdbOClientDataset::DataReset, master,
                             [master, fields] { RoundFetched(master, fields, 0, master->RecordCount() - 1); });
  watch_ << QObject::connect(master, &TdbOClientDataset::RowsInserted, master,
                             [master, fields](int first, int last) { RoundFetched(master, fields, first, last); });
}

void TZlstRules::LoadDetail(const TdbOClientDataset& master, TdbOClientDataset* detail) const {
  // The detail is closed before the master checks, so a master without rows or a current row
  // leaves the detail empty and closed.
  if (!detail || !DetailShown()) return;
  detail->Close();
  if (!master.Active() || master.RecordCount() == 0 || master.RecNo() < 0) return;
  const int link = master.FieldIndex(p_.linkField);
  if (link < 0) return;
  if (!detail->ClientConnection) detail->ClientConnection = ctx_.connection;
  // The detail is fetched with packet size 0, the same value the load-all override gives the
  // master.
  detail->PacketSize = 0;
  detail->FunctionCode = QStringLiteral("MetaSql");
  detail->SetSqlText(DetailQuery(master.Value(master.RecNo(), link)));
  if (!detail->Open()) throw zsub::Abort();
  // For APPLYHDR the six application amounts of every detail row are rounded to two decimals right
  // after the fetch.
  if (programId_.compare(QLatin1String("APPLYHDR"), Qt::CaseInsensitive) == 0)
    RoundFetched(detail,
                 {QStringLiteral("CAC_AMT"), QStringLiteral("ARC_AMT"), QStringLiteral("CAD_AMT"),
                  QStringLiteral("ARD_AMT"), QStringLiteral("ARC_APPLY"), QStringLiteral("ARD_APPLY")},
                 0, detail->RecordCount() - 1);
}

// ---- Layout, counts, rights ----------------------------------------------------------

TZlstLayout TZlstRules::LayoutGridColumns(const QString& view, const QString& titles, const QString& orderBy) {
  TZlstLayout l;
  // "*" keeps the grid's designed columns and an empty title list shows every field; in both cases
  // no columns are listed.
  if (titles == QLatin1String("*")) {
    l.keepColumns = true;
    return l;
  }
  if (titles.isEmpty()) {
    l.allFields = true;
    return l;
  }
  const QStringList v = view.split(QLatin1Char(','));
  const QStringList t = titles.split(QLatin1Char(','));
  // View and title lists must have the same number of comma-separated items, e.g. "CODE:80,NAME"
  // with "Code,Name"; otherwise a UserError shows both lists and their counts.
  if (v.size() != t.size())
    Fail(QStringLiteral("No. of string parameter not matched: ") + view + QStringLiteral(" (") +
         QString::number(v.size()) + QStringLiteral(") <>") + titles + QStringLiteral(" (") +
         QString::number(t.size()) + QLatin1Char(')'));
  for (int i = 0; i < v.size(); ++i) {
    TZlstColumn c;
    const int colon = v[i].indexOf(QLatin1Char(':'));
    c.field = colon < 0 ? v[i] : v[i].left(colon);
    // "CODE:80" gives width 80. A non-numeric width such as "CODE:x" keeps TZlstColumn's default
    // width, and the field is still "CODE".
    if (colon >= 0) {
      bool ok = false;
      const int w = v[i].mid(colon + 1).toInt(&ok);
      if (ok) c.width = w;
    }
    c.title = t[i];
    c.visible = t[i] != QLatin1String("NODISPLAY");
    c.orderBy = c.field.compare(orderBy, Qt::CaseInsensitive) == 0;
    l.columns.append(c);
  }
  return l;
}

QString TZlstRules::RecordCountText(int count, const QString& language) {
  // The count is formatted with English group separators: 12345 gives "12,345 records", or "12,345
  // 条记录" for Chinese.
  return QLocale(QLocale::English).toString(count) + Texts().Get("records", language);
}

QString TZlstRules::ResultHint(const QString& filter, const QString& extra) {
  const QString head = QStringLiteral("Query Result: ");
  // Example: filter "1=2" with extra "code='A'" gives "Query Result: code='A'"; with an empty
  // extra, the filter is shown as it stands, even "1=2".
  if (extra.isEmpty()) return head + filter;
  if (filter != kNoRows && !filter.isEmpty()) return head + filter + QStringLiteral(" and ") + extra;
  return head + extra;
}

QVector<TZlstButtonState> TZlstRules::ButtonStates(const TZlstParams& p, const QString& rights,
                                                   const QString& functions, bool listEmpty) {
  // One state per button, indexed by the TZlstButton value; all start disabled with no hint or
  // caption.
  QVector<TZlstButtonState> s(int(TZlstButton::Count));
  // Right n is the nth character of the rights string and must be 'Y'. A shorter string denies it:
  // "YY" allows Help and New but not Edit.
  auto right = [&](int n) { return rights.size() >= n && rights.at(n - 1) == QLatin1Char('Y'); };
  const bool child = !p.childForm.isEmpty();
  s[int(TZlstButton::Help)].enabled = right(1);
  s[int(TZlstButton::New)].enabled = right(2) && child;
  // Positions 3..7 (Edit to Copy, indexes 2..6) also need a child form and at least one row.
  for (int n = 3; n <= 7; ++n) s[n - 1].enabled = right(n) && child && !listEmpty;
  // Print needs right 8 and a report program. F9..F12 need rights 9..12 and their own program, and
  // the advanced search needs only a search program.
  s[int(TZlstButton::Report)].enabled = right(8) && !p.reportForm.isEmpty();
  for (int i = 0; i < 4; ++i) s[int(TZlstButton::F9) + i].enabled = right(9 + i) && !p.fForm[i].isEmpty();
  s[int(TZlstButton::AdvanceSearch)].enabled = !p.searchForm.isEmpty();
  s[int(TZlstButton::Exit)].enabled = true;

  // Function names come comma-separated, one per button. The first eight become hints as they
  // stand, even empty, and replace the designed ones.
  const QStringList names = functions.split(QLatin1Char(','));
  for (int i = 0; i < 12 && i < names.size(); ++i) {
    if (i < 8) {
      s[i].hint = names[i];
    } else if (!names[i].isEmpty()) {
      // For F9..F12 only a non-empty name is used: name "Credit" at index 8 gives the hint "Credit
      // (F9)", and the caption becomes F9's configured caption.
      s[i].hint = names[i] + QStringLiteral(" (F") + QString::number(i + 1) + QLatin1Char(')');
      s[i].caption = p.fCaption[i - 8];
    }
  }
  return s;
}

TZlstAction TZlstRules::ActionForKey(int key, Qt::KeyboardModifiers mods, bool okVisible) {
  // With Ctrl held, only S, P, J, F and Enter mean something; Ctrl with any other key, F keys
  // included, gives None.
  const bool ctrl = mods & Qt::ControlModifier;
  if (ctrl) {
    switch (key) {
      case Qt::Key_S: return TZlstAction::PrintScreen;
      case Qt::Key_P: return TZlstAction::PrintPrinter;
      case Qt::Key_J: return TZlstAction::PrintFile;
      case Qt::Key_F: return TZlstAction::FocusSearch;
      case Qt::Key_Return:
      // Ctrl+Enter accepts only while the OK button is shown; plain Enter below starts a quick
      // search instead.
      case Qt::Key_Enter: return okVisible ? TZlstAction::Ok : TZlstAction::None;
      default: return TZlstAction::None;
    }
  }
  switch (key) {
    case Qt::Key_F1: return TZlstAction::Help;
    case Qt::Key_F2: return TZlstAction::New;
    case Qt::Key_F3: return TZlstAction::Edit;
    case Qt::Key_F4: return TZlstAction::Del;
    case Qt::Key_F5: return TZlstAction::ChgStatus;
    case Qt::Key_F6: return TZlstAction::View;
    case Qt::Key_F7: return TZlstAction::Copy;
    case Qt::Key_F8: return TZlstAction::Print;
    case Qt::Key_F9: return TZlstAction::F9;
    case Qt::Key_F10: return TZlstAction::F10;
    case Qt::Key_F11: return TZlstAction::F11;
    case Qt::Key_F12: return TZlstAction::F12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return TZlstAction::QuickSearch;
    case Qt::Key_Escape: return TZlstAction::Exit;
    default: return TZlstAction::None;
  }
}

bool TZlstRules::MovesThroughList(int key, Qt::KeyboardModifiers mods) {
  // Only unmodified Up, Down, PageUp and PageDown count as moving through the list; any Ctrl, Alt
  // or Shift makes it false.
  if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) return false;
  return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

TZlstAction TZlstRules::ActionForButton(TZlstButton b) {
  // Indexed by TZlstButton's value, in the same order as the rights; the thirteenth entry maps to
  // None and the last to Exit.
  static const TZlstAction actions[] = {
      TZlstAction::Help, TZlstAction::New,   TZlstAction::Edit, TZlstAction::Del, TZlstAction::ChgStatus,
      TZlstAction::View, TZlstAction::Copy,  TZlstAction::Print, TZlstAction::F9,  TZlstAction::F10,
      TZlstAction::F11,  TZlstAction::F12,   TZlstAction::None, TZlstAction::Exit};
  // Values at or past Count give None instead of reading past the table.
  return b < TZlstButton::Count ? actions[int(b)] : TZlstAction::None;
}

bool TZlstRules::ActionAllowed(TZlstAction a, const QVector<TZlstButtonState>& b, bool okVisible) {
  // A state list shorter than the button's index counts as disabled.
  auto on = [&](TZlstButton x) { return b.size() > int(x) && b[int(x)].enabled; };
  switch (a) {
    case TZlstAction::Help: return on(TZlstButton::Help);
    case TZlstAction::New: return on(TZlstButton::New);
    case TZlstAction::Edit: return on(TZlstButton::Edit);
    case TZlstAction::Del: return on(TZlstButton::Del);
    case TZlstAction::ChgStatus: return on(TZlstButton::ChgStatus);
    case TZlstAction::View: return on(TZlstButton::View);
    case TZlstAction::Copy: return on(TZlstButton::Copy);
    case TZlstAction::Print:
    case TZlstAction::PrintScreen:
    case TZlstAction::PrintPrinter:
    // Print and the three Ctrl print actions all depend on the Report button, so one right
    // controls every way of printing.
    case TZlstAction::PrintFile: return on(TZlstButton::Report);
    case TZlstAction::F9: return on(TZlstButton::F9);
    case TZlstAction::F10: return on(TZlstButton::F10);
    case TZlstAction::F11: return on(TZlstButton::F11);
    case TZlstAction::F12: return on(TZlstButton::F12);
    case TZlstAction::Ok: return okVisible;
    case TZlstAction::FocusSearch:
    case TZlstAction::QuickSearch:
    case TZlstAction::Exit: return true;
    case TZlstAction::None: return false;
  }
  return false;
}

// ---- Entry windows, function keys, lookup -----------------------------------------------

QString TZlstRules::CurrentKey(const TdbOClientDataset& m) const {
  // Empty when the master is inactive, empty or without a current row, or when KeyField is not
  // among its fields.
  if (!m.Active() || m.RecNo() < 0 || m.RecordCount() == 0) return QString();
  const int f = m.FieldIndex(KeyField);
  return f < 0 ? QString() : m.Value(m.RecNo(), f).toString();
}

TZlstEntryRequest TZlstRules::EntryRequest(TZlstAction a, const TdbOClientDataset& m) const {
  TZlstEntryRequest r;
  r.program = p_.childForm;
  r.linkField = p_.linkField;
  r.keyValue = CurrentKey(m);
  switch (a) {
    case TZlstAction::New: r.mode = Tdostatus::doInsert; r.actionName = QStringLiteral("New"); break;
    case TZlstAction::Edit: r.mode = Tdostatus::doEdit; r.actionName = QStringLiteral("Edit"); break;
    case TZlstAction::Del: r.mode = Tdostatus::doDel; r.actionName = QStringLiteral("Del"); break;
    case TZlstAction::ChgStatus:
      r.mode = Tdostatus::doChgStatus;
      r.actionName = QStringLiteral("Change Status (Cancel/Inactive)");
      break;
    case TZlstAction::View: r.mode = Tdostatus::doView; r.actionName = QStringLiteral("View"); break;
    case TZlstAction::Copy: r.mode = Tdostatus::doCopy; r.actionName = QStringLiteral("Copy"); break;
    default: break;
  }
  // New gets "1=2" so the entry window starts without a row. Every other mode selects the current
  // key, e.g. key A01 gives KeyField + "=" + the quoted 'A01'.
  r.condition = a == TZlstAction::New ? kNoRows : KeyField + QLatin1Char('=') + kvsql::Quote(r.keyValue);
  r.caption = p_.caption + QStringLiteral(" - ") + r.actionName;
  // Audit details are added only for Edit and View, and only when the master has a current row.
  if ((a == TZlstAction::Edit || a == TZlstAction::View) && m.Active() && m.RecNo() >= 0) {
    auto field = [&](const char* name) {
      const int i = m.FieldIndex(QLatin1String(name));
      // As the grid shows it (a time stamp as a date and time, not ISO text).
      return i < 0 ? QString() : kvmoney::FormatForKind(m.Fields()[i].kind, m.Value(m.RecNo(), i)).trimmed();
    };
    // Each part is added only when its staff field is present and non-empty. For Edit, caption
    // "Orders" gives "Orders - Edit, Created by ... on ..., Last Update: ... on ...".
    const QString first = field("FirstStaff"), last = field("LastStaff");
    if (!first.isEmpty()) r.caption += QStringLiteral(", Created by ") + first + QStringLiteral(" on ") + field("FirstUpDate");
    if (!last.isEmpty()) r.caption += QStringLiteral(", Last Update: ") + last + QStringLiteral(" on ") + field("LastUpDate");
  }
  return r;
}

TZlstFunctionKey TZlstRules::FunctionKey(int n, const TdbOClientDataset& m) const {
  TZlstFunctionKey k;
  // Numbers outside 9..12 return a default TZlstFunctionKey with no program or key.
  if (n < 9 || n > 12) return k;
  const int i = n - 9;
  k.program = p_.fForm[i];
  const QString key = CurrentKey(m);
  k.key = key;
  // Every entry opens the key's program in edit mode on the current master key; only the link
  // field passed in differs.
  auto entry = [&](const QString& link) {
    k.kind = TZlstFunctionKey::Entry;
    k.entry.program = k.program;
    k.entry.mode = Tdostatus::doEdit;
    k.entry.condition = KeyField + QLatin1Char('=') + kvsql::Quote(key);
    k.entry.linkField = link;
    k.entry.keyValue = key;
    k.entry.caption = p_.caption + QStringLiteral(" - ");
  };
  // F11 and F12 always open such an entry, linked by LINKFIELD.
  if (n >= 11) {
    entry(p_.linkField);
    return k;
  }
  // F9 and F10 follow their CALLBY text: "ZDTL" opens an entry linked by the key field, "ZRPT"
  // makes a report, and anything else a process. F9 with program CREDITEXTR keeps the default
  // kind.
  const QString callBy = p_.fCallBy[i].trimmed().toUpper();
  if (callBy == QLatin1String("ZDTL")) {
    entry(KeyField);
  } else if (callBy == QLatin1String("ZRPT")) {
    k.kind = TZlstFunctionKey::Report;
  } else if (!(n == 9 && k.program.compare(QLatin1String("CREDITEXTR"), Qt::CaseInsensitive) == 0)) {
    k.kind = TZlstFunctionKey::Process;
  }
  return k;
}

QString TZlstRules::LookupValue(const TdbOClientDataset& m) const {
  // The result field takes precedence; the lookup field is used only when no result field is set.
  const QString field = lookupResultField_.isEmpty() ? lookupField_ : lookupResultField_;
  if (!m.Active() || m.RecNo() < 0 || m.RecordCount() == 0) return QString();
  const int f = m.FieldIndex(field);
  return f < 0 ? QString() : m.Value(m.RecNo(), f).toString();
}

bool TZlstRules::Locate(TdbOClientDataset* m, const QString& key) const {
  if (!m || !m->Active()) return false;
  const int f = m->FieldIndex(KeyField);
  if (f < 0) return false;
  // Only rows already fetched are searched, and both sides are trimmed, so " a01" matches "A01 ".
  for (int r = 0; r < m->RecordCount(); ++r)
    if (m->Value(r, f).toString().trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0) {
      m->SetRecNo(r);
      return true;
    }
  return false;
}

bool TZlstRules::LocatePrefix(TdbOClientDataset* m, const QString& prefix) const {
  if (!m || !m->Active()) return false;
  const int f = m->FieldIndex(KeyField);
  if (f < 0) return false;
  const QString p = prefix.trimmed();
  // Unlike Locate, reaching the end fetches the next packet while more exist, so a match further
  // down a paged list is still found.
  for (int r = 0;; ++r) {
    // The search ends with false when no packets remain or a fetch fails.
    if (r >= m->RecordCount() && !(m->HasMorePackets() && m->FetchNextPacket())) return false;
    if (r >= m->RecordCount()) return false;
    if (m->Value(r, f).toString().trimmed().startsWith(p, Qt::CaseInsensitive)) {
      m->SetRecNo(r);
      return true;
    }
  }
}

void TZlstRules::AddRecentKey(const QString& key) {
  // The key moves to the front without duplicates; an empty key is ignored.
  if (key.isEmpty()) return;
  RecentKeys.removeAll(key);
  RecentKeys.prepend(key);
}

// ---- Local settings ----------------------------------------------------------------------

QString TZlstRules::IniPath() const {
  // Settings live in default.ini inside the session's report temp folder, in a section named by
  // the program id.
  return QDir(ctx_.Session().RptTempPath()).filePath(QStringLiteral("default.ini"));
}

QVector<QPair<QString, int>> TZlstRules::SavedWidths(const QString& grid) const {
  QVector<QPair<QString, int>> out;
  const QString text = zsub::ReadIniValue(IniPath(), programId_, grid + QStringLiteral(" Column Widths"));
  // The entry reads like "CODE:80,NAME:200"; empty items are skipped.
  for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const int colon = item.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    // The last colon splits name and width. An item starting with ":" or lacking a colon gives
    // width 0, and it is dropped with any non-positive or non-numeric width.
    const int w = colon > 0 ? item.mid(colon + 1).toInt(&ok) : 0;
    if (ok && w > 0) out.append({item.left(colon).trimmed(), w});
  }
  return out;
}

void TZlstRules::SaveWidth(const QString& grid, const QString& field, int width) const {
  // Nothing is written without a program id, a field or a positive width.
  if (programId_.isEmpty() || field.isEmpty() || width <= 0) return;
  QVector<QPair<QString, int>> widths = SavedWidths(grid);
  bool found = false;
  // A field already saved is updated in place, ignoring case, so the order of the other widths is
  // kept; a new field is appended, and the whole list is written back.
  for (auto& w : widths)
    if (w.first.compare(field, Qt::CaseInsensitive) == 0) {
      w.second = width;
      found = true;
    }
  if (!found) widths.append({field, width});
  QStringList items;
  for (const auto& w : widths) items << w.first + QLatin1Char(':') + QString::number(w.second);
  zsub::WriteIniValue(IniPath(), programId_, grid + QStringLiteral(" Column Widths"), items.join(QLatin1Char(',')));
}

// ---- Export ------------------------------------------------------------------------------

TZlstExportTable TZlstRules::ExportTable(const TdbOClientDataset& ds, const TZlstLayout& layout,
                                        const QString& title) {
  TZlstExportTable t;
  t.title = title;
  QVector<int> cols;
  const auto& fields = ds.Fields();
  // With designed or all-fields layouts every dataset field is exported under its field name;
  // otherwise only visible layout columns found in the dataset, under their titles.
  if (layout.keepColumns || layout.allFields) {
    for (int i = 0; i < fields.size(); ++i) {
      cols << i;
      t.headers << fields[i].name;
    }
  } else {
    for (const TZlstColumn& c : layout.columns) {
      if (!c.visible) continue;
      const int i = ds.FieldIndex(c.field);
      if (i < 0) continue;
      cols << i;
      t.headers << c.title;
    }
  }
  // Each column's kind comes from its name and type through kvmoney::KindOfColumn, and ExportHtml
  // formats and aligns cells by it.
  for (int i : cols) t.kinds << kvmoney::KindOfColumn(fields[i].name, fields[i].kind);
  for (int r = 0; r < ds.RecordCount(); ++r) {
    QVariantList row;
    for (int i : cols) row << ds.Value(r, i);
    t.rows << row;
  }
  return t;
}

QString TZlstRules::ExportHtml(const TZlstExportTable& t) {
  // The title, headers and cell texts are HTML-escaped, so text such as "<" in data shows
  // literally.
  QString h = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + t.title.toHtmlEscaped() +
              QStringLiteral("</title></head>\n<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>");
  for (const QString& head : t.headers) h += QStringLiteral("<th>") + head.toHtmlEscaped() + QStringLiteral("</th>");
  h += QStringLiteral("</tr>\n");
  for (const QVariantList& row : t.rows) {
    h += QStringLiteral("<tr>");
    for (int c = 0; c < row.size(); ++c) {
      // Cells beyond the list of kinds are treated as Other.
      const KvFieldKind k = c < t.kinds.size() ? t.kinds[c] : KvFieldKind::Other;
      const QString text = row[c].isNull() ? QString() : kvmoney::FormatForKind(k, row[c]);
      // Numeric kinds are right-aligned. Null or empty cells are written as &nbsp;.
      h += IsNumericKind(k) ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
      h += text.isEmpty() ? QStringLiteral("&nbsp;") : text.toHtmlEscaped();
      h += QStringLiteral("</td>");
    }
    h += QStringLiteral("</tr>\n");
  }
  h += QStringLiteral("</table>\n</body></html>\n");
  return h;
}

QString TZlstRules::HtmlExportPath() const {
  // Every export uses the same temp.html in the report temp folder, replacing the previous one.
  return QDir(ctx_.Session().RptTempPath()).filePath(QStringLiteral("temp.html"));
}

// The program id is trimmed: " ORDDTL " gives "Tfrm_ORDDTL".
QString TZlstRules::EntryWindowClass(const QString& program) { return QStringLiteral("Tfrm_") + program.trimmed(); }

QString TZlstRules::NoWindowText(const QString& program, const QString& language) {
  // %1 is the program and %2 its window class, e.g. "ORDDTL" and "Tfrm_ORDDTL".
  return Texts().Get("no_window", language).arg(program, EntryWindowClass(program));
}
