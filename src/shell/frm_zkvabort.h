#pragma once
#include "forms/zform.h"

class QLabel;
class QPushButton;

// The About window (program KVABORT): program name, version and company.
class Tfrm_kvabort : public Tfrm_zform {
  Q_OBJECT
 public:
  explicit Tfrm_kvabort(QWidget* parent = nullptr);

  QLabel* lbl_Program = nullptr;
  QLabel* lbl_Version = nullptr;
  QLabel* lbl_Company = nullptr;
  QPushButton* btn_ok = nullptr;

  void ApplyTexts() override;
};
