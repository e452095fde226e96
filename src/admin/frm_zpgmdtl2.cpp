/*
 * Builds and runs the program parameter setup window. SetupForm takes the program ID from
 * ProcessKey, fills the description and both table lists, then loads the stored parameters or,
 * when none are stored, proposals made from the ID and description. buildDataSet creates the same
 * controls twice, once for the master data set and once for the detail one, and wires the
 * select-list helpers to them. fill moves a value map into the controls and Values gathers it back
 * under the same keys. Process_detail saves that map before the base list form finishes.
 */
#include "admin/frm_zpgmdtl2.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "CommonPgm/kvui.h"
#include "admin/frm_zpgmdtl3.h"
#include "forms/zregistry.h"

namespace {
// Builds the narrow helper buttons; autoDefault is turned off so that pressing Enter in the window
// does not fire whichever of them last had focus.
QPushButton* SmallButton(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  b->setFixedWidth(34);
  return b;
}

// Encodes a check box as the Y or N kept in the parameter values.
QString Flag(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"); }

// Matching ignores case and surrounding spaces. An empty name falls back to index 0, the blank
// entry that buildDataSet adds before the table names. An unknown name such as ORDERS becomes the
// new last item and is selected.
void SelectTable(QComboBox* combo, const QString& table) {
  int i = combo->findText(table.trimmed(), Qt::MatchFixedString);
  // A stored table the database no longer lists is kept, not dropped.
  if (i < 0 && !table.trimmed().isEmpty()) {
    combo->addItem(table.trimmed());
    i = combo->count() - 1;
  }
  combo->setCurrentIndex(i < 0 ? 0 : i);
}
}  // namespace

Tfrm_zpgmdtl2::Tfrm_zpgmdtl2(QWidget* parent)
    : Tfrm_zlst3(parent, QStringLiteral("ZPGMDTL2")), rules_(KvContext::Framework()) {
  const KvTextTable& t = TPgmParmSetupRules::Texts();
  const QString lang = FormLanguage();
  SetDesignCaption(t.Get("caption", lang));
  QWidget* area = ClientArea();
  auto* layout = new QGridLayout(area);
  int row = 0;
  // Does not advance row, so the caller can place two edits on one line, at column 0 and column 2,
  // and then bump row itself.
  auto addEdit = [&](const char* label, const QString& name, int col = 0) {
    auto* e = new QLineEdit(area);
    e->setObjectName(name);
    layout->addWidget(new QLabel(t.Get(label, lang), area), row, col);
    layout->addWidget(e, row, col + 1);
    return e;
  };
  edt_programid = addEdit("lbl_programid", QStringLiteral("edt_programid"));
  edt_programid->setReadOnly(true);
  edt_description = addEdit("lbl_description", QStringLiteral("edt_description"), 2);
  edt_description->setReadOnly(true);
  ++row;
  edt_formcaption = addEdit("lbl_formcaption", QStringLiteral("edt_formcaption"));
  edt_childform = addEdit("lbl_childform", QStringLiteral("edt_childform"), 2);
  ++row;
  edt_reportform = addEdit("lbl_reportform", QStringLiteral("edt_reportform"));
  edt_searchform = addEdit("lbl_searchform", QStringLiteral("edt_searchform"), 2);
  ++row;
  // F9 to F12 fill a two by two block: f=9 goes to row and column 0, f=10 to the same row and
  // column 2, and f=11 and f=12 to the next row. Each cell holds a label, then the form edit and
  // its caption edit side by side, stored at index f-9 of the two vectors.
  for (int f = 9; f <= 12; ++f) {
    auto* form = new QLineEdit(area);
    form->setObjectName(QStringLiteral("edt_f%1form").arg(f));
    auto* caption = new QLineEdit(area);
    caption->setObjectName(QStringLiteral("edt_f%1caption").arg(f));
    const int r = row + (f - 9) / 2, c = (f - 9) % 2 * 2;
    layout->addWidget(new QLabel(t.Get("lbl_fform", lang).arg(QStringLiteral("F%1").arg(f)), area), r, c);
    auto* pair = new QHBoxLayout;
    pair->addWidget(form);
    pair->addWidget(caption);
    layout->addLayout(pair, r, c + 1);
    edt_fform << form;
    edt_fcaption << caption;
  }
  // The master and detail boxes sit side by side below the F-key block, and the row after them
  // takes the spare height.
  row += 2;
  auto* masterBox = new QGroupBox(t.Get("grp_master", lang), area);
  masterBox->setObjectName(QStringLiteral("grp_master"));
  auto* detailBox = new QGroupBox(t.Get("grp_detail", lang), area);
  detailBox->setObjectName(QStringLiteral("grp_detail"));
  buildDataSet(master, QStringLiteral("master"), true, masterBox);
  buildDataSet(detail, QStringLiteral("detail"), false, detailBox);
  layout->addWidget(masterBox, row, 0, 1, 2);
  layout->addWidget(detailBox, row, 2, 1, 2);
  layout->setColumnStretch(1, 1);
  layout->setColumnStretch(3, 1);
  layout->setRowStretch(row + 1, 1);
}

// Fills one group box with the controls of a data set. The master gets the audit button and a
// filter, the detail a link field and an invisible flag; the members that do not apply stay null
// in box. The lambdas capture box by reference, which is sound because box is one of the form's
// own members.
void Tfrm_zpgmdtl2::buildDataSet(DataSetBox& box, const QString& prefix, bool isMaster, QWidget* group) {
  const KvTextTable& t = TPgmParmSetupRules::Texts();
  const QString lang = FormLanguage();
  auto* grid = new QGridLayout(group);
  int row = 0;
  auto label = [&](const char* key) { grid->addWidget(new QLabel(t.Get(key, lang), group), row, 0); };
  auto edit = [&](const QString& name) {
    auto* e = new QLineEdit(group);
    e->setObjectName(QStringLiteral("edt_") + prefix + name);
    return e;
  };
  box.table = new QComboBox(group);
  box.table->setObjectName(QStringLiteral("cbo_") + prefix + QStringLiteral("table"));
  // The leading blank item lets a data set have no table; SelectTable falls back to it.
  box.table->addItem(QString());
  label("lbl_table");
  grid->addWidget(box.table, row++, 1, 1, 3);

  // Each column-list row is an edit, a ... button that opens the field chooser, and a clr button
  // that empties the edit.
  auto fieldRow = [&](const char* key, const QString& name, QLineEdit*& e, QPushButton*& fields, QPushButton*& clr) {
    e = edit(name);
    fields = SmallButton(QStringLiteral("..."), QStringLiteral("btn_") + prefix + name + QStringLiteral("fields"), group);
    fields->setToolTip(t.Get("btn_fields.hint", lang));
    clr = SmallButton(QStringLiteral("clr"), QStringLiteral("btn_") + prefix + name + QStringLiteral("clr"), group);
    label(key);
    grid->addWidget(e, row, 1);
    grid->addWidget(fields, row, 2);
    grid->addWidget(clr, row++, 3);
    connect(clr, &QPushButton::clicked, e, &QLineEdit::clear);
  };
  fieldRow("lbl_selectcol", QStringLiteral("selectcol"), box.selectcol, box.selectFields, box.selectClear);
  fieldRow("lbl_viewcol", QStringLiteral("viewcol"), box.viewcol, box.viewFields, box.viewClear);
  box.gridcol = edit(QStringLiteral("gridcol"));
  label("lbl_gridcol");
  grid->addWidget(box.gridcol, row, 1);
  if (isMaster) {
    box.audit = SmallButton(QStringLiteral("D"), QStringLiteral("btn_masteraudit"), group);
    box.audit->setToolTip(t.Get("btn_audit.hint", lang));
    grid->addWidget(box.audit, row, 2);
    // The audit button rewrites the master's grid column text through AddAuditCaptions.
    connect(box.audit, &QPushButton::clicked, this,
            [&box] { box.gridcol->setText(TPgmParmSetupRules::AddAuditCaptions(box.gridcol->text())); });
  }
  ++row;
  box.orderby = edit(QStringLiteral("orderby"));
  label("lbl_orderby");
  grid->addWidget(box.orderby, row++, 1, 1, 3);
  box.sort = new QCheckBox(t.Get("chk_sort", lang), group);
  box.sort->setObjectName(QStringLiteral("chk_") + prefix + QStringLiteral("sort"));
  grid->addWidget(box.sort, row++, 1, 1, 3);
  if (isMaster) {
    box.filter = edit(QStringLiteral("filter"));
    label("lbl_filter");
    grid->addWidget(box.filter, row++, 1, 1, 3);
  } else {
    box.linkfield = edit(QStringLiteral("linkfield"));
    label("lbl_linkfield");
    grid->addWidget(box.linkfield, row++, 1, 1, 3);
    box.invisible = new QCheckBox(t.Get("chk_invisible", lang), group);
    box.invisible->setObjectName(QStringLiteral("chk_detailinvisible"));
    grid->addWidget(box.invisible, row++, 1, 1, 3);
  }
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(row, 1);

  // n picks this data set's slot in lastCopy_: 0 for the master, 1 for the detail.
  const int n = isMaster ? 0 : 1;
  // textEdited fires only when the user types, not on setText, so fill and the chooser do not
  // trigger this. FollowColumnList gets the last copy, the new select text and the current column
  // list. When it returns a different list, the column list is replaced and that result is kept as
  // the last copy for the next keystroke.
  connect(box.selectcol, &QLineEdit::textEdited, this, [this, &box, n](const QString& text) {
    const QString view = TPgmParmSetupRules::FollowColumnList(lastCopy_[n], text, box.viewcol->text());
    if (view == box.viewcol->text()) return;
    box.viewcol->setText(view);
    lastCopy_[n] = view;
  });
  // The filter lets a double-click copy the column list back into the select list.
  box.selectcol->installEventFilter(this);
  // Both buttons open the chooser on the same data set; the flag decides which edit receives the
  // result.
  connect(box.selectFields, &QPushButton::clicked, this, [this, &box] { RunAction([&] { GetFieldList(box, true); }); });
  connect(box.viewFields, &QPushButton::clicked, this, [this, &box] { RunAction([&] { GetFieldList(box, false); }); });
}

// A double-click on either select list replaces it with that data set's column list and is
// consumed; every other event goes on to the base form.
bool Tfrm_zpgmdtl2::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (DataSetBox* box : {&master, &detail}) {
      if (watched == box->selectcol) {
        box->selectcol->setText(box->viewcol->text());
        return true;
      }
    }
  }
  return Tfrm_zlst3::eventFilter(watched, event);
}

