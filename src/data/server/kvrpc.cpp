/*
 * Serves the RPC function code: Run trims and upper-cases field 0, looks it up in a fixed table of
 * method functions, and calls that function with the connection's engine and the remaining fields.
 * Each method answers one RESULT column, except GETMETASQL, which answers rows led by a descriptor
 * row. Parameter and SQL failures throw MethodError, which Run turns into a 400 naming the method.
 * Any other std::exception becomes a 400 without the method name. A successful answer gets status
 * 200, unless the engine refused it for size or load.
 */
#include "data/server/kvrpc.h"

#include <QHash>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

#include "data/kvsql.h"
#include "data/server/kvengine.h"

namespace {

// Its own type lets Run name the method for these failures, while other exceptions reach the outer
// handler.
struct MethodError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A missing parameter throws instead of yielding an empty text, so the client reads "List index
// out of bounds (i)".
const QString& param(const QStringList& p, int i) {
  if (i < 0 || i >= p.size()) throw MethodError(QStringLiteral("List index out of bounds (%1)").arg(i).toStdString());
  return p[i];
}

// Blanks around the text are trimmed first, so " 2.5 " gives 2.5, while "abc" or an empty text
// throws.
double number(const QString& s) {
  bool ok = false;
  const double d = s.trimmed().toDouble(&ok);
  if (!ok) throw MethodError(QStringLiteral("'%1' is not a valid floating point value").arg(s).toStdString());
  return d;
}

// Table and column names from an outside client are written into SQL, so
// they must be plain identifiers; values always travel as bound parameters.
QString identifier(const QString& s) {
  const QString t = s.trimmed();
  if (!kvsql::IsIdentifier(t)) throw MethodError(QStringLiteral("Invalid name: %1").arg(s).toStdString());
  return t;
}

// Empty parts are dropped, so "a,,b" becomes "a, b". Every other part must pass identifier, and a
// list with no parts left throws.
QString identifierList(const QString& s) {
  QStringList out;
  for (const QString& part : s.split(QLatin1Char(','), Qt::SkipEmptyParts)) out << identifier(part);
  if (out.isEmpty()) throw MethodError("Empty column list");
  return out.join(QLatin1String(", "));
}

KvColumn col(const QString& name, const QString& type) { return {name, type, 0}; }

// Answers the product of the first two parameters as ftfloat; for example, "3" and "4" give 12.
KvAnswer square(KvSqlEngine&, const QStringList& p) {
  KvAnswer a;
  a.columns = {col(QStringLiteral("RESULT"), QStringLiteral("ftfloat"))};
  a.addRow({number(param(p, 0)) * number(param(p, 1))});
  return a;
}

KvAnswer countCustomers(KvSqlEngine& engine, const QStringList&) {
  QSqlDatabase& db = engine.db();
  KvAnswer a;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("select customerid from customers")))
    throw MethodError(q.lastError().databaseText().toStdString());
  // Rows are counted by stepping through the whole result.
  int n = 0;
  while (q.next()) ++n;
  a.columns = {col(QStringLiteral("RESULT"), QStringLiteral("ftinteger"))};
  a.addRow({n});
  return a;
}

KvAnswer valCustomerId(KvSqlEngine& engine, const QStringList& p) {
  QSqlDatabase& db = engine.db();
  KvAnswer a;
  QSqlQuery q(db);
  q.prepare(QStringLiteral("select customerid from customers where customerid = ?"));
  q.addBindValue(param(p, 0));
  if (!q.exec()) throw MethodError(q.lastError().databaseText().toStdString());
  a.columns = {col(QStringLiteral("RESULT"), QStringLiteral("ftboolean"))};
  // True when at least one row matches the bound id.
  a.addRow({q.next()});
  return a;
}

KvAnswer getId(KvSqlEngine& engine, const QStringList& p) {
  QSqlDatabase& db = engine.db();
  KvAnswer a;
  // Any failure answers 0, as the callers expect.
  int value = 0;
  try {
    // Parameters are table, order list and column; for example, ORDERS, ORDERNO, ORDERNO runs
    // "select ORDERNO from ORDERS order by ORDERNO".
    const QString table = identifier(param(p, 0));
    const QString order = identifierList(param(p, 1));
    const QString column = identifier(param(p, 2));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("select %1 from %2 order by %3").arg(column, table, order))) {
      QVariant last;
      bool any = false;
      // Only the last row in the requested order is kept, and the answer is its value plus one.
      while (q.next()) {
        last = q.value(0);
        any = true;
      }
      bool ok = false;
      const int v = last.toInt(&ok);
      // An empty result, a value that is not an integer or a failed statement leaves 0.
      if (any && ok) value = v + 1;
    }
  } catch (const MethodError&) {
    value = 0;
  }
  a.columns = {col(QStringLiteral("RESULT"), QStringLiteral("ftinteger"))};
  a.addRow({value});
  return a;
}

