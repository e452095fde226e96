#pragma once
#include <QString>

#include <initializer_list>
#include <vector>

// A window's own texts, Chinese and English side by side, so that each window
// keeps every caption, hint and message in one table near its code.
struct KvText {
  const char* key;
  const char* zh;  // UTF-8
  const char* en;
};

class KvTextTable {
 public:
  KvTextTable(std::initializer_list<KvText> texts) : texts_(texts) {}
  // The text of `key` in `language` ("E" English, anything else Chinese);
  // an English text left empty falls back to the Chinese one. Unknown keys
  // come back as the key itself, which shows up at once on screen.
  QString Get(const char* key, const QString& language) const;
  bool Has(const char* key) const;

 private:
  std::vector<KvText> texts_;
};