// Offers the current table's columns, ticked as named in the target edit, and a cancelled chooser
// leaves everything unchanged. After a saved select list, the first chosen column also goes to the
// order-by edit and, for the detail set only, to the link field.
void Tfrm_zpgmdtl2::GetFieldList(DataSetBox& box, bool select) {
  QLineEdit* target = select ? box.selectcol : box.viewcol;
  const QStringList lines = rules_.FieldLines(box.table->currentText());
  // QPointer turns null if the dialog is deleted while its modal loop runs, so Result is read only
  // while the dialog still exists; deleting a null pointer does nothing.
  QPointer<Tfrm_zpgmdtl3> chooser = new Tfrm_zpgmdtl3(this);
  chooser->Setup(lines, target->text());
  const bool saved = chooser->exec() == QDialog::Accepted;
  const QString result = chooser ? chooser->Result : QString();
  delete chooser.data();
  if (!saved) return;
  target->setText(result);
  if (!select) return;
  const QString first = TPgmParmSetupRules::FirstColumn(result);
  box.orderby->setText(first);
  if (box.linkfield) box.linkfield->setText(first);
}

// An empty program ID shows a message and sets ShowRequested to N instead of loading anything.
void Tfrm_zpgmdtl2::SetupForm() {
  const QString id = ProcessKey.trimmed();
  if (id.isEmpty()) {
    zsub::ShowMsg(TPgmParmSetupRules::Texts().Get("no_program", FormLanguage()), 0, FormLanguage());
    ShowRequested = QStringLiteral("N");
    return;
  }
  // All loading runs inside RunAction, and a false result from it also sets ShowRequested to N.
  const bool ok = RunAction([&] {
    edt_programid->setText(id);
    const QString description = rules_.Description(id);
    edt_description->setText(description);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList tables;
    // The wait cursor is restored before rethrowing, so a failed table query does not leave it
    // stuck.
    try {
      tables = rules_.Tables();
    } catch (...) {
      QApplication::restoreOverrideCursor();
      throw;
    }
    QApplication::restoreOverrideCursor();
    // Tables go into both combos before fill runs, because SelectTable looks the stored names up
    // in these lists.
    for (QComboBox* c : {master.table, detail.table}) c->addItems(tables);
    const TPgmParmSetupRules::Values stored = rules_.Load(id);
    // An empty stored set means nothing has been saved for this program, so proposals built from
    // its ID and description are shown instead.
    fill(stored.isEmpty() ? TPgmParmSetupRules::Proposals(id, description) : stored);
  });
  if (!ok) ShowRequested = QStringLiteral("N");
}

