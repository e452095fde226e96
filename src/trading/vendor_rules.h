#pragma once
#include <QString>
#include <QStringList>

#include "forms/zdtl_rules.h"

// A trading partner table: vendors and customers share one layout and one
// set of rules, apart from the table, the key and the number's letter.
struct TPartnerKind {
  const char* table;      // "Vendor", "customer"
  const char* keyField;   // "VENDORID", "CUSTID"
  const char* prefix;     // "V", "C": numbers begin with it
  const KvTextTable* texts;
};

// Entry rules of one partner row. A new or copied row gets the next number
// (prefix + GetNewKey("no8")) and is open; partners are never deleted, only
// cancelled.
class TPartnerDtlRules : public TDtlMasRules {
 public:
  TPartnerDtlRules(KvContext context, const TPartnerKind& kind);

  const TPartnerKind& Kind() const { return kind_; }
  QString KeyField() const { return QLatin1String(kind_.keyField); }
  // The next free number of this kind.
  QString NewNumber() const;

  QStringList MasterReadOnlyFields() const override;
  // After the base's own step: number and name required, the number's
  // letter, and on insert a number not used yet.
  void DtlBeforePost() override;
  bool Valid_dodel() override;
  void CopyMasterFieldProcess() override;

 private:
  TPartnerKind kind_;
};

// "VENDOR": the vendor window.
class TVendorDtlRules : public TPartnerDtlRules {
 public:
  explicit TVendorDtlRules(KvContext context);
  static const KvTextTable& Texts();
  static const TPartnerKind& VendorKind();
};
