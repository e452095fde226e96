/*
 * Edits ini files as a list of raw lines held in lines_, so untouched text survives a round trip.
 * load and setText split the file into lines and record its line-break style; a leading UTF-8
 * byte-order mark is recorded separately. Lookups scan the lines: findSection finds a header,
 * sectionEnd finds where that section stops, and findKey finds an entry inside it. Writes edit
 * lines_ in place, and save joins the lines back with the recorded line break. The free functions
 * wrap one load, edit and save of a file per call.
 */
#include "CommonPgm/zsub_ini.h"

#include "CommonPgm/zsub_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zsub {

namespace {

// A header is any line whose trimmed text starts with '['. The name is the text up to the first
// ']', or the rest of the line when there is none. For example "  [ Main ] ;x" gives "Main".
bool IsHeader(const QString& line, QString* name = nullptr) {
  const QString t = line.trimmed();
  if (!t.startsWith(u'[')) return false;
  if (name) {
    const qsizetype close = t.indexOf(u']');
    *name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
  }
  return true;
}

bool IsComment(const QString& line) {
  const QString t = line.trimmed();
  return t.startsWith(u';') || t.startsWith(u'#');
}

// Key of an entry line, or a null string for anything else.
QString KeyOf(const QString& line) {
  // Comment and header lines are never entries, even when they contain '='. A line with no '=' has
  // no key either.
  if (IsComment(line) || IsHeader(line)) return {};
  const qsizetype eq = line.indexOf(u'=');
  if (eq < 0) return {};
  return line.left(eq).trimmed();
}

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

IniFile::IniFile(const QString& path) : path_(path) {}

bool IniFile::load() {
  // The content is cleared first, so a failed load leaves an empty file in memory rather than the
  // previous content.
  setText(QString());
  bom_ = false;
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray data = f.readAll();
  // A UTF-8 byte-order mark is stripped before decoding and remembered in bom_, so save writes it
  // back.
  if (data.startsWith("\xEF\xBB\xBF")) {
    bom_ = true;
    data.remove(0, 3);
  }
  setText(QString::fromUtf8(data));
  return true;
}

bool IniFile::save() const {
  const QFileInfo info(path_);
  QDir().mkpath(info.absolutePath());
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (bom_) f.write("\xEF\xBB\xBF");
  f.write(text().toUtf8());
  return f.commit();
}

QString IniFile::text() const {
  // An empty list gives empty text. Otherwise every line, the last included, ends with newline_.
  // For example ["[A]","k=1"] with "\r\n" gives "[A]\r\nk=1\r\n".
  if (lines_.isEmpty()) return {};
  return lines_.join(newline_) + newline_;
}

void IniFile::setText(const QString& text) {
  // One CRLF anywhere makes the whole file CRLF on save, so a file with mixed line breaks is
  // written out uniformly.
  newline_ = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  // A lone '\r' not followed by '\n' stays inside its line.
  lines_ = t.split(u'\n');
  // The final line break does not start another line.
  if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
}

// `from` lets removeKey carry on with later sections of the same name.
qsizetype IniFile::findSection(const QString& section, qsizetype from) const {
  QString name;
  for (qsizetype i = from; i < lines_.size(); ++i)
    if (IsHeader(lines_[i], &name) && SameName(name, section)) return i;
  return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const {
  // A section ends at the next header or at the end of the file. Blank and comment lines before
  // the next header still belong to it.
  qsizetype i = header + 1;
  while (i < lines_.size() && !IsHeader(lines_[i])) ++i;
  return i;
}

// Only the first matching key of the section is found, so value and setValue ignore any later
// duplicates.
qsizetype IniFile::findKey(qsizetype header, const QString& key) const {
  const qsizetype end = sectionEnd(header);
  for (qsizetype i = header + 1; i < end; ++i) {
    const QString k = KeyOf(lines_[i]);
    if (!k.isNull() && SameName(k, key)) return i;
  }
  return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const {
  const qsizetype header = findSection(section);
  return header >= 0 && findKey(header, key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key,
                       const QString& defaultValue) const {
  // Only the first section of that name is read. A key that appears only in a later duplicate
  // section gives defaultValue.
  const qsizetype header = findSection(section);
  if (header < 0) return defaultValue;
  const qsizetype i = findKey(header, key);
  if (i < 0) return defaultValue;
  const QString& line = lines_[i];
  // The value starts after the first '=', so "a=b=c" gives "b=c".
  return line.mid(line.indexOf(u'=') + 1).trimmed();
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
  QString v = value;
  // CRLF is replaced first, so it becomes one blank rather than two.
  v.replace(QLatin1String("\r\n"), QLatin1String(" "));
  v.replace(u'\n', u' ');
  v.replace(u'\r', u' ');
  const QString k = key.trimmed();
  const QString s = section.trimmed();

  const qsizetype header = findSection(s);
  if (header < 0) {
    // A blank line is put before the new section unless the file is empty or already ends with a
    // blank line.
    if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty()) lines_.append(QString());
    lines_.append(u'[' + s + u']');
    lines_.append(k + u'=' + v);
    return;
  }
  const qsizetype at = findKey(header, k);
  if (at >= 0) {
    // Keep the key as the file spells it.
    lines_[at] = KeyOf(lines_[at]) + u'=' + v;
    return;
  }
  // After the section's last non-blank line, so the blank line before the
  // next section stays where it is.
  qsizetype insertAt = sectionEnd(header);
  while (insertAt > header + 1 && lines_[insertAt - 1].trimmed().isEmpty()) --insertAt;
  lines_.insert(insertAt, k + u'=' + v);
}

bool IniFile::removeKey(const QString& section, const QString& key) {
  bool removed = false;
  for (qsizetype header = findSection(section); header >= 0;
       header = findSection(section, header + 1)) {
    // findKey starts again from the header after each removal, because removing a line shifts the
    // indices that follow. The header's own index is unchanged, since removals happen below it.
    for (qsizetype i = findKey(header, key); i >= 0; i = findKey(header, key)) {
      lines_.removeAt(i);
      removed = true;
    }
  }
  return removed;
}

bool IniFile::removeSection(const QString& section) {
  bool removed = false;
  // The search restarts from the top after each removal, because the lines shift. A removal covers
  // the header and everything up to the next header, trailing blank and comment lines included.
  for (qsizetype header = findSection(section); header >= 0; header = findSection(section)) {
    lines_.remove(header, sectionEnd(header) - header);
    removed = true;
  }
  return removed;
}

QStringList IniFile::sections() const {
  QStringList r;
  QString name;
  for (const QString& line : lines_)
    if (IsHeader(line, &name) && !r.contains(name, Qt::CaseInsensitive)) r.append(name);
  return r;
}

QStringList IniFile::keys(const QString& section) const {
  QStringList r;
  const qsizetype header = findSection(section);
  if (header < 0) return r;
  const qsizetype end = sectionEnd(header);
  for (qsizetype i = header + 1; i < end; ++i) {
    const QString k = KeyOf(lines_[i]);
    if (!k.isNull() && !r.contains(k, Qt::CaseInsensitive)) r.append(k);
  }
  return r;
}

QString ReadIniValue(const QString& file, const QString& section, const QString& key) {
  if (section.trimmed().isEmpty() || key.trimmed().isEmpty()) return {};
  IniFile ini(file);
  if (!ini.load()) return {};
  // The trimmed names are passed on. A file that cannot be read gives empty text, the same as a
  // missing key.
  return ini.value(section.trimmed(), key.trimmed());
}

bool WriteIniValue(const QString& file, const QString& section, const QString& key,
                   const QString& value) {
  if (section.trimmed().isEmpty() || key.trimmed().isEmpty()) return false;
  IniFile ini(file);
  // A missing file is started afresh; one that exists but cannot be read is
  // left alone rather than overwritten.
  if (!ini.load() && QFileInfo::exists(file)) return false;
  // setValue trims the section and key itself.
  ini.setValue(section, key, value);
  return ini.save();
}

bool WriteIniList(const QString& file, const QString& section, const QString& key,
                  const QStringList& list) {
  const QString joined = JoinList(list);
  // When JoinList gives empty text, nothing is written and true is returned, so an earlier value
  // under the key stays in the file.
  if (joined.isEmpty()) return true;
  return WriteIniValue(file, section, key, joined);
}

bool EraseIniSection(const QString& file, const QString& section) {
  IniFile ini(file);
  // A file that exists but cannot be read gives false. A missing file has nothing to erase and
  // gives true.
  if (!ini.load()) return !QFileInfo::exists(file);
  // When there was nothing to remove, the file is not rewritten.
  if (!ini.removeSection(section.trimmed())) return true;
  return ini.save();
}

bool DeleteIniKey(const QString& file, const QString& section, const QString& key) {
  IniFile ini(file);
  if (!ini.load()) return !QFileInfo::exists(file);
  if (!ini.removeKey(section.trimmed(), key.trimmed())) return true;
  return ini.save();
}

}  // namespace zsub