// Writes every key into its control, and a flag counts as set only for an exact Y. The master
// filter and the detail link field and invisible box are used directly, since buildDataSet created
// them for exactly those data sets.
void Tfrm_zpgmdtl2::fill(const TPgmParmSetupRules::Values& v) {
  auto text = [&](const char* key) { return v.value(QString::fromLatin1(key)); };
  auto flag = [&](const char* key) { return text(key) == QLatin1String("Y"); };
  edt_formcaption->setText(text("FORMCAPTION"));
  edt_childform->setText(text("CHILDFORM"));
  edt_reportform->setText(text("REPORTFORM"));
  edt_searchform->setText(text("SEARCHFORM"));
  for (int i = 0; i < 4; ++i) {
    edt_fform[i]->setText(v.value(QStringLiteral("F%1FORM").arg(i + 9)));
    edt_fcaption[i]->setText(v.value(QStringLiteral("F%1CAPTION").arg(i + 9)));
  }
  SelectTable(master.table, text("MASTERTABLE"));
  master.selectcol->setText(text("MASTERSELECTCOL"));
  master.viewcol->setText(text("MASTERVIEWCOL"));
  master.gridcol->setText(text("MASTERGRIDCOL"));
  master.orderby->setText(text("MASTERORDERBY"));
  master.sort->setChecked(flag("MASTERSORT"));
  master.filter->setText(text("MASTERFILTER"));
  SelectTable(detail.table, text("DETAILTABLE"));
  detail.selectcol->setText(text("DETAILSELECTCOL"));
  detail.viewcol->setText(text("DETAILVIEWCOL"));
  detail.gridcol->setText(text("DETAILGRIDCOL"));
  detail.orderby->setText(text("DETAILORDERBY"));
  detail.sort->setChecked(flag("DETAILSORT"));
  detail.linkfield->setText(text("LINKFIELD"));
  detail.invisible->setChecked(flag("DETAILINVISIBLE"));
}

