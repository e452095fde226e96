#pragma once
#include <QString>

#include "forms/kvtexts.h"
#include "shell/kvcontext.h"

class TdbOClientDataset;

// Table rules of the remarks, ML_REMARK (reference remarks) and ML_REMARK2
// (document remarks), on every dataset that saves their rows.
class TRemarkTableRules {
 public:
  static const KvTextTable& Texts();

  // A new remark is 600 pixels wide, without a line limit.
  static void OnNewRecord(TdbOClientDataset& remark);
  // The ID is required and at most 15 characters, the description at most
  // 30, the width 0 to 600; a new ID must not exist in `table`, the ID of a
  // saved row stays as it was; then the audit stamp.
  static void BeforePost(TdbOClientDataset& remark, const KvContext& context, const QString& table,
                         const QString& editedKey);
  // Hands the rules to the dataset's handlers.
  static void Install(TdbOClientDataset& remark, KvContext context, const QString& table);
};
