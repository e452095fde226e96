#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

#include "data/client/dbclient.h"
#include "forms/kvlookupcombo.h"
#include "forms/qvdbgrid.h"
#include "kvsession.h"
#include "kvwidgettest.h"
#include "trading/frm_issue.h"
#include "trading/frm_issueprod.h"
#include "trading/frm_kvtype.h"
#include "trading/frm_prodin.h"
#include "trading/frm_sale.h"
#include "trading/frm_stockin.h"
#include "trading/issue_rules.h"
#include "trading_fixture.h"

namespace {

using namespace tradingtest;

// One document window as the line-command test drives it.
struct DocWindow {
  const char* name;
  std::function<void(KvTestSession&)> arrange;
  std::function<TKvDocForm*()> create;
  // Header entries a line needs first (the produced item, the list name).
  std::function<void(TKvDocForm*)> prepare;
  // Fills the open new line; `n` counts the lines filled so far.
  std::function<void(TKvDocForm*, int n)> fill;
  const char* savedLines;  // select count(*) of the saved document's lines
};

template <class W>
W* As(TKvDocForm* w) {
  return static_cast<W*>(w);
}

// Stock of I1 (items, vendor, customer) and of the materials M1 with an
// open issue line for production from issued material.
void ArrangeStock(KvTestSession& s) {
  AddItem(s, "I1", "螺丝'钉", "W1");
  AddItem(s, "P", "成品", "W1");
  AddVendor(s, "V1", "供应商一");
  AddCustomer(s, "C1", "客户一");
  Receive(s, "R1", "I1", "V1", 100, 2, 5);
}

void ArrangeIssued(KvTestSession& s) {
  ArrangeStock(s);
  TIssueRules r(KvContext::Framework());
  r.Open(TDocRules::ModeNew, QString());
  r.NewLine();
  r.ChooseMaterial("I1", "螺丝'钉", "W1", 100);
  r.Lines()->SetFieldValue("QTY", 50.0);
  r.ConfirmLine();
  r.Save();
  r.Close();
}

void Pick(TKvLookupCombo* picker, const char* key) { ASSERT_TRUE(picker->ChooseKey(key)) << key; }

void TypeOver(QLineEdit* edit, const QString& text) {
  edit->clear();
  Type(edit, text);
}

const DocWindow kWindows[] = {
    {"stockin", [](KvTestSession& s) { ArrangeStock(s); }, [] { return static_cast<TKvDocForm*>(new Tfrm_stockin); },
     [](TKvDocForm*) {},
     [](TKvDocForm* d, int) {
       auto* w = As<Tfrm_stockin>(d);
       Pick(w->cb_item, "I1");
       Pick(w->cb_vendor, "V1");
       TypeOver(w->edt_qty, "2");
       TypeOver(w->edt_unitprice, "1.5");
     },
     "select count(*) from stockinl l join stockinh h on h.KEYNO=l.KEYNO where h.PREFIXID='SI' and h.KEYNO<>'R1'"},
    {"sale", [](KvTestSession& s) { ArrangeStock(s); }, [] { return static_cast<TKvDocForm*>(new Tfrm_sale); },
     [](TKvDocForm*) {},
     [](TKvDocForm* d, int) {
       auto* w = As<Tfrm_sale>(d);
       Pick(w->cb_item, "I1");
       Pick(w->cb_customer, "C1");
       TypeOver(w->edt_qty, "1");
       TypeOver(w->edt_unitprice, "3");
     },
     "select count(*) from Salel"},
    {"prodin", [](KvTestSession& s) { ArrangeStock(s); }, [] { return static_cast<TKvDocForm*>(new Tfrm_prodin); },
     [](TKvDocForm* d) {
       auto* w = As<Tfrm_prodin>(d);
       Pick(w->cb_product, "P");
       Type(w->edt_qty, "1");
     },
     [](TKvDocForm* d, int) {
       auto* w = As<Tfrm_prodin>(d);
       Pick(w->cb_material, "I1");
       TypeOver(w->edt_lqty, "1");
     },
     "select count(*) from prodl"},
    {"issue", [](KvTestSession& s) { ArrangeStock(s); }, [] { return static_cast<TKvDocForm*>(new Tfrm_issue); },
     [](TKvDocForm*) {},
     [](TKvDocForm* d, int) {
       auto* w = As<Tfrm_issue>(d);
       Pick(w->cb_material, "I1");
       TypeOver(w->edt_qty, "1");
     },
     "select count(*) from issuel l join issueh h on h.KEYNO=l.KEYNO where l.QTY=1"},
    {"issueprod", [](KvTestSession& s) { ArrangeIssued(s); },
     [] { return static_cast<TKvDocForm*>(new Tfrm_issueprod); },
     [](TKvDocForm* d) {
       auto* w = As<Tfrm_issueprod>(d);
       Pick(w->cb_product, "P");
       Type(w->edt_qty, "1");
     },
     [](TKvDocForm* d, int) {
       auto* w = As<Tfrm_issueprod>(d);
       Pick(w->cb_material, "I1");
       TypeOver(w->edt_lqty, "1");
     },
     "select count(*) from issueprodl"},
    {"kvtype",
     [](KvTestSession& s) {
       s.exec("delete from kvtypel where KEYNO='KVTYPE01'");
       s.exec("delete from kvtypeh where KEYNO='KVTYPE01'");
     },
     [] { return static_cast<TKvDocForm*>(new Tfrm_kvtype); },
     [](TKvDocForm* d) {
       auto* w = As<Tfrm_kvtype>(d);
       const int index = w->cb_vtype->findText("颜色");
       ASSERT_GE(index, 0);
       w->cb_vtype->setCurrentIndex(index);
       emit w->cb_vtype->activated(index);
     },
     [](TKvDocForm* d, int n) {
       auto* w = As<Tfrm_kvtype>(d);
       Type(w->edt_vno, QString("R%1").arg(n));
       Type(w->edt_cname, QString("红%1").arg(n));
     },
     "select count(*) from kvtypel l join kvtypeh h on h.KEYNO=l.KEYNO where h.VTYPE='颜色'"},
};

// The key goes where the user's focus is (a field of the detail page), or
// to the line grid on the list page.
void Key(TKvDocForm* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != w || !target->isVisible()) target = w->Grid_lines;
  Press(target, key, mods);
}

}  // namespace

