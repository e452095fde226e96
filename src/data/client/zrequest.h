#pragma once
#include <QObject>
#include <QString>

#include <functional>

#include "data/client/dbclient.h"

// The request helpers every data module and window goes through.

// Sends one request and fills the dataset. Does nothing when the connection
// was never set up (port "2106") or when there is no SQL text (except for
// "GETDBTABLES"). A failure reaches the dataset's data-done handler, which
// for prepared datasets is HandleRequestError: it reports and cancels the
// caller's operation (throws zsub::Abort or zsub::UserError).
void RunRequest(TdbOClientConnection* connection, const QString& functionCode, TdbOClientDataset* dataset,
                const QString& sql);

// The data-done handler of prepared datasets: a refused connection throws
// UserError; any other failure is shown (except 501, shown already), its
// message written to ErrorSQL.txt in the error folder, and throws Abort.
void HandleRequestError(int errorCode, const QString& message);
// The text of a refusal raised by this system's own database rules (an
// exception named KV_…, e.g. the stock guard), without the database's
// framing; empty for any other message.
QString DatabaseRuleText(const QString& message);
// A value the database refused (a key that exists already, a reference to
// nothing, a text too long, a number out of range, a blank required column)
// as one sentence naming the field, in the language given ("C"/"E"); empty
// for any other message. Fields are named through the innermost
// KvColumnNamer, else by their column.
QString DatabaseValueText(const QString& message, const QString& language);
// While one lives, messages about refused values name columns through it:
// the caption of a column, or (column empty) of the text column that a value
// longer than `expectedLength` was typed into; empty to keep the column name.
class KvColumnNamer {
 public:
  using Fn = std::function<QString(const QString& column, int expectedLength)>;
  explicit KvColumnNamer(Fn fn);
  ~KvColumnNamer();
  KvColumnNamer(const KvColumnNamer&) = delete;
  KvColumnNamer& operator=(const KvColumnNamer&) = delete;
  static QString Name(const QString& column, int expectedLength = 0);

 private:
  Fn fn_;
  KvColumnNamer* previous_;
};
// The language requests report in (the session installs it; "C" without).
void SetRequestLanguage(std::function<QString()> language);
// Where HandleRequestError writes ErrorSQL.txt (the session's report temp
// folder; the session installs it).
void SetRequestErrorFolder(std::function<QString()> folder);

// A new, ownerless dataset with the same settings as the given one; the
// data-done handler and other handlers are not copied. The caller owns it.
TdbOClientDataset* CloneDataset(const TdbOClientDataset* dataset);

// Replaces the SQL text, or appends a blank and the text when append is set.
void SetDatasetSql(QObject* dataset, const QString& text, bool append);

// Prepares every client dataset owned by the module: warns about one found
// open, installs HandleRequestError, function code "MetaSql", filter "1=2",
// cached updates off.
void PrepareDatasets(QObject* module);
