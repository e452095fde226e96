#pragma once
#include "shell/kvcontext.h"

class TdbOClientDataset;

// Rules of the document-type table ML_DOC on every save.
class TDocTypeRules {
 public:
  explicit TDocTypeRules(KvContext context) : ctx_(context) {}
  // EXAMPLE recomputed, then: the example fits in 10 characters and the
  // pair (PREFIXID, TYPEID) is unique among document types; then the audit
  // stamp.
  void BeforePost(TdbOClientDataset& doc) const;
  // EXAMPLE of the row in insert or edit state: its number for today and
  // sequence 1, with the company prefix of the set-up record.
  void SetExample(TdbOClientDataset& doc) const;
  // Hands the rules to the dataset's handlers.
  static void Install(TdbOClientDataset& doc, KvContext context);

 private:
  KvContext ctx_;
};
