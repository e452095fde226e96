/*
 * Sets up the ZRMKDTL entry program on one ML_REMARK dataset that carries the shared remark table
 * rules, and locks the remark ID once a row exists.
 */
#include "admin/zrmkdtl_rules.h"

#include "admin/zrmk_rules.h"
#include "data/client/dbclient.h"

const KvTextTable& TRmkDtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Remark Reference Maintenance", "Remark Reference Maintenance"},
      {"lbl_remarkid", "Remark ID", "Remark ID"},
      {"lbl_description", "Description", "Description"},
      {"lbl_font", "Font", "Font"},
      {"lbl_size", "Size", "Size"},
      {"lbl_width", "Width", "Width"},
      {"lbl_linelimit", "Line Limit", "Line Limit"},
      {"lbl_content", "Remark Content", "Remark Content"},
  };
  return texts;
}

TRmkDtlRules::TRmkDtlRules(KvContext context) : TDtlMasRules(context) {
  auto remark = NewTable(QStringLiteral("ML_REMARK"), {QStringLiteral("REMARKID")});
  // Passing ML_REMARK makes the duplicate check for a new ID run against the reference remarks.
  TRemarkTableRules::Install(*remark, context, QStringLiteral("ML_REMARK"));
  SetDatasets(std::move(remark));
}

QStringList TRmkDtlRules::MasterReadOnlyFields() const {
  // Insert and copy leave every field open, so the ID can be typed.
  if (DtlStatus == Tdostatus::doInsert || DtlStatus == Tdostatus::doCopy) return {};
  return {QStringLiteral("REMARKID")};
}
