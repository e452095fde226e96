/*
 * Exercises the widget helpers with real Qt widgets: message-box specs and ShowMsg, a choice box,
 * modal forms, read-only greying of data-bound controls, range checks that move focus, tab-order
 * focus, signal handlers, parameter types and JPEG loading. All widget cases share one
 * QApplication, made on first use by the fixture. Modal boxes are answered by a zero-delay QTimer.
 * It fires once the box's own event loop is running, finds the active modal widget, and clicks a
 * button or sends Escape. A control counts as data-bound when its kDataFieldProperty names a
 * field.
 */
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/zsub_ui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <set>

using namespace zsub;

namespace {

// One application for the whole run; never destroyed, as widgets may outlive a test.
class Widgets : public ::testing::Test {
 protected:
  // argc and argv are static because QApplication requires them to stay valid for as long as the
  // application object exists.
  static void SetUpTestSuite() {
    if (!QApplication::instance()) {
      static int argc = 1;
      static char name[] = "test_CommonPgm";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
    }
  }
};

// Makes a line edit bound to the named field, the mark that SetControlsReadOnly looks for.
QLineEdit* BoundEdit(QWidget* parent, const char* field) {
  auto* e = new QLineEdit(parent);
  e->setProperty(kDataFieldProperty, field);
  return e;
}

}  // namespace

// Kinds 0 to 4 give information, error, question, warning and plain boxes. Only the question box
// has Yes and No, with Escape meaning No, and every kind defaults to Yes.
TEST(MsgBoxForKind, IconsButtonsAndTitles) {
  struct Case {
    int kind;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton escape;
  };
  const Case cases[] = {
      {0, QMessageBox::Information, QMessageBox::Yes, QMessageBox::Yes},
      {1, QMessageBox::Critical, QMessageBox::Yes, QMessageBox::Yes},
      {2, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
      {3, QMessageBox::Warning, QMessageBox::Yes, QMessageBox::Yes},
      {4, QMessageBox::NoIcon, QMessageBox::Yes, QMessageBox::Yes},
  };
  for (const Case& c : cases) {
    const MsgBoxSpec s = MsgBoxForKind(c.kind);
    EXPECT_TRUE(s.shown) << c.kind;
    EXPECT_EQ(s.icon, c.icon) << c.kind;
    EXPECT_EQ(s.buttons, c.buttons) << c.kind;
    EXPECT_EQ(s.defaultButton, QMessageBox::Yes) << c.kind;
    EXPECT_EQ(s.escapeButton, c.escape) << c.kind;
  }
  // With no language argument the title is Chinese; passing "E" gives the English title.
  EXPECT_EQ(MsgBoxForKind(1).title, QStringLiteral("错误"));
  EXPECT_EQ(MsgBoxForKind(1, "E").title, "Error");
  // Kinds 7 and -1 produce a spec marked as not shown.
  EXPECT_FALSE(MsgBoxForKind(7).shown);
  EXPECT_FALSE(MsgBoxForKind(-1).shown);
}

TEST_F(Widgets, ShowMsgReturnsTheButtonPressed) {
  // Kind 7 shows nothing, so not even a hook hears of it.
  int heard = 0;
  {
    // While the hook lives it answers in place of a box, and its return value becomes ShowMsg's
    // result.
    ScopedShowMsgHook hook([&](const QString& text, int kind) {
      ++heard;
      EXPECT_EQ(text, "Save?");
      EXPECT_EQ(kind, 2);
      return int(QMessageBox::No);
    });
    // A kind that is not shown returns 0 without reaching the hook.
    EXPECT_EQ(ShowMsg("nothing", 7), 0);
    EXPECT_EQ(ShowMsg("Save?", 2), QMessageBox::No);
  }
  EXPECT_EQ(heard, 1);

  // A real box of the program's UI, answered by clicking No.
  KvWidgetUi ui;
  // Install returns the UI it replaces, which is put back at the end of the case.
  KvUi* const before = kvui::Install(&ui);
  QString shownText;
  // With zero delay the lambda runs inside the box's event loop, after the box has become the
  // active modal widget.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shownText = box->text();
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(ShowMsg(QStringLiteral("你确定要现在关闭吗 ?"), 2), QMessageBox::No);
  EXPECT_EQ(shownText, QStringLiteral("你确定要现在关闭吗 ?"));
  kvui::Install(before);
}

TEST_F(Widgets, ChoiceQuestionAnswersTheButtonIndexOrNothingWhenClosed) {
  KvWidgetUi ui;
  // Each round: the caption to click (empty: Esc), the answer expected.
  const struct {
    QString click;
    int answer;
  } rounds[] = {{"Yes", 0}, {"All", 2}, {"", -1}};
  for (const auto& r : rounds) {
    QStringList shown;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      // Only visible buttons are gathered, to check that exactly the three given captions were
      // offered.
      for (QAbstractButton* b : box->buttons())
        if (b->isVisible()) shown << b->text();
      if (r.click.isEmpty()) {
        // Escape closes the box without a choice, which Choose reports as -1.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &esc);
        return;
      }
      for (QAbstractButton* b : box->buttons())
        if (b->text() == r.click) b->click();
    });
    // Choose returns the index of the clicked caption in the list given: Yes is 0 and All is 2.
    EXPECT_EQ(ui.Choose("Send Jobs to Printer", {"Yes", "Abort", "All"}), r.answer) << r.click.toStdString();
    // Sorted because the box may lay out its buttons in a different order from the list.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Abort", "All", "Yes"}));
  }
}

