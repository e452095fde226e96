/*
 * Builds the stock-warning window: a bold heading, one footerless grid over the item dataset of
 * TWhWarningRules, and print and close buttons. The data is loaded once, in the constructor, and
 * the status bar then shows the rules' count text whether or not the load succeeded. Printing
 * hands every field of the item dataset and rules_.PrintRows() to the shared list report and
 * preview.
 */
#include "trading/frm_whwarning.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/qvdbgrid.h"
#include "forms/zregistry.h"
#include "shell/kvcontext.h"

namespace {
QString T(const char* key) { return TWhWarningRules::Text(key); }
}  // namespace

Tfrm_whwarning::Tfrm_whwarning(QWidget* parent)
    : Tfrm_zform(parent, QStringLiteral("WHWARNING")), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_whwarning"));
  SetDesignCaption(T("caption"));
  QWidget* area = ClientArea();
  auto* v = new QVBoxLayout(area);
  lbl_heading = new QLabel(T("heading"), area);
  lbl_heading->setObjectName(QStringLiteral("lbl_heading"));
  QFont f = lbl_heading->font();
  f.setBold(true);
  lbl_heading->setFont(f);
  v->addWidget(lbl_heading);
  grd_items = whprint::MakeGrid(area, QStringLiteral("grd_items"), false);
  v->addWidget(grd_items.grid, 1);
  auto* buttons = new QHBoxLayout;
  btn_print = new QPushButton(T("print"), area);
  btn_print->setObjectName(QStringLiteral("btn_print"));
  btn_close = new QPushButton(T("close"), area);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  btn_close->setToolTip(T("close_hint"));
  btn_print->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(btn_print);
  buttons->addWidget(btn_close);
  v->addLayout(buttons);
  resize(700, 450);

  grd_items.grid->SetDataset(rules_.Items());
  whprint::ShowColumns(grd_items.grid, TWhWarningRules::Columns());
  connect(btn_print, &QPushButton::clicked, this, [this] { RunAction([this] { btn_printClick(); }); });
  // Close accepts the dialog.
  connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);

  // A failed read leaves the window empty; the message has been shown.
  RunAction([this] { rules_.Load(); });
  // This runs after the load attempt, so a failed read still leaves a count text.
  SetStatusText(0, rules_.RecordCountText());
}

Tfrm_whwarning::~Tfrm_whwarning() = default;

void Tfrm_whwarning::btn_printClick() {
  QVector<kvreport::KvReportField> fields;
  const TdbOClientDataset* s = rules_.Items();
  // Fields are passed in dataset order. ListReport pairs the columns below with the first fields,
  // one to one, so the dataset's field order has to match the column order.
  for (const TdbOField& f : s->Fields()) fields.append({f.name, f.kind});
  // The five columns total 190 mm, and the last three are right-aligned numbers.
  kvreport::KvReport report = whprint::ListReport(T("report_title"),
                                                  {{T("report_itemno"), 30, false},
                                                   {T("report_cname"), 70, false},
                                                   {T("report_qty"), 30, true},
                                                   {T("report_minqty"), 30, true},
                                                   {T("report_chaqty"), 30, true}},
                                                  fields, rules_.PrintRows());
  whprint::Preview(report, this, DesignCaption());
}

KV_REGISTER_WINDOW(Tfrm_whwarning)
