/*
 * Builds the document numbering entry window: the ID, type and sequence method, the increment, the
 * table, number and date column names, an example value with a button that recomputes it, and
 * thirty prefix and description pairs in a scroll area. Line edits bind through BindEdit, combos
 * through bindCombo, and the example label through a link that only reads. Calls that change the
 * row go through run() and then RefreshControls. Prepare_screen lets the rules decide whether the
 * prefix group is enabled, and a click on the "1." label sorts the prefixes while it is.
 */
#include "admin/frm_zdocdtl.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>

#include "forms/qveditors.h"
#include "forms/zform.h"
#include "forms/zregistry.h"
#include "shell/kvsession.h"

Tfrm_zdocdtl::Tfrm_zdocdtl(QWidget* parent) : Tfrm_zdtlmas(parent), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_zdocdtl"));
  const KvTextTable& t = TDocDtlRules::Texts();
  const QString lang = SessionLanguage();
  setWindowTitle(t.Get("caption", lang));
  auto* grid = new QGridLayout(this);
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  edt_docid = edit("edt_docid");
  edt_docid->setProperty("required", true);
  cbo_typeid = new QComboBox(this);
  cbo_typeid->setObjectName(QStringLiteral("cbo_typeid"));
  // A stored type other than A or T shows no selection, because findText returns -1.
  cbo_typeid->addItems({QStringLiteral("A"), QStringLiteral("T")});
  cbo_seqmethod = new QComboBox(this);
  cbo_seqmethod->setObjectName(QStringLiteral("cbo_seqmethod"));
  cbo_seqmethod->addItems(zdoc::SeqMethods());
  edt_increment = edit("edt_increment");
  edt_tablename = edit("edt_tablename");
  edt_numname = edit("edt_numname");
  edt_datename = edit("edt_datename");
  lbl_example_value = new QLabel(this);
  lbl_example_value->setObjectName(QStringLiteral("lbl_example_value"));
  btn_example = new QPushButton(t.Get("btn_example", lang), this);
  btn_example->setObjectName(QStringLiteral("btn_example"));

  // Pairs each label key with its control in display order. The loop puts them on rows 0 to 7.
  const QList<QPair<const char*, QWidget*>> rows = {
      {"lbl_docid", edt_docid},         {"lbl_typeid", cbo_typeid},     {"lbl_seqmethod", cbo_seqmethod},
      {"lbl_increment", edt_increment}, {"lbl_tablename", edt_tablename}, {"lbl_numname", edt_numname},
      {"lbl_datename", edt_datename},   {"lbl_example", lbl_example_value}};
  int r = 0;
  for (const auto& [key, control] : rows) {
    grid->addWidget(new QLabel(t.Get(key, lang), this), r, 0);
    grid->addWidget(control, r++, 1);
  }
  // r-1 is the example row, so the button sits beside the example value.
  grid->addWidget(btn_example, r - 1, 2);

  // The group box has no parent here; the scroll area takes it over through setWidget.
  grp_prefix = new QGroupBox(t.Get("grp_prefix", lang));
  grp_prefix->setObjectName(QStringLiteral("grp_prefix"));
  auto* pgrid = new QGridLayout(grp_prefix);
  // Slot i sits on row i-1 and is stored at index i-1 of edt_prefix and edt_description. Its field
  // names come from PrefixField(i) and DescriptionField(i).
  for (int i = 1; i <= 30; ++i) {
    auto* number = new QLabel(QString::number(i) + QLatin1Char('.'), grp_prefix);
    auto* prefix = new QLineEdit(grp_prefix);
    prefix->setObjectName(QStringLiteral("edt_prefix%1").arg(i));
    auto* desc = new QLineEdit(grp_prefix);
    desc->setObjectName(QStringLiteral("edt_description%1").arg(i));
    pgrid->addWidget(number, i - 1, 0);
    pgrid->addWidget(prefix, i - 1, 1);
    pgrid->addWidget(desc, i - 1, 2);
    edt_prefix << prefix;
    edt_description << desc;
    BindEdit(prefix, rules_.Master(), TDocDtlRules::PrefixField(i), true);
    BindEdit(desc, rules_.Master(), TDocDtlRules::DescriptionField(i));
    // The "1." label of the first row also serves as the sort trigger, through eventFilter.
    if (i == 1) {
      lbl_sort = number;
      lbl_sort->setObjectName(QStringLiteral("lbl_sort"));
      lbl_sort->setToolTip(t.Get("sort_hint", lang));
      lbl_sort->setCursor(Qt::PointingHandCursor);
      lbl_sort->installEventFilter(this);
    }
  }
  pgrid->setColumnStretch(2, 1);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(grp_prefix);
  scroll->setWidgetResizable(true);
  grid->addWidget(scroll, r, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(r, 1);

  BindEdit(edt_docid, rules_.Master(), QStringLiteral("DOCID"), true);
  bindCombo(cbo_typeid, QStringLiteral("TYPEID"));
  bindCombo(cbo_seqmethod, QStringLiteral("SEQMETHOD"));
  BindEdit(edt_increment, rules_.Master(), QStringLiteral("DOCINCREMENT"));
  BindEdit(edt_tablename, rules_.Master(), QStringLiteral("TABLENAME"), true);
  BindEdit(edt_numname, rules_.Master(), QStringLiteral("NUMNAME"), true);
  BindEdit(edt_datename, rules_.Master(), QStringLiteral("DATENAME"), true);
  // Only a Refresh connection is made, so the example is shown but never written from here.
  auto* example = new KvFieldLink(lbl_example_value);
  connect(example, &KvFieldLink::Refresh, lbl_example_value,
          [this, example] { lbl_example_value->setText(example->Value().toString()); });
  example->Bind(rules_.Master(), QStringLiteral("EXAMPLE"));

  connect(btn_example, &QPushButton::clicked, this, [this] {
    run([this] {
      rules_.RefreshExample();
      RefreshControls();
    });
  });
  FirstInsertControl = edt_docid;
  // A new row starts at the ID; editing an existing row starts at the type.
  FirstEditControl = cbo_typeid;
  resize(640, 560);
}

