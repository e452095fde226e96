#pragma once
#include <QObject>

#include "data/dbclient.h"
#include "shell/mlglobal.h"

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

// Shorthands used everywhere.
TMLglobal& MLglobal();
inline bool IsEnglish() { return Tdm_master1::Instance() && Tdm_master1::Instance()->SessionLanguage == QLatin1String("E"); }
