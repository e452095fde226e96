/*
 * Keeps the Report Management Center's jobs: archive files in the session's report output folder,
 * each paired with a row of ml_rptjob. A Report File run takes its path from NewArchivePath,
 * writes the archive, then RecordJob inserts the row and removes the file if the insert fails. The
 * job page builds its owner, date and status filters, then LoadJobs selects rows through
 * JobListSql; the job actions read, mark, copy, mail or delete by OutputPath. Deletions drop rows
 * before files, and a file goes only when its resolved path lies inside the output folder. Texts
 * come from one static table, looked up in the session language.
 */
#include "reports/rptsel_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "shell/kvsession.h"

// The center speaks English only; the English column falls back to the first.
const KvTextTable& TRptSelRules::Texts() {
  // Built once on first use; every caption and message below is fetched from it by key through T()
  // or the static list helpers.
  static const KvTextTable texts = {
      {"caption", "Report Management Center", ""},
      {"PanelRptName", "Report Name", ""},
      {"output0", "Screen", ""},
      {"output1", "Printer (no selection)", ""},
      {"output2", "Printer (with selection)", ""},
      {"output3", "Report File", ""},
      {"processing", "Processing...", ""},
      {"finished", "Report Finished, Time used = ", ""},
      {"finished.unit", " (hour:min:sec)", ""},
      {"tabJob", "Output Job", ""},
      {"lblOwner", "Owner:", ""},
      {"lblJobdate", "Job Date:", ""},
      {"lblJobstatus", "Job Status:", ""},
      {"alldate", "All Date", ""},
      {"status0", "All Job", ""},
      {"status1", "Non-Printer Job", ""},
      {"status2", "Printed Job", ""},
      {"F1", "F1 - Help", ""},
      {"F2", "F2 - View Existing Report ", ""},
      {"F3", "F3 - Print Report", ""},
      {"F4", "F4 - Delete the Selected Jobs", ""},
      {"F5", "F5 - Delete Outdated Jobs", ""},
      {"F6", "F6 - Copy Job File", ""},
      {"F7", "F7 - View Other Report", ""},
      {"F8", "F8 - Email the Report by Outlook Express", ""},
      {"help", "Help is coming!", ""},
      {"notfound", "Report Job not find!", ""},
      {"ask_print", "Send Jobs to Printer", ""},
      {"btn_yes", "Yes", ""},
      {"btn_abort", "Abort", ""},
      {"btn_all", "All", ""},
      {"nav_first", "First", ""},
      {"nav_prior", "Prior", ""},
      {"nav_next", "Next", ""},
      {"nav_last", "Last", ""},
      {"ask_delete", "Delete the Selected Job?", ""},
      {"ask_outdated", "Delete Outdated Jobs <= ", ""},
      {"copy_title", "Copy Report Job File", ""},
      {"copy_label", "Input Destination Directory of the selected files.", ""},
      {"ask_copy", "System will copy ", ""},
      {"ask_copy.to", " to ", ""},
      {"copied", "Copy completed.", ""},
      {"other_filter", "Report File (*.RAF)|*.RAF|All (*.*)|*.*", ""},
      {"mail_subject", "Report Attachment", ""},
      {"mail_body", " had sent a report file to you.", ""},
      // Our own: the output folder and copying refuse rather than guess.
      {"nofolder", "Report output folder is not set!", ""},
      {"badfolder", "Report output folder cannot be written: ", ""},
      {"nokey", "Cannot get a new report file number!", ""},
      {"taken", "Report file already exists: ", ""},
      {"copy_nodir", "Destination directory not found: ", ""},
      {"copy_exists", "A file of that name is already there, not overwritten: ", ""},
      {"copy_failed", "Copy failed: ", ""},
  };
  return texts;
}

// Read on each call, so a language change during the session shows up in the next message.
QString TRptSelRules::Lang() const { return SessionLanguage(); }
QString TRptSelRules::T(const char* key) const { return Texts().Get(key, Lang()); }

