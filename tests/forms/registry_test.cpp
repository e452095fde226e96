/*
 * Checks the registry that creates program windows by class name. KV_REGISTER_WINDOW adds a window
 * class at load time. CreateProgramWindow builds the class name from a unit name and throws a
 * UserError for an unknown one. Lookups ignore letter case and outer spaces; registering a name
 * that differs only in case replaces the existing factory.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QRegularExpression>

#include "CommonPgm/zsub_error.h"
#include "forms/zregistry.h"
#include "forms/zsimple.h"

// A window registered the way every window unit does it.
class Tfrm_kvtestwin : public Tfrm_zsimple {
  Q_OBJECT
 public:
  // The unit name passed here is what UnitName() later returns.
  explicit Tfrm_kvtestwin(QWidget* parent = nullptr) : Tfrm_zsimple(parent, "KVTESTWIN") {}
};
KV_REGISTER_WINDOW(Tfrm_kvtestwin)

using kvforms::TWindowRegistry;

TEST(WindowRegistry, FindsProgramWindowsWithoutRegardToCase) {
  TWindowRegistry& r = TWindowRegistry::Instance();
  EXPECT_TRUE(r.IsRegistered("Tfrm_kvtestwin"));
  EXPECT_TRUE(r.IsRegistered("TFRM_KVTESTWIN"));
  EXPECT_TRUE(r.ClassNames().contains("Tfrm_kvtestwin"));

  // The "Tfrm_" prefix is added to the unit name, and the lookup ignores case.
  QPointer<QDialog> w = kvforms::CreateProgramWindow("kvTestWin");
  ASSERT_FALSE(w.isNull());
  EXPECT_NE(qobject_cast<Tfrm_kvtestwin*>(w), nullptr);
  EXPECT_EQ(qobject_cast<Tfrm_zform*>(w)->UnitName(), "KVTESTWIN");
  delete w;

  QWidget parent;
  // Leading and trailing spaces in the name are ignored, and the parent is passed on to the
  // created window.
  QDialog* child = r.Create(" tfrm_kvtestwin ", &parent);
  EXPECT_EQ(child->parentWidget(), &parent);
}

TEST(WindowRegistry, UnknownClassFails) {
  try {
    kvforms::CreateProgramWindow("NOSUCH");
    FAIL() << "no error";
  } catch (const zsub::UserError& e) {
    EXPECT_EQ(e.text(), "Class Tfrm_NOSUCH not found");
  }
}

TEST(WindowRegistry, ReplaceAndRemove) {
  TWindowRegistry& r = TWindowRegistry::Instance();
  int made = 0;
  r.Register("Tfrm_kvtemp", [&](QWidget* p) {
    ++made;
    return new QDialog(p);
  });
  // Only the second factory runs, which shows that it replaced the first rather than being added
  // beside it.
  r.Register("TFRM_KVTEMP", [&](QWidget* p) {
    made += 10;
    return new QDialog(p);
  });
  delete r.Create("tfrm_kvtemp");
  EXPECT_EQ(made, 10);
  // One name remains, whatever its letter case.
  EXPECT_EQ(r.ClassNames().filter(QRegularExpression("^tfrm_kvtemp$", QRegularExpression::CaseInsensitiveOption)).size(), 1);
  r.Unregister("tfrm_KVTEMP");
  EXPECT_FALSE(r.IsRegistered("Tfrm_kvtemp"));
}

#include "registry_test.moc"
