/*
 * Rules behind a master/detail entry window: one master row, and its detail rows, is opened by a
 * handed-over key, the requested action is checked, and changes are saved, deleted or cancelled
 * through cached datasets. The host calls SetDatasets, then Prepare, which reads the document's
 * period settings from ml_doc and then either copies the record or opens it; Validate dispatches
 * on DtlStatus to the Valid_ hooks. Save, DeleteRecord and InactivateRecord post into the cache
 * and apply master and detail together through UpdateAllCacheDataset, undoing the cached change
 * when that fails. Typed values are checked against column kinds, sizes, RequiredFields and
 * ranges_ before anything is sent, and problems are reported with captions from FieldCaptions in
 * the session's language. The window size is kept per document in an ini file.
 */
#include "forms/zdtl_rules.h"

#include <QDate>
#include <QDir>
#include <QScopeGuard>

#include <cmath>

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ini.h"
#include "data/client/dbclient.h"
#include "data/client/zrequest.h"
#include "data/kvsql.h"

namespace {

// Dates go through kvsql's date literal, date-times through zsub, and every other type, numbers
// included, is quoted as text.
QString quoteValue(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::QDate:
      return kvsql::QuoteDate(v.toDate());
    case QMetaType::QDateTime:
      return zsub::QuoteDateTime(v.toDateTime());
    default:
      return kvsql::Quote(v.toString());
  }
}

// An empty name passes; any other must be a plain identifier, as these names are pasted into
// filter and order text.
void requireName(const QString& name, const char* what) {
  if (!name.isEmpty() && !kvsql::IsIdentifier(name))
    throw zsub::UserError(QStringLiteral("Entry window: %1 \"%2\" is not a column name.").arg(QLatin1String(what), name));
}

// Null or whitespace only counts as empty; a number 0 converts to "0" and is not empty.
bool isEmptyValue(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

// Refused values are reported in the session's language.
const bool g_requestLanguageSet = (SetRequestLanguage([] { return SessionLanguage(); }), true);

}  // namespace

// Insert gives 1=2, which matches no row, so the master opens empty; every other status needs an
// identifier key column and a non-null key, giving the column, "=" and the quoted key.
QString MasterConditionOf(const TDtlHandOver& h) {
  if (h.Status == Tdostatus::doInsert) return QStringLiteral("1=2");
  if (h.KeyFieldName.isEmpty() || !kvsql::IsIdentifier(h.KeyFieldName))
    throw zsub::UserError(QStringLiteral("Entry window: key column \"%1\" is not a column name.").arg(h.KeyFieldName));
  if (h.KeyValue.isNull()) throw zsub::UserError(QStringLiteral("Entry window: no record is selected."));
  return h.KeyFieldName + QStringLiteral("=") + quoteValue(h.KeyValue);
}

// Built once on first use; each key carries two texts and Get picks one by the session language.
const KvTextTable& TDtlMasRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Editing Generic Form", "Editing Generic Form"},
      {"btn_ok", "保存", "保存"},
      {"btn_ok.hint", "Ctrl-Enter: 保存并退出( Accept )", "Ctrl-Enter: 保存并退出( Accept )"},
      {"btn_cancel", "退出", "退出"},
      {"btn_cancel.hint", "Esc: 退出( Reject )", "Esc: 退出( Reject )"},
      {"ask_delete", "你确定要删除当前记录吗?", "Erase this Record Now?"},
      {"ask_inactive", "你确定要 作废 当前记录吗?", "Inactive/Cancel this Record Now?"},
      {"ask_save", "你确定要保存当前记录吗?", "Save this Record Now?"},
      {"ask_cancel", "你确定要取消当前的操作吗?", "Cancel this Current Operation Now?"},
      {"closed_save", "Work Day is Closed, No Save!", "Work Day is Closed, No Save!"},
      {"closed_edit", "Work Day is Closed, No Edit!", "Work Day is Closed, No Edit!"},
      {"closed_del", "Work Day is Closed, No Del!", "Work Day is Closed, No Del!"},
      {"closed_cancel", "Work Day is Closed, No Cancel!", "Work Day is Closed, No Cancel!"},
      {"no_status", "该资料没有状态, 不能作废!", "This record has no status and cannot be cancelled!"},
      {"level", "User Level not high enough to process this record!",
       "User Level not high enough to process this record!"},
      // Not worded by the framework: a list naming an entry program nobody built.
      {"no_window", "录入窗口 %1 不存在, 请检查程序参数 CHILDFORM!",
       "Entry window %1 does not exist, check the program parameter CHILDFORM!"},
      {"no_record", "该记录已不存在, 请刷新列表!", "This record no longer exists, refresh the list!"},
      {"field_info", "Field Name: %1     Size: %2", "Field Name: %1     Size: %2"},
      {"required", " (Required)", " (Required)"},
      // Typed values refused before anything is sent.
      {"blank", "%1 不能为空!", "%1 cannot be blank!"},
      {"not_number", "%1 必须是数字!", "%1 must be a number!"},
      {"out_of_range", "%1 必须在 %2 到 %3 之间!", "%1 must be between %2 and %3!"},
      {"negative", "%1 不能是负数!", "%1 cannot be negative!"},
      {"too_long", "%1 最多只能输入 %2 个字符!", "%1 cannot be longer than %2 characters!"},
  };
  return texts;
}

