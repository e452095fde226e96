#pragma once
#include <QObject>
#include <QString>

#include "data/dbclient.h"

// The request helpers every data module and window goes through.

// Sends one request and fills the dataset. Does nothing when the connection
// was never set up (port "2106") or when there is no SQL text (except for
// "GETDBTABLES"). A failure reaches the dataset's data-done handler, which
// for prepared datasets is HandleRequestError: it reports and cancels the
// caller's operation (throws zsub::Abort or zsub::UserError).
void RunRequest(TdbOClientConnection* connection, const QString& functionCode, TdbOClientDataset* dataset,
                const QString& sql);

// The data-done handler of prepared datasets.
void HandleRequestError(int errorCode, const QString& message);

// Stamps the audit columns of the dataset's current row from the server
// time and the session user. Never fails.
void StampAudit(TdbOClientDataset* dataset);

// Before a list fetch on port "3170", asks whether a large result should be
// loaded; a "No" makes the query return nothing.
void ConfirmLargeResult(TdbOClientDataset* dataset);
// Row count above which ConfirmLargeResult asks (setting
// KELVORA_LARGE_RESULT_LIMIT, default 5000).
int LargeResultLimit();

// A new, ownerless dataset with the same settings as the given one; the
// data-done handler and other handlers are not copied. The caller owns it.
TdbOClientDataset* CloneDataset(const TdbOClientDataset* dataset);

// Replaces the SQL text, or appends a blank and the text when append is set.
void SetDatasetSql(QObject* dataset, const QString& text, bool append);

// Prepares every client dataset owned by the module: warns about one found
// open, installs HandleRequestError, function code "MetaSql", filter "1=2",
// cached updates off.
void PrepareDatasets(QObject* module);

// The message a question or information box would show; replaceable in tests.
namespace zrequest {
using AskHook = std::function<bool(const QString& question)>;
AskHook SetAskHook(AskHook hook);
}  // namespace zrequest
