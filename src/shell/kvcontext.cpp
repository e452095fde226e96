/*
 * Builds the context that rules objects use for the database and session. It holds the framework
 * connection, the session and the UI, and makes datasets that run "MetaSql" and "ExecSql" requests
 * on that connection.
 */
#include "shell/kvcontext.h"

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "data/client/zrequest.h"
#include "data/zdm_master.h"
#include "shell/kvsession.h"

KvContext KvContext::Framework() {
  Tzdm_master* m = Tzdm_master::Instance();
  // Fails before any request when the data module does not exist yet.
  if (!m) throw zsub::UserError(QStringLiteral("Error: the framework data module is not created"));
  return {m->client_connection, &MLglobal(), &kvui::Current()};
}

// A null session or UI falls back to the global one.
TMLglobal& KvContext::Session() const { return session ? *session : MLglobal(); }
KvUi& KvContext::Ui() const { return ui ? *ui : kvui::Current(); }

KvContext::Query KvContext::NewDataset() const {
  Query ds = std::make_unique<TdbOClientDataset>();
  ds->OnDataDone = HandleRequestError;
  ds->ClientConnection = connection;
  return ds;
}

KvContext::Query KvContext::Select(const QString& sql) const {
  Query ds = NewDataset();
  RunRequest(connection, QStringLiteral("MetaSql"), ds.get(), sql);
  return ds;
}

void KvContext::Exec(const QString& sql) const {
  Query ds = NewDataset();
  RunRequest(connection, QStringLiteral("ExecSql"), ds.get(), sql);
}

bool KvContext::Exists(const QString& sql) const {
  // True when the select returns at least one row.
  return Select(sql)->HasRows();
}