// Every document window survives the line commands in any order: a
// cancelled line (new, filled or edited) leaves the confirmed lines as they
// were, the window on its list page, and the document saves with exactly
// the lines kept. Steps: N new line filled, n new line left empty, C
// Ctrl+Enter, K the 确定 button, X Esc, x the 取消 button, E edit (F3),
// D delete (F4, answered Yes), V view (F6).
TEST(DocWindows, LineCommandsInAnyOrderKeepTheDocument) {
  struct Sequence {
    const char* steps;
    int lines;
  };
  const Sequence sequences[] = {
      {"NCnx", 1}, {"NCnX", 1}, {"NCNX", 1}, {"NKNx", 1}, {"NCEX", 1},   {"NCEC", 1},   {"NCEx", 1},
      {"NCVX", 1}, {"NCVK", 1}, {"nXNC", 1}, {"NCnXNC", 2}, {"NCNCDnX", 1}, {"NCNCEXnx", 2}, {"NCDnX", 0},
  };
  for (const DocWindow& doc : kWindows) {
    for (const Sequence& seq : sequences) {
      SCOPED_TRACE(std::string(doc.name) + " " + seq.steps);
      KvTestSession s;
      doc.arrange(s);
      Ui ui;
      s.global().setPgmFunkey("YYYYYYYYYYYY");
      QPointer<TKvDocForm> w = doc.create();
      w->EntryMode = 0;
      w->SetupScreen();
      w->show();
      QApplication::setActiveWindow(w);
      doc.prepare(w);
      int filled = 0;
      for (const char* p = seq.steps; *p; ++p) {
        switch (*p) {
          case 'N':
          case 'n':
            Press(w->Grid_lines, Qt::Key_F2);
            ASSERT_TRUE(w->OnDetailPage()) << ui.shown.join("|").toStdString();
            if (*p == 'N') doc.fill(w, ++filled);
            break;
          case 'C': Key(w, Qt::Key_Return, Qt::ControlModifier); break;
          case 'K': w->btn_lineok->click(); break;
          case 'X': Key(w, Qt::Key_Escape); break;
          case 'x': w->btn_linecancel->click(); break;
          case 'E': Press(w->Grid_lines, Qt::Key_F3); break;
          case 'D': Press(w->Grid_lines, Qt::Key_F4); break;
          case 'V': Press(w->Grid_lines, Qt::Key_F6); break;
        }
        QApplication::processEvents();
        ASSERT_TRUE(w) << "window gone after " << *p;
      }
      EXPECT_TRUE(w->OnListPage()) << ui.shown.join("|").toStdString();
      EXPECT_EQ(w->Grid_lines->Model()->rowCount(), seq.lines);
      EXPECT_EQ(w->Rules().Lines()->RecordCount(), seq.lines);
      EXPECT_EQ(w->btn_edit->isEnabled(), seq.lines > 0);
      if (seq.lines == 0 && std::string(doc.name).find("prod") != std::string::npos) {
        w->close();
        delete w.data();
        continue;  // a production needs a material line to be saved
      }
      ui.shown.clear();
      Press(w->Grid_lines, Qt::Key_Return, Qt::ControlModifier);
      EXPECT_EQ(s.scalar(doc.savedLines).toInt(), seq.lines) << ui.shown.join("|").toStdString();
      QApplication::processEvents();
      delete w.data();
    }
  }
}