QString TDtlMasRules::Language() const { return SessionLanguage(); }
QString TDtlMasRules::Text(const char* key) const { return Texts().Get(key, Language()); }

TDtlMasRules::TDtlMasRules(KvContext context) : ctx_(context) {}
TDtlMasRules::~TDtlMasRules() = default;

// CachedUpdates keeps posted changes in the dataset until ApplyUpdatesTogether sends them; the
// object name is "cds_" plus the table in lower case, so table ML_DOC gives cds_ml_doc.
std::unique_ptr<TdbOClientDataset> TDtlMasRules::NewTable(const QString& table, const QStringList& keys) const {
  auto ds = std::make_unique<TQVClientDataset>();
  ds->setObjectName(QStringLiteral("cds_") + table.toLower());
  ds->ServerTableName = table;
  ds->KeyFieldNames = keys;
  ds->FunctionCode = QStringLiteral("SQL");
  ds->CachedUpdates = true;
  ds->ClientConnection = ctx_.connection;
  ds->OnDataDone = HandleRequestError;
  return ds;
}

// Takes ownership of both; the detail may be null, and every later use checks for that.
void TDtlMasRules::SetDatasets(std::unique_ptr<TdbOClientDataset> master, std::unique_ptr<TdbOClientDataset> detail) {
  master_ = std::move(master);
  detail_ = std::move(detail);
}

// ---------------------------------------------------------------- the host's steps

void TDtlMasRules::Prepare(const TDtlHandOver& h) {
  if (!master_) throw zsub::UserError(QStringLiteral("Entry window %1: no master dataset.").arg(h.DocID));
  requireName(h.LinkFieldName, "link column");
  requireName(h.DetailOrderBy, "detail order");
  // Names and key are checked before any member is set, so a refused hand-over leaves the previous
  // settings in place.
  MasterCondition = MasterConditionOf(h);
  DocID = h.DocID;
  PgmID = h.PgmID;
  KeyFieldName = h.KeyFieldName;
  LinkFieldName = h.LinkFieldName;
  DetailOrderBy = h.DetailOrderBy;
  Rights = h.Rights;

  const KvContext::Query doc = ctx_.Select(QStringLiteral("select TYPEID,SYSTEMGENERATE,CHECKPERIOD from ml_doc where docid=") +
                                           kvsql::Quote(DocID));
  // An unknown document has no period type, is not system-generated and skips period checks, so
  // CheckPeriodOf returns at once.
  if (doc->RecordCount() > 0) {
    PeriodType = doc->AsString(QStringLiteral("TYPEID"));
    SystemGenerate = doc->AsString(QStringLiteral("SYSTEMGENERATE"));
    CheckPeriod = doc->AsString(QStringLiteral("CHECKPERIOD"));
  } else {
    PeriodType.clear();
    SystemGenerate = CheckPeriod = QStringLiteral("N");
  }

  DtlStatus = h.Status;
  master_->ReadOnlyFields = MasterReadOnlyFields();
  // Copy takes its own path; insert, edit, delete and status change all open the keyed row.
  if (DtlStatus == Tdostatus::doCopy)
    copyRecord();
  else
    openRecord();
}

