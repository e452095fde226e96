/*
 * Edits one ML_PGM program row, keyed by PROGRAMID, through the TDtlMasRules master. The
 * constructor hooks the table rules: OnNewRecord marks a new program as not a report, and
 * BeforePost refuses an existing ID and stamps the audit fields. DtlBeforePost fills a blank
 * description from the other language, and LoadDefault fills the function captions.
 */
#include "admin/zpgmdtl_rules.h"

#include "CommonPgm/zsub.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"

const KvTextTable& TPgmDtlRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Program Function Maintenance", "Program Function Maintenance"},
      {"lbl_programid", "Program ID", "Program ID"},
      {"lbl_description", "Eng Description", "Eng Description"},
      {"lbl_description_c", "Chi Description", "Chi Description"},
      {"lbl_typeid", "Type", "Type"},
      {"lbl_function", "Function %1", "Function %1"},
      {"chk_isreport", "Report", "Report"},
      {"lbl_reportgroup", "Report Group", "Report Group"},
      {"grp_printdoc", "Print Document after save", "Print Document after save"},
      {"rb_print_n", "&Not Print", "&Not Print"},
      {"rb_print_s", "&Screen", "&Screen"},
      {"rb_print_p", "&Printer", "&Printer"},
      {"rb_print_j", "&Job Queue", "&Job Queue"},
      {"btn_loaddefault", "&Load Default", "&Load Default"},
  };
  return texts;
}

QStringList TPgmDtlRules::TypeIds() { return {"A", "I", "T", "S"}; }
QStringList TPgmDtlRules::PrintDocOptions() { return {"N", "S", "P", "J"}; }

TPgmDtlRules::TPgmDtlRules(KvContext context) : TDtlMasRules(context) {
  auto pgm = NewTable(QStringLiteral("ML_PGM"), {QStringLiteral("PROGRAMID")});
  const KvContext ctx = context;
  pgm->OnNewRecord = OnNewRecord;
  pgm->BeforePost = [ctx](TdbOClientDataset& d) { BeforePost(d, ctx); };
  SetDatasets(std::move(pgm));
}

QStringList TPgmDtlRules::MasterReadOnlyFields() const {
  // PROGRAMID is editable only while inserting or copying; an existing program keeps its key.
  if (DtlStatus == Tdostatus::doInsert || DtlStatus == Tdostatus::doCopy) return {};
  return {QStringLiteral("PROGRAMID")};
}

void TPgmDtlRules::DtlBeforePost() {
  TDtlMasRules::DtlBeforePost();
  TdbOClientDataset& m = *Master();
  const QString en = m.AsString(QStringLiteral("DESCRIPTION"));
  const QString zh = m.AsString(QStringLiteral("DESCRIPTION_C"));
  // Worked: English "Print" with the Chinese blank copies "Print" into DESCRIPTION_C. Both filled
  // or both blank are left as they are.
  if (zh.isEmpty() && !en.isEmpty()) m.SetFieldValue(QStringLiteral("DESCRIPTION_C"), en);
  else if (en.isEmpty() && !zh.isEmpty()) m.SetFieldValue(QStringLiteral("DESCRIPTION"), zh);
}

void TPgmDtlRules::LoadDefault(const QString& language) {
  static const char* const english[] = {"Help", "New", "Edit", "Delete", "Chg Status", "View", "Copy", "Print"};
  static const char* const chinese[] = {"帮助", "新增", "修改", "删除", "改变状态", "浏览", "复制", "打印"};
  const bool en = language == QLatin1String("E");
  if (!en && language != QLatin1String("C")) return;
  TdbOClientDataset& m = *Master();
  // A browsing row is put in edit first so the captions can be set. A row already inserting or
  // editing stays in that state.
  if (m.State() == TDataSetState::dsBrowse) m.Edit();
  auto slot = [](int n) { return QStringLiteral("FUNCTION%1").arg(n); };
  // The two arrays are index-aligned: slot n takes entry n-1 in the chosen language.
  for (int i = 0; i < 8; ++i) m.SetFieldValue(slot(i + 1), QString::fromUtf8(en ? english[i] : chinese[i]));
  // Slots 9 and 10 are set to null, not to an empty string.
  m.SetFieldValue(slot(9), QVariant());
  m.SetFieldValue(slot(10), QVariant());
  m.SetFieldValue(slot(12), en ? QStringLiteral("Momey") : QStringLiteral("操作金额"));
}

void TPgmDtlRules::OnNewRecord(TdbOClientDataset& pgm) { pgm.SetFieldValue(QStringLiteral("ISREPORT"), QStringLiteral("N")); }

void TPgmDtlRules::BeforePost(TdbOClientDataset& pgm, const KvContext& ctx) {
  // Duplicate IDs are checked only for a new row, since MasterReadOnlyFields keeps an existing
  // row's ID fixed.
  if (pgm.State() == TDataSetState::dsInsert) {
    const QString id = pgm.AsString(QStringLiteral("PROGRAMID"));
    const KvContext::Query scratch = ctx.NewDataset();
    zsub::CheckKeyValue(ctx.connection, scratch.get(),
                        QStringLiteral("select ProgramID from ml_pgm where ProgramID=") + kvsql::Quote(id),
                        QStringLiteral("ProgramID"), id, QStringLiteral("ProgramID"), false);
  }
  zsub::StampAudit(&pgm);
}
