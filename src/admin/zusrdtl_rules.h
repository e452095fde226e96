#pragma once
#include <QString>
#include <QStringList>

#include "forms/zdtl_rules.h"

// Entry program "ZUSRDTL": one user of ML_USR.
class TUsrDtlRules : public TDtlMasRules {
 public:
  explicit TUsrDtlRules(KvContext context);

  static const KvTextTable& Texts();
  // The "User Type" choices, "0" to "9".
  static QStringList UserTypes();

  // The user ID only while a new row is made; the last login never.
  QStringList MasterReadOnlyFields() const override;
  // A copy is a new person: no login history.
  void CopyMasterFieldProcess() override;
  // The row first, then the password box (when not blank) through the
  // server's password hashing. A refused password leaves the row saved and
  // says so.
  void UpdateAllCacheDataset() override;

  // What the password box holds; blank leaves the stored password alone.
  QString NewPassword;
};