void TDtlMasRules::openRecord() {
  master_->Close();
  master_->Filter = MasterCondition;
  master_->Open();
  // Every status but insert needs the keyed row; for insert the 1=2 filter opens the master empty,
  // so the count is not checked.
  const bool needsRow = DtlStatus != Tdostatus::doInsert;
  if (needsRow && master_->RecordCount() == 0) throw zsub::UserError(Text("no_record"));
  if (detail_ && !LinkFieldName.isEmpty()) {
    detail_->Close();
    detail_->OrderBy = DetailOrderBy;
    // Detail rows follow the master's link column; with no master row the 1=2 filter opens the
    // detail empty.
    detail_->Filter = master_->RecordCount() > 0
                          ? LinkFieldName + QStringLiteral("=") + quoteValue(master_->FieldByName(LinkFieldName))
                          : QStringLiteral("1=2");
    detail_->Open();
  }
  // The master is put into insert or edit only after the detail is open; delete and status change
  // leave it browsing.
  if (DtlStatus == Tdostatus::doInsert)
    master_->Append();
  else if (DtlStatus == Tdostatus::doEdit)
    master_->Edit();
}

QString TDtlMasRules::detailTable() const {
  const QString t = detail_ ? detail_->ServerTableName : QString();
  requireName(t, "detail table");
  return t;
}

void TDtlMasRules::copyRecord() {
  master_->Close();
  master_->Filter = MasterCondition;
  master_->Open();
  if (master_->RecordCount() == 0) throw zsub::UserError(Text("no_record"));
  // The source row's key and link condition are captured before copyRow appends, which moves the
  // master to the new row.
  const QVariant sourceKey =
      master_->HasField(KeyFieldName) ? master_->FieldByName(KeyFieldName) : QVariant();
  QString sourceLink;
  if (!LinkFieldName.isEmpty())
    sourceLink = LinkFieldName + QStringLiteral("=") + quoteValue(master_->FieldByName(LinkFieldName));

  // For the copy the session is in copy mode and both BeforePost handlers are detached; the scope
  // guard restores all three on every exit, a throw included.
  TMLglobal& session = ctx_.Session();
  session.setPgmInCopyMode(QStringLiteral("Y"));
  auto masterBeforePost = std::exchange(master_->BeforePost, nullptr);
  decltype(masterBeforePost) detailBeforePost;
  if (detail_) detailBeforePost = std::exchange(detail_->BeforePost, nullptr);
  const auto restore = qScopeGuard([&] {
    session.setPgmInCopyMode(QStringLiteral("N"));
    master_->BeforePost = masterBeforePost;
    if (detail_) detail_->BeforePost = detailBeforePost;
  });

  // Every column of the same name but KEYNO and read-only ones.
  auto copyRow = [](TdbOClientDataset& to, const TdbOClientDataset& from, int fromRow) {
    // Values are read into a list before Append, since when source and target are the same master
    // dataset the append moves the current row.
    QList<QPair<QString, QVariant>> values;
    const QVector<TdbOField>& fields = from.Fields();
    for (int c = 0; c < fields.size(); ++c) values << qMakePair(fields[c].name.toUpper(), from.Value(fromRow, c));
    to.Append();
    for (const auto& [name, value] : values) {
      // Names are compared in upper case; KEYNO, unknown and read-only columns are left as Append
      // left them.
      if (name == QLatin1String("KEYNO") || !to.HasField(name) || to.IsReadOnlyField(name)) continue;
      to.SetFieldValue(name, value);
    }
  };

  // The master copies its own current row onto a newly appended row, which stays in insert state
  // for the window.
  copyRow(*master_, *master_, master_->RecNo());
  CopyMasterFieldProcess();
  const QVariant newKey = master_->HasField(KeyFieldName) ? master_->FieldByName(KeyFieldName) : QVariant();
  // newKey is read after the hook, so a key the hook sets is the one passed on.
  CopyOtherDataset(sourceKey, newKey);

  if (detail_ && !LinkFieldName.isEmpty()) {
    detail_->Close();
    detail_->OrderBy = DetailOrderBy;
    const QVariant newLink = master_->FieldByName(LinkFieldName);
    detail_->Filter = LinkFieldName + QStringLiteral("=") + quoteValue(newLink);
    detail_->Open();
    // The source lines are read from the table with the captured link condition, since the detail
    // dataset now filters on the new link.
    const KvContext::Query rows =
        ctx_.Select(QStringLiteral("select * from ") + detailTable() + QStringLiteral(" where ") + sourceLink);
    for (int r = 0; r < rows->RecordCount(); ++r) {
      copyRow(*detail_, *rows, r);
      // The copies belong to the new master row.
      if (detail_->HasField(LinkFieldName)) detail_->SetFieldValue(LinkFieldName, newLink);
      CopyDetailFieldProcess();
      // Each copied line is posted into the cache only; nothing reaches the database until the
      // updates are applied.
      detail_->Post();
    }
  }
}

