// While a request waits the program takes no user input: clicks, keys,
// shortcuts and closes are swallowed, message boxes and the Cancel offer
// still answer, an hourglass shows after 300 ms and Cancel after 2 s.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "CommonPgm/zsub_ui.h"
#include "data/client/dbclient.h"
#include "forms/kvdatasetmodel.h"
#include "forms/qvdbgrid.h"
#include "kvbusy.h"
#include "kvtest.h"

namespace {

// Installs the program's UI for one test.
struct WidgetUi {
  // The widget UI under test; the tests reach its waits, ticks and Cancel offer through this
  // member.
  zsub::KvWidgetUi ui;
  // Install returns the UI that was active, kept for the destructor; ui is declared first, so it
  // exists before its address is installed.
  KvUi* before = kvui::Install(&ui);
  // The destructor body runs before members are destroyed, so the earlier UI is back in place
  // before ui goes away.
  ~WidgetUi() { kvui::Install(before); }
};

// Counts the input that reaches it.
class Target : public QWidget {
 public:
  // Counts presses only, not releases, so one UserInput call that gets through adds exactly 4.
  int inputs = 0;

 protected:
  // The four input kinds are accepted and stop here, so they do not travel to the parent;
  // releases, paint and all other events go to the base handler.
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::KeyPress:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
        ++inputs;
        e->accept();
        return true;
      default:
        return QWidget::event(e);
    }
  }
};

// Sends what a user does, through the application as the platform would.
void Click(QWidget* w, QPoint at = {}) {
  // A null point means the centre; QPoint(0, 0) is also null, so a click at the top-left corner
  // lands at the centre.
  if (at.isNull()) at = w->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  // sendEvent passes through QApplication::notify and its event filters, so a filter installed for
  // the wait meets these events as it would meet real ones.
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}
// The modifiers go with both press and release; this is how Ctrl+Return reaches the application
// shortcut map.
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}
void UserInput(QWidget* w) {
  Click(w);
  Key(w, Qt::Key_A);
  // An angle delta of 120 is one notch of a standard wheel.
  QWheelEvent wheel(QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5));
  QApplication::sendEvent(w, &menu);
}
// A close event is created accepted, so false means something on the way ignored it, which is how
// a refused close shows.
bool Close(QWidget* window) {
  QCloseEvent e;
  QApplication::sendEvent(window, &e);
  return e.isAccepted();
}

// Runs the event loop for at least ms milliseconds in slices of up to 10 ms, so timers and pending
// show or activate events are handled.
void Spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}


}  // namespace

TEST(WaitUi, NoInputWhileWaitingButBoxesAndCancelAnswer) {
  WidgetUi w;
  QWidget window;
  auto* target = new Target;
  (new QVBoxLayout(&window))->addWidget(target);
  int shortcuts = 0;
  // An application-wide shortcut fires whichever widget has focus, so the test can see whether the
  // shortcut path is blocked, apart from plain key delivery.
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), &window);
  shortcut->setContext(Qt::ApplicationShortcut);
  QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
  window.show();
  window.activateWindow();
  // Gives the window system time to show and activate the window before any input is sent.
  Spin(20);

  // Outside a wait everything arrives (the injection itself works).
  UserInput(target);
  Key(target, Qt::Key_Return, Qt::ControlModifier);
  // UserInput gives 4; the Ctrl+Return press is taken by the shortcut and does not reach Target,
  // so the count stays 4 while shortcuts becomes 1.
  EXPECT_EQ(target->inputs, 4);
  EXPECT_EQ(shortcuts, 1);

  // Two begins nest; the pair of WaitEnd calls further down shows that only the second end
  // finishes the wait.
  w.ui.WaitBegin();
  w.ui.WaitBegin();  // an inner wait only counts
  UserInput(target);
  Key(target, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(Close(&window));
  // The counts from before the wait are unchanged, so no click, key, wheel, menu or shortcut got
  // through.
  EXPECT_EQ(target->inputs, 4);
  EXPECT_EQ(shortcuts, 1);
  EXPECT_TRUE(window.isVisible());

  // A box raised meanwhile takes its answer.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    Click(box->button(QMessageBox::No));
  });
  EXPECT_EQ(w.ui.ShowMsg("Save?", 2, "E"), KvUi::No);

  // The hourglass after 300 ms, Cancel after 2 s; pressing it ends the wait.
  EXPECT_TRUE(w.ui.WaitTick(100));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // At exactly BusyCursorAfterMs the wait cursor appears, so that threshold counts as reached.
  EXPECT_TRUE(w.ui.WaitTick(zsub::KvWidgetUi::BusyCursorAfterMs));
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_EQ(w.ui.CancelOffer(), nullptr);
  EXPECT_TRUE(w.ui.WaitTick(zsub::KvWidgetUi::CancelOfferAfterMs));
  // A QPointer, so the test can later see the dialog deleted by WaitEnd without holding a dangling
  // pointer.
  QPointer<QDialog> offer = w.ui.CancelOffer();
  ASSERT_NE(offer, nullptr);
  EXPECT_TRUE(offer->isVisible());
  auto* cancel = offer->findChild<QPushButton*>("cancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), "取消");
  Click(cancel);
  // After Cancel is clicked, every later tick of this wait reports false.
  EXPECT_FALSE(w.ui.WaitTick(zsub::KvWidgetUi::CancelOfferAfterMs + 50));

  // The inner end leaves the wait standing; the outer one ends it.
  w.ui.WaitEnd();
  // The first end only matches the inner begin; the wait stays on and input is still swallowed.
  EXPECT_TRUE(w.ui.Waiting());
  UserInput(target);
  EXPECT_EQ(target->inputs, 4);
  w.ui.WaitEnd();
  EXPECT_FALSE(w.ui.Waiting());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(offer.isNull());
  UserInput(target);
  // 4 from before the wait plus 4 from this round.
  EXPECT_EQ(target->inputs, 8);
  EXPECT_TRUE(Close(&window));

  // The next wait starts afresh: not cancelled.
  w.ui.WaitBegin();
  // The cancelled flag is cleared when a new outermost wait begins.
  EXPECT_TRUE(w.ui.WaitTick(10));
  w.ui.WaitEnd();
}

