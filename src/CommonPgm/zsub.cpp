/*
 * Shared data routines, most of which build one SQL text with kvsql::Quote, run it through a fresh
 * KvContext query and read the first row's columns. An empty answer reads as an empty, zero or
 * false result, and messages go through ShowMsg or kvui::Current. LookupValue and CheckKeyValue
 * instead borrow the caller's dataset and put its endpoint back afterwards. Ledger lookups go to
 * the ledger module's connection when that module has an instance. The SQL text builders chain
 * conditions through a `where` flag that the caller keeps between calls.
 */
#include "CommonPgm/zsub.h"

#include <QPointer>
#include <QScopeGuard>

#include <memory>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_util.h"
#include "data/kvsql.h"
#include "data/kvcatalogue.h"
#include "data/zdm_master.h"
#include "data/client/zrequest.h"
#include "finance/dm_masterac.h"
#include "shell/kvcontext.h"
#include "shell/kvsession.h"

namespace zsub {

namespace {

// Every routine runs its request on a dataset of its own, so that a caller
// looping over its rows never has them replaced underneath it.
using Query = KvContext::Query;

// A null connection keeps the framework's own connection, so callers pass nullptr for the usual
// case.
KvContext On(TdbOClientConnection* connection) {
  KvContext c = KvContext::Framework();
  if (connection) c.connection = connection;
  return c;
}

// One select through the framework's connection (or the one given); the
// dataset comes back open on the answer (or closed when nothing was sent).
Query Select(const QString& sql, TdbOClientConnection* connection = nullptr) { return On(connection).Select(sql); }
void Exec(const QString& sql, TdbOClientConnection* connection = nullptr) { On(connection).Exec(sql); }


// The first row's value of a column as text, empty when no row came back.
QString FirstString(const Query& ds, const QString& column) { return ds->HasRows() ? ds->AsString(column) : QString(); }

// Only integer and floating types count; a QString holding "5" does not, so two texts are always
// compared as text.
bool IsNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
      return true;
    default:
      return false;
  }
}

// A typed "5" equals a stored 5: numbers compare as numbers, the rest as text.
bool SameValue(const QVariant& a, const QVariant& b) {
  // When either side is numeric, both are tried as doubles, and only if both convert are they
  // compared as numbers: a stored Int 5 and a typed "5.0" both give 5.0 and match. When the text
  // does not convert ("abc"), the comparison falls back to text.
  if (IsNumber(a) || IsNumber(b)) {
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB) return x == y;
  }
  return a.toString() == b.toString();
}

// Ledger lookups belong to the ledger module's connection when it exists.
TdbOClientConnection* LedgerConnection() {
  // Instance() can be null when the ledger module is absent; the framework connection is used
  // then.
  Tdm_masterac* ac = Tdm_masterac::Instance();
  return ac ? ac->client_connection : KvContext::Framework().connection;
}

bool LedgerRowExists(const QString& sql) { return Select(sql, LedgerConnection())->HasRows(); }

QString WithExtra(const QString& sql, const QString& extra) {
  // `extra` is appended as raw SQL, so it must already be valid condition text.
  return extra.isEmpty() ? sql : sql + QStringLiteral(" and ") + extra;
}

bool CatalogueHas(const QString& catalogue, const QString& name, const QString& kind, bool showMessage) {
  // When showMessage is set, a miss is shown as a plain (kind 4) box, e.g. "Table: ORDERS is
  // missing!".
  if (Select(kvsql::CatalogueLookupSql(catalogue, name))->HasRows()) return true;
  if (showMessage) ShowMsg(kind + name + QStringLiteral(" is missing!"), 4);
  return false;
}

// " where (" for the first condition, " and (" after it.
QString Opening(bool& where) {
  // The flag turns true on the first call, so a second condition opens with " and (".
  const QString s = where ? QStringLiteral(" and (") : QStringLiteral(" where (");
  where = true;
  return s;
}

}  // namespace

// ---- Numbering, keys and time ----------------------------------------------------

