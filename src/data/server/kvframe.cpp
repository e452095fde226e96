/*
 * Cuts length-prefixed frames out of buffered bytes and turns one frame's JSON into a request
 * object plus its function name, or into the 400 answer to send back.
 */
#include "data/server/kvframe.h"

#include <QJsonDocument>
#include <QtEndian>

#include "data/server/kvanswer.h"
#include "data/server/kvengine.h"

KvFrameReader::Result KvFrameReader::next(qint64 limit, QByteArray* payload, quint32* length) {
  if (buf_.size() < 4) return Result::NeedMore;
  const quint32 len = qFromBigEndian<quint32>(buf_.constData());
  *length = len;
  // The length is checked before the body is awaited, so an oversized length is refused from its
  // first four bytes without buffering toward it.
  if (len == 0 || qint64(len) > limit) return Result::BadLength;
  if (buf_.size() < qint64(len) + 4) return Result::NeedMore;
  *payload = buf_.mid(4, len);
  // Only the returned frame leaves the buffer; any bytes of the next frame stay for the following
  // call.
  buf_.remove(0, qsizetype(len) + 4);
  return Result::Frame;
}

namespace kvproto {

QByteArray ParseRequest(const QByteArray& payload, QJsonObject* request, QString* function) {
  QJsonParseError perr;
  const QJsonDocument doc = QJsonDocument::fromJson(payload, &perr);
  if (perr.error != QJsonParseError::NoError)
    return KvAnswer::Fail(400, kverr::BadRequest,
                          QStringLiteral("The request is not a JSON object: %1").arg(perr.errorString()))
        .toJson();
  if (!doc.isObject())
    return KvAnswer::Fail(400, kverr::BadRequest, QStringLiteral("The request is not a JSON object")).toJson();
  *request = doc.object();
  *function = request->value(QLatin1String("function")).toString().trimmed().toUpper();
  // A missing or non-string function field converts to an empty string and is refused here.
  if (function->isEmpty())
    return KvAnswer::Fail(400, kverr::BadRequest, QStringLiteral("Missing field: function")).toJson();
  return {};
}

}  // namespace kvproto
