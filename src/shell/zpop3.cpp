/*
 * Reads the POP3 mailbox settings and fetches mail through libcurl, with one easy handle per
 * request. FetchMailBodies first lists the mailbox with an empty URL path, then retrieves each
 * numbered message. SplitMail separates each message into its subject and body, and only the
 * bodies whose subject matches are returned.
 */
#include "shell/zpop3.h"

#include <curl/curl.h>

#include <QRegularExpression>

#include "CommonPgm/zsub_ini.h"
#include "shell/kvpaths.h"

Pop3Settings Pop3Settings::FromClientInfo() {
  zsub::IniFile ini(kvpaths::ClientInfoFile());
  ini.load();
  Pop3Settings s;
  const QString sec = QStringLiteral("POP3");
  s.host = ini.value(sec, QStringLiteral("Host"));
  bool ok = false;
  const int p = ini.value(sec, QStringLiteral("Port")).toInt(&ok);
  // TLS is used only for "Y" in any case.
  s.useTls = ini.value(sec, QStringLiteral("TLS")).toUpper() == QLatin1String("Y");
  // A missing, non-numeric or non-positive port falls back to 995 with TLS and 110 without.
  s.port = ok && p > 0 ? p : (s.useTls ? 995 : 110);
  s.user = ini.value(sec, QStringLiteral("User"));
  // The password comes from the environment, not from the ini file.
  s.password = qEnvironmentVariable("KELVORA_POP3_PASSWORD");
  return s;
}

namespace {

size_t collect(char* ptr, size_t size, size_t n, void* userdata) {
  static_cast<QByteArray*>(userdata)->append(ptr, qsizetype(size * n));
  // Returning the full byte count tells libcurl every byte was taken. Any other value would stop
  // the transfer.
  return size * n;
}

bool fetch(const Pop3Settings& s, const QString& path, QByteArray* out, QString* error) {
  CURL* c = curl_easy_init();
  if (!c) return false;
  const QByteArray url = QStringLiteral("%1://%2:%3/%4")
                             .arg(s.useTls ? QStringLiteral("pop3s") : QStringLiteral("pop3"), s.host)
                             .arg(s.port)
                             .arg(path)
                             .toUtf8();
  const QByteArray user = s.user.toUtf8();
  const QByteArray pass = s.password.toUtf8();
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
  curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, out);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, long(s.timeoutSec));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(s.timeoutSec));
  // NOSIGNAL keeps libcurl from using signals for its timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  const CURLcode rc = curl_easy_perform(c);
  curl_easy_cleanup(c);
  if (rc != CURLE_OK) {
    if (error) *error = QString::fromUtf8(curl_easy_strerror(rc));
    return false;
  }
  return true;
}

}  // namespace

// The headers end at the first blank line. Without one, the whole text counts as headers and the
// body is empty. Only the first Subject header is used, with its 8-character "Subject:" prefix
// dropped and the rest trimmed.
void SplitMail(const QByteArray& raw, QString* subject, QString* body) {
  const QString text = QString::fromUtf8(raw);
  QString headers = text;
  QString rest;
  static const QRegularExpression blank(QStringLiteral("\\r?\\n\\r?\\n"));
  const QRegularExpressionMatch m = blank.match(text);
  if (m.hasMatch()) {
    headers = text.left(m.capturedStart());
    rest = text.mid(m.capturedEnd());
  }
  subject->clear();
  // Unfold continuation lines before looking for the subject.
  headers.replace(QRegularExpression(QStringLiteral("\\r?\\n[ \\t]+")), QStringLiteral(" "));
  for (const QString& line : headers.split(QRegularExpression(QStringLiteral("\\r?\\n")))) {
    if (line.startsWith(QLatin1String("Subject:"), Qt::CaseInsensitive)) {
      *subject = line.mid(8).trimmed();
      break;
    }
  }
  *body = rest;
}

// The mail subject is upper-cased before the comparison, so the given subject must already be
// upper case. A failed LIST gives an empty list and sets error. A failed retrieval only skips that
// message, and its error is dropped.
QStringList FetchMailBodies(const Pop3Settings& s, const QString& subject, QString* error) {
  QStringList out;
  QByteArray list;
  if (!fetch(s, QString(), &list, error)) return out;
  // LIST answers "n size" per message.
  for (const QByteArray& line : list.split('\n')) {
    const QList<QByteArray> parts = line.trimmed().split(' ');
    bool ok = false;
    const int n = parts.value(0).toInt(&ok);
    // Lines that do not start with a positive number, such as blank lines or the closing ".", are
    // skipped. The trim also removes the "\r" left by splitting at "\n".
    if (!ok || n <= 0) continue;
    QByteArray raw;
    QString err;
    if (!fetch(s, QString::number(n), &raw, &err)) continue;  // skipped
    QString subj, body;
    SplitMail(raw, &subj, &body);
    if (subj.toUpper() == subject) out << body;
  }
  return out;
}
