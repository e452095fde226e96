#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "CommonPgm/zsub_mail.h"
#include "CommonPgm/zsub_worktables.h"

class TdbOClientConnection;
class TdbOClientDataset;

// Shared data routines: thin wrappers around one request or one stored
// procedure each, with their exact SQL texts and messages. They run on the
// scratch datasets of Tzdm_master; a failed request is reported by
// HandleRequestError and cancels the caller (zsub::Abort / zsub::UserError),
// except inside LookupValue and CheckKeyValue.
namespace zsub {

// ---- Numbering, keys and time ------------------------------------------------

// The next number of a document type. Throws UserError
// "Sequence No. Error, contact EDP!" when the database gives none.
QString GetNewDocNo(const QString& docId, const QString& prefix, const QDate& date);
// A new unique key; an empty name means "genno".
QString GetNewKey(const QString& keyName);
// The database server's current date and time.
QDateTime GetServerTime();

// ---- Lookups and checks --------------------------------------------------------

// Runs the select on the dataset through the connection. True when a row came
// back; `value` is then the column's value of the first row, an empty or null
// value reading as 0 for a numeric column and "" otherwise. A failed request
// is shown (unless the request handler already did) and reads as false; it
// never propagates. The dataset is closed afterwards and keeps its endpoint.
bool LookupValue(TdbOClientConnection* connection, TdbOClientDataset* dataset, const QString& sql,
                 const QString& column, QVariant& value);

// Throws UserError when the value's existence is not what `mustExist` asks.
// With a field name the error names it and carries it as the field to focus.
void CheckKeyValue(TdbOClientConnection* connection, TdbOClientDataset* dataset, const QString& sql,
                   const QString& column, const QVariant& value, const QString& fieldName, bool mustExist);

// Rate of a currency on a date; 0 when the database knows none.
double GetCurrencyRate(const QString& currencyId, const QDate& date);

// Whether the day is open for trading ("T") or accounting ("A"). A missing
// period, a status too short to reach the day or any other kind is closed.
bool IsPeriodOpen(const QString& kind, const QDate& date);

struct UserRights {
  QString rights;     // twelve "Y"/"N"
  QString functions;  // the twelve function names, comma-separated
};
UserRights GetUserRights(const QString& programId, const QString& userId);
// "*" for every program, else a text in which each visible program ID occurs.
QString GetUserDisplayPrograms(const QString& userId);

// Whether a value of table.column is referred to (checked before a delete).
bool IsItemInUse(const QString& table, const QString& column, const QString& value);

// Catalogue checks; with `showMessage`, a missing object is reported in a box.
bool TableExists(const QString& name, bool showMessage);
bool ProcedureExists(const QString& name, bool showMessage);
bool FunctionExists(const QString& name, bool showMessage);

// The non-empty prefixes of a document type, in column order.
void GetDocPrefixes(const QString& docId, QStringList& prefixes);

// Compares the program's version with the one the database requires (the
// session's CompVersionNo, else the setup column); on a mismatch reports it
// in the session language and sets `result` to "ERROR".
void CheckExeVersion(TdbOClientConnection* connection, const QString& column, QString& result);

// ---- Changes -------------------------------------------------------------------

// ID of a new copy of a record's remark; empty when there is none to copy.
QString CopyRemark(const QString& remarkId);

// Stamps the audit columns of the dataset's current row from the server
// time and the session user. Never fails.
void StampAudit(TdbOClientDataset* dataset);

// Before a list fetch on port "3170", asks whether a large result should be
// loaded; a "No" makes the query return nothing.
void ConfirmLargeResult(TdbOClientDataset* dataset);
// Row count above which ConfirmLargeResult asks (setting
// KELVORA_LARGE_RESULT_LIMIT, default 5000).
int LargeResultLimit();

// ---- Mail ----------------------------------------------------------------------

// Asks for the recipient, reads the SMTP settings of the setup row and sends.
// Cancel or an empty address ends silently; a missing setup row or incomplete
// SMTP settings throw UserError; "sent" or "failed" is reported in a box.
void SendReportMail(const QString& subject, const QStringList& bodyLines, const QStringList& attachments);
// The same with the recipient already known.
void SendReportMailTo(const QString& recipient, const QString& subject, const QStringList& bodyLines,
                      const QStringList& attachments);

// ---- SQL text builders ---------------------------------------------------------
// `where` belongs to the caller: false until the first condition is written.

QString AddCondition(bool& where, const QString& column, const QString& op, const QString& value);
QString AddRangeCondition(bool& where, const QString& column, const QString& from, const QString& to);
QString AddDateCondition(bool& where, const QString& column, const QString& op, const QDate& date);
// A null date is an open end.
QString AddDateRangeCondition(bool& where, const QString& column, const QDate& from, const QDate& to);
// `list` is written as it stands (see QuoteList).
QString AddInCondition(bool& where, const QString& column, const QString& list);

QString QuoteDate(const QDate& date);              // 'mm/dd/yyyy'
QString QuoteDateTime(const QDateTime& dateTime);  // 'mm/dd/yyyy hh:mm:ss'
QString QuoteReportDate(const QDate& date);        // the session's RptDateFormat
QString QuoteList(const QString& commaList);       // a,b -> 'a','b'

// A report date format as the users write it ("yyyy/mm/dd", "dd-mmm-yy") in
// Qt's notation, where "m" means minute.
QString QtDateFormat(const QString& format);

// ---- Date macros ---------------------------------------------------------------

// Days since 30 December 1899, the day numbers report parameters use.
double DateToSerial(const QDate& date);
// The value of a report or list parameter word: a date, a number, a flag or
// the word itself.
QVariant ResolveDateMacro(const QString& word, const QDate& baseDate);

// ---- Ledger lookups ------------------------------------------------------------

// Whether a row exists; `extra` is added as " and " + extra when given.
bool AccountExists(const QString& value, const QString& extra = QString());
bool CustomerExists(const QString& value, const QString& extra = QString());
bool VendorExists(const QString& value, const QString& extra = QString());
bool TermExists(const QString& value, const QString& extra = QString());
bool CurrencyExists(const QString& value, const QString& extra = QString());
// A receivable or payable control account of a customer or vendor type.
bool IsTypeAccount(const QString& account);

struct PaymentTerm {
  QString methodType;
  int cutOffDay = 0;
  int creditDay = 0;
  QString creditType;
};
// Due date of a document dated `date` under the term.
QDate DueDateForTerm(const PaymentTerm& term, const QDate& date);
// Due date under the PTermM row of the term; a null date when there is none.
QDate GetDueDate(const QString& termId, const QDate& date);

}  // namespace zsub