QString GetNewDocNo(const QString& docId, const QString& prefix, const QDate& date) {
  // The procedure takes the document ID, the date and the prefix, in that order; no row or an
  // empty odocno throws.
  const Query q = Select(QStringLiteral("select odocno from SP_GETNEWDOCNO(") + kvsql::Quote(docId) +
                                       QStringLiteral(",") + QuoteDate(date) + QStringLiteral(",") +
                                       kvsql::Quote(prefix) + QStringLiteral(")"));
  const QString no = FirstString(q, QStringLiteral("odocno"));
  if (no.isEmpty()) throw UserError(QStringLiteral("Sequence No. Error, contact EDP!"));
  return no;
}

QString GetNewKey(const QString& keyName) {
  // The key name is passed trimmed and in lower case.
  QString name = keyName.trimmed().toLower();
  if (name.isEmpty()) name = QStringLiteral("genno");
  const Query q = Select(QStringLiteral("select TKEYNO from GENKEYNO(") + kvsql::Quote(name) + QStringLiteral(")"));
  return FirstString(q, QStringLiteral("TKEYNO"));
}

QDateTime GetServerTime() {
  const Query q = Select(QStringLiteral("select OTIMESTAMP from GET_SERVERTIMESTAMP"));
  // A null QDateTime is returned when the procedure gives no row.
  return q->HasRows() ? q->AsDateTime(QStringLiteral("otimestamp")) : QDateTime();
}

// ---- Lookups and checks ------------------------------------------------------------

bool LookupValue(TdbOClientConnection* connection, TdbOClientDataset* ds, const QString& sql, const QString& column,
                 QVariant& value) {
  // A null dataset returns false and leaves `value` untouched.
  if (!ds) return false;
  const QString oldPort = ds->Port;
  const QString oldServer = ds->Server;
  const QPointer<TdbOClientConnection> oldConnection = ds->ClientConnection;
  // The guard runs on every exit, including the early returns inside the try and any exception
  // that is not caught below, so the caller's dataset always gets its port, server and connection
  // back.
  const auto restore = qScopeGuard([&] {
    if (ds->Active()) ds->Close();
    ds->Port = oldPort;
    ds->Server = oldServer;
    ds->ClientConnection = oldConnection;
  });
  // The dataset is closed before its endpoint is changed.
  ds->Close();
  if (connection) {
    ds->Port = connection->Port;
    ds->Server = connection->Server;
  }
  ds->FunctionCode = QStringLiteral("METASQL");
  ds->SetSqlText(sql);
  try {
    RunRequest(connection, QStringLiteral("METASQL"), ds, sql);
    // On false, `value` keeps whatever the caller had in it.
    if (!ds->HasRows()) return false;
    QVariant v = ds->FieldByName(column);
    // A null value or an empty string becomes 0 when the field kind is numeric and "" otherwise.
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())) {
      const bool numeric = IsNumericKind(ds->Fields().at(ds->FieldIndex(column)).kind);
      v = numeric ? QVariant(0) : QVariant(QString());
    }
    value = v;
    return true;
  } catch (const Abort&) {
    return false;  // the request handler has reported it already
  } catch (const UserError& e) {
    ShowMsg(e.text(), 1);
    return false;
  }
}

void CheckKeyValue(TdbOClientConnection* connection, TdbOClientDataset* dataset, const QString& sql,
                   const QString& column, const QVariant& value, const QString& fieldName, bool mustExist) {
  QVariant found;
  // A lookup that fails or finds no row counts as no match, the same as a row holding a different
  // value.
  const bool match = LookupValue(connection, dataset, sql, column, found) && SameValue(found, value);
  if (mustExist && !match) {
    if (!fieldName.isEmpty())
      throw UserError(
          QStringLiteral("Input Field: ") + kvsql::Quote(fieldName) + QStringLiteral(" value not found, try again!"),
          fieldName);
    throw UserError(QStringLiteral("Input value not found, try again!"));
  }
  if (!mustExist && match) {
    if (!fieldName.isEmpty())
      throw UserError(QStringLiteral("Input Field: ") + kvsql::Quote(fieldName) +
                          QStringLiteral(" value already exists, try again!"),
                      fieldName);
    throw UserError(QStringLiteral("Input value already exists, try again!"));
  }
}

