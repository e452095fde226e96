#include "trading/dm_master1.h"

#include "data/zrequest.h"

namespace {
Tdm_master1* g_instance = nullptr;
}

Tdm_master1::Tdm_master1(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("dm_master1"));
  g_instance = this;
  MLglobal1 = new TMLglobal(this);
  client_connection = new TdbOClientConnection(this);
  client_connection->setObjectName(QStringLiteral("client_connection"));
  PrepareDatasets(this);
}

Tdm_master1::~Tdm_master1() {
  if (g_instance == this) g_instance = nullptr;
}

Tdm_master1* Tdm_master1::Instance() { return g_instance; }

TMLglobal& MLglobal() {
  // Session values outlive nothing: a process without the data module (tools,
  // some tests) still gets a usable set of start values.
  static TMLglobal fallback;
  return g_instance ? *g_instance->MLglobal1 : fallback;
}
