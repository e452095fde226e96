/*
 * Runs the ZSYSLOG entry program on one ML_SYSLOG dataset. OnNewRecord opens a case dated today,
 * and CopyMasterFieldProcess turns a copied case into a new open one with its own remark IDs. On
 * an insert, BeforePost checks the required fields, assigns a log number when none is set, checks
 * that the number is new and tells the user; every save is then stamped. Because the copy clears
 * KEYNO, a copied case gets its number in BeforePost.
 */
#include "admin/zsyslog_rules.h"

#include <QDateTime>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"

const KvTextTable& TSysLogRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "System Support Log", "System Support Log"},
      {"lbl_keyno", "Log No.", "Log No."},
      {"lbl_issuedate", "Date", "Date"},
      {"lbl_refkey", "Reference Log No.", "Reference Log No."},
      {"lbl_projectid", "Project ID", "Project ID"},
      {"lbl_programid", "Program ID", "Program ID"},
      {"lbl_status", "Status", "Status"},
      {"lbl_description", "Description", "Description"},
      {"lbl_issueby", "Issued By", "Issued By"},
      {"lbl_followby", "Followed By", "Followed By"},
      {"lbl_completedate", "Completed Date", "Completed Date"},
      {"lbl_issueremark", "Issued By Remark", "Issued By Remark"},
      {"lbl_followremark", "Followed By Remark", "Followed By Remark"},
      {"hint_issueremark", "Issue Remark", "Issue Remark"},
      {"hint_followremark", "Follow Remark", "Follow Remark"},
      {"no_project", "Error: Project ID cannot be blank!", "Error: Project ID cannot be blank!"},
      {"no_program", "Error: Program ID cannot be blank!", "Error: Program ID cannot be blank!"},
      {"no_issueby", "Error: Isssue by cannot be blank!", "Error: Isssue by cannot be blank!"},
      {"no_followby", "Error: Follow by cannot be blank!", "Error: Follow by cannot be blank!"},
      {"new_no", "New Log No.: ", "New Log No.: "},
  };
  return texts;
}

TSysLogRules::TSysLogRules(KvContext context) : TDtlMasRules(context) {
  auto log = NewTable(QStringLiteral("ML_SYSLOG"), {QStringLiteral("KEYNO")});
  const KvContext ctx = context;
  log->OnNewRecord = OnNewRecord;
  log->BeforePost = [ctx](TdbOClientDataset& d) { BeforePost(d, ctx); };
  SetDatasets(std::move(log));
}

void TSysLogRules::OnNewRecord(TdbOClientDataset& log) {
  // The date is stored as today's midnight, a date-time with no time of day.
  log.SetFieldValue(QStringLiteral("ISSUEDATE"), QDate::currentDate().startOfDay());
  log.SetFieldValue(QStringLiteral("STATUS"), QStringLiteral("O"));
}

void TSysLogRules::CopyMasterFieldProcess() {
  TdbOClientDataset& log = *Master();
  // Both remark IDs are read before any field is set, because the copies need the old IDs.
  const QString remark = log.AsString(QStringLiteral("REMARKID"));
  const QString remark2 = log.AsString(QStringLiteral("REMARKID2"));
  // An empty KEYNO makes BeforePost draw a new number when the row is posted.
  log.SetFieldValue(QStringLiteral("KEYNO"), QString());
  log.SetFieldValue(QStringLiteral("STATUS"), QStringLiteral("O"));
  // The new case holds the ID that zsub::CopyRemark returns for each old remark ID.
  log.SetFieldValue(QStringLiteral("REMARKID"), zsub::CopyRemark(remark));
  log.SetFieldValue(QStringLiteral("REMARKID2"), zsub::CopyRemark(remark2));
}

void TSysLogRules::BeforePost(TdbOClientDataset& log, const KvContext& ctx) {
  if (log.State() == TDataSetState::dsInsert) {
    const QString lang = SessionLanguage();
    const KvTextTable& t = Texts();
    const struct {
      const char* field;
      const char* message;
    } required[] = {{"PROJECTID", "no_project"},
                    {"PROGRAMID", "no_program"},
                    {"ISSUEBY", "no_issueby"},
                    {"FOLLOWBY", "no_followby"}};
    // Fields are checked in the listed order, and the first empty one throws with its own message
    // and field name; with both project and program blank, only the project error shows.
    for (const auto& r : required)
      if (log.AsString(QString::fromLatin1(r.field)).isEmpty())
        throw zsub::UserError(t.Get(r.message, lang), QString::fromLatin1(r.field));
    // A KEYNO that is already set is kept and only checked for being new.
    if (log.AsString(QStringLiteral("KEYNO")).isEmpty()) {
      // Always the prefix "Z", whatever prefix the row holds.
      const QDate issued = log.AsDateTime(QStringLiteral("ISSUEDATE")).date();
      // The number is drawn for the row's issue date, not for today.
      log.SetFieldValue(QStringLiteral("KEYNO"),
                        zsub::GetNewDocNo(QStringLiteral("ZSYSLOG"), QStringLiteral("Z"), issued));
    }
    const QString keyNo = log.AsString(QStringLiteral("KEYNO"));
    const KvContext::Query scratch = ctx.NewDataset();
    zsub::CheckKeyValue(ctx.connection, scratch.get(),
                        QStringLiteral("select KeyNo from ml_syslog where KeyNo=") + kvsql::Quote(keyNo),
                        QStringLiteral("KeyNo"), keyNo, QStringLiteral("KeyNo"), false);
    // The number is shown here, before the stamp and before the row is posted.
    ctx.Ui().ShowMsg(t.Get("new_no", lang) + keyNo, 0, lang);
  }
  // Edits skip every check above and are only stamped.
  zsub::StampAudit(&log);
}