double GetCurrencyRate(const QString& currencyId, const QDate& date) {
  const Query q = Select(QStringLiteral("select orate from SP_ZGETCURRATE(") + kvsql::Quote(currencyId) +
                                       QStringLiteral(",") + QuoteDate(date) + QStringLiteral(")"));
  // Without a row the rate is 0.0, not an error.
  return q->HasRows() ? q->AsFloat(QStringLiteral("orate")) : 0.0;
}

bool IsPeriodOpen(const QString& kind, const QDate& date) {
  QString column;
  if (kind == QLatin1String("T"))
    column = QStringLiteral("TradingMonthStatus");
  else if (kind == QLatin1String("A"))
    column = QStringLiteral("AccountMonthStatus");
  else
    return false;
  if (!date.isValid()) return false;
  // The key is the year padded to four digits followed by the month padded to two, so month 3 ends
  // in "03".
  const QString key =
      QStringLiteral("%1%2").arg(date.year(), 4, 10, QLatin1Char('0')).arg(date.month(), 2, 10, QLatin1Char('0'));
  const Query q = Select(QStringLiteral("select TranYear, TradingMonthStatus, AccountMonthStatus from ml_period where TranYear=") +
                 kvsql::Quote(key));
  if (!q->HasRows()) return false;
  // A status string that stops before the day says nothing about it: closed.
  const QString status = q->AsString(column);
  const int day = date.day();
  // The status holds one character per day of the month: day 7 reads index 6, and only 'O' is
  // open. A status of 5 characters leaves day 7 closed.
  return status.size() >= day && status.at(day - 1) == QLatin1Char('O');
}

UserRights GetUserRights(const QString& programId, const QString& userId) {
  const Query q = Select(QStringLiteral("select ofunctionauth,ofunctionlist from sp_zgetusersecuredfunction(") +
                 kvsql::Quote(userId) + QStringLiteral(",") + kvsql::Quote(QStringLiteral("N")) + QStringLiteral(",") +
                 kvsql::Quote(programId) + QStringLiteral(",") + kvsql::Quote(programId) + QStringLiteral(")"));
  // Both strings are empty when the procedure returns no row.
  return {FirstString(q, QStringLiteral("ofunctionauth")), FirstString(q, QStringLiteral("ofunctionlist"))};
}

QString GetUserDisplayPrograms(const QString& userId) {
  const Query q = Select(QStringLiteral("select OUSERSECUREDPGMID from sp_zgetuserdisplaypgmid(") +
                                       kvsql::Quote(userId) + QStringLiteral(")"));
  return FirstString(q, QStringLiteral("OUSERSECUREDPGMID"));
}

bool IsItemInUse(const QString& table, const QString& column, const QString& value) {
  // Table and column names are passed in lower case; the value is passed as given. A result above
  // 0 means in use.
  const Query q = Select(QStringLiteral("select oresult from sp_itemisuseing(") +
                                                          kvsql::Quote(table.toLower()) + QStringLiteral(",") +
                                                          kvsql::Quote(column.toLower()) + QStringLiteral(",") +
                                                          kvsql::Quote(value) + QStringLiteral(")"));
  return q->HasRows() && q->AsInteger(QStringLiteral("oresult")) > 0;
}

bool TableExists(const QString& name, bool showMessage) {
  return CatalogueHas(QStringLiteral("RELATION"), name,
                      QStringLiteral("Table: "), showMessage);
}

bool ProcedureExists(const QString& name, bool showMessage) {
  return CatalogueHas(QStringLiteral("PROCEDURE"), name,
                      QStringLiteral("Stored Procedure: "), showMessage);
}

bool FunctionExists(const QString& name, bool showMessage) {
  return CatalogueHas(QStringLiteral("FUNCTION"), name,
                      QStringLiteral("UDF: "), showMessage);
}

void GetDocPrefixes(const QString& docId, QStringList& prefixes) {
  prefixes.clear();
  QStringList columns{QStringLiteral("PREFIXID")};
  // The list is PREFIXID and then PREFIXID2 through PREFIXID30, 30 columns in all, read in that
  // order below.
  for (int i = 2; i <= 30; ++i) columns << QStringLiteral("PREFIXID%1").arg(i);
  const Query q = Select(QStringLiteral("select ") + columns.join(QStringLiteral(", ")) +
                                       QStringLiteral(", SYSTEMGENERATE, CHECKPERIOD from ml_doc where docid = ") +
                                       kvsql::Quote(docId));
  if (!q->HasRows()) return;
  for (const QString& c : columns) {
    const QString p = q->AsString(c).trimmed();
    // Blank prefixes are skipped, so the list can be shorter than 30 without gaps.
    if (!p.isEmpty()) prefixes << p;
  }
}

