/*
 * A process window that runs month end or year end for the period picked in the list. The
 * constructor builds a month box and a year box, each with an edit and a button; each button hands
 * a closure to process, which runs it through RunAction and shows any status it returns. SetupForm
 * fills both edits with defaults worked out from ProcessKey. The rules object shows the busy bar
 * through its OnProcessing hook, and process hides it again when the run returns.
 */
#include "admin/frm_perdend.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/zregistry.h"

Tfrm_perdend::Tfrm_perdend(QWidget* parent)
    : Tfrm_zlst3(parent, QStringLiteral("PERDEND")), rules_(KvContext::Framework()) {
  const KvTextTable& t = TPerdEndRules::Texts();
  const QString lang = FormLanguage();
  SetDesignCaption(t.Get("caption", lang));
  SetEnableOKBtn(false);
  auto* layout = new QVBoxLayout(ClientArea());

  auto* month = new QGroupBox(t.Get("grp_month", lang), ClientArea());
  auto* mg = new QGridLayout(month);
  edt_month = new QLineEdit(month);
  edt_month->setObjectName(QStringLiteral("edt_month"));
  edt_month->setMaxLength(6);
  btn_month = new QPushButton(t.Get("btn_month", lang), month);
  btn_month->setObjectName(QStringLiteral("btn_month"));
  mg->addWidget(edt_month, 0, 0);
  mg->addWidget(new QLabel(t.Get("lbl_month", lang), month), 0, 1);
  mg->addWidget(btn_month, 0, 2);
  mg->setColumnStretch(0, 1);
  layout->addWidget(month);

  auto* year = new QGroupBox(t.Get("grp_year", lang), ClientArea());
  auto* yg = new QGridLayout(year);
  edt_year = new QLineEdit(year);
  edt_year->setObjectName(QStringLiteral("edt_year"));
  edt_year->setMaxLength(4);
  chk_monthend = new QCheckBox(t.Get("chk_monthend", lang), year);
  chk_monthend->setObjectName(QStringLiteral("chk_monthend"));
  btn_year = new QPushButton(t.Get("btn_year", lang), year);
  btn_year->setObjectName(QStringLiteral("btn_year"));
  yg->addWidget(edt_year, 0, 0);
  yg->addWidget(new QLabel(t.Get("lbl_year", lang), year), 0, 1);
  yg->addWidget(btn_year, 0, 2);
  yg->addWidget(chk_monthend, 1, 0, 1, 3);
  yg->setColumnStretch(0, 1);
  layout->addWidget(year);

  ani_busy = new QProgressBar(ClientArea());
  ani_busy->setObjectName(QStringLiteral("ani_busy"));
  ani_busy->setRange(0, 0);  // no end known: the bar keeps moving
  ani_busy->setTextVisible(false);
  ani_busy->setVisible(false);
  layout->addWidget(ani_busy);
  layout->addStretch(1);

  // With auto-default off, a focused button does not become the default one that Enter would
  // press.
  for (QPushButton* b : {btn_month, btn_year}) b->setAutoDefault(false);
  connect(btn_month, &QPushButton::clicked, this,
          [this] { process([this] { return rules_.MonthEnd(edt_month->text(), QDate::currentDate()); }); });
  connect(btn_year, &QPushButton::clicked, this,
          [this] { process([this] { return rules_.YearEnd(edt_year->text(), chk_monthend->isChecked()); }); });
  // The bar is shown only from inside the rules through this hook, never by the button itself.
  rules_.OnProcessing = [this] { ani_busy->setVisible(true); };
  resize(480, 280);
}

void Tfrm_perdend::SetupForm() {
  const QString key = ProcessKey.trimmed();
  edt_month->setText(TPerdEndRules::DefaultMonth(key));
  edt_year->setText(TPerdEndRules::DefaultYear(key));
  // Setting "Y" is what tells the list to re-read its rows once this window is done.
  RefreshList = QStringLiteral("Y");
}

void Tfrm_perdend::process(const std::function<QString()>& run) {
  RunAction([&] {
    // The rules show the bar once the user agreed; the requests keep the
    // event loop running, so it moves meanwhile. Hidden however it ends.
    struct Busy {
      QProgressBar* bar;
      // Because this is a local object's destructor, it also runs when run() throws and the
      // exception leaves this lambda.
      ~Busy() { bar->setVisible(false); }
    } busy{ani_busy};
    const QString status = run();
    // An empty status leaves the status text as it was; any other status goes into panel 0.
    if (!status.isEmpty()) SetStatusText(0, status);
  });
}

KV_REGISTER_WINDOW(Tfrm_perdend)