// Gathers the controls back under the keys that fill reads: 19 entries here, plus the eight F9 to
// F12 form and caption keys added below, 27 in all.
TPgmParmSetupRules::Values Tfrm_zpgmdtl2::Values() const {
  TPgmParmSetupRules::Values v{
      {QStringLiteral("FORMCAPTION"), edt_formcaption->text()},
      {QStringLiteral("CHILDFORM"), edt_childform->text()},
      {QStringLiteral("REPORTFORM"), edt_reportform->text()},
      {QStringLiteral("SEARCHFORM"), edt_searchform->text()},
      {QStringLiteral("MASTERTABLE"), master.table->currentText()},
      {QStringLiteral("MASTERSELECTCOL"), master.selectcol->text()},
      {QStringLiteral("MASTERVIEWCOL"), master.viewcol->text()},
      {QStringLiteral("MASTERGRIDCOL"), master.gridcol->text()},
      {QStringLiteral("MASTERORDERBY"), master.orderby->text()},
      {QStringLiteral("MASTERSORT"), Flag(master.sort)},
      {QStringLiteral("MASTERFILTER"), master.filter->text()},
      {QStringLiteral("DETAILTABLE"), detail.table->currentText()},
      {QStringLiteral("DETAILSELECTCOL"), detail.selectcol->text()},
      {QStringLiteral("DETAILVIEWCOL"), detail.viewcol->text()},
      {QStringLiteral("DETAILGRIDCOL"), detail.gridcol->text()},
      {QStringLiteral("DETAILORDERBY"), detail.orderby->text()},
      {QStringLiteral("DETAILSORT"), Flag(detail.sort)},
      {QStringLiteral("LINKFIELD"), detail.linkfield->text()},
      {QStringLiteral("DETAILINVISIBLE"), Flag(detail.invisible)},
  };
  for (int i = 0; i < 4; ++i) {
    v.insert(QStringLiteral("F%1FORM").arg(i + 9), edt_fform[i]->text());
    v.insert(QStringLiteral("F%1CAPTION").arg(i + 9), edt_fcaption[i]->text());
  }
  return v;
}

// Saves first, under the trimmed program ID; if Save throws, the base class's Process_detail is
// never reached.
void Tfrm_zpgmdtl2::Process_detail() {
  rules_.Save(ProcessKey.trimmed(), Values());
  Tfrm_zlst3::Process_detail();
}

KV_REGISTER_WINDOW(Tfrm_zpgmdtl2)
