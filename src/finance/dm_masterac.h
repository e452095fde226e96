/*
 * Declares the ledger data module, which owns its connection and is reachable through Instance().
 */
#pragma once
#include <QObject>

#include "data/client/dbclient.h"

// The ledger data module.
class Tdm_masterac : public QObject {
  Q_OBJECT
 public:
  explicit Tdm_masterac(QObject* parent = nullptr);
  ~Tdm_masterac() override;
  static Tdm_masterac* Instance();

  TdbOClientConnection* client_connection;
};
