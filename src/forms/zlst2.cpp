/*
 * On OK, runs the base confirmation, fills both results, then accepts.
 */
#include "forms/zlst2.h"

Tfrm_zlst2::Tfrm_zlst2(QWidget* parent, const QString& unitName) : Tfrm_zsimple(parent, unitName) {}

void Tfrm_zlst2::btn_okClick() {
  Tfrm_zsimple::btn_okClick();
  Build_Filter(ResultOrderBy, ResultFilter);
  accept();
}
