#pragma once
#include <QString>
#include <QStringList>

// Windows-style ini files (kvclientinfo.ini, default.ini). Keys are read and
// written as they stand, blanks included ("User ID", "Tab String"), unlike
// QSettings which escapes them. Section and key names match without regard
// to case, values are trimmed. Writing changes only the line concerned:
// other sections, key order, comments and blank lines stay as they were.
namespace zsub {

class IniFile {
 public:
  explicit IniFile(const QString& path = QString());

  // False when the file does not exist or cannot be read; the content is then empty.
  bool load();
  // Writes the file (creating its folder) in one step; false on failure.
  bool save() const;

  // Text as it would be written; setText replaces the whole content.
  QString text() const;
  void setText(const QString& text);

  bool contains(const QString& section, const QString& key) const;
  QString value(const QString& section, const QString& key,
                const QString& defaultValue = QString()) const;
  // A new key goes after the last entry of its section, a new section at the
  // end. Line breaks in the value become blanks (they would cut the file).
  void setValue(const QString& section, const QString& key, const QString& value);
  // Both remove every occurrence; false when there was none.
  bool removeKey(const QString& section, const QString& key);
  bool removeSection(const QString& section);

  QStringList sections() const;
  QStringList keys(const QString& section) const;

 private:
  // Index of the header line of the first section called `section`, or -1.
  qsizetype findSection(const QString& section, qsizetype from = 0) const;
  // One past the last line of the section whose header is at `header`.
  qsizetype sectionEnd(qsizetype header) const;
  qsizetype findKey(qsizetype header, const QString& key) const;

  QString path_;
  QStringList lines_;
  QString newline_ = QStringLiteral("\n");
  bool bom_ = false;
};

// Empty when the file does not exist, the section or key is empty, or the key is absent.
QString ReadIniValue(const QString& file, const QString& section, const QString& key);
bool WriteIniValue(const QString& file, const QString& section, const QString& key,
                   const QString& value);
// Writes JoinList(list); nothing is written when that is empty.
bool WriteIniList(const QString& file, const QString& section, const QString& key,
                  const QStringList& list);
bool EraseIniSection(const QString& file, const QString& section);
bool DeleteIniKey(const QString& file, const QString& section, const QString& key);

}  // namespace zsub