// Any other status passes without checks.
bool TDtlMasRules::Validate() {
  switch (DtlStatus) {
    case Tdostatus::doInsert:
      return Valid_doinsert();
    case Tdostatus::doEdit:
      return Valid_doedit();
    case Tdostatus::doDel:
      return Valid_dodel();
    case Tdostatus::doChgStatus:
      return Valid_dochgstatus();
    case Tdostatus::doCopy:
      return Valid_docopy();
    default:
      return true;
  }
}

void TDtlMasRules::DeleteRecord() {
  try {
    // On failure the cached deletion is dropped with CancelUpdates and the error rethrown.
    master_->Delete();
    UpdateAllCacheDataset();
  } catch (...) {
    master_->CancelUpdates();
    throw;
  }
}

void TDtlMasRules::InactivateRecord() {
  try {
    master_->Edit();
    master_->SetFieldValue(QStringLiteral("STATUS"), QStringLiteral("X"));
    master_->Post();
    UpdateAllCacheDataset();
  } catch (...) {
    // Cancel leaves the edit state and CancelUpdates drops a change already posted into the cache.
    master_->Cancel();
    master_->CancelUpdates();
    throw;
  }
}

void TDtlMasRules::Save() {
  // The state is read before Post, which returns the dataset to browsing.
  const bool inserting = master_->State() == TDataSetState::dsInsert;
  const bool editing = inserting || master_->State() == TDataSetState::dsEdit;
  // A copy of the current row as typed, taken before posting, so it can be put back if the save is
  // refused.
  QVariantList typed;
  for (int c = 0; c < master_->Fields().size() && master_->RecNo() >= 0; ++c)
    typed << master_->Value(master_->RecNo(), c);
  // What the database still refuses is reported with the window's captions;
  // a text too long is the typed value longer than the length reported.
  const KvColumnNamer namer([this](const QString& column, int length) -> QString {
    // With a column named, its caption from FieldCaptions, empty if none; without one, the
    // reported length is matched to a text field of that size whose value is longer, master first.
    // Example: length 10 and a size-10 field holding 12 characters gives that field's caption.
    if (!column.isEmpty()) return FieldCaptions.value(column.toUpper());
    for (const TdbOClientDataset* ds : {master_.get(), detail_.get()}) {
      if (!ds || !ds->Active() || ds->RecNo() < 0) continue;
      for (const TdbOField& f : ds->Fields())
        if (IsTextKind(f.kind) && f.size == length && ds->AsString(f.name).size() > length) return CaptionOf(f.name);
    }
    return QString();
  });
  // The typed values are checked after the table's own rules, whose
  // messages say more, and before anything is sent.
  const auto ownRule = master_->BeforePost;
  // The table's own BeforePost is wrapped for this Save only and the guard restores it on every
  // exit; a row that is neither inserted nor edited keeps it unwrapped.
  const auto restoreRule = qScopeGuard([&] { master_->BeforePost = ownRule; });
  if (editing)
    master_->BeforePost = [this, ownRule](TdbOClientDataset& d) {
      if (ownRule) ownRule(d);
      CheckFieldValues();
    };
  try {
    // Period check and audit stamps run first, then the master posts and master and detail are
    // applied together.
    DtlBeforePost();
    master_->Post();
    UpdateAllCacheDataset();
  } catch (...) {
    // Refused after the row was posted into the cache: put it back into its
    // editing state with what the user typed, so that he can correct it.
    if (editing && master_->State() == TDataSetState::dsBrowse) {
      master_->CancelUpdates();
      if (inserting)
        master_->Append();
      else
        master_->Edit();
      const QVector<TdbOField>& fields = master_->Fields();
      // Each typed value is put back in turn; one the field refuses is skipped so the others are
      // still restored.
      for (int c = 0; c < fields.size() && c < typed.size(); ++c) {
        try {
          master_->SetFieldValue(fields[c].name, typed[c]);
        } catch (const zsub::UserError&) {
        }
      }
    }
    throw;
  }
  // SavedKeyValue only changes after a save that succeeded and gives a non-empty key.
  if (master_->HasField(KeyFieldName) && master_->RecNo() >= 0) {
    const QVariant key = master_->FieldByName(KeyFieldName);
    if (!isEmptyValue(key)) SavedKeyValue = key;
  }
}