TEST(WaitUi, ClicksKeysAndClosesDuringASlowSavePostOnce) {
  KvTestServer srv;
  // WT_SAVED receives one row per update of WT_ROW from the trigger below, so its count shows how
  // many updates really ran.
  srv.db().ownerExec("create table WT_ROW (ID integer not null primary key, NAME varchar(20))");
  srv.db().ownerExec("create table WT_SAVED (ID integer)");
  // Every update is counted and takes about 800 ms.
  srv.db().ownerExec(
      "set term ^ ;\n"
      "create trigger WT_ROW_BU for WT_ROW before update as declare t timestamp; declare n integer = 0; begin "
      "insert into WT_SAVED (ID) values (new.ID); t = cast('now' as timestamp); "
      "while (datediff(millisecond from t to cast('now' as timestamp)) < 800) do n = n + 1; end^\n"
      "set term ; ^");
  // The rows are inserted through the server request path, before any widget UI is installed.
  for (int id : {1, 2, 3})
    ASSERT_EQ(srv.request("ExecSql", QString("insert into WT_ROW values (%1, 'row %1')").arg(id))["status"].toInt(),
              200);

  TdbOClientConnection conn;
  conn.setEndpoint("127.0.0.1", QString::number(srv.port()));
  conn.Secret = srv.db().secret();
  conn.Certificate = srv.db().certificate();
  conn.Session = srv.session();
  TdbOClientDataset ds;
  ds.ClientConnection = &conn;
  ds.FunctionCode = "SQL";
  ds.ServerTableName = "WT_ROW";
  ds.KeyFieldNames = {"ID"};
  ds.Filter = "1=1";
  ds.OrderBy = "ID";
  QList<int> errors;
  // Collects every non-zero completion code; the second dataset reuses this handler.
  ds.OnDataDone = [&](int code, const QString&) {
    if (code) errors << code;
  };
  ASSERT_TRUE(ds.Open());
  ASSERT_EQ(ds.RecordCount(), 3);

  // The UI is installed after the dataset has opened, so the opening request runs without the
  // widget wait.
  WidgetUi w;
  QWidget window;
  auto* grid = new TQVDBGrid;
  (new QVBoxLayout(&window))->addWidget(grid);
  grid->SetDataset(&ds);
  // Ctrl+Enter saves, as in the entry windows.
  auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), &window);
  save->setContext(Qt::ApplicationShortcut);
  int saves = 0;
  // Each activation is counted and posts again, so a Ctrl+Return that leaked into the slow save
  // would show as saves above 0.
  QObject::connect(save, &QShortcut::activated, [&] {
    ++saves;
    ds.Post();
  });
  window.resize(400, 300);
  window.show();
  window.activateWindow();
  Spin(20);
  // Centre of the first cell of the third row in viewport coordinates, used for the click during
  // the wait and after it.
  const QPoint row3 = grid->visualRect(grid->model()->index(2, 0)).center();

  ds.SetRecNo(0);
  ds.Edit();
  ds.SetFieldValue("NAME", "changed");
  bool injected = false;
  // Fires 200 ms into the update of about 800 ms, while Post still waits; it records whether the
  // wait is on, then clicks row 3, presses Ctrl+Return twice and asks to close.
  QTimer::singleShot(200, [&] {
    injected = w.ui.Waiting();
    Click(grid->viewport(), row3);
    Key(grid, Qt::Key_Return, Qt::ControlModifier);
    Key(grid, Qt::Key_Return, Qt::ControlModifier);
    Close(&window);
  });
  // Post blocks until the server answers, but its wait keeps timers running; this is how the
  // single-shot above fires in the middle of it.
  ds.Post();

  EXPECT_TRUE(injected);
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(errors.isEmpty()) << errors.value(0);
  EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
  // The click during the wait did not move the current record off row 0.
  EXPECT_EQ(ds.RecNo(), 0);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(w.ui.Waiting());
  // One WT_SAVED row with ID 1 proves the update ran exactly once, and only for row 1.
  EXPECT_EQ(Rows(srv.request("MetaSql", "select count(*), min(ID) from WT_SAVED")), (QList<QVariantList>{{1, 1}}));
  EXPECT_EQ(Rows(srv.request("MetaSql", "select NAME from WT_ROW where ID=1")), (QList<QVariantList>{{"changed"}}));

  // The same input after the wait reaches the window.
  Click(grid->viewport(), row3);
  EXPECT_EQ(ds.RecNo(), 2);
  Key(grid, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(saves, 1);

  // The grid reads its next packet only once the connection is free: views
  // ask from timers, which run during the wait too.
  TdbOClientDataset list;
  list.ClientConnection = &conn;
  list.FunctionCode = "SQL";
  list.Filter = "1=1";
  list.OrderBy = "ID";
  list.ServerTableName = "WT_ROW";
  // With a packet size of 1 and three rows, the model has more to fetch after opening.
  list.PacketSize = 1;
  list.OnDataDone = ds.OnDataDone;
  ASSERT_TRUE(list.Open());
  KvDatasetModel model;
  model.SetDataset(&list);
  ASSERT_TRUE(model.canFetchMore({}));
  bool askedDuringWait = true;
  // Asked 200 ms into the next slow update, while conn is busy; the model must report nothing to
  // fetch until the wait ends.
  QTimer::singleShot(200, [&] { askedDuringWait = model.canFetchMore({}); });
  ds.SetRecNo(1);
  ds.Edit();
  ds.SetFieldValue("NAME", "again");
  ds.Post();
  EXPECT_FALSE(askedDuringWait);
  EXPECT_TRUE(model.canFetchMore({}));
  EXPECT_TRUE(errors.isEmpty()) << errors.value(0);
}

