/*
 * Backs the system setup wizard over the SETUP table's row. Open loads the first row into edit, or
 * appends one with SEQNO=1. CheckJobCasePage and CheckAccountPage validate their pages against
 * that row. Finish posts it and copies its settings into the session, while Cancel and Close drop
 * unposted edits. The checks and Finish call requireOpen, which throws Abort unless Open has left
 * an active dataset, so Open comes first.
 */
#include "admin/setparm_rules.h"

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_util.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "shell/kvsession.h"

const KvTextTable& TSetParmRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Setup System Parameter", "Setup System Parameter"},
      {"page_company", "Company wizards", "Company wizards"},
      {"page_jobcase", "Job Case wizards", "Job Case wizards"},
      {"page_account", "Account wizards", "Account wizards"},
      {"page_report", "Report wizards", "Report wizards"},
      {"page_email", "Email wizards", "Email wizards"},
      {"btn_back", "< &Back", "< &Back"},
      {"btn_next", "&Next >", "&Next >"},
      {"btn_cancel", "Cancel", "Cancel"},
      {"btn_finish", "&Finish", "&Finish"},
      {"lbl_prefix", "Company Prefix", "Company Prefix"},
      {"lbl_currency", "Base Currency", "Base Currency"},
      {"lbl_dateformat", "Date Format", "Date Format"},
      {"lbl_language", "Language", "Language"},
      {"rb_english", "&English", "&English"},
      {"rb_chinese", "Trad. &Chinese", "Trad. &Chinese"},
      {"lbl_dboport", "Database Port", "Database Port"},
      {"lbl_versionno", "Version No.", "Version No."},
      {"chk_userlevel", "User Level Hierarchy", "User Level Hierarchy"},
      {"lbl_maxtry", "Max User Login Try", "Max User Login Try"},
      {"lbl_compalias", "Company Alias", "Company Alias"},
      {"chk_securemenu", "Show Secured Menu Only", "Show Secured Menu Only"},
      {"grp_dueday", "Due Day (NO USE NOW)", "Due Day (NO USE NOW)"},
      {"lbl_lettertype", "=> Letter Type", "=> Letter Type"},
      {"btn_refresh", "Refresh", "Refresh"},
      {"grp_votype", "Voucher Type for Bank Transaction", "Voucher Type for Bank Transaction"},
      {"lbl_invotype", "IN (Bank In)", "IN (Bank In)"},
      {"lbl_outvotype", "OUT (Bank Out)", "OUT (Bank Out)"},
      {"lbl_tivotype", "TI/TO (Bank Trf)", "TI/TO (Bank Trf)"},
      {"lbl_tovotype", "TO (Bank Trf Out)", "TO (Bank Trf Out)"},
      {"lbl_periodmonth", "Period Start Month", "Period Start Month"},
      {"lbl_placcount", "Current P/L Account", "Current P/L Account"},
      {"lbl_retainaccount", "Retained Earning Account", "Retained Earning Account"},
      {"lbl_clientaccount", "Client Money Account", "Client Money Account"},
      {"lbl_shares", "Authorised Shares", "Authorised Shares"},
      {"chk_accountsecurity", "Account No. Security", "Account No. Security"},
      {"grp_ratecontrol", "Allow Change Ex. Rate", "Allow Change Ex. Rate"},
      {"chk_accountrate", "Account Sub-system", "Account Sub-system"},
      {"chk_otherrate", "Other Sub-system", "Other Sub-system"},
      {"lbl_topmargin", "Standard Top Margin (mm)", "Standard Top Margin (mm)"},
      {"lbl_topadjust", "Additional Override (mm)", "Additional Override (mm)"},
      {"chk_printconame", "Print Company Name", "Print Company Name"},
      {"lbl_keepjobday", "Keep Report Job Days", "Keep Report Job Days"},
      {"lbl_reportpath", "Report Path", "Report Path"},
      {"lbl_reportpath_hint", "(eg. d:\\report or g:\\network\\report)", "(eg. d:\\report or g:\\network\\report)"},
      {"lbl_printdoc", "Print Document after save", "Print Document after save"},
      {"rb_notprint", "&Not Print", "&Not Print"},
      {"rb_screen", "&Screen", "&Screen"},
      {"rb_printer", "&Printer", "&Printer"},
      {"rb_jobqueue", "&Job Queue", "&Job Queue"},
      {"lbl_smtpserver", "SMTP Server", "SMTP Server"},
      {"lbl_smtpport", "SMTP Port", "SMTP Port"},
      {"grp_user", " User Information ", " User Information "},
      {"lbl_useraccount", "User Account", "User Account"},
      {"lbl_username", "User Name", "User Name"},
      {"lbl_useremail", "Email address", "Email address"},
      {"lookup_currency", "Currency Search", "Currency Search"},
      {"lookup_lettertype", "Letter Type Search", "Letter Type Search"},
      {"lookup_account", "Detail Account Search", "Detail Account Search"},
      {"completed", "Setup Wizard is Completed.", "Setup Wizard is Completed."},
      {"cancelled", "Setup Wizard is Cancelled.", "Setup Wizard is Cancelled."},
      {"dueday_order", "Error: Due Day%1 cannot <= Due Day%2!", "Error: Due Day%1 cannot <= Due Day%2!"},
      {"lettertype_missing", "Error: Letter Type %1 not found!", "Error: Letter Type %1 not found!"},
      {"placcount_missing", "Error: Current P/L Account not found!", "Error: Current P/L Account not found!"},
      {"retainaccount_missing", "Error: Retain Earning Account not found!",
       "Error: Retain Earning Account not found!"},
  };
  return texts;
}

