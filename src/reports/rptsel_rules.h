#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

// The Report Management Center's bookkeeping: output choices, the archive
// file of a "Report File" run and its row in ML_RPTJOB, the job page's
// filters and list, and what the job buttons do to files and rows. Files are
// only ever deleted inside the session's report output folder.
class TRptSelRules {
 public:
  explicit TRptSelRules(KvContext context) : ctx_(context) {}

  // The center's texts (captions, hints, questions, messages).
  static const KvTextTable& Texts();

  // ---- Output ------------------------------------------------------------------

  enum Output { Screen = 0, PrinterNoSelection = 1, PrinterWithSelection = 2, ReportFile = 3 };
  // The captions of the output box, in index order.
  static QStringList OutputCaptions(const QString& language);
  // "Report Finished, Time used = hh:nn:ss (hour:min:sec)".
  static QString FinishedText(qint64 elapsedMs, const QString& language);

  // Where a "Report File" run writes: the report output folder (created when
  // missing) + "/" + a new "genno" key + ".raf". Throws UserError when the
  // folder is not set, cannot be created or written, or the name is taken.
  QString NewArchivePath() const;

  // Records a job whose archive file has just been written. When the insert
  // fails the file is removed, so there is never a file without its row, and
  // the failure goes on to the caller (zsub::Abort after the request's
  // message, or UserError).
  void RecordJob(const QString& outputPath, const QDateTime& completed, const QString& reportId,
                 const QString& description, int totalPages) const;
  static QString InsertJobSql(const QString& outputPath, const QDateTime& completed, const QString& reportId,
                              const QString& description, int totalPages, const QString& owner);

  // ---- Job page filters ----------------------------------------------------------

  // Entries of a filter box and the one to select (-1: none).
  struct Choice {
    QStringList items;
    int selected = -1;
  };
  // Active users; a user below level 99 gets only himself (and nothing when
  // he is not an active user). The session's user is selected when present.
  Choice OwnerList() const;

  // "All Date", then each distinct job day, newest first, in the session's
  // report date format; `dates` runs beside `items` (a null date for "All
  // Date"). Today is selected when listed, else "All Date".
  struct DateChoice : Choice {
    QList<QDate> dates;
  };
  DateChoice JobDateList(const QDate& today = QDate::currentDate()) const;

  enum JobStatus { AllJobs = 0, NotPrinted = 1, Printed = 2 };
  static QStringList StatusList(const QString& language);

  // The job list's select for an owner, a day (null: every day) and a status.
  static QString JobListSql(const QString& owner, const QDate& day, int status);
  // The job list, open on its rows. An empty owner (an empty owner list)
  // gives a dataset that is not opened and sends nothing.
  KvContext::Query LoadJobs(const QString& owner, const QDate& day, int status) const;
  // The paths of the listed jobs whose PRINTFLAG is "N" (the list's cursor
  // is left where it is).
  static QStringList UnprintedJobs(const TdbOClientDataset& list);
  // F1..F8 (1..8): with an empty list only help, outdated jobs and other
  // reports can be used.
  static bool JobButtonEnabled(int fkey, bool listEmpty);

  // ---- Job actions ---------------------------------------------------------------

  // The job's file for viewing or printing; UserError "Report Job not find!"
  // when it is missing.
  QString JobFile(const QString& outputPath) const;
  // After a job has been printed (not viewed).
  void MarkPrinted(const QString& outputPath) const;

  // Whether the file lies inside the report output folder once links and
  // ".." are resolved. A missing file or folder is never inside.
  bool IsInsideOutputFolder(const QString& path) const;

  // Asks "Delete the Selected Job?"; on Yes deletes the row and then the file
  // when it lies inside the output folder (a file elsewhere is left; a failed
  // file deletion is ignored). True when deleted.
  bool DeleteJob(const QString& outputPath) const;

  // Days to keep from the setup row (0 when missing) and today - that many.
  QDate OutdatedCutOff(const QDate& today = QDate::currentDate()) const;
  // Asks "Delete Outdated Jobs <= 'mm/dd/yyyy'"; on Yes deletes the rows of
  // jobs up to the cut-off whose KEEPING is "N" and their files inside the
  // output folder. Returns the number of rows deleted, -1 when not confirmed.
  int DeleteOutdatedJobs(const QDate& today = QDate::currentDate()) const;

  // Asks for a folder, then "System will copy <path> to <folder>"; on Yes
  // copies the file there under its own name and says "Copy completed.".
  // An existing file of that name is never overwritten (UserError), nor is
  // a missing folder created. False when the user stopped.
  bool CopyJobFile(const QString& outputPath) const;

  // Sends the job's file with the mail routine (the recipient is asked).
  void MailJobFile(const QString& outputPath) const;

  // ---- Letterhead ----------------------------------------------------------------

  // Program IDs of letters: "LETTER_..." or "LET_...", in any case.
  static bool UsesLetterhead(const QString& programId);
  struct Letterhead {
    bool loaded = false;
    QString userName, floorTel, floorFax;
    QString companyName, address1, address2, phone, fax, email;
  };
  // The user's floor telephone and fax and the company's letterhead, read
  // only for a letter program (otherwise nothing is read, loaded is false).
  Letterhead LoadLetterhead(const QString& programId) const;

 private:
  QString Lang() const;
  QString T(const char* key) const;
  void DeleteFileIfInside(const QString& path) const;

  KvContext ctx_;
};
