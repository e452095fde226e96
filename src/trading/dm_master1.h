#pragma once
#include <QObject>

#include "data/client/dbclient.h"
#include "shell/kvsession.h"

// The application data module: owns the session values.
class Tdm_master1 : public QObject {
  Q_OBJECT
 public:
  explicit Tdm_master1(QObject* parent = nullptr);
  ~Tdm_master1() override;
  static Tdm_master1* Instance();

  TMLglobal* MLglobal1;
  TdbOClientConnection* client_connection;
  QString SessionLanguage = QStringLiteral("C");  // "C" Chinese, "E" English
  QString ShowWHWarning;
};
