#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Splits a byte stream into frames: a 4-byte big-endian length, then that
// many bytes. Holds at most one frame's worth beyond what it has handed out
// plus whatever arrived in the same read.
class KvFrameReader {
 public:
  enum class Result { NeedMore, Frame, BadLength };

  void append(const QByteArray& bytes) { buf_.append(bytes); }
  // The next whole frame. A length of 0 or above limit cannot be trusted:
  // BadLength, with the length read in *length.
  Result next(qint64 limit, QByteArray* payload, quint32* length);
  // Bytes of a frame that has begun but not arrived whole.
  bool midFrame() const { return !buf_.isEmpty(); }

 private:
  QByteArray buf_;
};

namespace kvproto {

// Parses one request frame. On success fills *request and *function (upper
// case, trimmed) and returns an empty array; otherwise returns the JSON of
// the 400 answer to send.
QByteArray ParseRequest(const QByteArray& payload, QJsonObject* request, QString* function);

}  // namespace kvproto
