/*
 * Sets up the company entry over ML_RCO, keyed by NAME, and enforces its posting rule: four fields
 * must be non-blank before the audit stamp is applied. The dataset's BeforePost handler calls the
 * static BeforePost with the form's language at the moment of posting.
 */
#include "admin/zcompdtl_rules.h"

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"

const KvTextTable& TCompDtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Company Maintenance ", "Company Maintenance "},
      {"lbl_name", "公司名称", "Name"},
      {"lbl_nameline2", "系统名称", "Name Line2"},
      {"lbl_ownby", "开发者", "Owned By"},
      {"lbl_address", "地址", "Address"},
      {"lbl_phone", "电话", "Phone No."},
      {"lbl_fax", "传真", "Fax No."},
      {"lbl_email", "电子邮箱", "Email Address"},
      {"lbl_remarks", "备注", "Remark"},
      {"name_blank", "Error: Name cannot be blank!", "Error: Name cannot be blank!"},
      {"address_blank", "Error: Address cannot be blank!", "Error: Address cannot be blank!"},
      {"phone_blank", "Error: Phone No. cannot be blank!", "Error: Phone No. cannot be blank!"},
      {"fax_blank", "Error: Fax No. cannot be blank!", "Error: Fax No. cannot be blank!"},
  };
  return texts;
}

TCompDtlRules::TCompDtlRules(KvContext context) : TDtlMasRules(context) {
  auto company = NewTable(QStringLiteral("ML_RCO"), {QStringLiteral("NAME")});
  company->setObjectName(QStringLiteral("cds_company"));
  // The lambda captures this, so Language() is read again at each post rather than once here.
  company->BeforePost = [this](TdbOClientDataset& d) { BeforePost(d, Language()); };
  SetDatasets(std::move(company));
}

QStringList TCompDtlRules::MasterReadOnlyFields() const { return {QStringLiteral("NAME")}; }

void TCompDtlRules::BeforePost(TdbOClientDataset& company, const QString& language) {
  const struct {
    const char* field;
    const char* message;
    const char* control;
  } required[] = {
      {"NAME", "name_blank", "edt_name"},
      {"ADDRESS1", "address_blank", "edt_address1"},
      {"PHONE", "phone_blank", "edt_phone"},
      {"FAX", "fax_blank", "edt_fax"},
  };
  // A field holding only whitespace counts as blank. The first blank field throws with its control
  // name so the window can focus it, and the stamp is reached only when all four are filled.
  for (const auto& r : required)
    if (company.AsString(QLatin1String(r.field)).trimmed().isEmpty())
      throw zsub::UserError(Texts().Get(r.message, language), QLatin1String(r.control));
  zsub::StampAudit(&company);
}