// ---- Output --------------------------------------------------------------------

QStringList TRptSelRules::OutputCaptions(const QString& lang) {
  const KvTextTable& t = Texts();
  // The order matches the Output enum, so a box index can be used directly as an Output value.
  return {t.Get("output0", lang), t.Get("output1", lang), t.Get("output2", lang), t.Get("output3", lang)};
}

QString TRptSelRules::FinishedText(qint64 elapsedMs, const QString& lang) {
  // Negative times count as zero; the rest is truncated to whole seconds, e.g. 3725400 ms gives s
  // = 3725, which is 01:02:05.
  const qint64 s = qMax<qint64>(0, elapsedMs) / 1000;
  // The width of 2 is a minimum, so a run of 100 hours or more prints its hours in full.
  const QString hms = QStringLiteral("%1:%2:%3")
                          .arg(s / 3600, 2, 10, QLatin1Char('0'))
                          .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
                          .arg(s % 60, 2, 10, QLatin1Char('0'));
  return Texts().Get("finished", lang) + hms + Texts().Get("finished.unit", lang);
}

QString TRptSelRules::NewArchivePath() const {
  const QString folder = ctx_.Session().RptOutputPath().trimmed();
  if (folder.isEmpty()) throw zsub::UserError(T("nofolder"));
  // mkpath also succeeds when the folder already exists, so only a folder that cannot be created
  // is refused here.
  if (!QDir().mkpath(folder)) throw zsub::UserError(T("badfolder") + folder);
  {
    // Permission bits say nothing for every user (root, ACLs): try it.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("XXXXXX.tmp")));
    // The probe is removed when it leaves this scope, so the check leaves no file behind.
    if (!probe.open()) throw zsub::UserError(T("badfolder") + folder);
  }
  // The key becomes the file name, so an empty key would give a file called only ".raf".
  const QString key = zsub::GetNewKey(QStringLiteral("genno")).trimmed();
  if (key.isEmpty()) throw zsub::UserError(T("nokey"));
  // cleanPath drops a trailing slash and "..", so the separator is not doubled.
  const QString path = QDir::cleanPath(folder) + QLatin1Char('/') + key + QStringLiteral(".raf");
  // Never write over another job's archive.
  if (QFileInfo::exists(path)) throw zsub::UserError(T("taken") + path);
  return path;
}

QString TRptSelRules::InsertJobSql(const QString& outputPath, const QDateTime& completed, const QString& reportId,
                                   const QString& description, int totalPages, const QString& owner) {
  // New jobs start with PrintFlag and Keeping both "N": they show under the not-printed filter and
  // can be removed by DeleteOutdatedJobs.
  const QString n = kvsql::Quote(QStringLiteral("N"));
  return QStringLiteral("insert into ml_rptjob (OutputPath, JobDate, ReportID, Description, TotalPage, PrintFlag, "
                        "Owner, Keeping) values (") +
         kvsql::Quote(outputPath) + QLatin1Char(',') + zsub::QuoteDateTime(completed) + QLatin1Char(',') +
         kvsql::Quote(reportId) + QLatin1Char(',') + kvsql::Quote(description) + QLatin1Char(',') +
         kvsql::Quote(QString::number(totalPages)) + QLatin1Char(',') + n + QLatin1Char(',') +
         kvsql::Quote(owner) + QLatin1Char(',') + n + QLatin1Char(')');
}

void TRptSelRules::RecordJob(const QString& outputPath, const QDateTime& completed, const QString& reportId,
                             const QString& description, int totalPages) const {
  try {
    // The owner is the session's user, which is how OwnerList and LoadJobs later show this job
    // under that user.
    ctx_.Exec(InsertJobSql(outputPath, completed, reportId, description, totalPages, ctx_.Session().UserCode()));
  } catch (...) {
    QFile::remove(outputPath);
    throw;
  }
}

// ---- Job page filters ------------------------------------------------------------

