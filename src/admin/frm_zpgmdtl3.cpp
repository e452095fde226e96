/*
 * Shows a check list of one table's column lines. Setup must run before exec to load the lines and
 * tick those that the caller's box already names. Save turns the ticks into Result through
 * ChosenFields and accepts, while Exit rejects and leaves Result untouched.
 */
#include "admin/frm_zpgmdtl3.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/zpgmdtl2_rules.h"

Tfrm_zpgmdtl3::Tfrm_zpgmdtl3(QWidget* parent) : Tfrm_zform(parent, QStringLiteral("ZPGMDTL3")) {
  setObjectName(QStringLiteral("frm_zpgmdtl3"));
  const KvTextTable& t = TPgmParmSetupRules::Texts();
  const QString lang = FormLanguage();
  SetDesignCaption(t.Get("chooser_caption", lang));
  auto* layout = new QVBoxLayout(ClientArea());
  list_fields = new QListWidget(ClientArea());
  list_fields->setObjectName(QStringLiteral("list_fields"));
  layout->addWidget(list_fields, 1);
  auto* buttons = new QHBoxLayout;
  btn_save = new QPushButton(t.Get("btn_chooser_save", lang), ClientArea());
  btn_save->setObjectName(QStringLiteral("btn_save"));
  btn_exit = new QPushButton(t.Get("btn_chooser_exit", lang), ClientArea());
  btn_exit->setObjectName(QStringLiteral("btn_exit"));
  buttons->addStretch(1);
  buttons->addWidget(btn_save);
  buttons->addWidget(btn_exit);
  layout->addLayout(buttons);
  connect(btn_save, &QPushButton::clicked, this, [this] {
    QVector<bool> ticked;
    // ticked is built in list order, which matches lines_ because Setup adds exactly one item per
    // line.
    for (int i = 0; i < list_fields->count(); ++i) ticked << (list_fields->item(i)->checkState() == Qt::Checked);
    Result = TPgmParmSetupRules::ChosenFields(lines_, ticked);
    accept();
  });
  connect(btn_exit, &QPushButton::clicked, this, &QDialog::reject);
  resize(420, 480);
}

void Tfrm_zpgmdtl3::Setup(const QStringList& lines, const QString& boxText) {
  lines_ = lines;
  // Clearing first makes a second Setup call replace the list instead of appending to it.
  list_fields->clear();
  for (const QString& line : lines) {
    auto* item = new QListWidgetItem(line, list_fields);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(TPgmParmSetupRules::IsChosen(line, boxText) ? Qt::Checked : Qt::Unchecked);
  }
}
