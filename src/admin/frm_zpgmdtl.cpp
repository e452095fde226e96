/*
 * Builds the entry window for one program row. Each edit, the type combo, the twelve function
 * slots, the report flag and the print-document radio group is tied to a column of the rules'
 * master dataset. Plain edits go through BindEdit; the other controls use a KvFieldLink, whose
 * Refresh signal pushes the field value into the control and whose Write takes the user's change
 * back. The load-default button hands its work to the rules object and turns its errors into
 * messages. Prepare_screen enables that button only in the states that allow changes.
 */
#include "admin/frm_zpgmdtl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/kvui.h"
#include "data/client/dbclient.h"
#include "forms/qveditors.h"
#include "forms/zregistry.h"
#include "shell/kvsession.h"

Tfrm_zpgmdtl::Tfrm_zpgmdtl(QWidget* parent) : Tfrm_zdtlmas(parent), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_zpgmdtl"));
  const KvTextTable& t = TPgmDtlRules::Texts();
  const QString lang = SessionLanguage();
  setWindowTitle(t.Get("caption", lang));
  TdbOClientDataset* pgm = rules_.Master();
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Each call puts a label in column 0 and the edit across columns 1 to 3 on the current row, then
  // advances the shared row counter; upper is passed straight on to BindEdit.
  auto addEdit = [&](const char* label, const QString& name, const QString& field, bool upper) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    grid->addWidget(new QLabel(t.Get(label, lang), this), row, 0);
    grid->addWidget(e, row++, 1, 1, 3);
    BindEdit(e, pgm, field, upper);
    return e;
  };
  edt_programid = addEdit("lbl_programid", "edt_programid", "PROGRAMID", true);
  edt_programid->setProperty("required", true);
  edt_description = addEdit("lbl_description", "edt_description", "DESCRIPTION", false);
  edt_description_c = addEdit("lbl_description_c", "edt_description_c", "DESCRIPTION_C", false);

  cbo_typeid = new QComboBox(this);
  cbo_typeid->setObjectName(QStringLiteral("cbo_typeid"));
  cbo_typeid->addItems(TPgmDtlRules::TypeIds());
  grid->addWidget(new QLabel(t.Get("lbl_typeid", lang), this), row, 0);
  grid->addWidget(cbo_typeid, row++, 1);
  auto* typeLink = new KvFieldLink(cbo_typeid);
  // A stored type that is missing from the list gives findText -1, so the combo shows no selection
  // rather than a wrong type; the blocker keeps this programmatic change quiet.
  connect(typeLink, &KvFieldLink::Refresh, cbo_typeid, [this, typeLink] {
    const QSignalBlocker block(cbo_typeid);
    cbo_typeid->setCurrentIndex(cbo_typeid->findText(typeLink->Value().toString()));
  });
  connect(cbo_typeid, &QComboBox::textActivated, typeLink, [typeLink](const QString& v) { typeLink->Write(v); });
  typeLink->Bind(pgm, QStringLiteral("TYPEID"));

  // Lays the twelve slots out as two columns of six: slot n goes to row offset (n-1)%6 and column
  // pair (n-1)/6*2, so slot 7 lands on the first row in columns 2 and 3; afterwards the row
  // counter skips the six rows used.
  for (int n = 1; n <= 12; ++n) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("edt_function%1").arg(n));
    grid->addWidget(new QLabel(t.Get("lbl_function", lang).arg(n), this), row + (n - 1) % 6, (n - 1) / 6 * 2);
    grid->addWidget(e, row + (n - 1) % 6, (n - 1) / 6 * 2 + 1);
    BindEdit(e, pgm, QStringLiteral("FUNCTION%1").arg(n));
    edt_function << e;
  }
  row += 6;

  chk_isreport = new QCheckBox(t.Get("chk_isreport", lang), this);
  chk_isreport->setObjectName(QStringLiteral("chk_isreport"));
  grid->addWidget(chk_isreport, row, 0);
  auto* reportLink = new KvFieldLink(chk_isreport);
  // The blocker matters here because setChecked emits toggled, which would otherwise write the
  // value straight back to the field; any stored value other than Y shows as unchecked.
  connect(reportLink, &KvFieldLink::Refresh, chk_isreport, [this, reportLink] {
    const QSignalBlocker block(chk_isreport);
    chk_isreport->setChecked(reportLink->Value().toString() == QLatin1String("Y"));
  });
  connect(chk_isreport, &QCheckBox::toggled, reportLink,
          [reportLink](bool on) { reportLink->Write(on ? QStringLiteral("Y") : QStringLiteral("N")); });
  reportLink->Bind(pgm, QStringLiteral("ISREPORT"));
  edt_reportgroup = new QLineEdit(this);
  edt_reportgroup->setObjectName(QStringLiteral("edt_reportgroup"));
  grid->addWidget(new QLabel(t.Get("lbl_reportgroup", lang), this), row, 1);
  grid->addWidget(edt_reportgroup, row++, 2, 1, 2);
  BindEdit(edt_reportgroup, pgm, QStringLiteral("REPORTGROUP"), true);

  auto* box = new QGroupBox(t.Get("grp_printdoc", lang), this);
  box->setObjectName(QStringLiteral("grp_printdoc"));
  auto* boxLayout = new QHBoxLayout(box);
  rg_printdoc = new QButtonGroup(box);
  const QStringList codes = TPgmDtlRules::PrintDocOptions();
  const char* captions[] = {"rb_print_n", "rb_print_s", "rb_print_p", "rb_print_j"};
  // Button id i is the index into codes, so the Refresh and idClicked handlers below translate
  // between stored code and button by position.
  for (int i = 0; i < codes.size(); ++i) {
    auto* rb = new QRadioButton(t.Get(captions[i], lang), box);
    rb->setObjectName(QString::fromLatin1(captions[i]));
    rg_printdoc->addButton(rb, i);
    boxLayout->addWidget(rb);
  }
  grid->addWidget(box, row++, 0, 1, 4);
  auto* printLink = new KvFieldLink(box);
  connect(printLink, &KvFieldLink::Refresh, box, [this, printLink, codes] {
    const int i = codes.indexOf(printLink->Value().toString());
    const QSignalBlocker block(rg_printdoc);
    if (i >= 0) {
      rg_printdoc->button(i)->setChecked(true);
    } else {
      // An exclusive button group will not let its checked button be cleared, so exclusivity is
      // lifted while every button is unchecked for a value that matches no code, then restored.
      rg_printdoc->setExclusive(false);
      for (QAbstractButton* b : rg_printdoc->buttons()) b->setChecked(false);
      rg_printdoc->setExclusive(true);
    }
  });
  connect(rg_printdoc, &QButtonGroup::idClicked, printLink, [printLink, codes](int id) { printLink->Write(codes[id]); });
  printLink->Bind(pgm, QStringLiteral("PRINTDOCOPTION"));

  btn_loaddefault = new QPushButton(t.Get("btn_loaddefault", lang), this);
  btn_loaddefault->setObjectName(QStringLiteral("btn_loaddefault"));
  grid->addWidget(btn_loaddefault, row++, 0);
  connect(btn_loaddefault, &QPushButton::clicked, this, [this] {
    // A user error becomes a message box; an abort is swallowed without any notice.
    try {
      rules_.LoadDefault(SessionLanguage());
    } catch (const zsub::UserError& e) {
      zsub::ShowMsg(e.text(), 1, SessionLanguage());
    } catch (const zsub::Abort&) {
    }
  });
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  // Hands the base form its first controls for insert and for edit: the program ID for a new row,
  // the second description for an existing one.
  FirstInsertControl = edt_programid;
  FirstEditControl = edt_description_c;
}

void Tfrm_zpgmdtl::Prepare_screen() {
  // Loading defaults is offered only while the row is being inserted, edited or copied; every
  // other status disables the button.
  const Tdostatus st = rules_.DtlStatus;
  btn_loaddefault->setEnabled(st == Tdostatus::doInsert || st == Tdostatus::doEdit || st == Tdostatus::doCopy);
}

KV_REGISTER_WINDOW(Tfrm_zpgmdtl)
