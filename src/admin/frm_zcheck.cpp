/*
 * Provides a check window whose OK runs the rules' check through hooks for questions, status text,
 * a wait cursor and opening files, plus a monthly check window with year, month and update-error
 * controls and a result grid. btn_okClick calls BeforeCheck, then Rules().Run, then AfterCheck,
 * and calls AfterCheck even when Run throws. Tfrm_check overrides Rules(), so the run uses its own
 * TCheckRules: BeforeCheck fills that object and AfterCheck shows its result.
 */
#include "admin/frm_zcheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>

#include "forms/qvdbgrid.h"
#include "forms/zregistry.h"
#include "shell/frm_zmainmenu.h"

Tfrm_zcheck::Tfrm_zcheck(QWidget* parent, const QString& unitName)
    : Tfrm_zsimple(parent, unitName), rules_(std::make_unique<TZCheckRules>(KvContext::Framework())) {
  SetDesignCaption(TZCheckRules::Texts().Get("caption", FormLanguage()));
  // By default the path is opened as a local file URL with the desktop's program. The call returns
  // false when that fails.
  OpenFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

Tfrm_zcheck::~Tfrm_zcheck() = default;

void Tfrm_zcheck::btn_okClick() {
  Tfrm_zsimple::btn_okClick();
  BeforeCheck();
  const QString lang = FormLanguage();
  TZCheckRules::Hooks hooks;
  // The language is captured by value, so questions keep the language that was in force when OK
  // was pressed.
  hooks.askYesCancel = [lang](const QString& q) { return AskYesCancel(q, lang); };
  hooks.status = [this](const QString& text) { SetStatusText(0, text); };
  // Override cursors stack, so each busy(true) from the rules must be matched by a busy(false).
  hooks.busy = [](bool on) {
    if (on)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
  // If OpenFile has been cleared, this reports false instead of calling an empty std::function,
  // which would throw.
  hooks.openFile = [this](const QString& path) { return OpenFile ? OpenFile(path) : false; };
  try {
    Rules().Run(lang, hooks);
  } catch (...) {
    AfterCheck();
    // The exception is rethrown after AfterCheck, so the grid is restored and the caller still
    // sees the failure.
    throw;
  }
  AfterCheck();
}

Tfrm_check::Tfrm_check(QWidget* parent) : Tfrm_zcheck(parent, QStringLiteral("CHECK")), rules_(KvContext::Framework()) {
  const KvTextTable& t = TZCheckRules::Texts();
  const QString lang = FormLanguage();
  auto* grid = new QGridLayout(ClientArea());
  lbl_year = new QLabel(t.Get("lbl_year", lang), ClientArea());
  spn_year = new QSpinBox(ClientArea());
  spn_year->setObjectName(QStringLiteral("spn_year"));
  spn_year->setRange(1900, 9999);
  spn_year->setValue(rules_.Year);
  lbl_month = new QLabel(t.Get("lbl_month", lang), ClientArea());
  spn_month = new QSpinBox(ClientArea());
  spn_month->setObjectName(QStringLiteral("spn_month"));
  spn_month->setRange(1, 12);
  spn_month->setValue(rules_.Month);
  chk_update = new QCheckBox(t.Get("chk_update", lang), ClientArea());
  chk_update->setObjectName(QStringLiteral("chk_update"));
  btn_update = new QPushButton(t.Get("btn_update", lang), ClientArea());
  btn_update->setObjectName(QStringLiteral("btn_update"));
  grid_check = new TQVDBGrid(ClientArea());
  grid_check->setObjectName(QStringLiteral("grid_check"));
  grid_check->UseListDesign();
  grid->addWidget(lbl_year, 0, 0);
  grid->addWidget(spn_year, 0, 1);
  grid->addWidget(lbl_month, 0, 2);
  grid->addWidget(spn_month, 0, 3);
  grid->addWidget(chk_update, 0, 4);
  grid->addWidget(btn_update, 0, 6);
  grid->setColumnStretch(5, 1);
  grid->addWidget(grid_check, 1, 0, 1, 7);
  grid->setRowStretch(1, 1);
  connect(btn_update, &QPushButton::clicked, this,
          [this] { SetStatusText(0, TZCheckRules::Texts().Get("update_done", FormLanguage())); });
  resize(760, 480);
}

// rules_ is destroyed before the base destructor deletes the child grid, so the grid is cleared of
// its dataset first.
Tfrm_check::~Tfrm_check() { grid_check->SetDataset(nullptr); }

// Copies the controls into the rules for the run. Clearing the grid keeps the previous result from
// showing while the check runs.
void Tfrm_check::BeforeCheck() {
  rules_.Year = spn_year->value();
  rules_.Month = spn_month->value();
  rules_.UpdateError = chk_update->isChecked();
  grid_check->SetDataset(nullptr);
}

void Tfrm_check::AfterCheck() { grid_check->SetDataset(rules_.Result()); }

KV_REGISTER_WINDOW(Tfrm_zcheck)
KV_REGISTER_WINDOW(Tfrm_check)