void CheckExeVersion(TdbOClientConnection* connection, const QString& column, QString& result) {
  // The session's version wins; the setup column is read only when it is empty, and `column` goes
  // into the SQL unquoted.
  QString required = MLglobal().CompVersionNo().trimmed();
  if (required.isEmpty()) {
    const Query q = Select(QStringLiteral("Select ") + column + QStringLiteral(" from setup"), connection);
    required = FirstString(q, column).trimmed();
  }
  // On a match `result` is left as the caller set it.
  if (SameVersion(ProgramVersion(), required)) return;
  result = QStringLiteral("ERROR");
  const bool english = IsEnglish();
  ShowMsg(english ? QStringLiteral("Exe Version Error: pls. get Version ") + required +
                        QStringLiteral(" from Administrator!")
                  : QStringLiteral("版本错误:请到管理员处获得版本:") + required + QStringLiteral(" 的程序!"),
          1, english ? QStringLiteral("E") : QStringLiteral("C"));
}

// ---- Changes -------------------------------------------------------------------------

QString CopyRemark(const QString& remarkId) {
  const QString user = MLglobal().UserCode();
  // The stored procedure is used when the catalogue lists it; `false` keeps a missing one from
  // raising a box.
  if (ProcedureExists(QStringLiteral("SP_ZCOPYREMARK"), false)) {
    const Query q = Select(QStringLiteral("select onewremarkid from SP_ZCOPYREMARK(") + kvsql::Quote(user) +
                                  QStringLiteral(",") + kvsql::Quote(remarkId) + QStringLiteral(")"));
    return FirstString(q, QStringLiteral("onewremarkid"));
  }
  // A remark ID with no ml_remark2 row gives an empty result and nothing is inserted.
  if (!Select(QStringLiteral("select RemarkID from ml_remark2 where RemarkID=") + kvsql::Quote(remarkId))->HasRows())
    return QString();
  const QString key = GetNewKey(QStringLiteral("genno"));
  // The copy gets a whole audit block, as every saved row does.
  Exec(QStringLiteral("insert into ml_remark2 (remarkid, description, contentwidth, remarkcontent, linelimit, "
                            "remarkfontname, remarkfontsize, firststaff, laststaff, firstupdate, lastupdate) select ") +
                 kvsql::Quote(key) +
                 QStringLiteral(", description, contentwidth, remarkcontent, linelimit, remarkfontname, "
                                "remarkfontsize, ") +
                 kvsql::Quote(user) + QStringLiteral(", ") + kvsql::Quote(user) +
                 QStringLiteral(", current_timestamp, current_timestamp from ml_remark2 where remarkid = ") +
                 kvsql::Quote(remarkId));
  // The returned key is the one drawn from "genno" above.
  return key;
}

// ---- SQL text builders ---------------------------------------------------------------

QString AddCondition(bool& where, const QString& column, const QString& op, const QString& value) {
  // With `where` false, column "a", op "=" and value x, this gives " where (a=" followed by the
  // quoted x and ")".
  return Opening(where) + column + op + kvsql::Quote(value) + QStringLiteral(")");
}

QString AddRangeCondition(bool& where, const QString& column, const QString& from, const QString& to) {
  if (from.isEmpty() && to.isEmpty()) return QString();
  // Only a `to` that differs from `from` makes a range; an empty `to`, or one equal to `from`,
  // gives equality on `from`, e.g. from "A" and to "" give a='A'.
  if (!to.isEmpty() && to != from) {
    QString s = AddCondition(where, column, QStringLiteral(">="), from);
    return s + AddCondition(where, column, QStringLiteral("<="), to);
  }
  return AddCondition(where, column, QStringLiteral("="), from);
}

QString AddDateCondition(bool& where, const QString& column, const QString& op, const QDate& date) {
  return Opening(where) + column + op + QuoteDate(date) + QStringLiteral(")");
}