// On refresh, the item matching the trimmed value is selected with signals blocked. activated
// fires only on a user choice, which is written to the field. If the write is refused, a Refresh
// is emitted so the combo shows the stored value again.
void Tfrm_zdocdtl::bindCombo(QComboBox* combo, const QString& field) {
  auto* link = new KvFieldLink(combo);
  connect(link, &KvFieldLink::Refresh, combo, [combo, link] {
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(combo->findText(link->Value().toString().trimmed()));
  });
  connect(combo, &QComboBox::activated, combo, [combo, link] {
    if (!link->Write(combo->currentText())) emit link->Refresh();
  });
  link->Bind(rules_.Master(), field);
}

// Runs the action inside the host's RunAction when the top window is a Tfrm_zform, and directly
// otherwise.
void Tfrm_zdocdtl::run(const std::function<void()>& action) {
  if (auto* host = qobject_cast<Tfrm_zform*>(window()))
    host->RunAction(action);
  else
    action();
}

// The rules decide each time whether the prefixes can be changed; the controls are then reread
// from the row.
void Tfrm_zdocdtl::Prepare_screen() {
  grp_prefix->setEnabled(rules_.PrefixGroupEnabled());
  RefreshControls();
}

bool Tfrm_zdocdtl::eventFilter(QObject* watched, QEvent* event) {
  // A release on the "1." label sorts the prefixes and is consumed. While the group is disabled,
  // the click passes on to the base like any other event.
  if (watched == lbl_sort && event->type() == QEvent::MouseButtonRelease && grp_prefix->isEnabled()) {
    run([this] {
      rules_.SortPrefixes();
      RefreshControls();
    });
    return true;
  }
  return Tfrm_zdtlmas::eventFilter(watched, event);
}

KV_REGISTER_WINDOW(Tfrm_zdocdtl)