TEST(WaitUi, CancelOfferStopsALongRequest) {
  KvTestServer srv;
  // A wire client with the server's endpoint, secret, certificate and session; its request call
  // blocks inside the widget wait.
  KvWireClient c;
  c.setEndpoint("127.0.0.1", srv.port(), srv.db().secret());
  c.setCertificate(srv.db().certificate());
  c.setSession(srv.session());
  WidgetUi w;
  QWidget window;
  window.show();

  // Press Cancel as soon as it is offered.
  QTimer poll;
  qint64 offeredAt = -1;
  QElapsedTimer clock;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The check offeredAt < 0 limits this to a single click and records when it came.
    if (QDialog* offer = w.ui.CancelOffer(); offer && offer->isVisible() && offeredAt < 0) {
      offeredAt = clock.elapsed();
      Click(offer->findChild<QPushButton*>("cancel"));
    }
  });
  poll.start(50);
  clock.start();
  const QJsonObject a = c.request({{"function", "MetaSql"}, {"sql", BusyForSql(20000)}});
  poll.stop();

  // A request stopped by Cancel returns the Cancelled status instead of a server answer.
  EXPECT_EQ(a["status"].toInt(), KvWireClient::Cancelled);
  // The offer was not shown before the configured delay.
  EXPECT_GE(offeredAt, zsub::KvWidgetUi::CancelOfferAfterMs);
  EXPECT_LT(clock.elapsed(), 6000);
  // When the request returns, the offer and the wait cursor have both been removed.
  EXPECT_EQ(w.ui.CancelOffer(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Lets pending events run before the client is used again.
  Spin(50);
  // The next request connects afresh and answers.
  EXPECT_EQ(Rows(c.request({{"function", "MetaSql"}, {"sql", "select 5 from SETUP"}})),
            (QList<QVariantList>{{5}}));
}