TSetParmRules::TSetParmRules(KvContext context) : ctx_(context) {}
TSetParmRules::~TSetParmRules() = default;

// The lookup uses the session language at each call.
QString TSetParmRules::Text(const char* key) const { return Texts().Get(key, SessionLanguage()); }

// Returns empty before Open and trims every value, so blanks count as empty.
QString TSetParmRules::value(const char* field) const {
  return setup_ ? setup_->AsString(QLatin1String(field)).trimmed() : QString();
}

void TSetParmRules::Open() {
  setup_ = ctx_.NewDataset();
  setup_->setObjectName(QStringLiteral("cds_setup"));
  setup_->FunctionCode = QStringLiteral("SQL");
  setup_->ServerTableName = QStringLiteral("SETUP");
  setup_->KeyFieldNames = {QStringLiteral("SEQNO")};
  setup_->Filter.clear();
  // A failed open ends the wizard with Abort and leaves no row to edit.
  if (!setup_->Open()) throw zsub::Abort();
  if (setup_->HasRows()) {
    // Only the first row is edited; any further rows are ignored.
    setup_->First();
    setup_->Edit();
  } else {
    // The one row other windows address as SEQNO=1.
    setup_->Append();
    setup_->SetFieldValue(QStringLiteral("SEQNO"), 1);
  }
}

void TSetParmRules::Close() {
  if (!setup_) return;
  // Pending inserts or edits are cancelled before closing, so nothing unposted is written.
  if (setup_->State() == TDataSetState::dsInsert || setup_->State() == TDataSetState::dsEdit) setup_->Cancel();
  setup_->Close();
}

QStringList TSetParmRules::VoucherPrefixes() const {
  QStringList prefixes;
  zsub::GetDocPrefixes(QStringLiteral("VODTL"), prefixes);
  return prefixes;
}

// Five ascending start days give five bands. For example, {0,31,61,91,121} gives "0-30", "31-60",
// "61-90", "91-120" and "121-9999". Days that are not ascending give reversed bands, which
// CheckJobCasePage rejects.
QStringList TSetParmRules::DueDayLabels(const std::array<int, 5>& days) {
  QStringList labels;
  for (int n = 0; n < 4; ++n) labels << QStringLiteral("%1-%2").arg(days[n]).arg(days[n + 1] - 1);
  labels << QStringLiteral("%1-9999").arg(days[4]);
  return labels;
}

void TSetParmRules::requireOpen() const {
  // A row that could not be opened was reported then; nothing to do now.
  if (!setup_ || !setup_->Active()) throw zsub::Abort();
}