void TDtlMasRules::CancelEdit() { DtlCancel(); }

void TDtlMasRules::Close() {
  if (master_) master_->Close();
  if (detail_) detail_->Close();
}

QString TDtlMasRules::FieldInfo(const TdbOClientDataset* ds, const QString& field, bool required) const {
  if (!ds) return QString();
  const int i = ds->FieldIndex(field);
  if (i < 0) return QString();
  const TdbOField& f = ds->Fields()[i];
  // Example: a required field NAME of size 30 gives "Field Name: NAME     Size: 30 (Required)"; a
  // memo field is named "Memo".
  const QString name = f.kind == KvFieldKind::Memo ? QStringLiteral("Memo") : f.name;
  QString text = Text("field_info").arg(name).arg(f.size);
  if (required) text += Text("required");
  return text;
}

// ---------------------------------------------------------------- window size

namespace {
QString defaultIni(const KvContext& ctx) {
  const QString folder = ctx.Session().RptTempPath();
  // default.ini in the session's report temp folder; with no folder there is no file, so sizes are
  // neither read nor saved.
  return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("default.ini"));
}
}  // namespace

QSize TDtlMasRules::SavedWindowSize() const {
  const QString ini = defaultIni(ctx_);
  if (ini.isEmpty() || DocID.isEmpty()) return QSize();
  const QSize size(zsub::ReadIniValue(ini, DocID, QStringLiteral("Width")).toInt(),
                   zsub::ReadIniValue(ini, DocID, QStringLiteral("Height")).toInt());
  // Width and Height are read from the DocID section; anything under 200 by 100, a missing value
  // read as 0 included, gives an invalid size.
  return size.width() >= 200 && size.height() >= 100 ? size : QSize();
}

void TDtlMasRules::SaveWindowSize(const QSize& size) const {
  const QString ini = defaultIni(ctx_);
  if (ini.isEmpty() || DocID.isEmpty() || !size.isValid()) return;
  // An unchanged size is not written again.
  if (size == SavedWindowSize()) return;
  zsub::WriteIniValue(ini, DocID, QStringLiteral("Width"), QString::number(size.width()));
  zsub::WriteIniValue(ini, DocID, QStringLiteral("Height"), QString::number(size.height()));
}

// ---------------------------------------------------------------- typed values

namespace {
// The range a whole-number column can hold, by its type and byte size.
QPair<double, double> integerRange(const TdbOField& f) {
  // A smallint type or a size of 2 takes the 16-bit range, a size of 4 the 32-bit range, and any
  // other size plus or minus 9.2e18.
  if (f.type.compare(QLatin1String("ftsmallint"), Qt::CaseInsensitive) == 0 || f.size == 2) return {-32768, 32767};
  if (f.size == 4) return {-2147483648.0, 2147483647.0};
  return {-9.2e18, 9.2e18};
}

// Whole numbers show without decimals, others with 2: 0 gives "0", 2.5 gives "2.50".
QString numberText(double v) { return QString::number(v, 'f', v == std::floor(v) ? 0 : 2); }
}  // namespace

QString TDtlMasRules::CaptionOf(const QString& field) const {
  // Looked up by the upper-case name; a blank caption falls back to the field's own name.
  const QString caption = FieldCaptions.value(field.toUpper()).trimmed();
  return caption.isEmpty() ? field : caption;
}

void TDtlMasRules::SetNumberRange(const QString& field, double low, double high) {
  // Stored under the upper-case name, which is how ValueProblem looks it up.
  ranges_.insert(field.toUpper(), {low, high});
}

