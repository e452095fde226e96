/*
 * Entry rules for one kvitem row. The rules keep four type lists (item type, colour, unit,
 * warehouse) filled from sp_getkvtype rows, plus one shown code/name pair per list, and copy those
 * pairs into the item before it is posted. The constructor sets up a single kvitem table keyed by
 * ITEMNO and adds a new-record step that gives a fresh key on insert. LoadTypeLists fills the
 * lists, ShowTypesOfRecord sets the pairs for the current action, SelectType changes a pair when
 * the user picks, and DtlBeforePost writes the pairs and validates. Valid_dodel always throws, so
 * items can only be cancelled.
 */
#include "trading/kvitem_rules.h"

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "trading/trading_rules.h"

namespace {
// Default code for a new item, used only when its list contains it.
const char* const kReservedCode = "000";
}

const KvTextTable& TKvItemDtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "物品信息", "Item"},
      {"lbl_itemno", "物品编号", "Item No."},
      {"lbl_cname", "中文名称", "Chinese Name"},
      {"lbl_ename", "英文名称", "English Name"},
      {"lbl_type", "物品类型", "Item Type"},
      {"lbl_color", "颜色", "Colour"},
      {"lbl_unit", "单位", "Unit"},
      {"lbl_wh", "仓库编号", "Warehouse"},
      {"lbl_weight", "重量", "Weight"},
      {"lbl_tiaoma", "条码", "Bar Code"},
      {"lbl_picpath", "图片路径", "Picture Path"},
      {"lbl_remark", "备注", "Remark"},
      {"lbl_vdesc", "物品描述", "Description"},
      {"lbl_minwhqty", "最低库存", "Minimum Stock"},
      {"chk_status", "状态（打勾为无效）", "Status (ticked: cancelled)"},
      {"pic_filter", "JPG File (*.jpg);;BMP File (*.bmp)", ""},
      {"err_not_editing", "数据不在修改状态，不能修改", ""},
      {"err_itemno_empty", "物品编号不能为空!", ""},
      {"err_name_empty", "中文名称不能为空!", ""},
      {"err_itemno_exists", "物品编号已经存在,不能重复!", ""},
      {"err_delete", "物品编号不能删除,可以按红色的X作废该物品!", ""},
  };
  return texts;
}

TKvItemDtlRules::TKvItemDtlRules(KvContext context) : TDtlMasRules(context) {
  // Entry i must equal the OVTYPE text that sp_getkvtype returns for list i, in the order of the
  // List enum. The prefixes build the item columns, such as "TYPEVNO" and "TYPECNAME".
  const char* names[] = {"物品类型", "颜色", "单位", "仓库编号"};
  const char* prefixes[] = {"TYPE", "COLOR", "UNIT", "WH"};
  for (int i = 0; i < ListCount; ++i) {
    lists_[i].name = QString::fromUtf8(names[i]);
    lists_[i].codeField = QLatin1String(prefixes[i]) + QStringLiteral("VNO");
    lists_[i].nameField = QLatin1String(prefixes[i]) + QStringLiteral("CNAME");
  }
  // Weights and stock limits are never below nothing.
  SetNonNegative({QStringLiteral("WEIGHT"), QStringLiteral("MINWHQTY")});
  auto item = NewTable(QStringLiteral("kvitem"), {QStringLiteral("ITEMNO")});
  TTradingRules::Install(*item);
  // Keeps the handler that TTradingRules::Install set and runs it first, so its defaults stay. A
  // key is given only on insert, because a copy gets its key in CopyMasterFieldProcess.
  auto open = item->OnNewRecord;
  item->OnNewRecord = [this, open](TdbOClientDataset& d) {
    open(d);
    if (DtlStatus == Tdostatus::doInsert) d.SetFieldValue(QStringLiteral("ITEMNO"), zsub::GetNewKey(QStringLiteral("itemno")));
  };
  SetDatasets(std::move(item));
}

// Clears only the list being filled, or every list when onlyList is -1. It then appends the rows
// whose trimmed OVTYPE equals that list's name. Codes and names are appended together, so the same
// index pairs them. Codes are trimmed and names are not.
void TKvItemDtlRules::fill(const QString& sql, int onlyList) {
  for (int i = 0; i < ListCount; ++i) {
    if (onlyList >= 0 && i != onlyList) continue;
    lists_[i].codes.clear();
    lists_[i].names.clear();
  }
  const KvContext::Query q = Context().Select(sql);
  for (q->First(); !q->Eof(); q->Next()) {
    const QString type = q->AsString(QStringLiteral("OVTYPE")).trimmed();
    for (int i = 0; i < ListCount; ++i) {
      if ((onlyList >= 0 && i != onlyList) || lists_[i].name != type) continue;
      lists_[i].codes << q->AsString(QStringLiteral("OVNO")).trimmed();
      lists_[i].names << q->AsString(QStringLiteral("OCNAME"));
    }
  }
}