void TSetParmRules::CheckJobCasePage() const {
  requireOpen();
  // Each due day has to be strictly below the next; DUEDAY2=30 with DUEDAY3=30 reports days 2 and
  // 3.
  for (int n = 1; n <= 4; ++n) {
    const int day = setup_->AsInteger(QStringLiteral("DUEDAY%1").arg(n));
    const int next = setup_->AsInteger(QStringLiteral("DUEDAY%1").arg(n + 1));
    if (day >= next) throw zsub::UserError(Text("dueday_order").arg(n).arg(n + 1));
  }
  for (int n = 1; n <= 5; ++n) {
    const QString type = setup_->AsString(QStringLiteral("LETTERTYPE%1").arg(n)).trimmed();
    // Blank letter types are allowed. A filled one has to exist in lettertypem, and the error
    // names its edt_lettertypeN editor.
    if (type.isEmpty()) continue;
    if (!ctx_.Exists(QStringLiteral("select 1 from lettertypem where lettertypeid=") + kvsql::Quote(type)))
      throw zsub::UserError(Text("lettertype_missing").arg(n), QStringLiteral("edt_lettertype%1").arg(n));
  }
}

void TSetParmRules::CheckAccountPage() const {
  requireOpen();
  // kind is raw SQL appended after the quoted account number, narrowing which accm rows count.
  auto found = [&](const QString& account, const char* kind) {
    return ctx_.Exists(QStringLiteral("select accountno from accm where accountno=") + kvsql::Quote(account) +
                       QLatin1String(kind));
  };
  const QString pl = value("CURRENTPLACCOUNT");
  // A blank P/L account passes; a filled one has to be open (status 'O') with TypeID 'XX'.
  if (!pl.isEmpty() && !found(pl, " and status='O' and TypeID='XX'"))
    throw zsub::UserError(Text("placcount_missing"), QStringLiteral("edt_placcount"));
  const QString retain = value("RETAINEARNINGACCOUNT");
  // A filled retained-earnings account has to be open and have LevelNo 'D'.
  if (!retain.isEmpty() && !found(retain, " and status='O' and LevelNo='D'"))
    throw zsub::UserError(Text("retainaccount_missing"), QStringLiteral("edt_retainaccount"));
}

void TSetParmRules::Finish() {
  requireOpen();
  // The session is updated only from values read after the row is posted.
  setup_->Post();
  // The same readings as at login.
  TMLglobal& g = ctx_.Session();
  auto yes = [&](const char* field) { return value(field) == QLatin1String("Y"); };
  // COMPALIAS and PRINTDOCOPTION are read untrimmed, unlike the fields read through value().
  g.setCompAliasName(setup_->AsString(QStringLiteral("COMPALIAS")));
  g.setCompPfx(value("PREFIX"));
  g.setCompCur(value("CURRENCYID"));
  // Dates on screen follow RptDateFormat from here on.
  const QString format = value("DATEFORMAT");
  // An empty format falls back to "yyyy/mm/dd".
  g.setRptDateFormat(format.isEmpty() ? QStringLiteral("yyyy/mm/dd") : format);
  g.setUserLevelHierarchy(yes("USERLEVELCONTROL"));
  g.setCompFiscalMon(setup_->AsInteger(QStringLiteral("PERIODMONTH")));
  g.setRateAccountControl(yes("ACCOUNTRATECONTROL"));
  g.setRateOtherControl(yes("OTHERRATECONTROL"));
  g.setRptPrtCoName(yes("PRINTCONAME"));
  g.setRptPrintDocOption(setup_->AsString(QStringLiteral("PRINTDOCOPTION")));
}

void TSetParmRules::Cancel() {
  // Unlike Close, the dataset stays open, so Finish could still be called afterwards.
  if (setup_ && (setup_->State() == TDataSetState::dsInsert || setup_->State() == TDataSetState::dsEdit))
    setup_->Cancel();
}

// These fields are editable only in developer mode.
bool TSetParmRules::DeveloperFieldsEditable() { return zsub::IsDeveloperMode(); }
