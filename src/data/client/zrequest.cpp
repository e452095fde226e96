#include "data/client/zrequest.h"

#include <QRegularExpression>

#include <QDir>
#include <QFile>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"

namespace {
std::function<QString()>& ErrorFolder() {
  static std::function<QString()> folder;
  return folder;
}
}  // namespace

void SetRequestErrorFolder(std::function<QString()> folder) { ErrorFolder() = std::move(folder); }

void RunRequest(TdbOClientConnection* connection, const QString& functionCode, TdbOClientDataset* dataset,
                const QString& sql) {
  if (!connection || !dataset) return;
  if (!connection->isSetUp()) return;
  if (sql.isEmpty() && functionCode.compare(QLatin1String("GETDBTABLES"), Qt::CaseInsensitive) != 0) return;
  dataset->Close();
  dataset->ClientConnection = connection;
  dataset->Port = connection->Port;
  dataset->Server = connection->Server;
  dataset->FunctionCode = functionCode;
  dataset->SetSqlText(sql);
  dataset->Open();
}

QString DatabaseRuleText(const QString& message) {
  // The server joins the database's status lines with " - ":
  // "exception 1 - KV_STOCK - <text> - At procedure 'KV_DRAW' line: …".
  static const QRegularExpression shape(QStringLiteral("^exception \\d+ - (KV_\\w+) - (.*?)(?: - At (?:procedure|trigger|block|function) .*)?$"),
                                        QRegularExpression::DotMatchesEverythingOption);
  const auto m = shape.match(message.trimmed());
  return m.hasMatch() ? m.captured(2).trimmed() : QString();
}

void HandleRequestError(int errorCode, const QString& message) {
  if (errorCode == KvWireClient::ConnectionRefused)
    throw zsub::UserError(QStringLiteral("错误:链接数据库失败,可能是服务器程序没有打开!"));
  if (errorCode == 0) return;
  // The user's own cancel needs no box: the action just stops.
  if (errorCode == KvWireClient::Cancelled) throw zsub::Abort();
  const QString rule = errorCode == 500 ? DatabaseRuleText(message) : QString();
  if (!rule.isEmpty())
    zsub::ShowMsg(rule, 0);
  else if (errorCode != 501)
    zsub::ShowMsg(QStringLiteral("Error: ") + QString::number(quint16(errorCode)) + QStringLiteral(", Msg: ") + message,
                  0);
  const QString folder = ErrorFolder() ? ErrorFolder()() : QString();
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(QStringLiteral("ErrorSQL.txt")));
    // The failed SQL may carry data: the owner's only.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) f.write(message.toUtf8());
  }
  throw zsub::Abort();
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
  for (TdbOClientDataset* ds : module->findChildren<TdbOClientDataset*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (ds->Active()) zsub::ShowMsg(QStringLiteral("dataset ") + ds->objectName() + QStringLiteral(" is opened"), 0);
    ds->OnDataDone = HandleRequestError;
    ds->FunctionCode = QStringLiteral("MetaSql");
    ds->Filter = QStringLiteral("1=2");
    ds->CachedUpdates = false;
  }
}
