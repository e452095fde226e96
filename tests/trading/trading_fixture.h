#pragma once
// Arranging helpers shared by the trading tests.
#include <QApplication>
#include <QDate>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub_error.h"
#include "kvsession.h"
#include "trading/docform_rules.h"

namespace tradingtest {

// Records what the window said: questions in `asked`, the rest in `shown`;
// every question gets `answer`.
struct Ui : kvui::RecordingUi {
  Ui() {
    onMessage = [this](const QString& text, int kind) {
      if (kind == 2) asked << text;
      else shown << text;
      return answer;
    };
  }
  QStringList asked, shown;
  int answer = QMessageBox::Yes;
};

// The user message `action` refused with, or empty when it went through.
inline QString ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const zsub::UserError& e) {
    return e.text();
  }
  return QString();
}

inline QString Sql(const QString& text) { return "'" + QString(text).replace("'", "''") + "'"; }

// An open item; with a warehouse when `whvno` is given.
inline void AddItem(KvTestSession& s, const QString& item, const QString& cname, const QString& whvno = QString()) {
  if (whvno.isEmpty())
    s.exec("insert into kvitem (ITEMNO, CNAME, STATUS) values (" + Sql(item) + ", " + Sql(cname) + ", 'O')");
  else
    s.exec("insert into kvitem (ITEMNO, CNAME, WHVNO, STATUS) values (" + Sql(item) + ", " + Sql(cname) + ", " +
           Sql(whvno) + ", 'O')");
}

inline void AddVendor(KvTestSession& s, const QString& id, const QString& cname) {
  s.exec("insert into Vendor (VENDORID, CNAME, STATUS) values (" + Sql(id) + ", " + Sql(cname) + ", 'O')");
}

inline void AddCustomer(KvTestSession& s, const QString& id, const QString& cname) {
  s.exec("insert into customer (CUSTID, CNAME, STATUS) values (" + Sql(id) + ", " + Sql(cname) + ", 'O')");
}

// A saved receipt of one lot: `qty` of `item` from `vendor` at `price`,
// booked `daysAgo` days back (older lots are drawn first).
inline void Receive(KvTestSession& s, const QString& key, const QString& item, const QString& vendor, double qty,
                    double price, int daysAgo) {
  const QString date = QDate::currentDate().addDays(-daysAgo).toString("yyyy-MM-dd");
  s.exec(QString("insert into stockinh (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS) values ('%1', 'SI', '%1', '%2', 'O')")
             .arg(key, date));
  s.exec(QString("insert into stockinl (KEYNO, ISEQ, ITEMNO, ITEMCNAME, VENDORID, QTY, USEQTY, UNITPRICE, WHVNO, "
                 "STATUS) values ('%1', 1, '%2', 'x', '%3', %4, 0, %5, 'W1', 'O')")
             .arg(key, item, vendor)
             .arg(qty)
             .arg(price));
}

// Another user's sale takes `qty` of the item.
inline void Sell(KvTestSession& s, const QString& key, const QString& item, double qty) {
  s.exec("insert into SaleH (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS) values ('" + key + "', 'SO', '" + key +
         "', current_date, 'O')");
  s.exec("insert into Salel (KEYNO, ISEQ, ITEMNO, ITEMCNAME, QTY, STATUS) values ('" + key + "', 1, '" + item +
         "', 'x', " + QString::number(qty) + ", 'O')");
}

// Opens the document rules with every right, a new document unless told.
inline void OpenWithAllRights(TDocRules& r, int mode = TDocRules::ModeNew, const QString& key = QString()) {
  r.SetRights("YYYYYYYYYYYY");
  r.Open(mode, key);
}

// Window W for a new document under the program rights `rights`, shown and
// active as the user would have it.
template <class W>
QPointer<W> OpenNewDocument(KvTestSession& s, const char* rights) {
  s.global().setPgmFunkey(rights);
  QPointer<W> w = new W;
  w->EntryMode = 0;
  w->SetupScreen();
  w->show();
  QApplication::setActiveWindow(w);
  return w;
}

}  // namespace tradingtest