void TDtlMasRules::SetNonNegative(const QStringList& fields) {
  // Only the low bound 0 is given; the high bound is whatever SetNumberRange uses when none is
  // passed.
  for (const QString& f : fields) SetNumberRange(f, 0);
}

QString TDtlMasRules::ValueProblem(const TdbOField& f, const QVariant& value) const {
  const QString caption = CaptionOf(f.name);
  const QString name = f.name.toUpper();
  // A blank required field is reported whatever its kind; after that a null value passes every
  // check.
  if (RequiredFields.contains(name) && isEmptyValue(value)) return Text("blank").arg(caption);
  if (value.isNull()) return QString();
  if (IsTextKind(f.kind) || f.kind == KvFieldKind::Other) {
    const int length = int(value.toString().size());
    // Length counts characters of the value's text; Memo fields and fields with no size have no
    // limit.
    if (f.kind != KvFieldKind::Memo && f.size > 0 && length > f.size)
      return Text("too_long").arg(caption).arg(f.size);
    return QString();
  }
  if (!IsNumericKind(f.kind)) return QString();
  bool ok = true;
  // A string is trimmed before conversion, so " 12 " is accepted as 12.
  const double v = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return Text("not_number").arg(caption);
  QPair<double, double> range{-qInf(), qInf()};
  if (IsIntegerKind(f.kind)) {
    // Integer kinds refuse a fraction such as 2.5 as not a number rather than out of range.
    if (v != std::floor(v)) return Text("not_number").arg(caption);
    range = integerRange(f);
  }
  const auto own = ranges_.constFind(name);
  if (own != ranges_.constEnd()) {
    // A range of 0 with no upper bound, as SetNonNegative gives when the upper bound is infinite,
    // reports "negative"; any other own range narrows the type's. Example: a 2-byte column with
    // own range 0 to 100 and value 150 reports "between 0 and 100".
    if (v < 0 && own->first == 0 && !std::isfinite(own->second)) return Text("negative").arg(caption);
    range = {std::max(range.first, own->first), std::min(range.second, own->second)};
  }
  if (v >= range.first && v <= range.second) return QString();
  return Text("out_of_range").arg(caption, numberText(range.first), numberText(range.second));
}

void TDtlMasRules::CheckFieldValues() const {
  // Read-only fields are skipped; the first problem is thrown with its field name.
  auto checkRow = [this](const TdbOClientDataset* ds, int row) {
    const QVector<TdbOField>& fields = ds->Fields();
    for (int c = 0; c < fields.size(); ++c) {
      if (ds->IsReadOnlyField(fields[c].name)) continue;
      const QString problem = ValueProblem(fields[c], ds->Value(row, c));
      if (!problem.isEmpty()) throw zsub::UserError(problem, fields[c].name);
    }
  };
  // The master is checked on its current row only, the detail on every row it holds.
  if (master_ && master_->Active() && master_->RecNo() >= 0) checkRow(master_.get(), master_->RecNo());
  if (detail_ && detail_->Active())
    for (int r = 0; r < detail_->RecordCount(); ++r) checkRow(detail_.get(), r);
}

// ---------------------------------------------------------------- hooks

void TDtlMasRules::CheckPeriodOf(const char* messageKey) const {
  // Runs only when the document asks for period checks, a period date field is set and the current
  // master row has it.
  if (CheckPeriod != QLatin1String("Y") || PeriodDateField.isEmpty() || !master_) return;
  if (master_->RecNo() < 0 || !master_->HasField(PeriodDateField)) return;
  const QDate day = master_->AsDateTime(PeriodDateField).date();
  // messageKey names the refused action; the field name travels with the error.
  if (!zsub::IsPeriodOpen(PeriodType, day)) throw zsub::UserError(Text(messageKey), PeriodDateField);
}