TRptSelRules::Choice TRptSelRules::OwnerList() const {
  const TMLglobal& g = ctx_.Session();
  const QString me = g.UserCode();
  Choice c;
  const KvContext::Query q = ctx_.Select(QStringLiteral("select UserID from ml_usr  where status<>'X' order by UserID"));
  for (q->First(); !q->Eof(); q->Next()) {
    const QString id = q->AsString(QStringLiteral("UserID")).trimmed();
    // Level 99 sees every active user; anyone else gets at most the single entry that equals their
    // own code.
    if (g.UserLevel() == 99 || id == me) c.items << id;
  }
  const int mine = c.items.indexOf(me);
  // The session user when listed, otherwise the first entry; -1 only when the list is empty.
  c.selected = mine >= 0 ? mine : (c.items.isEmpty() ? -1 : 0);
  return c;
}

TRptSelRules::DateChoice TRptSelRules::JobDateList(const QDate& today) const {
  QString format = ctx_.Session().RptDateFormat().trimmed();
  // The default is given in the session's own pattern style and is converted to a Qt pattern on
  // the next line.
  if (format.isEmpty()) format = QStringLiteral("yyyy/mm/dd");
  const QString qtFormat = zsub::QtDateFormat(format);
  DateChoice c;
  c.items << T("alldate");
  c.dates << QDate();
  const KvContext::Query q = ctx_.Select(QStringLiteral("Select distinct JobDate from ML_RPTJOB order by Jobdate desc"));
  for (q->First(); !q->Eof(); q->Next()) {
    const QDate d = q->AsDateTime(QStringLiteral("JobDate")).date();
    // Job dates are times; the list holds each day once.
    if (!d.isValid() || c.dates.contains(d)) continue;
    c.items << d.toString(qtFormat);
    c.dates << d;
  }
  const int t = c.dates.indexOf(today);
  // Index 0 holds the null date for "All Date", so only a real listed day gives t > 0; when today
  // is missing, indexOf returns -1 and "All Date" is selected.
  c.selected = t > 0 ? t : 0;
  return c;
}

QStringList TRptSelRules::StatusList(const QString& lang) {
  const KvTextTable& t = Texts();
  return {t.Get("status0", lang), t.Get("status1", lang), t.Get("status2", lang)};
}

QString TRptSelRules::JobListSql(const QString& owner, const QDate& day, int status) {
  QString sql = QStringLiteral("select JOBDATE,REPORTID,DESCRIPTION,PRINTFLAG,TOTALPAGE,OWNER,KEEPING,OUTPUTPATH "
                               "from ml_rptjob");
  bool where = false;
  sql += zsub::AddCondition(where, QStringLiteral("OWNER"), QStringLiteral("="), owner);
  // The day clause starts with " and", so it relies on the owner condition having opened the
  // WHERE, which LoadJobs ensures by refusing an empty owner; [day, day+1) takes every time within
  // that day.
  if (day.isValid())
    sql += QStringLiteral(" and JobDate>=") + kvsql::QuoteDate(day) + QStringLiteral(" and JobDate<") +
           kvsql::QuoteDate(day.addDays(1));
  // AllJobs, or any other value, adds no flag condition.
  if (status == NotPrinted)
    sql += zsub::AddCondition(where, QStringLiteral("PRINTFLAG"), QStringLiteral("="), QStringLiteral("N"));
  else if (status == Printed)
    sql += zsub::AddCondition(where, QStringLiteral("PRINTFLAG"), QStringLiteral("="), QStringLiteral("Y"));
  return sql + QStringLiteral(" order by Jobdate desc, ReportID");
}

KvContext::Query TRptSelRules::LoadJobs(const QString& owner, const QDate& day, int status) const {
  // Without an owner the select would lose its leading condition.
  if (owner.isEmpty()) return ctx_.NewDataset();
  return ctx_.Select(JobListSql(owner, day, status));
}

