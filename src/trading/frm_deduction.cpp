/*
 * Shows one document line's sequence, item and quantity above a grid of the rows that the
 * deduction rules load for that line. Attach puts the page on a TKvDocForm and inserts a list-page
 * button whose enabled state follows 浏览 through an event filter. Clicking that button runs
 * ShowLine on the form's current line and switches to the page. 返回, or Esc through HandleKey,
 * first runs Clear and then emits Back, which the form answers by showing its list page.
 */
#include "trading/frm_deduction.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <QEvent>

#include "data/client/dbclient.h"
#include "forms/kvfields.h"
#include "forms/qvdbgrid.h"
#include "forms/zlst_rules.h"
#include "trading/frm_docform.h"

namespace {
// Keeps a button enabled exactly when another one is.
class EnabledMirror : public QObject {
 public:
  // Parented to the follower, so the filter is deleted with the follower button; it has to be
  // installed on the leader to see the leader's changes.
  EnabledMirror(QWidget* follower, QWidget* leader) : QObject(follower), follower_(follower), leader_(leader) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only the leader's EnabledChange is acted on, and false is always returned, so the leader
    // still handles every event itself.
    if (watched == leader_ && event->type() == QEvent::EnabledChange) follower_->setEnabled(leader_->isEnabled());
    return false;
  }

 private:
  QWidget* follower_;
  QWidget* leader_;
};

// Captions come from the deduction rules' own text table, always in the Chinese set.
QString T(const char* key) { return TDeductionRules::Texts().Get(key, QStringLiteral("C")); }
}  // namespace

Tfrm_deduction::Tfrm_deduction(KvContext context, const QString& table, const QString& qtyCaption,
                               QWidget* parent)
    : QWidget(parent), rules_(context, table) {
  setObjectName(QStringLiteral("TabDeduction"));
  auto* root = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  top->addWidget(new QLabel(T("lbl_iseq"), this), 0, 0);
  edt_iseq = kvforms::ReadOnlyEdit(this, "edt_deduct_iseq");
  top->addWidget(edt_iseq, 0, 1);
  lbl_item = kvforms::CaptionButton(this, "lbl_deduct_item", T("lbl_item"));
  top->addWidget(lbl_item, 1, 0);
  edt_itemno = kvforms::ReadOnlyEdit(this, "edt_deduct_itemno");
  top->addWidget(edt_itemno, 1, 1);
  edt_itemcname = kvforms::ReadOnlyEdit(this, "edt_deduct_itemcname");
  top->addWidget(edt_itemcname, 1, 2);
  top->addWidget(new QLabel(qtyCaption, this), 2, 0);
  edt_qty = kvforms::ReadOnlyEdit(this, "edt_deduct_qty");
  top->addWidget(edt_qty, 2, 1);
  btn_back = new QPushButton(T("btn_back"), this);
  btn_back->setObjectName(QStringLiteral("btn_back"));
  // Not auto-default, so Enter inside a dialog does not trigger 返回.
  btn_back->setAutoDefault(false);
  top->addWidget(btn_back, 0, 3);
  // Column 2, the item name, takes the spare width of the top grid.
  top->setColumnStretch(2, 1);
  root->addLayout(top);
  Grid_deduction = new TQVDBGrid(this);
  Grid_deduction->setObjectName(QStringLiteral("Grid_deduction"));
  Grid_deduction->UseListDesign();
  // Stretch factor 1 lets the grid fill the page below the fields.
  root->addWidget(Grid_deduction, 1);

  // Clear runs before Back, so the rows and fields are already emptied when the form switches to
  // its list page.
  connect(btn_back, &QPushButton::clicked, this, [this] {
    Clear();
    emit Back();
  });
  connect(lbl_item, &QPushButton::clicked, this, &Tfrm_deduction::ItemCaptionClicked);
}

