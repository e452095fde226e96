/*
 * Edits one period record. Three edits are bound to the master dataset. Two groups hold 32 check
 * boxes each, days 1 to 31 plus month end, mirrored into rules_.Trading and rules_.Account. A
 * toggle writes straight into the matching DayBoxes entry. The all-open and all-close buttons
 * change the boxes through the rules and redraw the group. Prepare_screen() loads the boxes from
 * the record, shows them, and enables the groups when the rules say the boxes are active.
 */
#include "admin/frm_zperddtl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "forms/zregistry.h"
#include "shell/kvsession.h"

Tfrm_zperddtl::Tfrm_zperddtl(QWidget* parent) : Tfrm_zdtlmas(parent), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_zperddtl"));
  const KvTextTable& t = TPerdDtlRules::Texts();
  const QString lang = SessionLanguage();
  setWindowTitle(t.Get("caption", lang));
  auto* grid = new QGridLayout(this);
  int row = 0;
  auto addEdit = [&](const char* label, const QString& name, const QString& field) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    grid->addWidget(new QLabel(t.Get(label, lang), this), row, 0);
    grid->addWidget(e, row++, 1);
    BindEdit(e, rules_.Master(), field);
    return e;
  };
  edt_tranyear = addEdit("lbl_tranyear", QStringLiteral("edt_tranyear"), QStringLiteral("TRANYEAR"));
  // The year is marked with the "required" property.
  edt_tranyear->setProperty("required", true);
  edt_accountyear = addEdit("lbl_accountyear", QStringLiteral("edt_accountyear"), QStringLiteral("ACCOUNTYEAR"));
  edt_accountperiod =
      addEdit("lbl_accountperiod", QStringLiteral("edt_accountperiod"), QStringLiteral("ACCOUNTPERIOD"));
  // Each group gets a prefix for its object names, for example "chk_t9" or "btn_aallopen".
  buildGroup(grp_trading, QStringLiteral("t"), t.Get("grp_trading", lang), &rules_.Trading);
  buildGroup(grp_account, QStringLiteral("a"), t.Get("grp_account", lang), &rules_.Account);
  grid->addWidget(grp_trading.box, row++, 0, 1, 3);
  grid->addWidget(grp_account.box, row++, 0, 1, 3);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(row, 1);

  FirstInsertControl = edt_tranyear;
  FirstEditControl = edt_accountyear;
}

void Tfrm_zperddtl::buildGroup(Group& g, const QString& prefix, const QString& title,
                               TPerdDtlRules::DayBoxes* boxes) {
  const KvTextTable& t = TPerdDtlRules::Texts();
  const QString lang = SessionLanguage();
  g.box = new QGroupBox(title, this);
  g.box->setObjectName(QStringLiteral("grp_") + prefix);
  auto* grid = new QGridLayout(g.box);
  // Days are laid out eight per row at row (d-1)/8 and column (d-1)%8; day 9 goes to row 1, column
  // 0, and day 31 to row 3, column 6.
  for (int d = 1; d <= 31; ++d) {
    auto* c = new QCheckBox(QString::number(d), g.box);
    c->setObjectName(QStringLiteral("chk_%1%2").arg(prefix).arg(d));
    grid->addWidget(c, (d - 1) / 8, (d - 1) % 8);
    g.days << c;
  }
  auto* end = new QCheckBox(t.Get("chk_monthend", lang), g.box);
  end->setObjectName(QStringLiteral("chk_%1monthend").arg(prefix));
  grid->addWidget(end, 4, 0, 1, 6);
  // Month end is the 32nd entry, index 31, placed on row 4.
  g.days << end;
  for (int i = 0; i < g.days.size(); ++i)
    connect(g.days[i], &QCheckBox::toggled, this, [boxes, i](bool on) { (*boxes)[i] = on; });
  g.btn_allopen = new QPushButton(t.Get("btn_allopen", lang), g.box);
  g.btn_allopen->setObjectName(QStringLiteral("btn_%1allopen").arg(prefix));
  g.btn_allclose = new QPushButton(t.Get("btn_allclose", lang), g.box);
  g.btn_allclose->setObjectName(QStringLiteral("btn_%1allclose").arg(prefix));
  grid->addWidget(g.btn_allopen, 5, 0, 1, 2);
  grid->addWidget(g.btn_allclose, 5, 2, 1, 2);
  // g is a member group, so the captured reference stays valid for the window's lifetime.
  connect(g.btn_allopen, &QPushButton::clicked, this, [this, &g, boxes] {
    TPerdDtlRules::AllOpen(*boxes);
    showBoxes(g, *boxes);
  });
  connect(g.btn_allclose, &QPushButton::clicked, this, [this, &g, boxes] {
    TPerdDtlRules::AllClose(*boxes);
    showBoxes(g, *boxes);
  });
}

void Tfrm_zperddtl::showBoxes(Group& g, const TPerdDtlRules::DayBoxes& boxes) {
  for (int i = 0; i < g.days.size(); ++i) {
    // Blocked so that redrawing does not write each value back through the toggled handler.
    const QSignalBlocker block(g.days[i]);
    g.days[i]->setChecked(boxes[i]);
  }
}

void Tfrm_zperddtl::Prepare_screen() {
  // The boxes are loaded from the record before either group is redrawn.
  rules_.LoadBoxes();
  showBoxes(grp_trading, rules_.Trading);
  showBoxes(grp_account, rules_.Account);
  // A single BoxesActive() result enables or disables both groups.
  const bool active = rules_.BoxesActive();
  for (Group* g : {&grp_trading, &grp_account}) {
    g->box->setEnabled(active);
    // The base greys boxes in read-only actions; the group decides here.
    for (QCheckBox* c : g->days) c->setEnabled(true);
  }
}

KV_REGISTER_WINDOW(Tfrm_zperddtl)
