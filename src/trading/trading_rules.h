#pragma once
#include <QString>

#include "shell/kvcontext.h"

class TdbOClientDataset;

// Row rules of the trading tables, run from the datasets' events so that
// they hold whichever window posts. The table is read from the dataset's
// server table name; columns missing from a dataset's select are skipped.
class TTradingRules {
 public:
  // A new row is open ("O"); a priced header starts with all amounts 0; a
  // row that is a stock lot (or an issue line) starts with nothing used.
  static void OnNewRecord(TdbOClientDataset& d);
  // Checks first (paid amount within the total, one type list per name),
  // then a new row gets its own key and a stock-moving line its source key
  // when none was set, then the audit stamp.
  static void BeforePost(TdbOClientDataset& d, const KvContext& context);
  // The reserved type value "000" cannot be deleted.
  static void BeforeDelete(TdbOClientDataset& d);
  // Hands the rules to the dataset's handlers; the context's connection is
  // the dataset's own.
  static void Install(TdbOClientDataset& d);
};
