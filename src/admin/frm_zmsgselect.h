#pragma once
#include "admin/zmsgselect_rules.h"
#include "forms/zlst2.h"

class QComboBox;
class QLineEdit;
class TQVDateEdit;

// "User Message Log Advance Select": a filter over the message list.
class Tfrm_zmsgselect : public Tfrm_zlst2 {
  Q_OBJECT
 public:
  explicit Tfrm_zmsgselect(QWidget* parent = nullptr);

  TQVDateEdit* dte_from = nullptr;
  TQVDateEdit* dte_to = nullptr;
  QComboBox* cbo_sender = nullptr;
  QComboBox* cbo_receiver = nullptr;
  QLineEdit* edt_msg = nullptr;
  QComboBox* cbo_status = nullptr;
  QLineEdit* edt_useraction = nullptr;

  // What the controls hold.
  TMsgSelectRules::Criteria Criteria() const;
  void Build_Filter(QString& orderBy, QString& filter) override;
};
