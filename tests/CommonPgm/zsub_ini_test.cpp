/*
 * Checks the INI helpers against real files in a temporary folder, plus one IniFile edited in
 * memory. A shared sample has CRLF endings, a comment line, padded values and two sections. Each
 * case reads or edits that sample through the free functions and then compares either the values
 * read back or the exact bytes left on disk. Section and key names match without regard to case,
 * and a missing file reads as an empty value.
 */
#include "CommonPgm/zsub_ini.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zsub;

namespace {

// Each case gets its own QTemporaryDir, so files written by one case never reach another. path()
// names a file inside it, default.ini when no name is given.
class IniFiles : public ::testing::Test {
 protected:
  QString path(const QString& name = "default.ini") const { return dir_.filePath(name); }
  // ASSERT_TRUE in a void helper returns only from put itself, so a failed open is recorded but
  // the calling case carries on.
  void put(const QByteArray& content, const QString& name = "default.ini") const {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // A missing or unreadable file comes back as an empty array, so the comparison fails instead of
  // the case stopping.
  QByteArray get(const QString& name = "default.ini") const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir_;
};

// The trailing blank after ADMIN and the blanks around the equals sign check that read values are
// trimmed. The blank line checks that untouched lines survive a rewrite byte for byte.
const QByteArray kSample =
    "; login defaults\r\n"
    "[Login]\r\n"
    "User ID = ADMIN \r\n"
    "Packet Size=4096\r\n"
    "\r\n"
    "[ZLST]\r\n"
    "Tab String=a,b\r\n";

}  // namespace

TEST_F(IniFiles, ReadsKeysWithBlanksAsTheyStand) {
  put(kSample);
  EXPECT_EQ(ReadIniValue(path(), "Login", "User ID"), "ADMIN");
  // Lower-case login finds [Login] and packet size finds Packet Size.
  EXPECT_EQ(ReadIniValue(path(), "login", "packet size"), "4096");
  EXPECT_EQ(ReadIniValue(path(), "ZLST", "Tab String"), "a,b");
  EXPECT_EQ(ReadIniValue(path(), "Login", "Tab String"), "");  // other section
  // An empty key or section name finds nothing rather than the first entry.
  EXPECT_EQ(ReadIniValue(path(), "Login", ""), "");
  EXPECT_EQ(ReadIniValue(path(), "", "User ID"), "");
  EXPECT_EQ(ReadIniValue(path("missing.ini"), "Login", "User ID"), "");
}

TEST_F(IniFiles, WritingChangesOnlyTheLineConcerned) {
  put(kSample);
  ASSERT_TRUE(WriteIniValue(path(), "Login", "user id", "MARY"));
  // A new key in an existing section goes after that section's last key, ahead of the blank line
  // before [ZLST]. A new section is appended after a blank line of its own.
  ASSERT_TRUE(WriteIniValue(path(), "Login", "Last Port", "5001"));
  ASSERT_TRUE(WriteIniValue(path(), "New Section", "Key A", "1"));
  // The matched key keeps its spelling on disk, User ID, but loses its padding once rewritten.
  // Every other line is unchanged.
  EXPECT_EQ(get(),
            "; login defaults\r\n"
            "[Login]\r\n"
            "User ID=MARY\r\n"
            "Packet Size=4096\r\n"
            "Last Port=5001\r\n"
            "\r\n"
            "[ZLST]\r\n"
            "Tab String=a,b\r\n"
            "\r\n"
            "[New Section]\r\n"
            "Key A=1\r\n");
}

TEST_F(IniFiles, CreatesFileAndFolder) {
  // The folder 5001 does not exist yet, so writing must create it along with the file.
  const QString p = dir_.filePath("5001/default.ini");
  ASSERT_TRUE(WriteIniValue(p, "SYS", "SRVPORT", "5001"));
  EXPECT_EQ(ReadIniValue(p, "SYS", "SRVPORT"), "5001");
  // A line break in a value would cut the file in two.
  ASSERT_TRUE(WriteIniValue(p, "SYS", "N", "one\ntwo"));
  // The line break is stored as a blank, so the value reads back on one line and the key before it
  // is unharmed.
  EXPECT_EQ(ReadIniValue(p, "SYS", "N"), "one two");
  EXPECT_EQ(ReadIniValue(p, "SYS", "SRVPORT"), "5001");
}

TEST_F(IniFiles, ListsAreJoinedAndEmptyListsNotWritten) {
  put(kSample);
  // Empty items are dropped before joining, so {"", "x", "y"} is stored as x,y.
  ASSERT_TRUE(WriteIniList(path(), "ZLST", "Tab String", {"", "x", "y"}));
  EXPECT_EQ(ReadIniValue(path(), "ZLST", "Tab String"), "x,y");
  // A list with nothing left writes nothing, and the earlier x,y stays in place.
  ASSERT_TRUE(WriteIniList(path(), "ZLST", "Tab String", {"", ""}));
  EXPECT_EQ(ReadIniValue(path(), "ZLST", "Tab String"), "x,y");
}

TEST_F(IniFiles, EraseSectionAndDeleteKey) {
  // A second [Login] block with its own User ID is appended, so deleting the key must reach both
  // blocks.
  put(kSample + "[Login]\r\nUser ID=OTHER\r\n");
  ASSERT_TRUE(DeleteIniKey(path(), "Login", "User ID"));
  // Gone from the duplicate section too, so an older copy does not resurface.
  EXPECT_EQ(ReadIniValue(path(), "Login", "User ID"), "");
  EXPECT_EQ(ReadIniValue(path(), "Login", "Packet Size"), "4096");

  // Every [Login] block goes, matched regardless of case, along with its keys and the blank line
  // that ended it. The leading comment and [ZLST] stay.
  ASSERT_TRUE(EraseIniSection(path(), "login"));
  EXPECT_EQ(get(),
            "; login defaults\r\n"
            "[ZLST]\r\n"
            "Tab String=a,b\r\n");

  const QString missing = path("none.ini");
  EXPECT_TRUE(EraseIniSection(missing, "Login"));
  EXPECT_TRUE(DeleteIniKey(missing, "Login", "User ID"));
  // Both calls return true on a missing file without creating it.
  EXPECT_FALSE(QFile::exists(missing));  // removing nothing creates nothing
}

TEST(IniFile, InMemoryEditing) {
  // IniFile works on text in memory: sections and keys come back in file order, comment lines are
  // not keys, values are trimmed, and a missing key gives the default passed in.
  IniFile ini;
  ini.setText("[A]\nk1=1\n; note\nk2 = two words \n[B]\nk1=b\n");
  EXPECT_EQ(ini.sections(), (QStringList{"A", "B"}));
  EXPECT_EQ(ini.keys("A"), (QStringList{"k1", "k2"}));
  EXPECT_EQ(ini.value("A", "k2"), "two words");
  EXPECT_EQ(ini.value("A", "k3", "dflt"), "dflt");
  EXPECT_TRUE(ini.contains("b", "K1"));
  ini.setValue("A", "k1", "one");
  EXPECT_TRUE(ini.removeKey("B", "k1"));
  EXPECT_FALSE(ini.removeKey("B", "k1"));
  // Only the edited and removed lines change. The comment, the padded k2 line, the LF endings and
  // the now empty [B] header stay as written.
  EXPECT_EQ(ini.text(), "[A]\nk1=one\n; note\nk2 = two words \n[B]\n");
}