QString AddDateRangeCondition(bool& where, const QString& column, const QDate& from, const QDate& to) {
  const bool hasFrom = from.isValid(), hasTo = to.isValid();
  if (!hasFrom && !hasTo) return QString();
  // Two equal dates make one equality condition; two null dates have already returned an empty
  // text.
  if (from == to) return AddDateCondition(where, column, QStringLiteral("="), from);
  // A missing from-date is an open lower end, not a bound on an empty literal.
  QString s;
  if (hasFrom) s += AddDateCondition(where, column, QStringLiteral(">="), from);
  if (hasTo) s += AddDateCondition(where, column, QStringLiteral("<="), to);
  return s;
}

QString AddInCondition(bool& where, const QString& column, const QString& list) {
  // The list goes in as it stands, so its items must already be quoted, e.g. by QuoteList.
  return Opening(where) + column + QStringLiteral(" in (") + list + QStringLiteral("))");
}

QString QuoteDate(const QDate& date) { return kvsql::QuoteDate(date); }

QString QuoteDateTime(const QDateTime& dateTime) {
  return kvsql::Quote(dateTime.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")));
}

QString QtDateFormat(const QString& format) {
  QString out;
  for (QChar c : format) {
    // m/M become month "M", n/N become minute "m", a double quote becomes Qt's literal quote, and
    // Y/D become lower case; "dd-mmm-yy" becomes "dd-MMM-yy" and "YYYY/MM/DD" becomes
    // "yyyy/MM/dd".
    if (c == QLatin1Char('m') || c == QLatin1Char('M'))
      out += QLatin1Char('M');
    else if (c == QLatin1Char('n') || c == QLatin1Char('N'))
      out += QLatin1Char('m');
    else if (c == QLatin1Char('"'))
      out += QLatin1Char('\'');
    else if (c == QLatin1Char('Y') || c == QLatin1Char('D'))
      out += c.toLower();
    else
      out += c;
  }
  return out;
}

QString QuoteReportDate(const QDate& date) {
  QString format = MLglobal().RptDateFormat().trimmed();
  // The default "yyyy/mm/dd" is converted to "yyyy/MM/dd".
  if (format.isEmpty()) format = QStringLiteral("yyyy/mm/dd");
  return kvsql::Quote(date.toString(QtDateFormat(format)));
}

QString QuoteList(const QString& commaList) {
  QStringList items = SplitList(commaList);
  for (QString& i : items) i = kvsql::Quote(i);
  // Items are joined with a bare comma: "a,b" gives 'a','b'.
  return items.join(QLatin1Char(','));
}

// ---- Date macros -------------------------------------------------------------------

double DateToSerial(const QDate& date) { return double(QDate(1899, 12, 30).daysTo(date)); }

QVariant ResolveDateMacro(const QString& word, const QDate& base) {
  if (word.isEmpty()) return QString();
  // An invalid base makes `first` a null QDate, so the month-start words give null dates too.
  const QDate first = base.isValid() ? QDate(base.year(), base.month(), 1) : QDate();
  if (word == QLatin1String("BEGCURMONDATE")) return first;
  if (word == QLatin1String("BEGNEXTMONDATE")) return first.addMonths(1);
  if (word == QLatin1String("BEGPREVMONDATE")) return first.addMonths(-1);
  if (word == QLatin1String("CURDATE")) return base;
  if (word == QLatin1String("CURMON")) return base.month();
  if (word == QLatin1String("CURYEAR")) return base.year();
  if (word == QLatin1String("ENDCURMONDATE")) return EndOfMonth(base);
  if (word == QLatin1String("ENDNEXTMONDATE")) return EndOfNextMonth(base);
  if (word == QLatin1String("ENDPREVMONDATE")) return EndOfPrevMonth(base);
  // NEXTDATE and PREVDATE give day serial numbers (doubles) rather than QDates: a base 45 days
  // after the epoch gives 46 and 44.
  if (word == QLatin1String("NEXTDATE")) return DateToSerial(base) + 1;
  if (word == QLatin1String("NEXTMON")) return IncMonths(base, 1).month();
  if (word == QLatin1String("NEXTMONDATE")) return IncMonths(base, 1);
  if (word == QLatin1String("NEXTYEAR")) return base.year() + 1;
  if (word == QLatin1String("PREVDATE")) return DateToSerial(base) - 1;
  if (word == QLatin1String("PREVMONDATE")) return IncMonths(base, -1);
  if (word == QLatin1String("PREV2MONDATE")) return IncMonths(base, -2);
  if (word == QLatin1String("PREVMON")) return IncMonths(base, -1).month();
  if (word == QLatin1String("PREVYEAR")) return base.year() - 1;
  // Any word not listed is returned unchanged as text; an empty word gives an empty string.
  if (word == QLatin1String("SELECT")) return true;
  if (word == QLatin1String("UNSELECT")) return false;
  return word;
}

// ---- Ledger lookups ------------------------------------------------------------------

bool AccountExists(const QString& value, const QString& extra) {
  return LedgerRowExists(
      WithExtra(QStringLiteral("select AccountNo from AccM where AccountNo=") + kvsql::Quote(value), extra));
}

bool CustomerExists(const QString& value, const QString& extra) {
  return LedgerRowExists(
      WithExtra(QStringLiteral("select CustomerID from CustM where CustomerID=") + kvsql::Quote(value), extra));
}

bool VendorExists(const QString& value, const QString& extra) {
  return LedgerRowExists(
      WithExtra(QStringLiteral("select VendorID from VendM where VendorID=") + kvsql::Quote(value), extra));
}

bool TermExists(const QString& value, const QString& extra) {
  return LedgerRowExists(
      WithExtra(QStringLiteral("select TermID from PTermM where TermID=") + kvsql::Quote(value), extra));
}

bool CurrencyExists(const QString& value, const QString& extra) {
  return LedgerRowExists(
      WithExtra(QStringLiteral("select CurrencyID from ML_cur where CurrencyID=") + kvsql::Quote(value), extra));
}

bool IsTypeAccount(const QString& account) {
  // Customer types are checked first; vendor types are queried only when no customer type matches.
  return LedgerRowExists(QStringLiteral("select ARaccountNo from CustType where ARaccountNo=") +
                         kvsql::Quote(account)) ||
         LedgerRowExists(QStringLiteral("select APaccountNo from VendType where APaccountNo=") + kvsql::Quote(account));
}

QDate DueDateForTerm(const PaymentTerm& term, const QDate& date) {
  // An invalid document date gives a null due date for every term.
  if (!date.isValid()) return {};
  // Method "C" (compared trimmed and without regard to case) simply adds the credit days:
  // creditDay 30 gives the date plus 30 days.
  if (term.methodType.trimmed().compare(QLatin1String("C"), Qt::CaseInsensitive) == 0)
    return date.addDays(term.creditDay);
  // A credit type other than "D" counts creditDay as months to the end of that month: creditDay 2
  // gives the last day of the month two months on.
  if (term.creditType.trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) != 0)
    return EndOfMonth(IncMonths(date, term.creditDay));
  // With a cut-off, a date on or after the cut-off day counts from the end of next month: cut-off
  // 25 and credit 10 on the 26th give the end of next month plus 10 days. A cut-off of 0 always
  // counts from this month's end.
  if (term.cutOffDay != 0 && date.day() >= term.cutOffDay) return EndOfNextMonth(date).addDays(term.creditDay);
  return EndOfMonth(date).addDays(term.creditDay);
}

