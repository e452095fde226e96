#include "admin/zusr_rules.h"

#include "CommonPgm/zsub_error.h"
#include "data/client/dbclient.h"

void TUserRules::BeforeDelete(TdbOClientDataset& d) {
  if (d.FieldByName(QStringLiteral("USERID")).toString().trimmed().toUpper() == QLatin1String("SUPERVISOR"))
    throw zsub::UserError(QStringLiteral("SUPERVISOR cannot be deleted!"));
}

void TUserRules::Install(TdbOClientDataset& user) { user.BeforeDelete = BeforeDelete; }
