/*
 * Sends a plain-text mail with file attachments through libcurl's SMTP support. SmtpSend first
 * flattens and checks the server, both addresses and the attachments, failing before any
 * connection is made. It then sets up one easy handle with its envelope, credentials and TLS
 * policy. Next it builds the header lines, encoding any non-ASCII text into RFC 2047 words, and a
 * MIME body of a quoted-printable text part plus one base64 part per file. Every curl object is
 * owned by a unique_ptr with CurlDeleter, so each early return frees what was made so far.
 */
#include "CommonPgm/zsub_mail.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QFileInfo>
#include <memory>
#include <mutex>

#include "CommonPgm/zsub_error.h"

namespace zsub {

namespace {

// Header values come from users and the setup row: a line break in one would
// start a header (or an SMTP command) of the caller's choosing.
QString OneLine(const QString& text) {
  // Both kinds of line break become blanks before trimming, so "a\r\nb" becomes "a  b".
  QString t = text;
  t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return t.trimmed();
}

bool IsPlainAddress(const QString& address) {
  // Only the presence of '@' and the absence of whitespace, angle brackets, quotes and control
  // characters are checked; no further address syntax is tested.
  if (address.isEmpty() || !address.contains(QLatin1Char('@'))) return false;
  for (QChar c : address)
    if (c.isSpace() || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"') || c.unicode() < 0x20)
      return false;
  return true;
}

// RFC 2047 encoded words for non-ASCII header text, cut at whole characters
// so that every word stays under the line limit.
QString EncodeHeader(const QString& text) {
  bool ascii = true;
  for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
  if (ascii) return text;
  QStringList words;
  QByteArray chunk;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A surrogate pair is taken as one character, so the UTF-8 bytes of a character are never
    // split across two words.
    qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    const QByteArray bytes = text.mid(i, len).toUtf8();
    i += len - 1;
    // A chunk holds at most 45 bytes. That is 60 base64 characters, which with the 12 characters
    // of "=?UTF-8?B?" and "?=" makes 72 per word.
    if (chunk.size() + bytes.size() > 45) {
      words << QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(chunk.toBase64()) + QStringLiteral("?=");
      chunk.clear();
    }
    chunk += bytes;
  }
  if (!chunk.isEmpty())
    words << QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(chunk.toBase64()) + QStringLiteral("?=");
  // The words are folded onto continuation lines: CRLF followed by a blank.
  return words.join(QStringLiteral("\r\n "));
}

QString QuotedName(const QString& name) {
  QString n = OneLine(name);
  bool ascii = true;
  for (QChar c : n) ascii = ascii && c.unicode() < 0x80;
  if (!ascii) return EncodeHeader(n);
  // Backslashes are escaped before quotes, so the backslashes added for quotes are not doubled.
  n.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

struct CurlDeleter {
  // One deleter type serves all three kinds of curl object by overload, each freed with its
  // matching curl call.
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_mime* m) const { curl_mime_free(m); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

void GlobalInit() {
  static std::once_flag once;
  // curl_global_init runs once per process, on the first send, however many threads call.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool Fail(QString* error, const QString& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool SmtpSend(const SmtpSettings& s, const MailMessage& m, QString* error) {
  const QString server = OneLine(s.server);
  // The check runs on the flattened server name, so a name of only line breaks counts as missing.
  if (server.isEmpty() || s.port <= 0 || s.port > 65535) return Fail(error, QStringLiteral("No SMTP server"));
  const QString sender = OneLine(s.senderAddress);
  const QString recipient = OneLine(m.recipient);
  if (!IsPlainAddress(sender)) return Fail(error, QStringLiteral("Invalid sender address"));
  if (!IsPlainAddress(recipient)) return Fail(error, QStringLiteral("Invalid recipient address"));
  // Attachments are checked before connecting, so a missing file fails without any network
  // traffic.
  for (const QString& a : m.attachments)
    if (!QFileInfo(a).isFile() || !QFileInfo(a).isReadable())
      return Fail(error, QStringLiteral("Attachment cannot be read: ") + a);

  GlobalInit();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return Fail(error, QStringLiteral("Cannot start the mail client"));
  CURL* c = curl.get();
  // The buffer is zeroed so that the final check can tell whether curl wrote a message into it.
  char errbuf[CURL_ERROR_SIZE] = {0};

  // Port 465 uses TLS from the start (smtps). Any other port connects in plain text, and USE_SSL
  // below decides whether STARTTLS is required or only tried.
  const QByteArray url = ((s.port == 465 ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + server +
                          QLatin1Char(':') + QString::number(s.port))
                             .toUtf8();
  const QByteArray from = ('<' + sender + '>').toUtf8();
  const QByteArray to = ('<' + recipient + '>').toUtf8();
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
  // The recipient list is not copied by curl, so rcpt must stay alive until curl_easy_perform
  // returns, which its scope guarantees.
  std::unique_ptr<curl_slist, CurlDeleter> rcpt(curl_slist_append(nullptr, to.constData()));
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // The same limit bounds both the connection phase and the whole transfer.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(s.timeoutMs));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(s.timeoutMs));

  // The account logs in only with a password, and a password never travels
  // over a connection that is not encrypted.
  const QByteArray user = s.account.toUtf8();
  const QByteArray password = s.password.toUtf8();
  // CURLUSESSL_ALL makes the send fail when the server cannot upgrade to TLS. Without a password
  // the connection is encrypted only if the server offers it.
  if (!s.password.isEmpty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
  } else {
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
  }

  QStringList headerLines;
  // The Date header carries the local time with its UTC offset.
  headerLines << QStringLiteral("Date: ") + QDateTime::currentDateTime().toString(Qt::RFC2822Date);
  headerLines << QStringLiteral("From: ") +
                     (OneLine(s.senderName).isEmpty() ? QString() : QuotedName(s.senderName) + QLatin1Char(' ')) +
                     QLatin1Char('<') + sender + QLatin1Char('>');
  headerLines << QStringLiteral("To: <") + recipient + QLatin1Char('>');
  headerLines << QStringLiteral("Subject: ") + EncodeHeader(OneLine(m.subject));
  std::unique_ptr<curl_slist, CurlDeleter> headers;
  for (const QString& h : headerLines) {
    // curl_slist_append returns the head of the same list, or null with the old list untouched.
    // Ownership is released before reset so that the list just extended is not freed.
    curl_slist* l = curl_slist_append(headers.get(), h.toUtf8().constData());
    if (!l) return Fail(error, QStringLiteral("Out of memory"));
    headers.release();
    headers.reset(l);
  }
  // For SMTP, CURLOPT_HTTPHEADER supplies the mail's header lines.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  // Parts added to mime are owned by it and freed with it.
  std::unique_ptr<curl_mime, CurlDeleter> mime(curl_mime_init(c));
  curl_mimepart* text = curl_mime_addpart(mime.get());
  const QByteArray body = m.bodyLines.join(QStringLiteral("\r\n")).toUtf8();
  // curl_mime_data copies the body, but the text is kept alive until the send anyway.
  curl_mime_data(text, body.constData(), size_t(body.size()));
  curl_mime_type(text, "text/plain; charset=UTF-8");
  curl_mime_encoder(text, "quoted-printable");
  for (const QString& a : m.attachments) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    const QByteArray path = QFile::encodeName(a);
    // A file that vanished after the earlier check fails here, still before connecting.
    if (curl_mime_filedata(part, path.constData()) != CURLE_OK)
      return Fail(error, QStringLiteral("Attachment cannot be read: ") + a);
    // The attachment carries only the file's name, without its folders.
    curl_mime_filename(part, QFileInfo(a).fileName().toUtf8().constData());
    curl_mime_type(part, "application/octet-stream");
    curl_mime_encoder(part, "base64");
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

  const CURLcode rc = curl_easy_perform(c);
  // curl's detailed message is preferred; the generic text for the code is used only when the
  // buffer stayed empty.
  if (rc != CURLE_OK) return Fail(error, QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc)));
  return true;
}

}  // namespace zsub
