#include "CommonPgm/zsub.h"

#include "data/kvsql.h"
#include "data/zdm_master.h"
#include "data/zrequest.h"

namespace zsub {

QDateTime GetServerTime() {
  Tzdm_master* m = Tzdm_master::Instance();
  TdbOClientDataset* q = m->cds_query1;
  RunRequest(m->client_connection, QStringLiteral("MetaSql"), q, QStringLiteral("select OTIMESTAMP from GET_SERVERTIMESTAMP"));
  return q->Active() && q->RecordCount() > 0 ? q->AsDateTime(QStringLiteral("otimestamp")) : QDateTime();
}

QString GetNewKey(const QString& keyName) {
  QString name = keyName.trimmed().toLower();
  if (name.isEmpty()) name = QStringLiteral("genno");
  Tzdm_master* m = Tzdm_master::Instance();
  TdbOClientDataset* q = m->cds_query1;
  RunRequest(m->client_connection, QStringLiteral("MetaSql"), q,
             QStringLiteral("select TKEYNO from GENKEYNO(") + kvsql::Quote(name) + QStringLiteral(")"));
  return q->Active() && q->RecordCount() > 0 ? q->AsString(QStringLiteral("TKEYNO")) : QString();
}

}  // namespace zsub
