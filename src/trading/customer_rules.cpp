/*
 * Supplies the customer window's bilingual caption and message table and a static partner
 * description, then builds the customer rules on the shared partner rules with that description.
 */
#include "trading/customer_rules.h"

const KvTextTable& TCustomerDtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "客户信息", "Customer"},
      {"lbl_number", "客户编号", "Customer No."},
      {"lbl_cname", "客户名称", "Customer Name"},
      {"lbl_ename", "英文名称", "English Name"},
      {"lbl_contacts", "联系人", "Contact"},
      {"lbl_address1", "客户地址1", "Customer Address 1"},
      {"lbl_address2", "客户地址2", "Customer Address 2"},
      {"lbl_phoneno", "电话", "Phone"},
      {"lbl_faxno", "传真", "Fax"},
      {"lbl_email", "电子邮箱", "E-mail"},
      {"lbl_remark", "备注", "Remark"},
      {"chk_status", "状态（打勾为无效）", "Status (ticked: cancelled)"},
      {"err_number_empty", "客户编号不能为空!", ""},
      {"err_name_empty", "中文名称不能为空!", ""},
      {"err_number_prefix", "客户编号必须以C开头!", ""},
      {"err_number_exists", "客户编号已经存在,不能重复!", ""},
      {"err_delete", "客户编号不能删除,可以按红色的X作废该物品!", ""},
  };
  return texts;
}

const TPartnerKind& TCustomerDtlRules::CustomerKind() {
  // A function-local static is built once, on first call. It holds the address of the table from
  // Texts(), which is also a function-local static, so the stored pointer stays valid for the
  // whole program.
  static const TPartnerKind kind{"customer", "CUSTID", "C", &Texts()};
  return kind;
}

TCustomerDtlRules::TCustomerDtlRules(KvContext context) : TPartnerDtlRules(context, CustomerKind()) {}
