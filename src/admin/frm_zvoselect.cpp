/*
 * Builds the advanced voucher search panel: from/to pairs for voucher, date and batch, plus four
 * status radio buttons. The date pair starts from TVoSelectRules::Defaults for today. Input()
 * gathers the controls into a TVoSelectRules::Input, and Build_Filter passes that to
 * TVoSelectRules::BuildFilter to make the list's filter.
 */
#include "admin/frm_zvoselect.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "forms/qveditors.h"
#include "forms/zregistry.h"

Tfrm_zvoselect::Tfrm_zvoselect(QWidget* parent) : Tfrm_zlst2(parent, QStringLiteral("ZVOSELECT")) {
  const KvTextTable& t = TVoSelectRules::Texts();
  const QString lang = FormLanguage();
  SetDesignCaption(t.Get("caption", lang));
  auto* grid = new QGridLayout(ClientArea());
  // Voucher and batch edits share this factory and take at most ten characters.
  auto line = [&](const char* name) {
    auto* e = new QLineEdit(ClientArea());
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(10);
    return e;
  };
  // Each row puts its label in column 0, the from widget in column 1, the "to" label in column 2
  // and the to widget in column 3.
  auto row = [&](int r, const char* label, QWidget* from, QWidget* to) {
    grid->addWidget(new QLabel(t.Get(label, lang), ClientArea()), r, 0);
    grid->addWidget(from, r, 1);
    grid->addWidget(new QLabel(t.Get("lbl_to", lang), ClientArea()), r, 2);
    grid->addWidget(to, r, 3);
  };
  edt_voucherfrom = line("edt_voucherfrom");
  edt_voucherto = line("edt_voucherto");
  dte_datefrom = new TQVDateEdit(ClientArea());
  dte_datefrom->setObjectName(QStringLiteral("dte_datefrom"));
  dte_dateto = new TQVDateEdit(ClientArea());
  dte_dateto->setObjectName(QStringLiteral("dte_dateto"));
  edt_batchfrom = line("edt_batchfrom");
  edt_batchto = line("edt_batchto");
  row(0, "lbl_voucher", edt_voucherfrom, edt_voucherto);
  row(1, "lbl_date", dte_datefrom, dte_dateto);
  row(2, "lbl_batch", edt_batchfrom, edt_batchto);

  grid->addWidget(new QLabel(t.Get("lbl_status", lang), ClientArea()), 3, 0);
  auto* statusBox = new QHBoxLayout;
  auto radio = [&](const char* name) {
    auto* b = new QRadioButton(t.Get(name, lang), ClientArea());
    b->setObjectName(QString::fromLatin1(name));
    statusBox->addWidget(b);
    return b;
  };
  rb_all = radio("rb_all");
  rb_open = radio("rb_open");
  rb_post = radio("rb_post");
  rb_cancel = radio("rb_cancel");
  // The radios share one parent, so Qt keeps them mutually exclusive; "all" starts out ticked.
  rb_all->setChecked(true);
  grid->addLayout(statusBox, 3, 1, 1, 3);
  // Stretching the empty row under the status line keeps the controls packed at the top.
  grid->setRowStretch(4, 1);

  const TVoSelectRules::Input defaults = TVoSelectRules::Defaults(QDate::currentDate());
  dte_datefrom->SetValue(defaults.dateFrom);
  dte_dateto->SetValue(defaults.dateTo);
}

TVoSelectRules::Input Tfrm_zvoselect::Input() const {
  TVoSelectRules::Input in;
  in.voucherFrom = edt_voucherfrom->text();
  in.voucherTo = edt_voucherto->text();
  in.dateFrom = dte_datefrom->Value();
  in.dateTo = dte_dateto->Value();
  in.batchFrom = edt_batchfrom->text();
  in.batchTo = edt_batchto->text();
  // rb_all has no branch, so choosing it leaves status at the Input default.
  if (rb_open->isChecked())
    in.status = TVoSelectRules::Status::Open;
  else if (rb_post->isChecked())
    in.status = TVoSelectRules::Status::Post;
  else if (rb_cancel->isChecked())
    in.status = TVoSelectRules::Status::Cancel;
  return in;
}

void Tfrm_zvoselect::Build_Filter(QString& orderBy, QString& filter) {
  // The advanced search never sets an order, only the filter.
  orderBy.clear();
  filter = TVoSelectRules::BuildFilter(Input());
}

KV_REGISTER_WINDOW(Tfrm_zvoselect)
