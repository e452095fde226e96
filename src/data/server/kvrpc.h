#pragma once
#include <QStringList>

#include "data/server/kvanswer.h"

class KvSqlEngine;

// The "RPC" function code: field 0 names a method, the rest are its
// parameters. Answers and failure texts are fixed for outside clients.
class TServerObjectRPC {
 public:
  explicit TServerObjectRPC(KvSqlEngine& engine) : engine_(engine) {}
  KvAnswer Run(const QStringList& fields);

 private:
  KvSqlEngine& engine_;
};
