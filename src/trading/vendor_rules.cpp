/*
 * Gives one entry-rules class for every trading-partner table, set up by a TPartnerKind (table,
 * key field, number prefix, texts); TVendorDtlRules supplies the vendor kind and texts. The
 * constructor builds the table dataset, installs TTradingRules on it and wraps its OnNewRecord to
 * draw a number when inserting. DtlBeforePost validates the row, deleting always throws, and
 * copying draws a fresh number and reopens the row.
 */
#include "trading/vendor_rules.h"

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "trading/trading_rules.h"

TPartnerDtlRules::TPartnerDtlRules(KvContext context, const TPartnerKind& kind)
    : TDtlMasRules(context), kind_(kind) {
  // A dataset on the kind's table, keyed by its key field.
  auto table = NewTable(QLatin1String(kind.table), {QLatin1String(kind.keyField)});
  TTradingRules::Install(*table);
  // The number is drawn when the row is made, so the user sees it at once.
  auto open = table->OnNewRecord;
  // The handler saved from TTradingRules runs first (STATUS "O"), and the number is drawn only
  // when DtlStatus is doInsert.
  table->OnNewRecord = [this, open](TdbOClientDataset& d) {
    open(d);
    if (DtlStatus == Tdostatus::doInsert) d.SetFieldValue(KeyField(), NewNumber());
  };
  SetDatasets(std::move(table));
}

// The kind's prefix followed by a key from the "no8" generator, so every number starts with the
// prefix that DtlBeforePost requires.
QString TPartnerDtlRules::NewNumber() const {
  return QLatin1String(kind_.prefix) + zsub::GetNewKey(QStringLiteral("no8"));
}

// The number can be typed only while inserting or copying; otherwise it is read-only.
QStringList TPartnerDtlRules::MasterReadOnlyFields() const {
  if (DtlStatus == Tdostatus::doInsert || DtlStatus == Tdostatus::doCopy) return {};
  return {KeyField()};
}

// Checks run after the base's own step: number, name, prefix, then uniqueness. Uniqueness is
// checked only on insert, since the number is read-only elsewhere. The number is quoted into the
// select.
void TPartnerDtlRules::DtlBeforePost() {
  TDtlMasRules::DtlBeforePost();
  TdbOClientDataset& d = *Master();
  const QString lang = Language();
  const QString number = d.AsString(KeyField()).trimmed();
  if (number.isEmpty()) throw zsub::UserError(kind_.texts->Get("err_number_empty", lang), KeyField());
  if (d.AsString(QStringLiteral("CNAME")).trimmed().isEmpty())
    throw zsub::UserError(kind_.texts->Get("err_name_empty", lang), QStringLiteral("CNAME"));
  if (!number.startsWith(QLatin1String(kind_.prefix)))
    throw zsub::UserError(kind_.texts->Get("err_number_prefix", lang), KeyField());
  if (d.State() == TDataSetState::dsInsert &&
      Context().Exists(QStringLiteral("select ") + KeyField() + QStringLiteral(" from ") + QLatin1String(kind_.table) +
                       QStringLiteral(" where ") + KeyField() + QStringLiteral("=") + kvsql::Quote(number)))
    throw zsub::UserError(kind_.texts->Get("err_number_exists", lang), KeyField());
}

// Always throws, so it never returns a value and no partner row is deleted here.
bool TPartnerDtlRules::Valid_dodel() { throw zsub::UserError(kind_.texts->Get("err_delete", Language())); }

// A copy must not keep the source's number or status, so it gets a new number and a copy of a
// cancelled partner starts open.
void TPartnerDtlRules::CopyMasterFieldProcess() {
  Master()->SetFieldValue(KeyField(), NewNumber());
  Master()->SetFieldValue(QStringLiteral("STATUS"), QStringLiteral("O"));
}

const KvTextTable& TVendorDtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "供应商信息", "Vendor"},
      {"lbl_number", "供应商编号", "Vendor No."},
      {"lbl_cname", "供应商名称", "Vendor Name"},
      {"lbl_ename", "英文名称", "English Name"},
      {"lbl_contacts", "联系人", "Contact"},
      {"lbl_address1", "供应商地址1", "Vendor Address 1"},
      {"lbl_address2", "供应商地址2", "Vendor Address 2"},
      {"lbl_phoneno", "电话", "Phone"},
      {"lbl_faxno", "传真", "Fax"},
      {"lbl_email", "电子邮箱", "E-mail"},
      {"lbl_remark", "备注", "Remark"},
      {"chk_status", "状态（打勾为无效）", "Status (ticked: cancelled)"},
      {"err_number_empty", "供应商编号不能为空!", ""},
      {"err_name_empty", "中文名称不能为空!", ""},
      {"err_number_prefix", "供应商编号必须以V开头!", ""},
      {"err_number_exists", "供应商编号已经存在,不能重复!", ""},
      {"err_delete", "供应商编号不能删除,可以按红色的X作废该物品!", ""},
  };
  return texts;
}

const TPartnerKind& TVendorDtlRules::VendorKind() {
  // Built once; the "V" prefix matches the err_number_prefix text.
  static const TPartnerKind kind{"Vendor", "VENDORID", "V", &Texts()};
  return kind;
}

TVendorDtlRules::TVendorDtlRules(KvContext context) : TPartnerDtlRules(context, VendorKind()) {}
