/*
 * Creates or removes a fiscal year with no save step. Each group box pairs a year edit with its
 * own button, and each button runs through RunAction and puts the rules' status text in the status
 * bar. SetupForm() fills both years with defaults and marks the list for a refresh when the window
 * closes.
 */
#include "admin/frm_zperdctl.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/zregistry.h"

Tfrm_zperdctl::Tfrm_zperdctl(QWidget* parent)
    : Tfrm_zlst3(parent, QStringLiteral("ZPERDCTL")), rules_(KvContext::Framework()) {
  const KvTextTable& t = TPerdCtlRules::Texts();
  const QString lang = FormLanguage();
  SetDesignCaption(t.Get("caption", lang));
  SetEnableOKBtn(false);
  auto* layout = new QVBoxLayout(ClientArea());
  // Builds one titled group and hands its edit and button back through the reference parameters.
  auto group = [&](const char* title, const QString& edit, const QString& button, const char* caption,
                   QLineEdit*& e, QPushButton*& b) {
    auto* box = new QGroupBox(t.Get(title, lang), ClientArea());
    auto* grid = new QGridLayout(box);
    e = new QLineEdit(box);
    e->setObjectName(edit);
    // A year is typed with at most four characters.
    e->setMaxLength(4);
    b = new QPushButton(t.Get(caption, lang), box);
    b->setObjectName(button);
    // Not auto-default, so Enter does not create or remove a year.
    b->setAutoDefault(false);
    grid->addWidget(new QLabel(t.Get("lbl_year", lang), box), 0, 0);
    grid->addWidget(e, 0, 1);
    grid->addWidget(b, 0, 2);
    grid->setColumnStretch(1, 1);
    layout->addWidget(box);
  };
  group("grp_create", QStringLiteral("edt_newyear"), QStringLiteral("btn_create"), "btn_create", edt_newyear, btn_create);
  group("grp_remove", QStringLiteral("edt_removeyear"), QStringLiteral("btn_remove"), "btn_remove", edt_removeyear,
        btn_remove);
  layout->addStretch(1);
  connect(btn_create, &QPushButton::clicked, this, [this] {
    // The current date goes to CreateYear together with the typed year.
    RunAction([this] { showResult(rules_.CreateYear(edt_newyear->text(), QDate::currentDate())); });
  });
  connect(btn_remove, &QPushButton::clicked, this,
          [this] { RunAction([this] { showResult(rules_.RemoveYear(edt_removeyear->text())); }); });
  resize(480, 260);
}

void Tfrm_zperdctl::SetupForm() {
  edt_newyear->setText(TPerdCtlRules::DefaultNewYear(QDate::currentDate()));
  // The year to remove defaults from the list's current row, which may be empty.
  edt_removeyear->setText(TPerdCtlRules::DefaultRemoveYear(ProcessKey.trimmed()));
  // Whatever was done here, the list shows it afterwards.
  RefreshList = QStringLiteral("Y");
}

void Tfrm_zperdctl::showResult(const QString& status) {
  // An empty status leaves the previous status text showing.
  if (!status.isEmpty()) SetStatusText(0, status);
}

KV_REGISTER_WINDOW(Tfrm_zperdctl)