QDate GetDueDate(const QString& termId, const QDate& date) {
  // The term is read on the ledger connection, like the existence checks above.
  const Query q = Select(QStringLiteral("select MethodType, CutOffday, CreditDay, CreditType from PTermM where TermID=") +
                 kvsql::Quote(termId),
             LedgerConnection());
  if (!q->HasRows()) return {};
  PaymentTerm t;
  t.methodType = q->AsString(QStringLiteral("MethodType"));
  t.cutOffDay = q->AsInteger(QStringLiteral("CutOffday"));
  t.creditDay = q->AsInteger(QStringLiteral("CreditDay"));
  t.creditType = q->AsString(QStringLiteral("CreditType"));
  return DueDateForTerm(t, date);
}

// ---- Audit, large results, mail ----------------------------------------------------

void StampAudit(TdbOClientDataset* ds) {
  if (!ds) return;
  QDateTime now;
  try {
    // When the server time cannot be fetched, the local clock is used instead.
    now = GetServerTime();
  } catch (...) {
    now = QDateTime::currentDateTime();
  }
  try {
    // Any exception from stamping is discarded.
    ds->StampAuditColumns(now, MLglobal().UserCode());
  } catch (...) {
  }
}

int LargeResultLimit() {
  bool ok = false;
  const int v = qEnvironmentVariable("KELVORA_LARGE_RESULT_LIMIT").toInt(&ok);
  // A value that is unset, not a number or negative falls back to 5000; 0 makes any non-empty
  // result ask.
  return ok && v >= 0 ? v : 5000;
}

