/*
 * Builds the user security window: a user list and a program lookup list at the top, a hidden
 * panel of twelve function boxes with last-update and staff stamps, and Select all, Save and Close
 * buttons. The constructor fills both lists through the rules and only then connects their index
 * changes. Choosing a program sets the captions, shows only the slots that have one and loads the
 * user's grant; changing the user reloads the grant. Save writes the ticked boxes and reloads the
 * grant. programs_ keeps the lookup rows in the same order as the combo model, so a combo index is
 * also an index into programs_.
 */
#include "admin/frm_zaddsecu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "forms/zregistry.h"

namespace {
// Captions are Chinese only in a Chinese session; messages are Chinese
// unless the session is English.
QString CaptionLanguage(const QString& lang) {
  // Every code other than "C", including an empty one, gives "E".
  return lang == QLatin1String("C") ? lang : QStringLiteral("E");
}
}  // namespace

Tfrm_zaddsecu::Tfrm_zaddsecu(QWidget* parent)
    : Tfrm_zform(parent, QStringLiteral("ZADDSECU")), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_zaddsecu"));
  QWidget* area = ClientArea();
  auto* grid = new QGridLayout(area);
  lbl_user_ = new QLabel(area);
  cbo_user = new QComboBox(area);
  cbo_user->setObjectName(QStringLiteral("cbo_user"));
  lbl_program_ = new QLabel(area);
  cbo_program = new QComboBox(area);
  cbo_program->setObjectName(QStringLiteral("cbo_program"));
  // The popup is a table, so each lookup row shows all three model columns. The view is a child of
  // the combo.
  auto* view = new QTableView(cbo_program);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->verticalHeader()->hide();
  view->horizontalHeader()->setStretchLastSection(true);
  view->setMinimumWidth(520);
  // A list of every program would otherwise take the whole screen height.
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  // Styles that draw their own combo popup ignore setMaxVisibleItems; this style sheet switches to
  // a list popup so the 15-row limit holds.
  cbo_program->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  cbo_program->setMaxVisibleItems(15);
  // The model starts with no rows. The rows are appended by the constructor's RunAction and the
  // headers are set by ApplyTexts, which static_casts this model and so must run after setModel.
  cbo_program->setModel(new QStandardItemModel(0, 3, cbo_program));
  cbo_program->setView(view);
  lbl_description_ = new QLabel(area);
  edt_description = new QLineEdit(area);
  edt_description->setObjectName(QStringLiteral("edt_description"));
  edt_description->setReadOnly(true);
  grid->addWidget(lbl_user_, 0, 0);
  grid->addWidget(cbo_user, 0, 1);
  grid->addWidget(lbl_program_, 1, 0);
  grid->addWidget(cbo_program, 1, 1);
  grid->addWidget(lbl_description_, 2, 0);
  grid->addWidget(edt_description, 2, 1, 1, 3);

  Panel_function = new QFrame(area);
  Panel_function->setObjectName(QStringLiteral("Panel_function"));
  Panel_function->setFrameShape(QFrame::StyledPanel);
  auto* fpanel = new QVBoxLayout(Panel_function);
  // Each box right beside its caption: the caption columns take the width.
  auto* fgrid = new QGridLayout;
  fgrid->setHorizontalSpacing(4);
  fgrid->setColumnStretch(1, 1);
  fgrid->setColumnStretch(3, 1);
  fgrid->setColumnMinimumWidth(2, 0);
  fpanel->addLayout(fgrid);
  // Slots fill two columns of six. For example, n=8 gives r=1 and c=2, so its box goes at grid
  // column 2 and its label at column 3. Slot n is kept at index n-1 of chk_function and
  // lbl_function.
  for (int n = 1; n <= 12; ++n) {
    auto* chk = new QCheckBox(Panel_function);
    chk->setObjectName(QStringLiteral("chk_function%1").arg(n));
    auto* lbl = new QLabel(Panel_function);
    lbl->setObjectName(QStringLiteral("lbl_function%1").arg(n));
    lbl->setBuddy(chk);
    const int r = (n - 1) % 6, c = (n - 1) / 6 * 2;
    fgrid->addWidget(chk, r, c);
    fgrid->addWidget(lbl, r, c + 1);
    chk_function << chk;
    lbl_function << lbl;
  }
  lbl_lastupdate_ = new QLabel(Panel_function);
  edt_lastupdate = new QLineEdit(Panel_function);
  edt_lastupdate->setObjectName(QStringLiteral("edt_lastupdate"));
  edt_lastupdate->setReadOnly(true);
  lbl_laststaff_ = new QLabel(Panel_function);
  edt_laststaff = new QLineEdit(Panel_function);
  edt_laststaff->setObjectName(QStringLiteral("edt_laststaff"));
  edt_laststaff->setReadOnly(true);
  auto* stamp = new QGridLayout;
  stamp->addWidget(lbl_lastupdate_, 0, 0);
  stamp->addWidget(edt_lastupdate, 0, 1);
  stamp->addWidget(lbl_laststaff_, 1, 0);
  stamp->addWidget(edt_laststaff, 1, 1);
  stamp->setColumnStretch(1, 1);
  fpanel->addLayout(stamp);
  grid->addWidget(Panel_function, 3, 0, 1, 4);
  // The panel stays hidden until ProgramChosen gets a valid index.
  Panel_function->hide();

  auto* buttons = new QHBoxLayout;
  btn_selectall = new QPushButton(area);
  btn_selectall->setObjectName(QStringLiteral("btn_selectall"));
  btn_save = new QPushButton(area);
  btn_save->setObjectName(QStringLiteral("btn_save"));
  btn_close = new QPushButton(area);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  buttons->addStretch(1);
  buttons->addWidget(btn_selectall);
  buttons->addWidget(btn_save);
  buttons->addWidget(btn_close);
  grid->addLayout(buttons, 4, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(5, 1);
  connect(btn_selectall, &QPushButton::clicked, this, [this] { btn_selectallClick(); });
  // Save goes through RunAction like the other data calls. Select all only changes the boxes on
  // the form.
  connect(btn_save, &QPushButton::clicked, this, [this] { RunAction([this] { btn_saveClick(); }); });
  // Close only rejects the dialog, so ticks that were not saved are dropped.
  connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
  // ApplyTexts sets texts on every label, button and the program model created above, so it must
  // come after them.
  ApplyTexts();

  // Filling the lists here, before the index signals are connected below, keeps the first items
  // added from firing ProgramChosen or LoadGrant.
  RunAction([this] {
    cbo_user->addItems(rules_.Users());
    programs_ = rules_.Programs();
    auto* model = static_cast<QStandardItemModel*>(cbo_program->model());
    for (const TAddSecuRules::Program& p : std::as_const(programs_))
      model->appendRow({new QStandardItem(p.id), new QStandardItem(p.descriptionC), new QStandardItem(p.description)});
  });
  cbo_user->setCurrentIndex(cbo_user->count() > 0 ? 0 : -1);
  // Appending the first row can make the combo select it. Forcing -1 leaves no program chosen, so
  // the panel stays hidden until the user picks one.
  cbo_program->setCurrentIndex(-1);
  connect(cbo_program, &QComboBox::currentIndexChanged, this, [this](int i) { RunAction([this, i] { ProgramChosen(i); }); });
  // LoadGrant returns at once while no program is chosen, so changing the user before that does
  // nothing.
  connect(cbo_user, &QComboBox::currentIndexChanged, this, [this] { RunAction([this] { LoadGrant(); }); });
  resize(640, 420);
}