void TDtlMasRules::DtlBeforePost() {
  CheckPeriodOf("closed_save");
  // The audit time comes from the server, not the local clock; with no row it is a null date-time.
  const KvContext::Query now = ctx_.Select(QStringLiteral("select OTIMESTAMP from GET_SERVERTIMESTAMP"));
  const QDateTime when = now->RecordCount() > 0 ? now->AsDateTime(QStringLiteral("OTIMESTAMP")) : QDateTime();
  for (TdbOClientDataset* ds : {master_.get(), detail_.get()}) {
    // Only TQVClientDataset carries the audit fields; a null detail fails the cast and is skipped.
    if (auto* audited = qobject_cast<TQVClientDataset*>(ds)) {
      audited->ZUserCode = ctx_.Session().UserCode();
      audited->ZUpdateDateTime = when;
    }
  }
}

bool TDtlMasRules::Valid_doinsert() { return true; }
bool TDtlMasRules::Valid_docopy() { return true; }

bool TDtlMasRules::Valid_doedit() {
  CheckPeriodOf("closed_edit");
  if (!Valid_UserLevel()) throw zsub::UserError(Text("level"));
  return true;
}

bool TDtlMasRules::Valid_dodel() {
  CheckPeriodOf("closed_del");
  if (!Valid_UserLevel()) throw zsub::UserError(Text("level"));
  return true;
}

bool TDtlMasRules::Valid_dochgstatus() {
  // Tables without a status (currencies, programs) have nothing to cancel.
  if (master_ && master_->Active() && !master_->HasField(QStringLiteral("STATUS")))
    throw zsub::UserError(Text("no_status"));
  CheckPeriodOf("closed_cancel");
  if (!Valid_UserLevel()) throw zsub::UserError(Text("level"));
  return true;
}

bool TDtlMasRules::Valid_UserLevel() {
  const TMLglobal& session = ctx_.Session();
  // Without a level hierarchy, a master or a current row, the level check passes.
  if (!session.UserLevelHierarchy() || !master_ || master_->RecNo() < 0) return true;
  auto staff = [&](const char* f) {
    const QString name = QLatin1String(f);
    return master_->HasField(name) ? master_->AsString(name).trimmed() : QString();
  };
  // LASTSTAFF, else FIRSTSTAFF; with neither, or a user not in ml_usr, the check passes, otherwise
  // the session's level must be at least that user's LevelNo.
  QString user = staff("LASTSTAFF");
  if (user.isEmpty()) user = staff("FIRSTSTAFF");
  if (user.isEmpty()) return true;
  const KvContext::Query q =
      ctx_.Select(QStringLiteral("select LevelNo from ml_usr where UserID=") + kvsql::Quote(user));
  if (q->RecordCount() == 0) return true;
  return session.UserLevel() >= q->AsInteger(QStringLiteral("LevelNo"));
}

void TDtlMasRules::DtlCancel() {
  if (master_ && master_->Active()) master_->Cancel();
}

void TDtlMasRules::UpdateAllCacheDataset() {
  // Master and detail are applied as one; a false result becomes zsub::Abort, which carries no
  // message of its own.
  if (!TdbOClientDataset::ApplyUpdatesTogether({master_.get(), detail_.get()})) throw zsub::Abort();
}

// ---------------------------------------------------------------- services

QStringList TDtlMasRules::DocPrefixes() const {
  QStringList prefixes;
  zsub::GetDocPrefixes(DocID, prefixes);
  return prefixes;
}

TDtlMasRules::RemarkMemo TDtlMasRules::ReadRemarkMemo(const QString& remarkId, int width) const {
  RemarkMemo memo;
  // A blank id or an unknown remark returns a default RemarkMemo.
  if (remarkId.trimmed().isEmpty()) return memo;
  const KvContext::Query q = ctx_.Select(
      QStringLiteral("select LineLimit,RemarkFontName,RemarkFontSize,ContentWidth,RemarkContent from ML_remark2 "
                     "where RemarkID=") +
      kvsql::Quote(remarkId));
  if (q->RecordCount() == 0) return memo;
  memo.text = q->AsString(QStringLiteral("RemarkContent"));
  memo.fontName = q->AsString(QStringLiteral("RemarkFontName")).trimmed();
  memo.fontSize = q->AsInteger(QStringLiteral("RemarkFontSize"));
  const int content = q->AsInteger(QStringLiteral("ContentWidth"));
  // The caller's width is used only when positive and narrower than ContentWidth, then 20 is
  // added: width 300 with content 400 gives 320, width 0 gives 420.
  memo.width = (width > 0 && width < content ? width : content) + 20;
  return memo;
}
