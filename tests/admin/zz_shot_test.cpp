/*
 * Opens each detail window inside a Tfrm_zdtl host against a seeded test session, in edit or view
 * mode, and saves a picture of it. Each file under /tmp is named from the document id and the
 * status number. The test has no assertions.
 */
#include <gtest/gtest.h>
#include <QLineEdit>
#include "admin/frm_zcurdtl.h"
#include "trading/frm_kvitem.h"
#include "forms/frm_zdtl.h"
#include "kvsession.h"
#include "kvwidgettest.h"

TEST(Shot, Windows) {
  KvTestSession s;
  s.exec("insert into kvitem (ITEMNO, CNAME, WEIGHT, MINWHQTY, STATUS) values ('I1', '垫片', 12.5, 3, 'O')");
  for (auto [doc, key, field, st] : {std::tuple{"ZCURDTL", "CNY", "CURRENCYID", Tdostatus::doEdit},
                                     std::tuple{"KVITEM", "I1", "ITEMNO", Tdostatus::doEdit},
                                     std::tuple{"KVITEM", "I1", "ITEMNO", Tdostatus::doView}}) {
    Tfrm_zdtl host;
    TDtlHandOver h; h.PgmID = doc; h.DocID = doc; h.Status = st; h.KeyFieldName = field; h.KeyValue = key;
    host.Prepare(h);
    host.show();
    // Events are processed so the window is laid out and painted before it is grabbed.
    QApplication::processEvents();
    host.grab().save(QString("/tmp/h3_%1_%2.png").arg(doc).arg(int(st)));
    host.hide();
  }
}
