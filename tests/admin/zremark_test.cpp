/*
 * Tests remark handling: the TRemarkRules storage and line-limit rules, the Tfrm_zremark editor
 * used alone and from an entry window, and the reference remarks through their entry window,
 * printed list and launcher. Each test opens a KvTestSession over a test database and seeds rows
 * with SQL. It then drives rules objects or widgets and reads the rows back to check them. Dialogs
 * that open modally are driven through WhenModal, which must be armed before the call that opens
 * the dialog, because that call does not return until the dialog closes. The local Ui answers
 * every message with Yes and records its text, so a test can assert that nothing was shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontComboBox>
#include <QToolButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <functional>

#include "CommonPgm/kvui.h"
#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "admin/frm_zremark.h"
#include "admin/frm_zrmkdtl.h"
#include "admin/frm_zrmkmas1.h"
#include "reports/frm_kvpreview.h"
#include "forms/zlstcomp.h"
#include "shell/zlauncher.h"
#include "forms/frm_zlst.h"
#include "admin/zremark_rules.h"
#include "forms/frm_zdtlmas.h"
#include "forms/zdtl_rules.h"
#include "kvsession.h"
#include "kvwidgettest.h"

namespace {

// Records the text of each message that reaches onMessage and answers Yes to it. A test that
// expects silence can then print everything collected when it fails.
struct Ui : kvui::RecordingUi {
  Ui() {
    // The second argument, the message kind, is ignored, so questions and notices alike land in
    // shown.
    onMessage = [this](const QString& text, int) {
      shown << text;
      return int(QMessageBox::Yes);
    };
  }
  QStringList shown;
};

// A text of `n` characters over several lines, Chinese included.
QString TextOf(int n) {
  // One unit is 8 UTF-16 characters, each Chinese character taking one. For example, TextOf(250)
  // appends 32 units (256 characters) and then cuts the string to 250.
  const QString unit = QStringLiteral("备注 line\n");
  QString s;
  while (s.size() < n) s += unit;
  // The cut can fall inside a unit, so the text may end mid-word. size() counts UTF-16 units, and
  // here that equals the character count.
  s.truncate(n);
  return s;
}

// Runs `steps` on the first visible modal window of type T, once it is up.
template <class T>
void WhenModal(QObject* owner, const std::function<void(T*)>& steps) {
  // Parenting the timer to owner destroys it with the owner if the window never appears. A modal
  // dialog runs a nested event loop, and this timer's 20 ms ticks are what let the test act inside
  // it.
  auto* poll = new QTimer(owner);
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, owner, [poll, steps] {
    auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
    // Ticks keep polling while no modal window is up, while it is still hidden, or while it is of
    // another type.
    if (!w || !w->isVisible()) return;
    // The timer is stopped before the steps run, because steps that click or press keys spin the
    // event loop and would otherwise re-enter here. deleteLater is used because the timer is still
    // inside its own timeout signal.
    poll->stop();
    poll->deleteLater();
    // Makes the dialog the active window, so simulated key presses reach its focused widget.
    QApplication::setActiveWindow(w);
    steps(w);
  });
  poll->start();
}

// An entry window on the support log, whose remark columns the editor fills.
class LogRules : public TDtlMasRules {
 public:
  // Binds the detail rules to one table, ML_SYSLOG keyed on KEYNO. That is enough for the master
  // dataset to hold a log row with remark columns.
  LogRules() : TDtlMasRules(KvContext::Framework()) {
    SetDatasets(NewTable(QStringLiteral("ML_SYSLOG"), {QStringLiteral("KEYNO")}));
  }
};
// Returns its own LogRules from Rules(), so ProcessRemarkField has a master dataset to write the
// remark ID into.
class LogWindow : public Tfrm_zdtlmas {
 public:
  TDtlMasRules& Rules() override { return rules_; }
  LogRules rules_;
};

// Opens the ZSYSLOG document on row L1 in the given status; the row must be inserted before
// Prepare is called.
TDtlHandOver LogHandOver(Tdostatus status) {
  TDtlHandOver h;
  h.PgmID = "ZSYSLOG";
  h.DocID = "ZSYSLOG";
  h.Status = status;
  h.KeyFieldName = "KEYNO";
  h.KeyValue = "L1";
  return h;
}

}  // namespace

// Short texts go in the one insert through F_STRBLOB, from 250 characters
// on through the data set; either way the text comes back as typed and the
// row before it is replaced.
TEST(RemarkRules, SavedInOneStatementBelow250CharactersAndThroughTheDataSetFrom250) {
  KvTestSession s;
  Ui ui;
  // The seeded row is 100 wide, so the later width checks show which width wins.
  s.exec("insert into ML_REMARK2 (REMARKID, REMARKCONTENT, CONTENTWIDTH) values ('R1', 'old', 100)");
  struct Case {
    int length;
    bool oneStatement;
  };
  // 249 and 250 straddle the boundary between the two write paths, and 3000 is a long text on the
  // data-set path.
  for (const Case c : {Case{249, true}, Case{250, false}, Case{3000, false}}) {
    SCOPED_TRACE(c.length);
    // A fresh rules object per case, so SavedInOneStatement reports only this case's save.
    TRemarkRules rules(KvContext::Framework());
    TRemarkRules::Remark r = rules.Load("R1", 0);
    // Load is expected to report 600 although the row holds 100, so with a second argument of 0
    // the stored width is not what comes back.
    EXPECT_EQ(r.width, 600);
    r.text = TextOf(c.length);
    r.fontName = "宋体";
    r.fontSize = 12;
    r.lineLimit = 0;
    r.width = 320;
    // Save returns the existing ID, R1, because the row is replaced rather than added under a new
    // key.
    EXPECT_EQ(rules.Save(r), "R1");
    EXPECT_EQ(rules.SavedInOneStatement(), c.oneStatement);
    const QList<QVariantList> rows = s.rows(
        "select REMARKCONTENT, REMARKFONTNAME, REMARKFONTSIZE, CONTENTWIDTH, FIRSTSTAFF, LASTSTAFF, DESCRIPTION "
        "from ML_REMARK2 where REMARKID='R1'");
    // Exactly one row remains: the old row is deleted and the new one inserted under the same ID.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), TextOf(c.length));
    EXPECT_EQ(rows[0][1].toString(), "宋体");
    EXPECT_EQ(rows[0][2].toInt(), 12);
    EXPECT_EQ(rows[0][3].toInt(), 320);
    // The replaced row is stamped with SUPERVISOR in both staff columns.
    EXPECT_EQ(rows[0][4].toString(), "SUPERVISOR");
    EXPECT_EQ(rows[0][5].toString(), "SUPERVISOR");
    EXPECT_EQ(rows[0][6].toString(), "");
    // Reloading checks the read path as well, including the 3000-character text.
    EXPECT_EQ(rules.Load("R1", 0).text, TextOf(c.length));
  }
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("\n").toStdString();
}

TEST(RemarkRules, WithoutTheFunctionEvenShortTextsGoThroughTheDataSet) {
  KvTestSession s;
  // Dropping the function as owner forces Save onto the data-set path even for a one-character
  // text. Save must still succeed.
  s.server().db().ownerExec("drop function F_STRBLOB");
  TRemarkRules rules(KvContext::Framework());
  // An empty ID makes Load create a new remark that already carries a fresh key.
  TRemarkRules::Remark r = rules.Load("", 0);
  r.text = "短";
  EXPECT_EQ(rules.Save(r), r.id);
  EXPECT_FALSE(rules.SavedInOneStatement());
  EXPECT_EQ(s.scalar("select REMARKCONTENT from ML_REMARK2 where REMARKID='" + r.id + "'").toString(), "短");
}

TEST(RemarkRules, NewRemarkGetsANewKeyAndAnEmptiedOneIsRemoved) {
  KvTestSession s;
  TRemarkRules rules(KvContext::Framework());
  TRemarkRules::Remark r = rules.Load("", 0);
  // The key exists before any save, so the caller can write it into a column straight away.
  ASSERT_FALSE(r.id.isEmpty());
  EXPECT_TRUE(r.text.isEmpty());
  r.text = "first";
  EXPECT_EQ(rules.Save(r), r.id);
  EXPECT_EQ(s.scalar("select count(*) from ML_REMARK2 where REMARKID='" + r.id + "'").toInt(), 1);
  // A null text and a whitespace-only one both count as empty. Save then returns an empty ID and
  // removes the row.
  for (const QString emptied : {QString(), QStringLiteral(" \n ")}) {
    r.text = emptied;
    EXPECT_EQ(rules.Save(r), "");
    EXPECT_EQ(s.scalar("select count(*) from ML_REMARK2 where REMARKID='" + r.id + "'").toInt(), 0);
  }
}

// Delete and insert are one transaction: a refused insert (a font name
// longer than the column) leaves the old remark where it was.
TEST(RemarkRules, RefusedWriteKeepsTheOldRemark) {
  KvTestSession s;
  Ui ui;
  s.exec("insert into ML_REMARK2 (REMARKID, REMARKCONTENT, CONTENTWIDTH) values ('R1', '旧的', 100)");
  // The lengths 10 and 400 put the refused write on each of the two paths.
  for (const int length : {10, 400}) {
    SCOPED_TRACE(length);
    TRemarkRules rules(KvContext::Framework());
    TRemarkRules::Remark r = rules.Load("R1", 0);
    r.text = TextOf(length);
    // A 40-character font name does not fit its column, so the insert fails after the delete has
    // already run inside the same transaction.
    r.fontName = QString(40, QLatin1Char('F'));
    // The failure surfaces as zsub::Abort, not as a UserError.
    EXPECT_THROW(rules.Save(r), zsub::Abort);
    EXPECT_EQ(s.scalar("select REMARKCONTENT from ML_REMARK2 where REMARKID='R1'").toString(), "旧的");
  }
  // Two messages in all for the two refused saves, so the failure is shown to the user as well as
  // thrown.
  EXPECT_EQ(ui.shown.size(), 2);
}

TEST(RemarkRules, ReferenceTakesItsLookAndGoesBelowTheText) {
  KvTestSession s;
  s.exec("insert into ML_REMARK (REMARKID, REMARKCONTENT, CONTENTWIDTH, REMARKFONTNAME, REMARKFONTSIZE) "
         "values ('REF1', '参考', 200, 'Serif', 14)");
  TRemarkRules rules(KvContext::Framework());
  TRemarkRules::Remark ref;
  // ReadReference reads ML_REMARK, the reference table, and returns false for an ID that is not
  // there.
  EXPECT_FALSE(rules.ReadReference("NONE", &ref));
  ASSERT_TRUE(rules.ReadReference("REF1", &ref));
  TRemarkRules::Remark r;
  r.text = "mine\nsecond";
  // ApplyReference appends the reference text on a new line after the existing text, and takes
  // over its font name, size and width.
  TRemarkRules::ApplyReference(r, ref);
  EXPECT_EQ(r.text, "mine\nsecond\n参考");
  EXPECT_EQ(r.fontName, "Serif");
  EXPECT_EQ(r.fontSize, 14);
  EXPECT_EQ(r.width, 200);
  TRemarkRules::Remark empty;
  // With no text of its own, the remark gets the reference text with no leading line break.
  TRemarkRules::ApplyReference(empty, ref);
  EXPECT_EQ(empty.text, "参考");
}

TEST(RemarkRules, EnterUnderALineLimit) {
  struct Case {
    const char* text;
    int caret;
    int limit;
    bool insert;
    int caretAfter;
  };
  // The caret is a character offset into the text, and a limit of 0 means no limit. For example,
  // with "a\nb\nc", caret 1 and limit 3, the text already has three lines, so no line is inserted
  // and the caret jumps past the line break to 2.
  const Case cases[] = {
      {"a\nb\nc", 5, 0, true, 5},   // no limit
      {"a\nb", 3, 3, true, 3},      // below the limit
      {"a\nb\nc", 5, 3, false, 5},  // at the limit, last line: stays
      {"a\nb\nc", 1, 3, false, 2},  // moves to the next line's start
      {"a\nb\nc", 3, 3, false, 4},
      {"a\nb\nc\nd", 5, 3, false, 5},  // beyond the limit: not into line 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SCOPED_TRACE(c.caret);
    // OnEnter is static and pure: it only reports whether to insert a line and where the caret
    // goes, and the editor acts on that.
    const TRemarkRules::EnterResult r = TRemarkRules::OnEnter(c.text, c.caret, c.limit);
    EXPECT_EQ(r.insertLine, c.insert);
    EXPECT_EQ(r.caret, c.caretAfter);
  }
}

TEST(RemarkRules, CopyOfAMissingRemarkIsEmpty) {
  KvTestSession s;
  s.exec("insert into ML_REMARK2 (REMARKID, REMARKCONTENT) values ('R1', 'x')");
  // Copying an unknown ID gives an empty ID rather than an error.
  EXPECT_EQ(zsub::CopyRemark("NOSUCH"), "");
  const QString copy = zsub::CopyRemark("R1");
  // The copy gets its own new ID, and its row holds the same content.
  EXPECT_FALSE(copy.isEmpty());
  EXPECT_EQ(s.scalar("select REMARKCONTENT from ML_REMARK2 where REMARKID='" + copy + "'").toString(), "x");
}

TEST(RemarkEditor, FourthEnterInAThreeLineRemarkAddsNoLine) {
  KvTestSession s;
  Tfrm_zremark w;
  w.Setup("", 0, true);
  // The limit is set before any typing, because the editor consults it on each Return.
  w.spn_linelimit->setValue(3);
  w.mem_content->setPlainText("one\ntwo");
  w.mem_content->moveCursor(QTextCursor::End);
  // The text has two lines, so Return is allowed and starts the third line.
  Press(w.mem_content, Qt::Key_Return);
  EXPECT_EQ(w.mem_content->toPlainText(), "one\ntwo\n");
  Press(w.mem_content, 0, Qt::NoModifier, "x");
  // Now three lines with the caret at the end of the last one, so Return inserts nothing and the
  // text stays the same.
  Press(w.mem_content, Qt::Key_Return);
  EXPECT_EQ(w.mem_content->toPlainText(), "one\ntwo\nx");
}

// An entry window opens the editor on its remark column: a save while the
// record is edited writes the new remark's ID into the column; a viewed
// record gets a read-only editor.
TEST(RemarkEditor, EntryWindowTakesTheSavedRemarkID) {
  KvTestSession s;
  Ui ui;
  // The log row must exist before Prepare opens it for edit.
  s.exec("insert into ML_SYSLOG (KEYNO, STATUS) values ('L1', 'O')");
  LogWindow w;
  w.Rules().Prepare(LogHandOver(Tdostatus::doEdit));
  TdbOClientDataset* log = w.Rules().Master();
  QString status, id;
  int width = 0;
  // Armed before ProcessRemarkField, which blocks while the editor is open; the captured values
  // are checked after it returns.
  WhenModal<Tfrm_zremark>(&w, [&](Tfrm_zremark* e) {
    status = e->StatusText(0);
    width = e->trk_width->value();
    id = e->edt_remarkid->text();
    e->mem_content->setPlainText("问题 one");
    // Ctrl+Return saves and closes the editor, as the stored content below shows.
    Press(e->mem_content, Qt::Key_Return, Qt::ControlModifier);
  });
  // Returns true after a save. A width of 0 makes the editor open at 600.
  EXPECT_TRUE(w.ProcessRemarkField(log, "RemarkID", 0));
  EXPECT_EQ(status, "Edit Mode");
  EXPECT_EQ(width, 600);
  ASSERT_FALSE(id.isEmpty());
  // The column now holds the ID the editor showed, the one generated for the new remark.
  EXPECT_EQ(log->AsString("REMARKID"), id);
  EXPECT_EQ(s.scalar("select REMARKCONTENT from ML_REMARK2 where REMARKID='" + id + "'").toString(), "问题 one");

  // Emptied: the column loses its remark.
  WhenModal<Tfrm_zremark>(&w, [&](Tfrm_zremark* e) {
    EXPECT_EQ(e->edt_remarkid->text(), id);
    EXPECT_EQ(e->mem_content->toPlainText(), "问题 one");
    e->mem_content->clear();
    e->btn_save->click();
  });
  EXPECT_TRUE(w.ProcessRemarkField(log, "RemarkID", 300));
  EXPECT_EQ(log->AsString("REMARKID"), "");
  // Clearing the text removes the remark row as well as emptying the column, so the table is
  // empty.
  EXPECT_EQ(s.scalar("select count(*) from ML_REMARK2").toInt(), 0);
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("\n").toStdString();
}

TEST(RemarkEditor, ViewedRecordOpensAReadOnlyEditor) {
  KvTestSession s;
  s.exec("insert into ML_REMARK2 (REMARKID, REMARKCONTENT, CONTENTWIDTH) values ('R7', 'seen', 100)");
  s.exec("insert into ML_SYSLOG (KEYNO, STATUS, REMARKID) values ('L1', 'O', 'R7')");
  LogWindow w;
  w.Rules().Prepare(LogHandOver(Tdostatus::doView));
  QString status;
  bool saveEnabled = true, readOnly = false;
  int width = 0;
  WhenModal<Tfrm_zremark>(&w, [&](Tfrm_zremark* e) {
    status = e->StatusText(0);
    saveEnabled = e->btn_save->isEnabled();
    readOnly = e->mem_content->isReadOnly();
    width = e->trk_width->value();
    // Escape closes the editor without saving.
    Press(e, Qt::Key_Escape);
  });
  // Returns false when nothing was saved. The 250 passed in is what the editor shows as its width,
  // not the stored 100.
  EXPECT_FALSE(w.ProcessRemarkField(w.Rules().Master(), "RemarkID", 250));
  EXPECT_EQ(status, "View Mode only");
  EXPECT_FALSE(saveEnabled);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(width, 250);
  // The column keeps its original ID.
  EXPECT_EQ(w.Rules().Master()->AsString("REMARKID"), "R7");
}

namespace {

// Opens the ZRMKDTL document under ZRMKMAS keyed on REMARKID; an empty key is for insert.
TDtlHandOver RemarkHandOver(Tdostatus status, const QVariant& key = {}) {
  TDtlHandOver h;
  h.PgmID = "ZRMKMAS";
  h.DocID = "ZRMKDTL";
  h.Status = status;
  h.KeyFieldName = "REMARKID";
  h.KeyValue = key;
  h.Caption = "Remark Reference Maintenance";
  return h;
}

}  // namespace

// A new reference remark starts 600 wide and stores the font chosen; a
// taken ID or a long description is refused; a saved row keeps its ID.
TEST(RemarkReference, NewRowDefaultsAndTheRowRules) {
  KvTestSession s;
  // The expected refusal texts are those produced for session language E.
  s.m1().SessionLanguage = "E";
  s.exec("insert into ML_REMARK (REMARKID, REMARKCONTENT, CONTENTWIDTH) values ('TAKEN', 'x', 100)");
  Tfrm_zdtl host;
  host.Prepare(RemarkHandOver(Tdostatus::doInsert));
  // The cast yields null if the host built another window class, so the assertion stops the test
  // before any dereference.
  auto* w = qobject_cast<Tfrm_zrmkdtl*>(host.EntryWindow());
  ASSERT_NE(w, nullptr);
  TdbOClientDataset* m = w->Rules().Master();
  EXPECT_EQ(m->AsInteger("CONTENTWIDTH"), 600);
  EXPECT_EQ(w->trk_width->value(), 600);
  EXPECT_TRUE(w->cmb_font->isEnabled());
  // A new row already holds a font name chosen by the window, and the saved row must keep it.
  const QString chosenFont = m->AsString("REMARKFONTNAME");
  EXPECT_FALSE(chosenFont.isEmpty());

  struct Case {
    const char* id;
    QString description;
    const char* message;
  };
  // A taken ID and a 31-character description, one past the 30 allowed, are each refused with the
  // message shown.
  const Case refused[] = {
      {"TAKEN", "d", "Input Field: 'RemarkID' value already exists, try again!"},
      {"NEW1", QString(31, QLatin1Char('d')), "Input Field: 'Description' may have at most 30 characters!"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.id);
    Type(w->edt_remarkid, c.id);
    m->SetFieldValue("DESCRIPTION", c.description);
    m->SetFieldValue("REMARKCONTENT", "text");
    try {
      w->Rules().Save();
      ADD_FAILURE() << "saved";
    } catch (const zsub::UserError& e) {
      EXPECT_EQ(e.text(), c.message);
    }
    // Both the box and the field are cleared, so the next case starts with no ID.
    w->edt_remarkid->clear();
    m->SetFieldValue("REMARKID", QVariant());
  }
  Type(w->edt_remarkid, "NEW1");
  m->SetFieldValue("DESCRIPTION", "说明");
  // The text goes through the memo, so the window's own binding has to carry it into
  // REMARKCONTENT.
  w->mem_content->setPlainText("第一行\nsecond");
  w->Rules().Save();
  const QList<QVariantList> rows =
      s.rows("select CONTENTWIDTH, REMARKCONTENT, REMARKFONTNAME, FIRSTSTAFF, LASTUPDATE from ML_REMARK "
             "where REMARKID='NEW1'");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][0].toInt(), 600);
  EXPECT_EQ(rows[0][1].toString(), "第一行\nsecond");
  EXPECT_EQ(rows[0][2].toString(), chosenFont);
  EXPECT_EQ(rows[0][3].toString(), "SUPERVISOR");
  // LASTUPDATE is stamped on save.
  EXPECT_FALSE(rows[0][4].isNull());

  // Editing: the ID cannot be typed, and a changed ID is refused by the table rule.
  Tfrm_zdtl edit;
  edit.Prepare(RemarkHandOver(Tdostatus::doEdit, "NEW1"));
  auto* e = qobject_cast<Tfrm_zrmkdtl*>(edit.EntryWindow());
  ASSERT_NE(e, nullptr);
  // Either read-only or disabled is accepted as the ID not being typeable.
  EXPECT_TRUE(e->edt_remarkid->isReadOnly() || !e->edt_remarkid->isEnabled());
  // The table rule is checked through the shared cds_remark dataset, so the refusal comes from its
  // Post, not from the window.
  Tzdm_master::Instance()->cds_remark->SetSqlText("select * from ML_REMARK where REMARKID='NEW1'");
  TdbOClientDataset* shared = Tzdm_master::Instance()->cds_remark;
  // The server table name is set so that Post targets ML_REMARK.
  shared->ServerTableName = "ML_REMARK";
  ASSERT_TRUE(shared->Open());
  shared->Edit();
  shared->SetFieldValue("REMARKID", "RENAMED");
  EXPECT_THROW(shared->Post(), zsub::UserError);
  // The shared dataset is a singleton, so it is cancelled and closed rather than left in edit
  // state.
  shared->Cancel();
  shared->Close();
}

// The document remark editor's reference button picks a remark through the
// reference list and appends it below the text, in its font and width.
TEST(RemarkReference, EditorAppendsThePickedReference) {
  KvTestSession s;
  Ui ui;
  s.exec("insert into ML_REMARK (REMARKID, DESCRIPTION, REMARKCONTENT, CONTENTWIDTH, REMARKFONTNAME, "
         "REMARKFONTSIZE) values ('REF1', 'Greeting', '此致敬礼', 240, 'Serif', 15)");
  Tfrm_zremark w;
  w.Setup("", 0, true);
  w.mem_content->setPlainText("Dear Sir");
  QString listCaption;
  // Armed before the button click, which blocks while the reference list is open.
  WhenModal<Tfrm_zlst>(&w, [&](Tfrm_zlst* list) {
    listCaption = list->DesignCaption();
    // Ctrl+Return picks the current row of the list, the only remark seeded.
    Press(list, Qt::Key_Return, Qt::ControlModifier);
  });
  // A partial ID; after the pick the box holds the full REF1.
  w.edt_reference->setText("REF");
  w.btn_reference->click();
  EXPECT_EQ(listCaption, "Remark Reference Search");
  EXPECT_EQ(w.edt_reference->text(), "REF1");
  EXPECT_EQ(w.mem_content->toPlainText(), "Dear Sir\n此致敬礼");
  EXPECT_EQ(w.trk_width->value(), 240);
  // The reference's font size is applied to the memo as well as its width to the slider.
  EXPECT_EQ(w.mem_content->font().pointSize(), 15);
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("\n").toStdString();
}

namespace {

// Catches the preview a screen run opens.
struct Previews {
  QList<kvreport::KvReportPages> shown;
  Tfrm_kvpreview::ShowHook previous;
  Previews() {
    // SetShowHook returns the hook it replaces, kept so the destructor can put it back for later
    // tests. Returning 0 stands for the preview having been closed.
    previous = Tfrm_kvpreview::SetShowHook([this](const kvreport::KvReportPages& p, const QString&) {
      shown << p;
      return 0;
    });
  }
  ~Previews() { Tfrm_kvpreview::SetShowHook(previous); }
};

}  // namespace

// Each remark's text prints in its own size, in a box as wide as its width
// (pixels at 96 dpi in millimetres); only the remarks of the range print.
TEST(RemarkReferenceList, PrintsEachTextAtItsSizeAndWidth) {
  KvTestSession s;
  s.m1().SessionLanguage = "E";
  kvui::RecordingUi ui;
  s.exec("insert into ML_REMARK (REMARKID, DESCRIPTION, REMARKCONTENT, CONTENTWIDTH, REMARKFONTNAME, REMARKFONTSIZE, "
         "LINELIMIT) values ('A1', 'Narrow', 'narrow text', 96, 'Serif', 14, 2)");
  s.exec("insert into ML_REMARK (REMARKID, DESCRIPTION, REMARKCONTENT, CONTENTWIDTH, REMARKFONTNAME, REMARKFONTSIZE, "
         "LINELIMIT) values ('B1', 'Wide', 'wide text', 300, '', 0, 0)");
  s.exec("insert into ML_REMARK (REMARKID, DESCRIPTION, REMARKCONTENT, CONTENTWIDTH) values ('C1', 'Out', 'out', 50)");
  Previews previews;
  Tfrm_zrmkmas1 w;
  w.edt_remarkfrom->setText("A1");
  w.edt_remarkto->setText("B1");
  // Output 0 sends the report to the show hook, as the single captured preview confirms.
  w.SelectOutput(0);
  ASSERT_TRUE(w.Produce());
  ASSERT_EQ(previews.shown.size(), 1);
  const kvreport::KvReportPages& pages = previews.shown[0];
  QStringList texts;
  // All pages' texts are flattened, so a label is found whatever page it lands on.
  for (const QStringList& page : pages.texts) texts << page;
  for (const char* expected : {"REMARK REFERENCE LIST", "Remark Code", "Description / Remark Content", "Width",
                               "Font Name", "Size", "Line Limit", "A1", "Narrow", "Serif", "B1", "Wide"})
    EXPECT_TRUE(texts.contains(expected)) << expected;
  EXPECT_FALSE(texts.contains("out"));
  // About 2.835 points per millimetre.
  constexpr double kPtPerMm = 72.0 / 25.4;
  auto item = [&](const QString& text) {
    for (const auto& page : pages.items)
      for (const kvreport::KvPageItem& i : page)
        if (i.text == text) return i;
    ADD_FAILURE() << text.toStdString();
    return kvreport::KvPageItem();
  };
  const kvreport::KvPageItem narrow = item("narrow text");
  // 96 pixels at 96 dpi is one inch, 25.4 mm, or about 72 points.
  EXPECT_NEAR(narrow.rectPt.width(), 25.4 * kPtPerMm, 0.5);
  EXPECT_EQ(narrow.fontPt, 14);
  const kvreport::KvPageItem wide = item("wide text");
  // 300 pixels is 300/96 × 25.4 ≈ 79.38 mm, or about 225 points.
  EXPECT_NEAR(wide.rectPt.width(), 79.38 * kPtPerMm, 0.5);
  // B1 stores size 0 and no font name, and it prints at 9 points.
  EXPECT_EQ(wide.fontPt, 9);

  Tfrm_zrmkmas1 wrong;
  wrong.edt_remarkfrom->setText("Z");
  wrong.edt_remarkto->setText("A");
  // From Z to A is a reversed range: Produce refuses it and returns false.
  EXPECT_FALSE(wrong.Produce());
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().text, "Input Range Error!");
}

// From the menu: the reference remark list shows the remarks, with New and
// the report allowed.
TEST(RemarkReference, ListOpensFromTheLauncher) {
  KvTestSession s;
  Ui ui;
  s.exec("insert into ML_REMARK (REMARKID, REMARKCONTENT, CONTENTWIDTH) values ('REF1', 'x', 100)");
  bool opened = false;
  // The hook replaces opening the list and receives the component. The previous hook is restored
  // right after the launch.
  const auto previous = SetOpenListHook([&](Tfrm_zlstcomp* comp) {
    opened = true;
    // A list window is built over the component only so its buttons can be checked.
    Tfrm_zlst w(comp);
    // One record, the single seeded reference.
    EXPECT_EQ(comp->MasterData->DataSet->RecordCount(), 1);
    EXPECT_TRUE(w.btn_report->isEnabled());
    EXPECT_TRUE(w.btn_new->isEnabled());
    return 0;
  });
  LaunchProgram("ZRMKMAS");
  SetOpenListHook(previous);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("|").toStdString();
}
