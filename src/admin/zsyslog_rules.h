#pragma once
#include <QString>

#include "forms/zdtl_rules.h"

// Entry program "ZSYSLOG": one support case of ML_SYSLOG.
class TSysLogRules : public TDtlMasRules {
 public:
  explicit TSysLogRules(KvContext context);

  static const KvTextTable& Texts();

  // A copy is a new open case with copies of both remarks.
  void CopyMasterFieldProcess() override;

  // Table rules of ML_SYSLOG.
  static void OnNewRecord(TdbOClientDataset& log);
  // A new case needs project, program, issuer and follower (in that order)
  // and gets its log number here; every save is stamped.
  static void BeforePost(TdbOClientDataset& log, const KvContext& context);
};
