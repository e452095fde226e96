#pragma once
#include <QString>

#include "forms/zsimple.h"

// Base of the advanced-search windows: on OK the window builds an order-by
// column and a filter, which the list that opened it applies.
class Tfrm_zlst2 : public Tfrm_zsimple {
  Q_OBJECT
 public:
  explicit Tfrm_zlst2(QWidget* parent = nullptr, const QString& unitName = QString());

  QString ResultOrderBy;
  QString ResultFilter;

  // Descendants build both from their controls; either may stay empty.
  virtual void Build_Filter(QString& orderBy, QString& filter) {
    Q_UNUSED(orderBy);
    Q_UNUSED(filter);
  }

  // Confirms, builds the results and closes with OK.
  void btn_okClick() override;
};
