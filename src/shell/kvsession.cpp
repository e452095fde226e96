#include "shell/kvsession.h"

#include "data/client/zrequest.h"

namespace {
TMLglobal* g_global = nullptr;
const QString* g_language = nullptr;
}  // namespace

void kvsession::Attach(TMLglobal* global, const QString* language) {
  g_global = global;
  g_language = language;
}

void kvsession::Detach(TMLglobal* global) {
  if (g_global != global) return;
  g_global = nullptr;
  g_language = nullptr;
}

TMLglobal& MLglobal() {
  static TMLglobal fallback;
  return g_global ? *g_global : fallback;
}

QString SessionLanguage() { return g_language ? *g_language : QStringLiteral("C"); }

// A failed request leaves its text in the session's report temp folder.
namespace {
const bool g_errorFolderSet = (SetRequestErrorFolder([] { return MLglobal().RptTempPath(); }), true);
}  // namespace
