#pragma once
#include <QString>
#include <QStringList>

#include "forms/zdtl_rules.h"

// Entry program "ZPGMDTL": one program of ML_PGM with the captions of its
// twelve function slots.
class TPgmDtlRules : public TDtlMasRules {
 public:
  explicit TPgmDtlRules(KvContext context);

  static const KvTextTable& Texts();
  // TYPEID choices and the "Print Document after save" codes, in button order.
  static QStringList TypeIds();
  static QStringList PrintDocOptions();

  QStringList MasterReadOnlyFields() const override;
  // After the base checks, a missing description takes the other language's.
  void DtlBeforePost() override;

  // The default captions of the slots in `language` ("E" or "C"; any other
  // leaves the row alone): 9 and 10 cleared, 11 untouched.
  void LoadDefault(const QString& language);

  // Table rules of ML_PGM.
  static void OnNewRecord(TdbOClientDataset& pgm);
  static void BeforePost(TdbOClientDataset& pgm, const KvContext& context);
};