void TKvItemDtlRules::LoadTypeLists() {
  fill(QStringLiteral("select OVTYPE, OVNO, OCNAME, OENAME from sp_getkvtype('ALL','ALL')"), -1);
}

void TKvItemDtlRules::ReloadTypeList(int list) {
  // The shown name is refreshed only if the shown code is still in the reloaded list. Otherwise
  // the earlier name is kept.
  fill(QStringLiteral("select OVTYPE, OVNO, OCNAME, OENAME from sp_getkvtype(") + kvsql::Quote(lists_[list].name) +
           QStringLiteral(",'ALL')"),
       list);
  const int at = IndexOfCode(list, lists_[list].shownCode);
  if (at >= 0) lists_[list].shownName = lists_[list].names[at];
}

int TKvItemDtlRules::IndexOfCode(int list, const QString& code) const {
  return lists_[list].codes.indexOf(code.trimmed());
}

void TKvItemDtlRules::SelectType(int list, int index) {
  TItemTypeList& l = lists_[list];
  // An out-of-range index, such as -1 from an empty choice, leaves the pair unchanged.
  if (index < 0 || index >= l.codes.size()) return;
  l.shownCode = l.codes[index];
  l.shownName = l.names[index];
}

void TKvItemDtlRules::ShowTypesOfRecord() {
  for (int i = 0; i < ListCount; ++i) {
    TItemTypeList& l = lists_[i];
    l.shownCode.clear();
    l.shownName.clear();
    // For an insert on an empty list, SelectType(i, 0) does nothing, so the pair stays cleared.
    if (DtlStatus == Tdostatus::doInsert) {
      const int reserved = IndexOfCode(i, QLatin1String(kReservedCode));
      SelectType(i, reserved >= 0 ? reserved : 0);
    } else if (Master() && Master()->RecNo() >= 0) {
      l.shownCode = Master()->AsString(l.codeField);
      l.shownName = Master()->AsString(l.nameField);
    }
  }
}

QStringList TKvItemDtlRules::MasterReadOnlyFields() const {
  // ITEMNO can be edited only while inserting or copying.
  if (DtlStatus == Tdostatus::doInsert || DtlStatus == Tdostatus::doCopy) return {};
  return {QStringLiteral("ITEMNO")};
}

void TKvItemDtlRules::DtlBeforePost() {
  TDtlMasRules::DtlBeforePost();
  // The pairs are written after the base step and before the checks, so the stored columns always
  // match what was shown.
  TdbOClientDataset& d = *Master();
  for (const TItemTypeList& l : lists_) {
    d.SetFieldValue(l.codeField, l.shownCode);
    d.SetFieldValue(l.nameField, l.shownName);
  }
  const QString lang = Language();
  const QString number = d.AsString(QStringLiteral("ITEMNO")).trimmed();
  if (number.isEmpty()) throw zsub::UserError(Texts().Get("err_itemno_empty", lang), QStringLiteral("ITEMNO"));
  if (d.AsString(QStringLiteral("CNAME")).trimmed().isEmpty())
    throw zsub::UserError(Texts().Get("err_name_empty", lang), QStringLiteral("CNAME"));
  // The duplicate check runs only for a dataset in insert state and asks the server.
  if (d.State() == TDataSetState::dsInsert &&
      Context().Exists(QStringLiteral("select ITEMNO from kvitem where ITEMNO=") + kvsql::Quote(number)))
    throw zsub::UserError(Texts().Get("err_itemno_exists", lang), QStringLiteral("ITEMNO"));
}

// Always throws, so it never returns a value.
bool TKvItemDtlRules::Valid_dodel() { throw zsub::UserError(Texts().Get("err_delete", Language())); }

void TKvItemDtlRules::CopyMasterFieldProcess() {
  Master()->SetFieldValue(QStringLiteral("ITEMNO"), zsub::GetNewKey(QStringLiteral("itemno")));
  // A copied item is given status "O" (open), whatever the source item's status was.
  Master()->SetFieldValue(QStringLiteral("STATUS"), QStringLiteral("O"));
}