Tfrm_deduction* Tfrm_deduction::Attach(TKvDocForm* form, const QString& table, const QString& qtyCaption,
                                       const QString& buttonText) {
  // The page is created on the form's tab widget and added as a page there; it keeps the form's
  // context, not a new one.
  auto* page = new Tfrm_deduction(form->Rules().Context(), table, qtyCaption, form->PageControl);
  form->AddPage(page, T("page"));
  auto* b = new QPushButton(buttonText, form->Panel_linebuttons);
  b->setObjectName(QStringLiteral("btn_deduct"));
  b->setToolTip(T("btn_deduct_hint"));
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::TabFocus);
  // After 浏览, before the stretch.
  auto* row = static_cast<QBoxLayout*>(form->Panel_linebuttons->layout());
  row->insertWidget(row->indexOf(form->btn_view) + 1, b);
  page->btn_deduct = b;
  // The current state is copied once, because the mirror only reacts to later changes of 浏览.
  b->setEnabled(form->btn_view->isEnabled());
  form->btn_view->installEventFilter(new EnabledMirror(b, form->btn_view));
  QObject::connect(b, &QPushButton::clicked, form, [form, page] {
    // If ShowLine throws, ShowPage is skipped, so the page is never shown with stale or
    // half-loaded rows.
    form->RunAction([form, page] {
      page->ShowLine(*form->Rules().Lines(), form->Rules().PricesShown());
      form->ShowPage(page);
    });
  });
  // Back is handled in the form's context and always returns to the list page, whatever page was
  // shown before.
  QObject::connect(page, &Tfrm_deduction::Back, form, [form] { form->ShowPage(form->TabList); });
  return page;
}

void Tfrm_deduction::ShowLine(const TdbOClientDataset& lines, bool pricesShown) {
  // With an inactive or empty dataset the key is empty and ISEQ is 0, and Load receives these
  // values unchanged.
  const bool any = lines.Active() && lines.RecordCount() > 0;
  const QString key = any ? lines.AsString(QStringLiteral("KEYNO")) : QString();
  const int iseq = any ? lines.AsInteger(QStringLiteral("ISEQ")) : 0;
  // Set first, so Load and the grid-layout calls that follow read the new price setting from the
  // rules.
  rules_.SetPricesShown(pricesShown);
  // The grid is detached while the rules reload their rows and is reattached only after the fields
  // are filled.
  Grid_deduction->SetDataset(nullptr);
  rules_.Load(key, iseq);
  edt_iseq->setText(QString::number(iseq));
  edt_itemno->setText(lines.AsString(QStringLiteral("ITEMNO")));
  edt_itemcname->setText(lines.AsString(QStringLiteral("ITEMCNAME")));
  edt_qty->setText(TDocRules::FormatUpTo2(lines.AsFloat(QStringLiteral("QTY"))));
  Grid_deduction->SetDataset(rules_.Rows());
  // The columns come from the rules' view and titles keyed on "vseq", whose title is then marked
  // yellow.
  const TZlstLayout l = TZlstRules::LayoutGridColumns(rules_.GridView(), rules_.GridTitles(), QStringLiteral("vseq"));
  Grid_deduction->ClearColumns();
  for (const TZlstColumn& c : l.columns) Grid_deduction->AddColumn(c.field, c.title, c.width, c.visible);
  Grid_deduction->SetTitleColor(Grid_deduction->FixedColor());
  Grid_deduction->SetFieldTitleColor(QStringLiteral("vseq"), QColor(Qt::yellow));
}

void Tfrm_deduction::Clear() {
  // The grid is detached before the rules drop their rows, so it never shows a cleared dataset.
  Grid_deduction->SetDataset(nullptr);
  rules_.Clear();
  for (QLineEdit* e : {edt_iseq, edt_itemno, edt_itemcname, edt_qty}) e->clear();
}

bool Tfrm_deduction::Showing() const {
  // A QTabWidget keeps its pages in an internal stacked widget, so the tab widget is the page's
  // grandparent; outside a tab widget, plain visibility decides.
  auto* pages = qobject_cast<QTabWidget*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
  return pages ? pages->currentWidget() == this : isVisible();
}

bool Tfrm_deduction::HandleKey(int& key) {
  if (!Showing() || key != Qt::Key_Escape) return false;
  // Zeroing the key tells the caller it was used; click() then runs the same Clear and Back path
  // as the button.
  key = 0;
  btn_back->click();
  return true;
}
