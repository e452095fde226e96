/*
 * Rules of the type-list window, using the TDocRules header/lines pattern over the module's
 * cds_kvtypeh and cds_kvtypel. listName_ holds the list name (VTYPE), and codes_ mirrors the
 * trimmed VNO of the grid's lines. AfterOpen rebuilds codes_, BeforeConfirmLine adds a new code,
 * BeforeDeleteLine removes one, and CheckLine uses the set to refuse duplicates. For deletes,
 * CheckDeleteLineFirst refuses the reserved "000" and CheckDeleteLine refuses a code that kvitem
 * uses. CheckBeforeSave checks a new list's name against the other headers and then writes VTYPE
 * into the header.
 */
#include "trading/kvtype_rules.h"

#include <QDate>

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "trading/dm_master1.h"

namespace {
const char* const kReserved = "000";
const char* const kItemTable = "kvitem";

// Throws a UserError instead of dereferencing a missing data module, so constructing the rules
// fails early.
Tdm_master1& Module() {
  Tdm_master1* m = Tdm_master1::Instance();
  if (!m) throw zsub::UserError(QStringLiteral("Error: the application data module is not created"));
  return *m;
}

bool Inserting(const TdbOClientDataset& d) { return d.State() == TDataSetState::dsInsert; }
}  // namespace

const KvTextTable& TKvTypeRules::Texts() {
  // Trading windows speak Chinese only.
  static const KvTextTable texts = {
      {"caption", "基本类型", ""},
      {"lbl_bookdate", "日期", ""},
      {"lbl_vtype", "类型", ""},
      {"lbl_remark", "备注", ""},
      {"lbl_vno", "编号", ""},
      {"lbl_cname", "中文名称", ""},
      {"lbl_ename", "英文名称", ""},
      {"err_no_type", "错误:类型不能为空 !", ""},
      {"err_no_code", "错误:编号不能为空", ""},
      {"err_code_in_grid", "错误:该编号已经存在于表格中!", ""},
      {"err_reserved", "编号[ %1 ] 为系统预留编号,不能删除 !", ""},
      {"err_in_use", "编号[ %1 ] 在表[ %2 ]中已经使用,不能删除!", ""},
      {"err_type_empty", "类型不能为空!", ""},
      {"err_type_exists", "类型 [%1] 已经存在,不能再新增!", ""},
  };
  return texts;
}

// Always reads the Chinese column.
QString TKvTypeRules::Text(const char* key) { return Texts().Get(key, QStringLiteral("C")); }

TKvTypeRules::TKvTypeRules(KvContext context)
    : TDocRules(context, Module().cds_kvtypeh, Module().cds_kvtypel) {}

QString TKvTypeRules::GridView(bool) const {
  return QStringLiteral("vno:60,cname:100,ename:100,remark:60,firststaff,firstupdate,laststaff,lastupdate");
}

QString TKvTypeRules::GridTitles(bool) const {
  return QStringLiteral("编号,中文名称,英文名称,备注,输入人,输入日期,修改人,修改日期");
}

QStringList TKvTypeRules::LoadTypeNames() {
  const KvContext::Query q =
      Context().Select(QStringLiteral("select CVTYPE from kvtype where KEYNO like '600000000003%' order by KEYNO"));
  QStringList names;
  for (q->First(); !q->Eof(); q->Next()) names << q->AsString(QStringLiteral("CVTYPE"));
  // The built-in names are used only when no kvtype row matches the KEYNO prefix.
  if (names.isEmpty()) names = {QStringLiteral("颜色"), QStringLiteral("单位"), QStringLiteral("运输方式")};
  return names;
}

void TKvTypeRules::SetListName(const QString& name) {
  // Ignored unless a new list is being entered.
  if (Mode() == ModeNew) listName_ = name;
}

bool TKvTypeRules::ListNameChangeable() const { return Mode() == ModeNew && !HasLines() && !DetailOpen(); }

// Only four names map to a column. For example, "运输方式" gives an empty string, so CheckDeleteLine
// skips the in-use check for it.
QString TKvTypeRules::ItemColumnOf(const QString& listName) {
  const QString n = listName.trimmed();
  if (n == QStringLiteral("仓库编号")) return QStringLiteral("whvno");
  if (n == QStringLiteral("物品类型")) return QStringLiteral("typevno");
  if (n == QStringLiteral("颜色")) return QStringLiteral("colorvno");
  if (n == QStringLiteral("单位")) return QStringLiteral("unitvno");
  return QString();
}