// The captions and column headers use CaptionLanguage. The status messages set in ProgramChosen
// and btn_saveClick use FormLanguage unchanged.
void Tfrm_zaddsecu::ApplyTexts() {
  const KvTextTable& t = TAddSecuRules::Texts();
  const QString lang = CaptionLanguage(FormLanguage());
  SetDesignCaption(t.Get("caption", lang));
  lbl_user_->setText(t.Get("lbl_user", lang));
  lbl_program_->setText(t.Get("lbl_program", lang));
  lbl_description_->setText(t.Get("lbl_description", lang));
  lbl_lastupdate_->setText(t.Get("lbl_lastupdate", lang));
  lbl_laststaff_->setText(t.Get("lbl_laststaff", lang));
  btn_selectall->setText(t.Get("btn_selectall", lang));
  btn_save->setText(t.Get("btn_save", lang));
  btn_close->setText(t.Get("btn_close", lang));
  auto* model = static_cast<QStandardItemModel*>(cbo_program->model());
  model->setHorizontalHeaderLabels(
      {t.Get("col_programid", lang), t.Get("col_description_c", lang), t.Get("col_description", lang)});
}

// An empty result means "no program" to LoadGrant and btn_saveClick. It is returned for index -1
// or for any index past programs_.
QString Tfrm_zaddsecu::program() const {
  const int i = cbo_program->currentIndex();
  return i >= 0 && i < programs_.size() ? programs_[i].id : QString();
}

