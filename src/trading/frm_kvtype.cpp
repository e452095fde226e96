/*
 * Builds and registers the KVTYPE document window. Its header holds a book date, a type-list combo
 * and a remark, and each detail line holds a code, two names and a remark. BindControls attaches
 * the editors to the rules' header and lines datasets and refills the combo from the rules' type
 * names. A user's pick in the combo sets the rules' list name. After each line command the combo
 * is enabled only when the rules allow a list change and the list page is showing.
 */
#include "trading/frm_kvtype.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "data/client/dbclient.h"
#include "forms/qvdbgrid.h"
#include "forms/qveditors.h"
#include "forms/zregistry.h"

Tfrm_kvtype::Tfrm_kvtype(QWidget* parent)
    : TKvDocForm(parent, QStringLiteral("KVTYPE")), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_kvtype"));
  SetDesignCaption(TKvTypeRules::Text("caption"));
  // Makes a label from the TKvTypeRules text for the key; the detail fields and the header share
  // it.
  auto label = [](const char* key, QWidget* parent) { return new QLabel(TKvTypeRules::Text(key), parent); };

  auto* header = new QGridLayout(Panel_header);
  dte_bookdate = new TQVDBDateEdit(Panel_header);
  dte_bookdate->setObjectName(QStringLiteral("dte_bookdate"));
  cb_vtype = new QComboBox(Panel_header);
  cb_vtype->setObjectName(QStringLiteral("cb_vtype"));
  edt_remark = new QLineEdit(Panel_header);
  edt_remark->setObjectName(QStringLiteral("edt_remark"));
  header->addWidget(label("lbl_bookdate", Panel_header), 0, 0);
  header->addWidget(dte_bookdate, 0, 1);
  header->addWidget(label("lbl_vtype", Panel_header), 0, 2);
  header->addWidget(cb_vtype, 0, 3);
  header->addWidget(label("lbl_remark", Panel_header), 1, 0);
  header->addWidget(edt_remark, 1, 1, 1, 3);
  header->setColumnStretch(3, 1);

  auto* detail = new QGridLayout(Panel_detail);
  // Adds one labelled edit at the given detail row, with the label in column 0 and the edit in
  // column 1.
  auto field = [&](const char* key, const char* name, int row) {
    auto* e = new QLineEdit(Panel_detail);
    e->setObjectName(QLatin1String(name));
    detail->addWidget(label(key, Panel_detail), row, 0);
    detail->addWidget(e, row, 1);
    return e;
  };
  edt_vno = field("lbl_vno", "edt_vno", 0);
  edt_cname = field("lbl_cname", "edt_cname", 1);
  edt_ename = field("lbl_ename", "edt_ename", 2);
  edt_lremark = field("lbl_remark", "edt_lremark", 3);
  detail->setColumnStretch(1, 1);
  detail->setRowStretch(4, 1);

  // activated fires only on a user's choice, so refilling the combo in BindControls never calls
  // SetListName.
  connect(cb_vtype, &QComboBox::activated, this, [this](int index) { rules_.SetListName(cb_vtype->itemText(index)); });
  resize(700, 520);
}

// Grid_lines is inherited from the base form and outlives the rules_ member. Its dataset link is
// dropped here, before rules_ is destroyed.
Tfrm_kvtype::~Tfrm_kvtype() { Grid_lines->SetDataset(nullptr); }

void Tfrm_kvtype::BindControls() {
  TdbOClientDataset* h = rules_.Header();
  TdbOClientDataset* l = rules_.Lines();
  dte_bookdate->SetDataSource(h, QStringLiteral("BOOKDATE"));
  BindEdit(edt_remark, h, QStringLiteral("REMARK"), 60);
  BindEdit(edt_vno, l, QStringLiteral("VNO"), 15);
  BindEdit(edt_cname, l, QStringLiteral("CNAME"), 60);
  BindEdit(edt_ename, l, QStringLiteral("ENAME"), 60);
  BindEdit(edt_lremark, l, QStringLiteral("REMARK"), 60);

  // The combo is rebuilt with its signals blocked. Example: names {A, B} and stored name C give
  // {A, B, C} with C selected. An empty stored name gives no selection.
  const QSignalBlocker block(cb_vtype);
  cb_vtype->clear();
  cb_vtype->addItems(rules_.LoadTypeNames());
  const QString shown = rules_.ListName();
  if (shown.isEmpty()) {
    cb_vtype->setCurrentIndex(-1);
  } else {
    if (cb_vtype->findText(shown) < 0) cb_vtype->addItem(shown);
    cb_vtype->setCurrentIndex(cb_vtype->findText(shown));
  }
}

void Tfrm_kvtype::ShowLineFields() {
  // The code is editable only on a new line. Focus goes to the code on a new line and to the name
  // otherwise.
  const bool isNew = rules_.State() == TDocRules::LineNew;
  edt_vno->setEnabled(isNew);
  (isNew ? edt_vno : edt_cname)->setFocus();
}

// Runs after every line command, so the combo's enabled state follows the rules' current state and
// the page shown.
void Tfrm_kvtype::AfterLineCommand() { cb_vtype->setEnabled(rules_.ListNameChangeable() && OnListPage()); }

KV_REGISTER_WINDOW(Tfrm_kvtype)
