/*
 * Looks up texts by key with a linear strcmp scan; English is used only for language "E" with a
 * non-empty English text, otherwise Chinese.
 */
#include "forms/kvtexts.h"

#include <cstring>

namespace {
const KvText* find(const std::vector<KvText>& texts, const char* key) {
  for (const KvText& t : texts)
    if (std::strcmp(t.key, key) == 0) return &t;
  return nullptr;
}
}  // namespace

QString KvTextTable::Get(const char* key, const QString& language) const {
  const KvText* t = find(texts_, key);
  // An unknown key comes back as itself.
  if (!t) return QString::fromUtf8(key);
  if (language == QLatin1String("E") && t->en && *t->en) return QString::fromUtf8(t->en);
  return QString::fromUtf8(t->zh);
}

bool KvTextTable::Has(const char* key) const { return find(texts_, key) != nullptr; }
