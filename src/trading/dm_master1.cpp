#include "trading/dm_master1.h"

#include "data/client/zrequest.h"

namespace {
Tdm_master1* g_instance = nullptr;
}

Tdm_master1::Tdm_master1(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("dm_master1"));
  g_instance = this;
  MLglobal1 = new TMLglobal(this);
  kvsession::Attach(MLglobal1, &SessionLanguage);
  client_connection = new TdbOClientConnection(this);
  client_connection->setObjectName(QStringLiteral("client_connection"));
  PrepareDatasets(this);
}

Tdm_master1::~Tdm_master1() {
  kvsession::Detach(MLglobal1);
  if (g_instance == this) g_instance = nullptr;
}

Tdm_master1* Tdm_master1::Instance() { return g_instance; }