KvAnswer valid(KvSqlEngine& engine, const QStringList& p) {
  QSqlDatabase& db = engine.db();
  KvAnswer a;
  const QString table = identifier(param(p, 0));
  const QString columns = identifierList(param(p, 1));
  const QString key = identifier(param(p, 2));
  param(p, 3);  // required by the method's signature, not read
  param(p, 4);  // the quote character: the value is bound instead
  const QString value = param(p, 5);
  QSqlQuery q(db);
  // The listed columns are selected, but only whether a row exists is answered.
  q.prepare(QStringLiteral("select %1 from %2 where %3 = ?").arg(columns, table, key));
  q.addBindValue(value);
  if (!q.exec()) throw MethodError(q.lastError().databaseText().toStdString());
  a.columns = {col(QStringLiteral("RESULT"), QStringLiteral("ftboolean"))};
  a.addRow({q.next()});
  return a;
}

KvAnswer getMetaSql(KvSqlEngine& engine, const QStringList& p) {
  QSqlDatabase& db = engine.db();
  KvAnswer a;
  // Parameter 0 must be present but is not read; parameter 1 is the statement run as sent.
  param(p, 0);
  const QString sql = param(p, 1);
  QSqlQuery q(db);
  q.setForwardOnly(true);
  // A failing select still answers 200 with whatever was written.
  if (q.exec(sql) && q.isSelect()) {
    const QSqlRecord rec = q.record();
    QVariantList descriptor;
    for (int i = 0; i < rec.count(); ++i) {
      const QSqlField f = rec.field(i);
      // Every column is declared as ftString. The descriptor entry is "name;type;size", built from
      // the engine's TypeName and CharSize.
      a.columns.push_back(col(QStringLiteral("FIELD%1").arg(i + 1), QStringLiteral("ftString")));
      descriptor << QStringLiteral("%1;%2;%3").arg(f.name(), engine.TypeName(f)).arg(KvSqlEngine::CharSize(f));
    }
    bool first = true;
    while (q.next()) {
      // The descriptor row goes out only before the first data row, so an empty result answers
      // columns without rows.
      if (first) a.addRow(descriptor);
      first = false;
      QVariantList row;
      for (int i = 0; i < rec.count(); ++i)
        row << (rec.fieldName(i).compare(QLatin1String("USERPASSWORD"), Qt::CaseInsensitive) == 0 ? QVariant()
                                                                                                  : q.value(i));
      a.addRow(row);
      // When the engine will not let the answer grow, its refusal replaces the rows gathered so
      // far.
      if (KvAnswer refused; !engine.AnswerMayGrow(a, &refused)) return refused;
    }
  }
  return a;
}

using Method = KvAnswer (*)(KvSqlEngine&, const QStringList&);

// One function per method name.
const QHash<QString, Method>& methods() {
  // Built once, on first use; static local initialisation is thread-safe.
  static const QHash<QString, Method> table{
      {QStringLiteral("SQUARE"), &square},
      {QStringLiteral("COUNTCUSTOMERS"), &countCustomers},
      {QStringLiteral("VALCUSTOMERID"), &valCustomerId},
      {QStringLiteral("GETID"), &getId},
      {QStringLiteral("VALID"), &valid},
      {QStringLiteral("GETMETASQL"), &getMetaSql},
  };
  return table;
}

}  // namespace

KvAnswer TServerObjectRPC::Run(const QStringList& fields) {
  QString method;
  try {
    // A plain runtime_error, so the answer carries no method name.
    if (fields.isEmpty()) throw std::runtime_error("List index out of bounds (0)");
    // Lookup ignores case and surrounding blanks, so " square " finds SQUARE.
    method = fields.first().trimmed().toUpper();
    KvAnswer a;
    try {
      const auto it = methods().find(method);
      if (it == methods().end()) throw MethodError("Unable to locate requested method");
      // The method name is removed, so each method's parameter 0 is the field after it.
      a = (*it.value())(engine_, fields.mid(1));
    } catch (const MethodError& e) {
      return KvAnswer::Fail(400, 400,
                            QStringLiteral("Unable to process request for method: ") + method +
                                QStringLiteral(" in class RPC: ") + QString::fromStdString(e.what()));
    }
    // An answer too big to keep is refused as any other request's is.
    if (a.status == kverr::TooLarge || a.status == kverr::Busy) return a;
    // Replaces whatever status the method set.
    a.status = 200;
    return a;
  } catch (const std::exception& e) {
    return KvAnswer::Fail(400, 400,
                          QStringLiteral("Unable to process request for RPC: ") + QString::fromStdString(e.what()));
  }
}