void TKvTypeRules::InitNewHeader(TdbOClientDataset& h) {
  // A new header gets a genno key, today's date at midnight, status "O" and an empty remark.
  h.SetFieldValue(QStringLiteral("KEYNO"), zsub::GetNewKey(QStringLiteral("genno")));
  h.SetFieldValue(QStringLiteral("BOOKDATE"), QDateTime(QDate::currentDate(), QTime(0, 0)));
  h.SetFieldValue(QStringLiteral("STATUS"), QStringLiteral("O"));
  h.SetFieldValue(QStringLiteral("REMARK"), QString());
}

void TKvTypeRules::AfterOpen() {
  // The name is left empty for a new list or a header with no rows, so CheckLineCommand refuses
  // lines until a name is chosen.
  listName_ = Mode() == ModeNew || Header()->RecordCount() == 0 ? QString()
                                                                : Header()->AsString(QStringLiteral("VTYPE"));
  codes_.clear();
  TdbOClientDataset* l = Lines();
  // Reads each row by index rather than moving the lines cursor.
  for (int i = 0; i < l->RecordCount(); ++i) codes_.insert(l->Value(i, l->FieldIndex(QStringLiteral("VNO"))).toString().trimmed());
}

void TKvTypeRules::CheckLineCommand(int) {
  if (listName_.trimmed().isEmpty()) throw zsub::UserError(Text("err_no_type"), QStringLiteral("VTYPE"));
}

void TKvTypeRules::CheckLine(TdbOClientDataset& l) {
  const QString code = l.AsString(QStringLiteral("VNO")).trimmed();
  // An edited value keeps its code as stored.
  if (!Inserting(l)) return;
  // The trimmed code is written back, so the stored VNO matches codes_. For example, " A1 "
  // becomes "A1" and is refused if "A1" is already in the grid.
  l.SetFieldValue(QStringLiteral("VNO"), code);
  if (code.isEmpty()) throw zsub::UserError(Text("err_no_code"), QStringLiteral("VNO"));
  if (codes_.contains(code)) throw zsub::UserError(Text("err_code_in_grid"), QStringLiteral("VNO"));
}

void TKvTypeRules::BeforeConfirmLine(TdbOClientDataset& l, bool isNew) {
  // Only a new line adds a code, because an edited line's code never changes.
  if (isNew) codes_.insert(l.AsString(QStringLiteral("VNO")).trimmed());
}

void TKvTypeRules::CheckDeleteLineFirst(TdbOClientDataset& l) {
  const QString code = l.AsString(QStringLiteral("VNO")).trimmed();
  if (code == QLatin1String(kReserved)) throw zsub::UserError(Text("err_reserved").arg(code));
}

void TKvTypeRules::CheckDeleteLine(TdbOClientDataset& l) {
  const QString column = ItemColumnOf(listName_);
  if (column.isEmpty()) return;
  const QString code = l.AsString(QStringLiteral("VNO")).trimmed();
  // Looks for the code in the kvitem column that ItemColumnOf found for this list.
  if (zsub::IsItemInUse(QLatin1String(kItemTable), column, code))
    throw zsub::UserError(Text("err_in_use").arg(code, QLatin1String(kItemTable)));
}

void TKvTypeRules::BeforeDeleteLine(TdbOClientDataset& l) {
  codes_.remove(l.AsString(QStringLiteral("VNO")).trimmed());
}

void TKvTypeRules::CheckBeforeSave() {
  const QString name = listName_.trimmed();
  if (Mode() == ModeNew) {
    if (name.isEmpty()) throw zsub::UserError(Text("err_type_empty"), QStringLiteral("VTYPE"));
    // KEYNO<> leaves out this header itself, so only another list with the same name counts.
    if (Context().Exists(QStringLiteral("select KEYNO from kvtypeh where VTYPE=") + kvsql::Quote(name) +
                         QStringLiteral(" and KEYNO<>") +
                         kvsql::Quote(Header()->AsString(QStringLiteral("KEYNO")))))
      throw zsub::UserError(Text("err_type_exists").arg(name), QStringLiteral("VTYPE"));
  }
  EditHeader();
  // A new list stores the trimmed name. An existing list writes back listName_ unchanged, as
  // AfterOpen loaded it.
  Header()->SetFieldValue(QStringLiteral("VTYPE"), Mode() == ModeNew ? name : listName_);
}
