/*
 * Tests the simple form base: its toolbar and defaults, the questions asked by Esc and Ctrl+Enter,
 * how HandleKey can consume keys, and how long the widget lives around accept and close.
 * Tfrm_probe records every key it sees and counts saves and closes. Questions records each message
 * the form shows and gives a fixed answer. Each test builds a form, drives it with PressKey,
 * clicks or direct calls, and then reads the counters and the recorded questions.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"
#include "forms/zsimple.h"
#include "forms_support.h"

namespace {
// Records the questions asked and answers them with `answer`.
struct Questions {
  // Each question is stored as kind, colon and text, so a kind-2 question reads like kAskClose
  // below, and every call returns the same answer.
  explicit Questions(int answer)
      : hook([this, answer](const QString& text, int kind) {
          asked << QString("%1:%2").arg(kind).arg(text);
          return answer;
        }) {}
  QStringList asked;
  zsub::ScopedShowMsgHook hook;
};

const QString kAskClose = "2:你确定要现在关闭吗 ?";
const QString kAskSave = "2:你确定要保存并退出吗?";

class Tfrm_probe : public Tfrm_zsimple {
 public:
  explicit Tfrm_probe(QWidget* parent = nullptr) : Tfrm_zsimple(parent, "PROBE") {
    edit = new QLineEdit(ClientArea());
    edit->setObjectName("edit_remark");
    auto* l = new QVBoxLayout(ClientArea());
    l->addWidget(edit);
  }
  void HandleKey(int& key, Qt::KeyboardModifiers) override {
    keys << key;
    // Setting key to 0 marks F5 as consumed, and FormKeyDown passes that change back to its
    // caller. Other keys are recorded but left as they are.
    if (key == Qt::Key_F5) key = 0;
  }
  void btn_okClick() override {
    // The base runs first. It asks kAskSave and throws zsub::Abort on No, as
    // SaveQuestionRefusedStopsSilently shows, so saves counts only confirmed saves.
    Tfrm_zsimple::btn_okClick();
    ++saves;
    // This is the value the opener reads after exec returns in
    // OpenerReadsEntryKeyNoAfterModalLoop.
    EntryKeyNo = "K0001";
    accept();
  }
  void FormClose() override { ++closes; }
  QLineEdit* edit;
  QList<int> keys;
  int saves = 0;
  int closes = 0;
};
}  // namespace

TEST(SimpleForm, ToolbarAndDefaults) {
  auto* w = new Tfrm_zsimple;
  EXPECT_EQ(w->DesignCaption(), "Simple Process");
  EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_EQ(w->Panel_toolbar->objectName(), "Panel_toolbar");
  EXPECT_EQ(w->Panel_edit->parentWidget(), w->Panel_toolbar);
  EXPECT_EQ(w->btn_ok->parentWidget(), w->Panel_edit);
  EXPECT_EQ(w->btn_ok->text(), "保存");
  EXPECT_EQ(w->btn_ok->toolTip(), "保存并退出 (Accept)");
  EXPECT_EQ(w->btn_exit->text(), "退出");
  EXPECT_EQ(w->btn_exit->toolTip(), "退出 (Exit)");
  EXPECT_FALSE(w->btn_ok->autoDefault());  // Enter alone never saves
  EXPECT_EQ(w->EntryMode, 0);
  EXPECT_TRUE(w->EnableOKBtn());

  w->show();
  w->SetEnableOKBtn(false);
  EXPECT_FALSE(w->btn_ok->isVisible());
  w->SetEnableOKBtn(true);
  EXPECT_TRUE(w->btn_ok->isVisible());
  delete w;
}

TEST(SimpleForm, EscAsksBeforeClosing) {
  QPointer<Tfrm_probe> w = new Tfrm_probe;
  w->show();
  {
    // The inner scope ends the No hook before the Yes hook is created, so each press meets exactly
    // one answer.
    Questions no(QMessageBox::No);
    PressKey(w, Qt::Key_Escape);
    EXPECT_EQ(no.asked, QStringList{kAskClose});
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->keys.isEmpty());  // Esc never reaches HandleKey
  }
  Questions yes(QMessageBox::Yes);
  PressKey(w, Qt::Key_Escape);
  EXPECT_EQ(yes.asked, QStringList{kAskClose});
  // WA_DeleteOnClose only posts a deferred delete, so the widget survives until the posted
  // DeferredDelete events are sent below.
  ASSERT_FALSE(w.isNull());  // freed on the next turn of the event loop
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->closes, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

TEST(SimpleForm, CtrlEnterSavesOnlyWhileOkEnabled) {
  auto* w = new Tfrm_probe;
  w->show();
  w->edit->setFocus();
  Questions yes(QMessageBox::Yes);

  // A disabled OK button blocks Ctrl+Enter completely: no question is asked and nothing is saved.
  w->btn_ok->setEnabled(false);
  PressKey(w, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(yes.asked.isEmpty());
  EXPECT_EQ(w->saves, 0);

  // Hidden by EnableOKBtn but still enabled: Ctrl+Enter saves all the same.
  w->btn_ok->setEnabled(true);
  w->SetEnableOKBtn(false);
  PressKey(w, Qt::Key_Enter, Qt::ControlModifier);
  EXPECT_EQ(yes.asked, QStringList{kAskSave});
  EXPECT_EQ(w->saves, 1);
  delete w;
}

TEST(SimpleForm, SaveQuestionRefusedStopsSilently) {
  auto* w = new Tfrm_probe;
  Questions no(QMessageBox::No);
  w->btn_ok->click();
  EXPECT_EQ(no.asked, QStringList{kAskSave});  // the question only, no error box
  EXPECT_EQ(w->saves, 0);
  // Called directly, the base save throws zsub::Abort on a No answer. Through click() the same
  // refusal ends without an error box.
  EXPECT_THROW(w->Tfrm_zsimple::btn_okClick(), zsub::Abort);
  delete w;
}

TEST(SimpleForm, HandleKeyMayConsumeKeys) {
  auto* w = new Tfrm_probe;
  Questions yes(QMessageBox::Yes);
  int key = Qt::Key_F5;
  w->FormKeyDown(key, Qt::NoModifier);
  EXPECT_EQ(key, 0);
  key = Qt::Key_A;
  w->FormKeyDown(key, Qt::NoModifier);
  EXPECT_EQ(key, Qt::Key_A);  // not consumed: the control gets it
  EXPECT_EQ(w->keys, (QList<int>{Qt::Key_F5, Qt::Key_A}));
  EXPECT_TRUE(yes.asked.isEmpty());
  delete w;
}

TEST(SimpleForm, OpenerReadsEntryKeyNoAfterModalLoop) {
  QPointer<Tfrm_probe> w = new Tfrm_probe;
  w->EntryMode = Tfrm_zsimple::ModeEdit;
  w->EntryKeyNo = "K0000";
  w->SetupScreen();
  Questions yes(QMessageBox::Yes);
  // The click is queued and runs only once exec has entered its modal loop. accept() in
  // btn_okClick then ends that loop with Accepted.
  QTimer::singleShot(0, w, [w] { w->btn_ok->click(); });
  const int result = w->exec();
  EXPECT_EQ(result, QDialog::Accepted);
  ASSERT_FALSE(w.isNull());
  EXPECT_EQ(w->EntryKeyNo, "K0001");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

TEST(SimpleForm, ShowModalFormFreesIt) {
  QPointer<Tfrm_zsimple> seen;
  Questions yes(QMessageBox::Yes);
  const int r = zsub::ShowModalForm([&] {
    auto* w = new Tfrm_zsimple;
    seen = w;
    // Exit closes the form as rejected, and the form is freed by the time ShowModalForm returns,
    // so the guard is null afterwards.
    QTimer::singleShot(0, w, [w] { w->btn_exit->click(); });
    return w;
  });
  EXPECT_EQ(r, QDialog::Rejected);
  EXPECT_TRUE(seen.isNull());
}

TEST(SimpleForm, EnglishTexts) {
  auto* w = new Tfrm_zsimple;
  w->SetFormLanguage("E");
  EXPECT_EQ(w->btn_ok->text(), "Save");
  EXPECT_EQ(w->btn_exit->text(), "Exit");
  w->SetFormLanguage("C");
  EXPECT_EQ(w->btn_ok->text(), "保存");
  delete w;
}
