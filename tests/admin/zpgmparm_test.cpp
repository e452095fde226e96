/*
 * Tests Tfrm_zpgmparm, which edits the PGMPARAMETER text in row 1 of SETUP. The KELVORA_DEVELOPER
 * variable decides whether the text is editable and whether OK is shown. In developer mode, OK
 * writes the text back exactly as typed.
 */
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "CommonPgm/kvui.h"
#include "admin/frm_zpgmparm.h"
#include "kvsession.h"

namespace {
struct YesUi : kvui::RecordingUi {
  YesUi() {
    onMessage = [this](const QString& text, int kind) {
      if (kind != 2) shown << text;
      return int(QMessageBox::Yes);
    };
  }
  QStringList shown;
};

struct DeveloperMode {
  // The variable is set for the scope and unset when the scope ends, so the window must be built
  // inside the scope to see it.
  explicit DeveloperMode(bool on) { qputenv("KELVORA_DEVELOPER", on ? "1" : "0"); }
  ~DeveloperMode() { qunsetenv("KELVORA_DEVELOPER"); }
};
}  // namespace

TEST(ProgramParameterText, ReadOnlyUnlessDeveloperWhoSavesItAsTyped) {
  KvTestSession s;
  YesUi ui;
  s.exec("update SETUP set PGMPARAMETER='<PgmParameter>' where SEQNO=1");
  {
    DeveloperMode off(false);
    QPointer<Tfrm_zpgmparm> w = new Tfrm_zpgmparm;
    EXPECT_EQ(w->edt_parameter->toPlainText(), "<PgmParameter>");
    EXPECT_TRUE(w->edt_parameter->isReadOnly());
    EXPECT_FALSE(w->btn_ok->isVisibleTo(w));
    EXPECT_FALSE(w->btn_ok->isEnabled());
    delete w.data();
  }
  DeveloperMode on(true);
  // The window frees itself when it closes.
  QPointer<Tfrm_zpgmparm> w = new Tfrm_zpgmparm;
  EXPECT_FALSE(w->edt_parameter->isReadOnly());
  EXPECT_TRUE(w->btn_ok->isVisibleTo(w));
  // Quotes, Chinese and a text longer than a string literal may be.
  const QString text = "<PgmParameter>\n  <ZCURMAS\n    FORMCAPTION=\"货币 'x'\"\n    />\n" + QString(40000, 'a') +
                       "\n</PgmParameter>";
  w->edt_parameter->setPlainText(text);
  EXPECT_TRUE(w->RunAction([&] { w->btn_okClick(); }));
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("\n").toStdString();
  EXPECT_EQ(s.scalar("select PGMPARAMETER from SETUP where SEQNO=1").toString(), text);
  delete w.data();
}