// Element i is slot i+1. Hidden boxes are read too, with whatever state they hold.
QVector<bool> Tfrm_zaddsecu::boxes() const {
  QVector<bool> v;
  for (QCheckBox* c : chk_function) v << c->isChecked();
  return v;
}

// Indexes out of range, such as the -1 set at startup, are ignored. The loop below reads
// captions_[0..11], so Captions must return at least twelve entries.
void Tfrm_zaddsecu::ProgramChosen(int index) {
  if (index < 0 || index >= programs_.size()) return;
  const QString p = programs_[index].id;
  // The description shows the Chinese text whatever the session language is.
  edt_description->setText(programs_[index].descriptionC);
  captions_ = rules_.Captions(p);
  for (int i = 0; i < 12; ++i) {
    lbl_function[i]->setText(captions_[i]);
    // A slot with an empty caption hides both its box and its label.
    chk_function[i]->setVisible(!captions_[i].isEmpty());
    lbl_function[i]->setVisible(!captions_[i].isEmpty());
  }
  LoadGrant();
  SetStatusText(0, TAddSecuRules::SelectedText(p, FormLanguage()));
  Panel_function->show();
}

// This does nothing unless both a user and a program are set. Otherwise every box takes its state
// from the grant for today's date, and the two stamp fields are filled.
void Tfrm_zaddsecu::LoadGrant() {
  const QString user = cbo_user->currentText();
  const QString p = program();
  if (user.isEmpty() || p.isEmpty()) return;
  const TAddSecuRules::Grant g = rules_.LoadGrant(user, p, QDate::currentDate());
  for (int i = 0; i < 12; ++i) chk_function[i]->setChecked(g.granted[i]);
  edt_lastupdate->setText(g.lastUpdate);
  edt_laststaff->setText(g.lastStaff);
}

void Tfrm_zaddsecu::btn_selectallClick() {
  // The ticks come from SelectAll on the current program's captions, not from which boxes are
  // visible.
  const QVector<bool> all = TAddSecuRules::SelectAll(captions_);
  for (int i = 0; i < 12; ++i) chk_function[i]->setChecked(all[i]);
}

void Tfrm_zaddsecu::btn_saveClick() {
  const QString user = cbo_user->currentText();
  const QString p = program();
  if (user.isEmpty() || p.isEmpty()) return;
  // The twelve box states are passed in slot order with today's date. The returned status is shown
  // only after the reload below.
  const QString status = rules_.Save(user, p, boxes(), QDate::currentDate(), FormLanguage());
  LoadGrant();  // shows the stamp just written
  SetStatusText(0, status);
}

KV_REGISTER_WINDOW(Tfrm_zaddsecu)
