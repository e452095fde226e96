/*
 * On OK, runs the base confirmation, processes, then accepts.
 */
#include "forms/zlst3.h"

Tfrm_zlst3::Tfrm_zlst3(QWidget* parent, const QString& unitName) : Tfrm_zsimple(parent, unitName) {}

void Tfrm_zlst3::btn_okClick() {
  Tfrm_zsimple::btn_okClick();
  Process_detail();
  accept();
}
