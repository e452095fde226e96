/*
 * Provides request helpers around client datasets. They run one request into a dataset and turn a
 * failed request into a message, a saved error text and an abort. They also stamp audit columns,
 * ask before a large list is loaded, copy dataset settings, edit SQL text and prepare a module's
 * datasets. The large-result question goes through a replaceable hook, with a message box as the
 * fallback.
 */
#include "data/zrequest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "trading/dm_master1.h"
#include "data/zdm_master.h"

namespace {
zrequest::AskHook g_ask;
}

// Returns the hook it replaces, so a test can put it back; an empty hook brings the message box
// back.
zrequest::AskHook zrequest::SetAskHook(AskHook hook) {
  AskHook old = std::move(g_ask);
  g_ask = std::move(hook);
  return old;
}

void RunRequest(TdbOClientConnection* connection, const QString& functionCode, TdbOClientDataset* dataset,
                const QString& sql) {
  if (!connection || !dataset) return;
  if (!connection->isSetUp()) return;
  if (sql.isEmpty() && functionCode.compare(QLatin1String("GETDBTABLES"), Qt::CaseInsensitive) != 0) return;
  // Closed first so the new function code and SQL take effect on reopening; the dataset also takes
  // the connection's server and port.
  dataset->Close();
  dataset->ClientConnection = connection;
  dataset->Port = connection->Port;
  dataset->Server = connection->Server;
  dataset->FunctionCode = functionCode;
  dataset->SetSqlText(sql);
  dataset->Open();
}

void HandleRequestError(int errorCode, const QString& message) {
  // Otherwise a wait cursor left by the failed request would stay over the message.
  if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  if (errorCode == KvWireClient::ConnectionRefused)
    throw zsub::UserError(QStringLiteral("错误:链接数据库失败,可能是服务器程序没有打开!"));
  // From here every nonzero code ends in zsub::Abort. Code 501 only skips the message box and
  // still writes the error file.
  if (errorCode == 0) return;
  // The cast shows a negative code as an unsigned 16-bit number: -1 appears as 65535.
  if (errorCode != 501)
    zsub::ShowMsg(QStringLiteral("Error: ") + QString::number(quint16(errorCode)) + QStringLiteral(", Msg: ") + message,
                  0);
  const QString folder = MLglobal().RptTempPath();
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    // Overwritten on each error, so the file holds only the latest message, in UTF-8.
    QFile f(QDir(folder).filePath(QStringLiteral("ErrorSQL.txt")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(message.toUtf8());
  }
  throw zsub::Abort();
}

void StampAudit(TdbOClientDataset* ds) {
  if (!ds) return;
  QDateTime now;
  try {
    // Falls back to the local clock when the server time cannot be read; failures of the stamping
    // itself are swallowed.
    now = zsub::GetServerTime();
  } catch (...) {
    now = QDateTime::currentDateTime();
  }
  try {
    ds->StampAuditColumns(now, MLglobal().UserCode());
  } catch (...) {
  }
}

int LargeResultLimit() {
  bool ok = false;
  const int v = qEnvironmentVariable("KELVORA_LARGE_RESULT_LIMIT").toInt(&ok);
  // A missing, non-numeric or negative setting gives 5000. A value of 0 is kept, so then any
  // non-zero count asks.
  return ok && v >= 0 ? v : 5000;
}

void ConfirmLargeResult(TdbOClientDataset* ds) {
  if (!ds || MLglobal().ServerPort() != QLatin1String("3170")) return;
  QString sql = ds->SqlText();
  // The count uses the text from the first "from" up to " order". For "select a from t where x=1
  // order by a" it runs "select count(*) from t where x=1".
  const int from = sql.indexOf(QLatin1String("from"), 0, Qt::CaseInsensitive);
  if (from < 0) return;
  const int order = sql.indexOf(QLatin1String(" order"), 0, Qt::CaseInsensitive);
  const QString body = order >= 0 ? sql.mid(from, order - from) : sql.mid(from);
  Tzdm_master* m = Tzdm_master::Instance();
  if (!m) return;
  // The count runs in the module's cds_query1, replacing whatever that dataset held.
  RunRequest(m->client_connection, QStringLiteral("MetaSql"), m->cds_query1, QStringLiteral("select count(*) ") + body);
  if (!m->cds_query1->Active() || m->cds_query1->RecordCount() == 0) return;
  const qint64 count = m->cds_query1->Value(0, 0).toLongLong();
  if (count <= LargeResultLimit()) return;
  const QString q = QStringLiteral("It will be very slow to load ") + QString::number(count) +
                    QStringLiteral(" records, Load Anyway?");
  const bool yes = g_ask ? g_ask(q)
                         : QMessageBox::question(QApplication::activeWindow(), QString(), q,
                                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  if (yes) return;
  // A refusal keeps the statement but puts " and 1=2 " before the order clause, or at the end, so
  // the fetch returns no rows.
  if (order >= 0)
    sql.insert(order, QStringLiteral(" and 1=2 "));
  else
    sql += QStringLiteral(" and 1=2 ");
  ds->SetSqlText(sql);
}

TdbOClientDataset* CloneDataset(const TdbOClientDataset* s) {
  if (!s) return nullptr;
  auto* d = new TdbOClientDataset(nullptr, s->objectName());
  d->SQL = s->SQL;
  d->FunctionCode = s->FunctionCode;
  d->Filter = s->Filter;
  d->OrderBy = s->OrderBy;
  d->ServerTableName = s->ServerTableName;
  d->KeyFieldNames = s->KeyFieldNames;
  d->CachedUpdates = s->CachedUpdates;
  d->Server = s->Server;
  d->Port = s->Port;
  d->ClientConnection = s->ClientConnection;
  d->PacketSize = s->PacketSize;
  d->ReadOnlyFields = s->ReadOnlyFields;
  return d;
}

void SetDatasetSql(QObject* dataset, const QString& text, bool append) {
  auto* ds = qobject_cast<TdbOClientDataset*>(dataset);
  if (!ds) return;
  if (append)
    ds->SetSqlText(ds->SqlText() + QLatin1Char(' ') + text);
  else
    ds->SetSqlText(text);
}

void PrepareDatasets(QObject* module) {
  // Only direct children are prepared; an already open dataset is reported but still prepared.
  for (TdbOClientDataset* ds : module->findChildren<TdbOClientDataset*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (ds->Active()) zsub::ShowMsg(QStringLiteral("dataset ") + ds->objectName() + QStringLiteral(" is opened"), 0);
    ds->OnDataDone = HandleRequestError;
    ds->FunctionCode = QStringLiteral("MetaSql");
    ds->Filter = QStringLiteral("1=2");
    ds->CachedUpdates = false;
  }
}