QStringList TRptSelRules::UnprintedJobs(const TdbOClientDataset& list) {
  QStringList paths;
  // An inactive list, or one without either column, gives an empty list instead of an error.
  if (!list.Active()) return paths;
  const int flag = list.FieldIndex(QStringLiteral("PRINTFLAG"));
  const int path = list.FieldIndex(QStringLiteral("OUTPUTPATH"));
  if (flag < 0 || path < 0) return paths;
  for (int r = 0; r < list.RecordCount(); ++r)
    if (list.Value(r, flag).toString() == QLatin1String("N")) paths << list.Value(r, path).toString();
  return paths;
}

bool TRptSelRules::JobButtonEnabled(int fkey, bool listEmpty) {
  // Anything outside 1..8 is disabled; e.g. with an empty list F3 is false while F5 stays true.
  if (fkey < 1 || fkey > 8) return false;
  return !listEmpty || fkey == 1 || fkey == 5 || fkey == 7;
}

// ---- Job actions -----------------------------------------------------------------

QString TRptSelRules::JobFile(const QString& outputPath) const {
  // A directory at that path is refused too, because only a regular file passes isFile.
  if (outputPath.isEmpty() || !QFileInfo(outputPath).isFile()) throw zsub::UserError(T("notfound"));
  return outputPath;
}

void TRptSelRules::MarkPrinted(const QString& outputPath) const {
  // Every row with this OutputPath is marked printed.
  ctx_.Exec(QStringLiteral("Update ml_rptjob set PrintFlag=") + kvsql::Quote(QStringLiteral("Y")) +
            QStringLiteral(" WHERE OutputPath = ") + kvsql::Quote(outputPath));
}

bool TRptSelRules::IsInsideOutputFolder(const QString& path) const {
  const QString folder = ctx_.Session().RptOutputPath().trimmed();
  if (folder.isEmpty() || path.isEmpty()) return false;
  // canonicalFilePath is empty for a path that does not exist, which the next check turns into
  // false.
  const QString root = QFileInfo(folder).canonicalFilePath();
  const QString file = QFileInfo(path).canonicalFilePath();
  if (root.isEmpty() || file.isEmpty()) return false;
  // The trailing slash keeps a sibling such as "/out2/a.raf" from matching the folder "/out", and
  // the size check rejects the folder itself.
  const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
  return file.startsWith(prefix) && file.size() > prefix.size();
}

void TRptSelRules::DeleteFileIfInside(const QString& path) const {
  // A row may name any path; only our own folder's archives are ours to remove.
  if (!IsInsideOutputFolder(path)) return;
  // The canonical path is used, so a link is resolved and its target inside the folder is what
  // gets removed.
  const QFileInfo fi(QFileInfo(path).canonicalFilePath());
  if (fi.isFile()) QFile::remove(fi.filePath());  // a failure leaves the file; the row goes anyway
}

bool TRptSelRules::DeleteJob(const QString& outputPath) const {
  if (!ctx_.Ui().Ask(T("ask_delete"))) return false;
  // The row first: a refused delete then leaves the job whole.
  ctx_.Exec(QStringLiteral("delete from ml_rptjob  WHERE OutputPath = ") + kvsql::Quote(outputPath));
  DeleteFileIfInside(outputPath);
  return true;
}

QDate TRptSelRules::OutdatedCutOff(const QDate& today) const {
  const KvContext::Query q = ctx_.Select(QStringLiteral("select KeepJobDay from setup"));
  // Only the first setup row counts; with no row the cut-off is today itself.
  const int days = q->HasRows() ? q->AsInteger(QStringLiteral("KeepJobDay")) : 0;
  return today.addDays(-days);
}