TEST_F(Widgets, ShowModalFormFreesTheWindow) {
  QPointer<QDialog> made;
  // ShowModalForm calls the factory under an override cursor, runs the dialog modally, returns its
  // result code and frees the window. The QPointer turns null once the dialog is gone.
  const int result = ShowModalForm([&] {
    EXPECT_NE(QApplication::overrideCursor(), nullptr);  // hourglass while creating
    auto* d = new QDialog;
    made = d;
    // The accept is queued on the dialog, so it fires only after the modal loop has started.
    QTimer::singleShot(0, d, &QDialog::accept);
    return d;
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_TRUE(made.isNull());
  // The override cursor is removed again once the form has closed.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // A window that frees itself on close is not freed twice.
  EXPECT_EQ(ShowModalForm([] {
              auto* d = new QDialog;
              d->setAttribute(Qt::WA_DeleteOnClose);
              QTimer::singleShot(0, d, &QDialog::reject);
              return d;
            }),
            QDialog::Rejected);

  // A factory that throws lets the UserError through, and the cursor is still restored.
  EXPECT_THROW(ShowModalForm([]() -> QDialog* { throw UserError("no window"); }), UserError);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// SetControlsReadOnly looks only at direct children of the panel. A bound control is disabled when
// its field is read-only; a bound line edit or combo box is also disabled when it is itself
// read-only, but a check box goes by its field alone. Unbound controls and labels keep whatever
// state they had.
TEST_F(Widgets, SetControlsReadOnlyGreysWhatCannotChange) {
  QWidget panel;
  // AMOUNT is read-only here but not in the second call, which shows that the greying is undone.
  const std::set<QString> readOnlyFields{"KEYNO", "CALCAMT", "FLAG", "AMOUNT"};
  auto fieldRO = [&](const QString& f) { return readOnlyFields.count(f) > 0; };

  QLineEdit* key = BoundEdit(&panel, "KEYNO");        // field read-only
  QLineEdit* calc = BoundEdit(&panel, "CALCAMT");     // calculated field
  QLineEdit* name = BoundEdit(&panel, "NAME");        // writable
  QLineEdit* locked = BoundEdit(&panel, "REMARK");    // the box itself read-only
  locked->setReadOnly(true);
  auto* plain = new QLineEdit(&panel);                // not data-aware
  plain->setReadOnly(true);
  auto* flag = new QCheckBox(&panel);
  flag->setProperty(kDataFieldProperty, "FLAG");
  auto* active = new QCheckBox(&panel);
  active->setProperty(kDataFieldProperty, "ACTIVE");
  active->setProperty("readOnly", true);  // a check box goes by its field only
  auto* combo = new QComboBox(&panel);
  combo->setProperty(kDataFieldProperty, "STATUS");
  combo->setProperty("readOnly", true);
  auto* amount = new QDoubleSpinBox(&panel);
  amount->setProperty(kDataFieldProperty, "AMOUNT");
  auto* total = new QDoubleSpinBox(&panel);  // unbound currency editor keeps its state
  total->setEnabled(false);
  auto* label = new QLabel("x", &panel);
  label->setEnabled(false);
  auto* group = new QGroupBox(&panel);
  QLineEdit* nested = BoundEdit(group, "KEYNO");  // not placed directly in the panel

  SetControlsReadOnly(&panel, fieldRO);
  EXPECT_FALSE(key->isEnabled());
  EXPECT_FALSE(calc->isEnabled());
  EXPECT_TRUE(name->isEnabled());
  EXPECT_FALSE(locked->isEnabled());
  EXPECT_TRUE(plain->isEnabled());
  EXPECT_FALSE(flag->isEnabled());
  EXPECT_TRUE(active->isEnabled());
  EXPECT_FALSE(combo->isEnabled());
  EXPECT_FALSE(amount->isEnabled());
  EXPECT_FALSE(total->isEnabled());
  EXPECT_TRUE(label->isEnabled());
  EXPECT_TRUE(nested->isEnabled());
  // Greyed controls get a different base colour from editable ones.
  EXPECT_NE(key->palette().color(QPalette::Base), name->palette().color(QPalette::Base));

  // Once the amount may change again it comes back, colour and all.
  SetControlsReadOnly(&panel, [](const QString&) { return false; });
  EXPECT_TRUE(amount->isEnabled());
  EXPECT_TRUE(key->isEnabled());
  EXPECT_EQ(key->palette().color(QPalette::Base), name->palette().color(QPalette::Base));
}

// CheckRange throws on a reversed text range and moves focus to the From edit, while
// CheckDateRange moves it to the second date edit. B to A is refused and B to C passes.
TEST_F(Widgets, RangeChecksFocusTheEditAndRaise) {
  QWidget window;
  auto* from = new QLineEdit("B", &window);
  auto* to = new QLineEdit("A", &window);
  try {
    CheckRange(from, to, false);
    ADD_FAILURE() << "reversed range accepted";
  } catch (const UserError& e) {
    EXPECT_EQ(e.text(), "Input Range Error!");
  }
  EXPECT_EQ(window.focusWidget(), from);
  to->setText("C");
  EXPECT_NO_THROW(CheckRange(from, to, false));

  auto* d1 = new QDateEdit(QDate(2011, 5, 2), &window);
  auto* d2 = new QDateEdit(QDate(2011, 5, 1), &window);
  try {
    CheckDateRange(d1, d2);
    ADD_FAILURE() << "reversed dates accepted";
  } catch (const UserError& e) {
    EXPECT_EQ(e.text(), "\"From\" Date must be greater than \"To\" Date!");
  }
  EXPECT_EQ(window.focusWidget(), d2);
  d2->setDate(QDate(2011, 5, 2));
  EXPECT_NO_THROW(CheckDateRange(d1, d2));
}

// FocusNext follows the tab order from the focused widget. It skips the disabled b and the label
// that takes no focus, and wraps from c back to a.
TEST_F(Widgets, FocusMovesAsTabDoes) {
  QWidget window;
  auto* a = new QLineEdit(&window);
  auto* b = new QLineEdit(&window);
  auto* c = new QLineEdit(&window);
  auto* label = new QLabel("no focus", &window);
  b->setEnabled(false);
  ASSERT_TRUE(TryFocus(a));
  FocusNext(&window);
  EXPECT_EQ(window.focusWidget(), c);
  FocusNext(&window);
  EXPECT_EQ(window.focusWidget(), a);  // wraps round, skipping the label
  // TryFocus returns false for a disabled widget or one that takes no focus, and leaves focus
  // where it was.
  EXPECT_FALSE(TryFocus(b));
  EXPECT_FALSE(TryFocus(label));
  EXPECT_EQ(window.focusWidget(), a);
}

// SetEventHandler connects by signal name and drops the handler it set earlier on that signal, so
// the first counter stays at 1. nullptr removes the handler, and an unknown signal name returns
// false.
TEST_F(Widgets, SetEventHandlerReplacesTheEarlierHandler) {
  QPushButton button;
  int first = 0, second = 0;
  ASSERT_TRUE(SetEventHandler(&button, "clicked", [&] { ++first; }));
  button.click();
  ASSERT_TRUE(SetEventHandler(&button, "clicked", [&] { ++second; }));
  button.click();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  ASSERT_TRUE(SetEventHandler(&button, "clicked", nullptr));
  button.click();
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(SetEventHandler(&button, "noSuchSignal", [] {}));
}

TEST_F(Widgets, ParamTypeAndPicture) {
  QWidget w;
  auto* radios = new QGroupBox(&w);
  new QRadioButton("a", radios);
  // Line edits map to String; combo boxes, spin boxes and a group box of radio buttons to Integer;
  // date and date-time edits to Date; check boxes to Boolean. A label gets back the fallback
  // passed in.
  const std::pair<QWidget*, const char*> cases[] = {
      {new QLineEdit(&w), "String"},   {new QComboBox(&w), "Integer"},
      {new QSpinBox(&w), "Integer"},   {radios, "Integer"},
      {new QDateEdit(&w), "Date"},     {new QDateTimeEdit(&w), "Date"},
      {new QCheckBox(&w), "Boolean"},  {new QLabel(&w), "unchanged"},
  };
  for (const auto& [control, expected] : cases)
    EXPECT_EQ(GetParamType(control, "unchanged"), expected) << control->metaObject()->className();

  QLabel picture;
  // An 8x8 blue image saved as JPEG must load into the label. Bytes that are not a JPEG leave the
  // label with no pixmap, clearing the earlier picture.
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray jpeg;
  QBuffer buf(&jpeg);
  buf.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buf, "JPEG"));
  LoadJpegField(jpeg, &picture);
  EXPECT_FALSE(picture.pixmap().isNull());
  LoadJpegField("broken", &picture);
  EXPECT_TRUE(picture.pixmap().isNull());
}
