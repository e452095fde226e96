#include "admin/zpgmparm_rules.h"

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_util.h"
#include "data/client/dbclient.h"
#include "data/client/zrequest.h"
#include "shell/kvsession.h"

const KvTextTable& TPgmParmRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "Program Parameter Setup", "Program Parameter Setup"},
      // Not worded by the system: the set-up row is missing.
      {"no_setup", "错误:系统设置记录(SEQNO=1)不存在!", "Error: the set-up record (SEQNO=1) does not exist!"},
  };
  return texts;
}

QString TPgmParmRules::Load() const {
  const KvContext::Query q = ctx_.Select(QStringLiteral("select pgmparameter from setup"));
  return q->HasRows() ? q->AsString(QStringLiteral("PGMPARAMETER")) : QString();
}

void TPgmParmRules::Save(const QString& text) const {
  // The set-up row as a table-bound dataset: the change goes back by key
  // with the text as a bound value.
  const KvContext::Query setup = ctx_.NewDataset();
  setup->FunctionCode = QStringLiteral("SQL");
  setup->ServerTableName = QStringLiteral("SETUP");
  setup->KeyFieldNames = {QStringLiteral("SEQNO")};
  setup->Filter = QStringLiteral("SEQNO=1");
  if (!setup->Open()) throw zsub::Abort();
  if (!setup->HasRows()) throw zsub::UserError(Texts().Get("no_setup", SessionLanguage()));
  setup->Edit();
  setup->SetFieldValue(QStringLiteral("PGMPARAMETER"), text);
  setup->Post();
}

bool TPgmParmRules::CanEdit() { return zsub::IsDeveloperMode(); }