int TRptSelRules::DeleteOutdatedJobs(const QDate& today) const {
  // The same quoted literal is shown in the question and used in the statement, so the user
  // confirms exactly the date that is applied.
  const QString cut = kvsql::QuoteDate(OutdatedCutOff(today));
  if (!ctx_.Ui().Ask(T("ask_outdated") + cut)) return -1;
  const QString cond = QStringLiteral(" WHERE JobDate<=") + cut + QStringLiteral(" and Keeping=") +
                       kvsql::Quote(QStringLiteral("N"));
  QStringList paths;
  {
    // Paths are collected before the delete, because once the rows are gone nothing names their
    // files.
    const KvContext::Query q = ctx_.Select(QStringLiteral("select OutputPath from ml_rptjob ") + cond);
    for (q->First(); !q->Eof(); q->Next()) paths << q->AsString(QStringLiteral("OutputPath"));
  }
  ctx_.Exec(QStringLiteral("delete from ml_rptjob ") + cond);
  for (const QString& p : paths) DeleteFileIfInside(p);
  // The count is of the rows selected; files outside the output folder are left in place and still
  // counted.
  return int(paths.size());
}

bool TRptSelRules::CopyJobFile(const QString& outputPath) const {
  // A missing archive throws before anything is asked.
  const QString source = JobFile(outputPath);
  KvUi& ui = ctx_.Ui();
  const std::optional<QString> answer = ui.AskText(T("copy_title"), T("copy_label"));
  // A cancelled dialog and a blank answer both stop the copy quietly.
  if (!answer || answer->trimmed().isEmpty()) return false;
  const QString folder = answer->trimmed();
  if (!ui.Ask(T("ask_copy") + outputPath + T("ask_copy.to") + folder)) return false;
  // Checked only after confirmation; the folder is never created.
  if (!QFileInfo(folder).isDir()) throw zsub::UserError(T("copy_nodir") + folder);
  const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
  // Also keeps a job from being copied onto itself.
  if (QFileInfo::exists(target)) throw zsub::UserError(T("copy_exists") + target);
  if (!QFile::copy(source, target)) throw zsub::UserError(T("copy_failed") + target);
  ui.ShowMsg(T("copied"), 0, Lang());
  return true;
}

void TRptSelRules::MailJobFile(const QString& outputPath) const {
  const QString file = JobFile(outputPath);
  // The body is one line: the company name followed by the sent-a-file text.
  zsub::SendReportMail(T("mail_subject"), {ctx_.Session().CompName() + T("mail_body")}, {file});
}

// ---- Letterhead ------------------------------------------------------------------

bool TRptSelRules::UsesLetterhead(const QString& programId) {
  // Trimmed and uppercased first, so " letter_a " matches, while "LETTERS" does not, since its
  // fourth character is not "_".
  const QString id = programId.trimmed().toUpper();
  return id.startsWith(QLatin1String("LETTER_")) || id.startsWith(QLatin1String("LET_"));
}

TRptSelRules::Letterhead TRptSelRules::LoadLetterhead(const QString& programId) const {
  Letterhead l;
  if (!UsesLetterhead(programId)) return l;
  {
    // Only the first row is used; the inner scope ends this query before the company query reuses
    // the name q.
    const KvContext::Query q =
        ctx_.Select(QStringLiteral(" select u.NAME,a.tel,a.fax from floorinfo a inner join ml_usr u on "
                                   "a.floor=u.floor where u.userid=") +
                    kvsql::Quote(ctx_.Session().UserCode()));
    if (q->HasRows()) {
      l.userName = q->AsString(QStringLiteral("NAME"));
      l.floorTel = q->AsString(QStringLiteral("tel"));
      l.floorFax = q->AsString(QStringLiteral("fax"));
    }
  }
  const KvContext::Query q =
      ctx_.Select(QStringLiteral("select name,address1,address2,phone,fax,email from ml_rco"));
  if (q->HasRows()) {
    l.companyName = q->AsString(QStringLiteral("name"));
    l.address1 = q->AsString(QStringLiteral("address1"));
    l.address2 = q->AsString(QStringLiteral("address2"));
    l.phone = q->AsString(QStringLiteral("phone"));
    l.fax = q->AsString(QStringLiteral("fax"));
    l.email = q->AsString(QStringLiteral("email"));
  }
  // Set even when neither query found a row, in which case every field stays empty.
  l.loaded = true;
  return l;
}
