/*
 * Reads and writes the free-text history log kept in the HISTORYLOG column of the SETUP table.
 * Load reads it with a plain select. Save opens the row with SEQNO 1 as an editable dataset and
 * posts the new text. Only developer mode may edit it.
 */
#include "admin/zhistlog_rules.h"

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_util.h"
#include "data/client/dbclient.h"
#include "shell/kvsession.h"

const KvTextTable& THistLogRules::Texts() {
  static const KvTextTable texts = {
      {"caption", "System Histroy Log", "System Histroy Log"},
      {"lbl_log", "History Log", "History Log"},
      // Not worded by the system: the set-up row is missing.
      {"no_setup", "错误:系统设置记录(SEQNO=1)不存在!", "Error: the set-up record (SEQNO=1) does not exist!"},
  };
  return texts;
}

QString THistLogRules::Load() const {
  const KvContext::Query q = ctx_.Select(QStringLiteral("select historylog from setup"));
  // This select has no SEQNO filter, so it takes HISTORYLOG from the first row returned. Save, by
  // contrast, writes only the row with SEQNO 1.
  return q->HasRows() ? q->AsString(QStringLiteral("HISTORYLOG")) : QString();
}

void THistLogRules::Save(const QString& text) const {
  const KvContext::Query setup = ctx_.NewDataset();
  setup->setObjectName(QStringLiteral("cds_setup"));
  setup->FunctionCode = QStringLiteral("SQL");
  setup->ServerTableName = QStringLiteral("SETUP");
  setup->KeyFieldNames = {QStringLiteral("SEQNO")};
  setup->Filter = QStringLiteral("SEQNO=1");
  // A failed open ends the save with Abort. A missing SEQNO 1 row raises the no_setup message in
  // the session language.
  if (!setup->Open()) throw zsub::Abort();
  if (!setup->HasRows()) throw zsub::UserError(Texts().Get("no_setup", SessionLanguage()));
  // The order Edit, SetFieldValue, Post is required: the value is set only after the row enters
  // edit state.
  setup->Edit();
  setup->SetFieldValue(QStringLiteral("HISTORYLOG"), text);
  setup->Post();
  setup->Close();
}

bool THistLogRules::CanEdit() { return zsub::IsDeveloperMode(); }
