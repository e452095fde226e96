/*
 * Builds the entry window for one sequence row from a table giving each line edit's label key,
 * object name, member pointer and field. The loop creates each edit, places it beside its label on
 * its own grid row and binds it to the master dataset.
 */
#include "admin/frm_zseqdtl.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "forms/zregistry.h"
#include "shell/kvsession.h"

Tfrm_zseqdtl::Tfrm_zseqdtl(QWidget* parent) : Tfrm_zdtlmas(parent), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_zseqdtl"));
  const KvTextTable& t = TSeqDtlRules::Texts();
  const QString lang = SessionLanguage();
  setWindowTitle(t.Get("caption", lang));
  auto* grid = new QGridLayout(this);
  const struct {
    const char* label;
    const char* name;
    QLineEdit** edit;
    const char* field;
  } rows[] = {{"lbl_typeid", "edt_typeid", &edt_typeid, "TYPEID"},
              {"lbl_prefixid", "edt_prefixid", &edt_prefixid, "PREFIXID"},
              {"lbl_yearno", "edt_yearno", &edt_yearno, "YEARNO"},
              {"lbl_monthno", "edt_monthno", &edt_monthno, "MONTHNO"},
              {"lbl_num", "edt_num", &edt_num, "NUM"}};
  int r = 0;
  for (const auto& row : rows) {
    *row.edit = new QLineEdit(this);
    (*row.edit)->setObjectName(QLatin1String(row.name));
    grid->addWidget(new QLabel(t.Get(row.label, lang), this), r, 0);
    // r advances once per table entry, so row 5 is left free for the stretch below.
    grid->addWidget(*row.edit, r++, 1);
    BindEdit(*row.edit, rules_.Master(), QLatin1String(row.field), true);
  }
  grid->setColumnStretch(1, 1);
  // Stretching the row after the last field keeps the fields together at the top.
  grid->setRowStretch(r, 1);
  FirstInsertControl = edt_typeid;
  // In edit mode, focus starts at NUM.
  FirstEditControl = edt_num;
}

KV_REGISTER_WINDOW(Tfrm_zseqdtl)
