/*
 * Declares the customer window's rules as partner rules with a customer description.
 */
#pragma once
#include "trading/vendor_rules.h"

// "CUSTOMER": the customer window.
class TCustomerDtlRules : public TPartnerDtlRules {
 public:
  explicit TCustomerDtlRules(KvContext context);
  static const KvTextTable& Texts();
  static const TPartnerKind& CustomerKind();
};
