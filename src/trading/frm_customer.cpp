/*
 * Builds the customer window as a partner detail window driven by customer detail rules, and
 * registers it as a window.
 */
#include "trading/frm_customer.h"

#include "forms/zregistry.h"
#include "trading/customer_rules.h"

Tfrm_customer::Tfrm_customer(QWidget* parent)
    : Tfrm_partnerdtl(std::make_unique<TCustomerDtlRules>(KvContext::Framework()), parent) {
  setObjectName(QStringLiteral("frm_customer"));
}

KV_REGISTER_WINDOW(Tfrm_customer)
