#pragma once
#include "admin/zcurrate_rules.h"
#include "forms/zsimple.h"

class QLabel;
class QLineEdit;

// "Currency Rate Maintenance": a process window on the currency list's
// current row. The list sets ProcessKey (the currency ID) and runs
// SetupForm; it shows the window when ShowRequested is "Y" and re-reads its
// rows when RefreshList is "Y" afterwards.
class Tfrm_zcurrate : public Tfrm_zsimple {
  Q_OBJECT
  Q_PROPERTY(QString ProcessKey MEMBER ProcessKey)
  Q_PROPERTY(QString ShowRequested MEMBER ShowRequested)
  Q_PROPERTY(QString RefreshList MEMBER RefreshList)
 public:
  explicit Tfrm_zcurrate(QWidget* parent = nullptr);

  QString ProcessKey;
  QString ShowRequested = QStringLiteral("N");
  QString RefreshList = QStringLiteral("N");
  Q_INVOKABLE void SetupForm();

  void btn_okClick() override;

  QLineEdit* edt_currency = nullptr;
  QLineEdit* edt_date = nullptr;
  QLineEdit* edt_rate = nullptr;

 private:
  TCurRateRules rules_;
};
