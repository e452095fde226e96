/*
 * Tests the history log window, which shows the HISTORYLOG text of SETUP row 1 and lets it be
 * saved only when the KELVORA_DEVELOPER environment variable is 1. A recording UI counts questions
 * and plain messages separately and answers every question with a chosen button, so the save path
 * can be driven through both No and Yes.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "CommonPgm/kvui.h"
#include "admin/frm_zhistlog.h"
#include "kvsession.h"

namespace {
struct Ui : kvui::RecordingUi {
  Ui() {
    // Kind 2 counts as a question and any other kind as a plain message; either way the current
    // answer is returned as the button pressed.
    onMessage = [this](const QString& text, int kind) {
      if (kind == 2) asked << text;
      else shown << text;
      return answer;
    };
  }
  int answer = QMessageBox::Yes;
  QStringList asked, shown;
};

struct DeveloperMode {
  // The variable is set before the window is constructed in each test; the destructor removes it
  // so later tests start without it.
  explicit DeveloperMode(bool on) { qputenv("KELVORA_DEVELOPER", on ? "1" : "0"); }
  ~DeveloperMode() { qunsetenv("KELVORA_DEVELOPER"); }
};
}  // namespace

TEST(HistoryLogWindow, ReadOnlyWithoutSaveUnlessDeveloper) {
  KvTestSession s;
  Ui ui;
  s.exec("update SETUP set HISTORYLOG='2026/01/02 installed' where SEQNO=1");
  DeveloperMode off(false);
  QPointer<Tfrm_zhistlog> w = new Tfrm_zhistlog;
  EXPECT_EQ(w->DesignCaption(), "System Histroy Log");
  EXPECT_EQ(w->lbl_log->text(), "History Log");
  EXPECT_EQ(w->edt_log->toPlainText(), "2026/01/02 installed");
  EXPECT_TRUE(w->edt_log->isReadOnly());
  EXPECT_FALSE(w->btn_ok->isVisibleTo(w));
  EXPECT_FALSE(w->btn_ok->isEnabled());
  delete w.data();
}

TEST(HistoryLogWindow, DeveloperSavesTheTextAsTypedOnlyAfterYes) {
  KvTestSession s;
  Ui ui;
  DeveloperMode on(true);
  // Mixed scripts, quotes, a line break and 40000 characters check that the column keeps the text
  // exactly as typed.
  const QString text = "2026/01/02 装好 'v1'\n" + QString(40000, 'x');
  // No runs first, so the column is still empty when it is checked; only the Yes run stores the
  // text, and each run asks one question, which gives the two counted at the end.
  for (int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
    ui.answer = answer;
    QPointer<Tfrm_zhistlog> w = new Tfrm_zhistlog;
    EXPECT_FALSE(w->edt_log->isReadOnly());
    EXPECT_TRUE(w->btn_ok->isVisibleTo(w));
    w->edt_log->setPlainText(text);
    EXPECT_EQ(w->RunAction([&] { w->btn_okClick(); }), answer == QMessageBox::Yes);
    EXPECT_EQ(s.scalar("select HISTORYLOG from SETUP where SEQNO=1").toString(),
              answer == QMessageBox::Yes ? text : QString());
    delete w.data();
  }
  EXPECT_EQ(ui.asked.size(), 2);
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("\n").toStdString();
}
