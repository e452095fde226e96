/*
 * Runs the system check behind a confirmation and writes a header, the result line and an error
 * count into check.txt under the session's report temp folder. Run owns the sequence: the
 * question, the busy cursor, the file, CheckRoutine, and then a finishing step. That step writes
 * the result and restores the cursor whether the routine returned or threw. TCheckRules supplies
 * the routine: it calls SP_CHECKLIST for the chosen month and keeps the session's Z_CHECKLIST rows
 * as its result.
 */
#include "admin/zcheck_rules.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"
#include "data/kvsql.h"
#include "shell/kvsession.h"

const KvTextTable& TZCheckRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "System Checking", "System Checking"},
      {"lbl_year", "Year", "Year"},
      {"lbl_month", "Month", "Month"},
      {"chk_update", "Update  Error", "Update  Error"},
      {"btn_update", "system update", "system update"},
      {"ask_validate", "System will validate the database Now, it may be several minutes?",
       "System will validate the database Now, it may be several minutes?"},
      {"checking", "Checking...", "Checking..."},
      {"with_error", "Completed with Error=", "Completed with Error="},
      {"without_error", "Completed without Error.", "Completed without Error."},
      {"ask_view", "View the Error file Now?", "View the Error file Now?"},
      {"update_done", "Modify Table Struture completed.", "Modify Table Struture completed."},
      // Not worded by the system.
      {"file_error", "无法写入检查文件: ", "Cannot write the check file: "},
  };
  return texts;
}

TZCheckRules::TZCheckRules(KvContext context) : ctx_(context) {}
TZCheckRules::~TZCheckRules() = default;

QString TZCheckRules::CheckFilePath() const {
  return QDir(ctx_.Session().RptTempPath()).filePath(QStringLiteral("check.txt"));
}

bool TZCheckRules::Run(const QString& language, const Hooks& hooks) {
  const KvTextTable& t = Texts();
  // A window hook, when given, replaces the KvUi message. Only a Yes answer lets the run go on.
  const bool agreed = hooks.askYesCancel ? hooks.askYesCancel(t.Get("ask_validate", language))
                                         : ctx_.Ui().ShowMsg(t.Get("ask_validate", language), 2, language) == KvUi::Yes;
  if (!agreed) return false;
  auto status = [&](const QString& text) {
    if (hooks.status) hooks.status(text);
  };
  if (hooks.busy) hooks.busy(true);
  QFile file(CheckFilePath());
  // The file is truncated on every run. If it cannot be opened, the busy cursor is turned off
  // before the UserError is thrown, and the routine never runs.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    if (hooks.busy) hooks.busy(false);
    throw zsub::UserError(t.Get("file_error", language) + file.fileName());
  }
  QTextStream out(&file);
  QString format = ctx_.Session().RptDateFormat();
  // An empty session format falls back to yyyy/mm/dd before zsub::QtDateFormat turns it into a
  // format for QDate.
  if (format.isEmpty()) format = QStringLiteral("yyyy/mm/dd");
  out << "Check ERROR for data on " << QDate::currentDate().toString(zsub::QtDateFormat(format)) << " by user "
      << ctx_.Session().UserCode() << "\n\n";
  // Reset before the routine, so a routine that throws leaves counter_ at 0 rather than at the
  // count of an earlier run.
  counter_ = 0;
  status(t.Get("checking", language));

  // The result line, the file closed and the cursor back, whether the
  // routine succeeded or not.
  auto finish = [&](bool offerView) {
    // Here counter_ holds the routine's return value. A nonzero count writes the counter line and,
    // only after a successful routine, asks whether to open the file.
    if (counter_ != 0) {
      out << "*** ERROR COUNTER= " << counter_ << " ***\n";
      status(t.Get("with_error", language) + QString::number(counter_));
      out.flush();
      if (offerView) {
        const QString question = t.Get("ask_view", language);
        const bool view = hooks.askYesCancel ? hooks.askYesCancel(question)
                                             : ctx_.Ui().ShowMsg(question, 2, language) == KvUi::Yes;
        // The file has been flushed but is not yet closed when openFile is called, and the hook's
        // return value is not used.
        if (view && hooks.openFile) hooks.openFile(file.fileName());
      }
    } else {
      out << "*** NO ERROR ***\n";
      status(t.Get("without_error", language));
    }
    out.flush();
    file.close();
    if (hooks.busy) hooks.busy(false);
  };
  try {
    counter_ = CheckRoutine();
  } catch (...) {
    // On a throw, the result line is written without the view question and the same exception is
    // rethrown; counter_ keeps the 0 set before the routine.
    finish(false);
    throw;
  }
  finish(true);
  return true;
}

TCheckRules::TCheckRules(KvContext context) : TZCheckRules(context) {
  // The check starts on the current year and month.
  const QDate today = QDate::currentDate();
  Year = today.year();
  Month = today.month();
}

TCheckRules::~TCheckRules() = default;

QDate TCheckRules::LastDay(int year, int month) {
  // The last day is the day before the first of the next month, so February of a leap year ends on
  // the 29th. Month 12 rolls over to 1 January of the next year.
  const QDate next = month == 12 ? QDate(year + 1, 1, 1) : QDate(year, month + 1, 1);
  return next.addDays(-1);
}

QString TCheckRules::ProcedureSql() const {
  // The arguments, in order, are the session ID, the first and last day of Year/Month, and 'Y' or
  // 'N' for UpdateError. Only the ocounter column is read.
  return QStringLiteral("select ocounter from SP_CHECKLIST(") + kvsql::Quote(Context().Session().SessionID()) +
         QStringLiteral(",") + zsub::QuoteDate(FirstDay(Year, Month)) + QStringLiteral(",") +
         zsub::QuoteDate(LastDay(Year, Month)) + QStringLiteral(",") +
         kvsql::Quote(UpdateError ? QStringLiteral("Y") : QStringLiteral("N")) + QStringLiteral(")");
}

int TCheckRules::CheckRoutine() {
  int counter = 0;
  {
    const KvContext::Query q = Context().Select(ProcedureSql());
    // When the procedure returns no row, the count stays 0. The inner block releases the
    // procedure's query before the findings are selected.
    if (q->HasRows()) counter = q->AsInteger(QStringLiteral("ocounter"));
  }
  // The findings are the Z_CHECKLIST rows whose staff column equals the session ID, the same value
  // handed to the procedure. They are kept until the next run replaces them.
  result_ = Context().Select(QStringLiteral("select * from z_checklist where staff=") +
                             kvsql::Quote(Context().Session().SessionID()));
  return counter;
}
