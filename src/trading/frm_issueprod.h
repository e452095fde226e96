#pragma once
#include "trading/frm_prodin.h"
#include "trading/issueprod_rules.h"

// "生产入库": production from issued material, opened by the ISSUEPROD list.
// The production window whose material picker lists open issue lines.
class Tfrm_issueprod : public Tfrm_prodin {
  Q_OBJECT
 public:
  explicit Tfrm_issueprod(QWidget* parent = nullptr);
  TIssueProdRules& IssueProdRules() { return static_cast<TIssueProdRules&>(ProdRules()); }
};
