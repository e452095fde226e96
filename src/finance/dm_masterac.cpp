/*
 * Creates the ledger module's connection, registers the module as the process-wide instance and
 * prepares its datasets. Destruction clears that registration only if it is still this module.
 */
#include "finance/dm_masterac.h"

#include "data/client/zrequest.h"

namespace {
Tdm_masterac* g_instance = nullptr;
}

Tdm_masterac::Tdm_masterac(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("dm_masterac"));
  g_instance = this;
  client_connection = new TdbOClientConnection(this);
  client_connection->setObjectName(QStringLiteral("client_connection"));
  PrepareDatasets(this);
}

Tdm_masterac::~Tdm_masterac() {
  if (g_instance == this) g_instance = nullptr;
}

Tdm_masterac* Tdm_masterac::Instance() { return g_instance; }
