/*
 * The issue document window: a TKvDocForm driven by issue rules, with the shared header rows, a
 * detail page for one issued material line and a deduction page on "issuem". The material lookup
 * is filled from the rules at construction and again whenever a material caption is clicked, on
 * the detail page or on the deduction page. A chosen material row goes to the rules, which own
 * every line value; ShowLineFields enables and focuses the controls according to the line state.
 * Keys go to the deduction page first, so Esc there means 返回.
 */
#include "trading/frm_issue.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/client/dbclient.h"
#include "forms/kvfields.h"
#include "forms/kvlookupcombo.h"
#include "forms/qveditors.h"
#include "forms/zregistry.h"
#include "trading/frm_deduction.h"

namespace {
// Captions come from the issue rules' text table, always in the Chinese set.
QString T(const char* key) { return TIssueRules::Texts().Get(key, QStringLiteral("C")); }

}  // namespace

Tfrm_issue::Tfrm_issue(QWidget* parent)
    : TKvDocForm(parent, QStringLiteral("ISSUE")), rules_(KvContext::Framework()) {
  setObjectName(QStringLiteral("frm_issue"));
  SetDesignCaption(T("caption"));
  buildHeader();
  buildDetail();
  // The deduction page reuses the detail page's quantity caption and the issue rules' button text.
  Page_deduction = Tfrm_deduction::Attach(this, QStringLiteral("issuem"), T("lbl_qty"), T("btn_deduct"));
  connect(Page_deduction, &Tfrm_deduction::ItemCaptionClicked, this, [this] { RunAction([this] { LoadMaterials(); }); });
  // The material list is filled once here; later reloads come from the caption buttons.
  RunAction([this] { LoadMaterials(); });
}

void Tfrm_issue::buildHeader() {
  // The issue header keeps only the shared rows 0 and 1; the returned grid is not extended.
  BuildDocHeader(T("lbl_bookdate"), T("lbl_vtxno"), T("lbl_remark"));
}

void Tfrm_issue::buildDetail() {
  auto* grid = new QGridLayout(Panel_detail);
  int row = 0;
  grid->addWidget(new QLabel(T("lbl_iseq"), Panel_detail), row, 0);
  edt_iseq = kvforms::ReadOnlyEdit(Panel_detail, "edt_iseq");
  grid->addWidget(edt_iseq, row++, 1);

  lbl_material = kvforms::CaptionButton(Panel_detail, "lbl_material", T("lbl_material"));
  grid->addWidget(lbl_material, row, 0);
  cb_material = new TKvLookupCombo(Panel_detail);
  cb_material->setObjectName(QStringLiteral("cb_material"));
  // Four widths, one for each material column the rules provide.
  cb_material->SetColumns(rules_.MaterialColumns(), {100, 250, 80, 80});
  grid->addWidget(cb_material, row, 1);
  edt_itemcname = kvforms::ReadOnlyEdit(Panel_detail, "edt_itemcname");
  grid->addWidget(edt_itemcname, row++, 2);

  grid->addWidget(new QLabel(T("lbl_qty"), Panel_detail), row, 0);
  edt_qty = kvforms::NamedEdit(Panel_detail, "edt_qty");
  edt_qty->setToolTip(T("note_qty"));
  grid->addWidget(edt_qty, row, 1);
  // The quantity note is shown both as a tooltip and beside the field.
  grid->addWidget(new QLabel(T("note_qty"), Panel_detail), row++, 2);
  grid->addWidget(new QLabel(T("lbl_useqty"), Panel_detail), row, 0);
  edt_useqty = kvforms::ReadOnlyEdit(Panel_detail, "edt_useqty");
  grid->addWidget(edt_useqty, row++, 1);
  grid->addWidget(new QLabel(T("lbl_whvno"), Panel_detail), row, 0);
  edt_whvno = kvforms::ReadOnlyEdit(Panel_detail, "edt_whvno");
  grid->addWidget(edt_whvno, row++, 1);
  grid->addWidget(new QLabel(T("lbl_remark"), Panel_detail), row, 0);
  edt_lremark = kvforms::NamedEdit(Panel_detail, "edt_lremark");
  grid->addWidget(edt_lremark, row++, 1, 1, 2);
  btn_available = new QPushButton(T("btn_available"), Panel_detail);
  btn_available->setObjectName(QStringLiteral("btn_available"));
  btn_available->setAutoDefault(false);
  grid->addWidget(btn_available, row++, 1);
  grid->setColumnStretch(2, 1);
  // The empty row after the last control stretches, keeping the fields at the top.
  grid->setRowStretch(row, 1);

  connect(lbl_material, &QPushButton::clicked, this, [this] { RunAction([this] { LoadMaterials(); }); });
  // The row is copied into the lambda, so the rules receive it even though RunAction runs the step
  // later within this call.
  connect(cb_material, &TKvLookupCombo::RowChosen, this,
          [this](const QVariantList& r) { RunAction([this, r] { rules_.ChooseMaterialRow(r); }); });
  connect(btn_available, &QPushButton::clicked, this, [this] { RunAction([this] { rules_.ShowAvailable(); }); });
}

// Replaces the combo's rows with the rules' current material rows.
void Tfrm_issue::LoadMaterials() { cb_material->LoadRows(rules_.MaterialRows()); }

void Tfrm_issue::BindControls() {
  TdbOClientDataset* l = rules_.Lines();
  BindDocHeader();
  BindEdit(edt_iseq, l, QStringLiteral("ISEQ"));
  // The material combo binds to ITEMNO itself rather than through BindEdit.
  cb_material->Bind(l, QStringLiteral("ITEMNO"));
  BindEdit(edt_itemcname, l, QStringLiteral("ITEMCNAME"));
  BindEdit(edt_qty, l, QStringLiteral("QTY"));
  BindEdit(edt_useqty, l, QStringLiteral("USEQTY"));
  BindEdit(edt_whvno, l, QStringLiteral("WHVNO"));
  BindEdit(edt_lremark, l, QStringLiteral("REMARK"));
}

void Tfrm_issue::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
  // Without this, Esc on the deduction page would fall through to the base and ask to close the
  // window instead of going back to the list.
  if (Page_deduction->HandleKey(key)) return;
  TKvDocForm::FormKeyDown(key, shift);
}

void Tfrm_issue::ShowLineFields() {
  // Material and quantity are editable only while the rules allow the material to be chosen; the
  // remark follows LineEditing.
  const bool fresh = rules_.MaterialEditable();
  cb_material->setEnabled(fresh);
  edt_qty->setEnabled(fresh);
  edt_lremark->setEnabled(rules_.LineEditing());
  // A new line starts at the material and an edited line at the remark; a viewed line gets no
  // focus set.
  if (rules_.State() == TDocRules::LineNew)
    cb_material->setFocus();
  else if (rules_.State() == TDocRules::LineEdit)
    edt_lremark->setFocus();
}

KV_REGISTER_WINDOW(Tfrm_issue)
