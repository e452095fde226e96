/*
 * Tests the base form and its helpers: caption decoration from alias, port and server address,
 * session date formats, and the status bar a Tfrm_zform builds. Session values are set before the
 * form is constructed, and DecorateCaption is called again after a session change to rebuild the
 * title. Other tests cover the popup menu and language switch, the window image copied to the
 * clipboard, the calculator lookup order, and how RunAction reports errors through a message hook.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>

#include "forms/zform.h"
#include "forms/zform_rules.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "forms_support.h"

using kvforms::DecorateCaption;

TEST(CaptionDecoration, RulesOfAliasAndServer) {
  struct Case {
    const char* alias;
    const char* port;
    const char* ip;
    const char* expected;
    bool local;
  } cases[] = {
      {"", "5001", "", "Entry Screen", false},
      {"ACME", "5001", "", "ACME: Entry Screen", false},
      {"Entry Screen", "5001", "", "Entry Screen", false},  // alias equal to the caption adds nothing
      {"", "8001", "10.0.0.5", "Entry Screen NS ", false},  // NS wins over the IP
      {"ACME", "8001", "", "ACME: Entry Screen NS ", false},
      {"", "5001", "10.0.0.5", "Entry Screen  IP: 10.0.0.5 on 5001", false},
      {"ACME", "5001", "localhost", "ACME: Entry Screen IP: Local PC on 5001", true},
      {"", "5001", "LOCALHOST", "Entry Screen IP: Local PC on 5001", true},
  };
  for (const Case& c : cases) {
    // Port 8001 gives the trailing " NS " marker and drops the IP part; only a local-host match,
    // in any letter case, sets localServer.
    const auto d = DecorateCaption("Entry Screen", c.alias, c.port, c.ip, "localhost");
    EXPECT_EQ(d.caption, QString::fromUtf8(c.expected)) << c.alias << "/" << c.port << "/" << c.ip;
    EXPECT_EQ(d.localServer, c.local) << c.ip;
  }
}

// In these patterns mm is the month unless it follows an hour, and nn is the minutes; an empty
// pattern falls back to the yyyy/mm/dd layout.
TEST(CaptionDecoration, SessionDateFormats) {
  const QDateTime t(QDate(2011, 1, 5), QTime(9, 7, 3));
  EXPECT_EQ(kvforms::FormatSessionDate(t, "yyyy/mm/dd"), "2011/01/05");
  EXPECT_EQ(kvforms::FormatSessionDate(t, "dd/mm/yyyy hh:nn"), "05/01/2011 09:07");
  EXPECT_EQ(kvforms::FormatSessionDate(t, "hh:mm"), "09:07");  // minutes after an hour
  EXPECT_EQ(kvforms::FormatSessionDate(t, ""), "2011/01/05");
}

TEST(BaseForm, CreationFillsCaptionAndPanels) {
  ScopedSession session;
  session.set("ACME", "5001", "localhost");
  MLglobal().setUserCode("CLERK1");
  MLglobal().setRptDateFormat("yyyy/mm/dd");
  Tfrm_zform w(nullptr, "zlst");
  w.SetDesignCaption("Entry Screen");

  EXPECT_EQ(w.windowTitle(), "ACME: Entry Screen IP: Local PC on 5001");
  EXPECT_EQ(w.DesignCaption(), "Entry Screen");
  EXPECT_EQ(w.UnitName(), "ZLST");
  EXPECT_EQ(w.size(), QSize(800, 547));
  EXPECT_TRUE(w.StatusBarIsLocal());
  EXPECT_EQ(w.StatusBar()->palette().color(QPalette::Window), QColor(Qt::yellow));

  TKvStatusBar* bar = w.StatusBar();
  // Panels by index: message, date, user code, program id; their widths total 500 + 80 + 90 + 110
  // = 780.
  ASSERT_EQ(bar->PanelCount(), 4);
  const QStringList names{"msg", "record counts", "userid", "programid"};
  const QList<int> widths{500, 80, 90, 110};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(bar->PanelName(i), names[i]);
    EXPECT_EQ(bar->PanelWidth(i), widths[i]);
  }
  EXPECT_EQ(w.StatusText(0), "");
  // The date panel uses the report date format set above; yyyy/mm/dd there corresponds to Qt's
  // yyyy/MM/dd.
  EXPECT_EQ(w.StatusText(1), QDate::currentDate().toString("yyyy/MM/dd"));
  EXPECT_EQ(w.StatusText(2), "CLERK1");
  EXPECT_EQ(w.StatusText(3), "ZLST");

  // A remote server leaves the bar in its normal colour.
  session.set("", "5001", "10.1.1.1");
  // DecorateCaption rereads the session: the empty alias leaves two spaces before IP, and the
  // remote address turns the local flag off.
  w.DecorateCaption();
  EXPECT_EQ(w.windowTitle(), "Entry Screen  IP: 10.1.1.1 on 5001");
  EXPECT_FALSE(w.StatusBarIsLocal());
}

TEST(BaseForm, AddedPanelKeepsProgramIdLast) {
  Tfrm_zform w(nullptr, "SALE");
  w.StatusBar()->AddPanel("extra", 50);
  // An added panel moves LastPanel to index 4, and text set there lands in that added panel.
  EXPECT_EQ(w.LastPanel(), 4);
  w.SetStatusText(w.LastPanel(), "SALE");
  EXPECT_EQ(w.StatusBar()->PanelText(4), "SALE");
}

class Tfrm_sample : public Tfrm_zform {
  Q_OBJECT
 public:
  using Tfrm_zform::Tfrm_zform;
};

// Without a unit name, the class name Tfrm_sample yields SAMPLE in the last panel once the window
// is shown.
TEST(BaseForm, UnitNameFromClassWhenNotGiven) {
  Tfrm_sample w;
  w.show();
  EXPECT_EQ(w.StatusText(w.LastPanel()), "SAMPLE");
}

TEST(BaseForm, PopupMenuAndLanguage) {
  Tfrm_zform w;
  QMenu* menu = w.popup_baseform();
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), "Calculator");
  EXPECT_EQ(items[1]->text(), "Calendar");
  EXPECT_EQ(items[2]->text(), "Language");
  EXPECT_TRUE(items[2]->isVisible());
  ASSERT_NE(items[2]->menu(), nullptr);
  EXPECT_EQ(items[2]->menu()->actions().size(), 2);

  EXPECT_EQ(w.FormLanguage(), "C");
  w.LanguageClick("E");
  EXPECT_EQ(w.FormLanguage(), "E");
}

TEST(BaseForm, DoubleClickCopiesWindowImage) {
  Tfrm_zform w;
  QApplication::clipboard()->clear();
  w.StatusBarDblClick();
  EXPECT_EQ(w.StatusText(0), "Form image is saved to Clipboard.");
  const QImage image = QApplication::clipboard()->image();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), w.size());
}

TEST(BaseForm, CalculatorLookupTakesFirstFound) {
  EXPECT_EQ(kvforms::FindCalculator([](const QString&) { return QString(); }), "");
  EXPECT_EQ(kvforms::FindCalculator([](const QString& n) { return n == "xcalc" ? "/usr/bin/xcalc" : QString(); }),
            "/usr/bin/xcalc");
  EXPECT_EQ(kvforms::FindCalculator([](const QString& n) { return "/bin/" + n; }),
            "/bin/" + kvforms::CalculatorCandidates().first());
}

// Abort produces no message and a UserError is shown with kind 1; both make RunAction return
// false, while a body that completes returns true.
TEST(BaseForm, ActionErrorsAreShownAbortsAreNot) {
  Tfrm_zform w;
  QStringList shown;
  zsub::ScopedShowMsgHook hook([&](const QString& text, int kind) {
    shown << QString("%1:%2").arg(kind).arg(text);
    return int(QMessageBox::Yes);
  });
  EXPECT_FALSE(w.RunAction([] { throw zsub::Abort(); }));
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_FALSE(w.RunAction([] { throw zsub::UserError("Item No. is empty!"); }));
  EXPECT_EQ(shown, QStringList{"1:Item No. is empty!"});
  EXPECT_TRUE(w.RunAction([] {}));
}

#include "zform_test.moc"
