#pragma once
#include <QList>
#include <QString>
#include <QVariant>

#include "data/zdm_master.h"
#include "finance/dm_masterac.h"
#include "kvtest.h"
#include "trading/dm_master1.h"

// A logged-in session for tests: a fresh database and server (KvTestServer)
// and the three data modules, created in start-up order, with every
// connection pointed at the server and the session values a login sets
// (SUPERVISOR, level 99, company and report settings, a per-port work folder).
// Only one session may live at a time: the data modules are singletons.
class KvTestSession {
 public:
  // `tune` adjusts the test server's options (KvTestServer).
  explicit KvTestSession(const QString& userCode = QStringLiteral("SUPERVISOR"),
                         const std::function<void(KvServerOptions&)>& tune = {});
  ~KvTestSession();
  KvTestSession(const KvTestSession&) = delete;
  KvTestSession& operator=(const KvTestSession&) = delete;

  KvTestServer& server() { return server_; }
  Tzdm_master& zdm() { return *zdm_; }
  Tdm_masterac& ac() { return *ac_; }
  Tdm_master1& m1() { return *m1_; }
  TMLglobal& global() { return *m1_->MLglobal1; }
  QString workFolder() const { return workFolder_; }

  // Direct access to the database through the wire, bypassing the code
  // under test: arranging rows and reading results. Both fail the current
  // test (ADD_FAILURE) when the server refuses the statement.
  void exec(const QString& sql);
  // As the database's owner: rows only the database's own code writes (the
  // stock bookkeeping) and audit stamps as a fixture wants them.
  void ownerExec(const QString& sql) { server_.db().ownerExec(sql); }
  // From now on the program's connections work as this user (made here
  // with that level and `rights` per program, 12 Y/N each, logged in on its
  // own), so the database applies that user's rights, not the
  // supervisor's. Arranging (exec, rows) stays the supervisor's.
  void actAs(const QString& user, int level, const QList<QPair<QString, QString>>& rights);
  QList<QVariantList> rows(const QString& sql);
  // First column of the first row; invalid when no row came back.
  QVariant scalar(const QString& sql);

 private:
  KvTestServer server_;
  QString workFolder_;
  KvWireClient actor_;
  Tzdm_master* zdm_;
  Tdm_masterac* ac_;
  Tdm_master1* m1_;
};