void ConfirmLargeResult(TdbOClientDataset* ds) {
  if (!ds || MLglobal().ServerPort() != QLatin1String("3170")) return;
  QString sql = ds->SqlText();
  // The count query keeps the text from the first "from" up to " order": "select a from T where
  // x=1 order by a" becomes "select count(*) from T where x=1".
  const int from = sql.indexOf(QLatin1String("from"), 0, Qt::CaseInsensitive);
  if (from < 0) return;
  const int order = sql.indexOf(QLatin1String(" order"), 0, Qt::CaseInsensitive);
  const QString body = order >= 0 ? sql.mid(from, order - from) : sql.mid(from);
  const Query q = Select(QStringLiteral("select count(*) ") + body);
  if (!q->HasRows()) return;
  const qint64 count = q->Value(0, 0).toLongLong();
  if (count <= LargeResultLimit()) return;
  // Ask returning true (Yes) leaves the query unchanged; otherwise a condition that is always
  // false is added so the fetch returns no rows.
  if (kvui::Current().Ask(QStringLiteral("It will be very slow to load ") + QString::number(count) +
                          QStringLiteral(" records, Load Anyway?")))
    return;
  // The condition goes before " order" so the order clause stays last.
  if (order >= 0)
    sql.insert(order, QStringLiteral(" and 1=2 "));
  else
    sql += QStringLiteral(" and 1=2 ");
  ds->SetSqlText(sql);
}

void SendReportMailTo(const QString& recipient, const QString& subject, const QStringList& bodyLines,
                      const QStringList& attachments) {
  const Query q =
      Select(QStringLiteral("select SMTPSERVER, SMTPPORT, USERACCOUNT, USERNAME, USEREMAILADDRESS from setup"));
  if (!q->HasRows()) throw UserError(QStringLiteral("Error: Table setup is no record, consult Administrator"));
  SmtpSettings s;
  s.server = q->AsString(QStringLiteral("SMTPSERVER")).trimmed();
  s.port = q->AsInteger(QStringLiteral("SMTPPORT"));
  s.account = q->AsString(QStringLiteral("USERACCOUNT")).trimmed();
  s.senderName = q->AsString(QStringLiteral("USERNAME")).trimmed();
  s.senderAddress = q->AsString(QStringLiteral("USEREMAILADDRESS")).trimmed();
  if (s.server.isEmpty() || s.port == 0 || s.account.isEmpty())
    throw UserError(QStringLiteral("Error: SMTP setup is not completed"));
  // The SMTP password comes from the environment, not from the setup row.
  s.password = qEnvironmentVariable("KELVORA_SMTP_PASSWORD");

  const MailMessage msg{recipient, subject, bodyLines, attachments};
  KvUi& ui = kvui::Current();
  // The UI treats the send as a running request, so the user can start nothing until it returns.
  ui.WaitBegin();
  const bool sent = SmtpSend(s, msg);
  ui.WaitEnd();
  if (sent)
    ShowMsg(QStringLiteral("Email is sent with success."), 0);
  else
    ShowMsg(QStringLiteral("Email is sent with failure, pls. check the setup parameters."), 1);
}

void SendReportMail(const QString& subject, const QStringList& bodyLines, const QStringList& attachments) {
  const std::optional<QString> answer = kvui::Current().AskText(
      QStringLiteral("Recipient Email Address"), QStringLiteral("Input the Email Address, e.g. someone@example.com"));
  // A cancelled dialog or a blank address ends without any message.
  if (!answer || answer->trimmed().isEmpty()) return;
  SendReportMailTo(answer->trimmed(), subject, bodyLines, attachments);
}

}  // namespace zsub
