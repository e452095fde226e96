#pragma once
#include <QString>
#include <QStringList>

#include "forms/zdtl_rules.h"

// Entry program "ZMSGDTL": one user message of ML_USERMSG.
class TMsgDtlRules : public TDtlMasRules {
 public:
  explicit TMsgDtlRules(KvContext context);

  static const KvTextTable& Texts();

  // The receiver list: every user ID.
  QStringList Receivers() const;
  // The message is addressed to the current user: the receiver's group
  // (status and action) may be used.
  bool ForReceiver() const;

  // Key, date and sender never; receiver and text only while the message
  // is written.
  QStringList MasterReadOnlyFields() const override;
  // A copy is a new message: unread.
  void CopyMasterFieldProcess() override;
};
