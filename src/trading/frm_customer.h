/*
 * Declares the customer window, a partner detail window that adds only a constructor.
 */
#pragma once
#include "trading/frm_vendor.h"

// "客户信息"
class Tfrm_customer : public Tfrm_partnerdtl {
  Q_OBJECT
 public:
  explicit Tfrm_customer(QWidget* parent = nullptr);
};
