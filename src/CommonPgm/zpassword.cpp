/*
 * Hashes and checks passwords in libsodium's self-describing crypto_pwhash string form, always on
 * the normalised text, so the same typed password matches whatever its blanks or case. Each entry
 * point first makes sure libsodium is initialised. DummyHash makes its hash once per process from
 * random input.
 */
#include "CommonPgm/zpassword.h"

#include <sodium.h>

#include <stdexcept>

namespace zsub {

namespace {
void ensureSodium() {
  // The function-local static runs sodium_init once per process; a failed start is remembered, so
  // every later call throws again.
  static const bool ok = sodium_init() >= 0;
  if (!ok) throw std::runtime_error("libsodium could not be initialised");
}
}  // namespace

QString NormalisePassword(const QString& typed) { return typed.trimmed().toUpper(); }

QString HashPassword(const QString& typed) {
  ensureSodium();
  const QByteArray pw = NormalisePassword(typed).toUtf8();
  char out[crypto_pwhash_STRBYTES];
  // Interactive limits: a login should not take seconds on a small machine.
  if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("out of memory while hashing a password");
  return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& typed, const QString& stored) {
  ensureSodium();
  const QByteArray hash = stored.trimmed().toLatin1();
  // A stored form of crypto_pwhash_STRBYTES characters or more, or an empty one, is refused before
  // libsodium sees it.
  if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  const QByteArray pw = NormalisePassword(typed).toUtf8();
  return crypto_pwhash_str_verify(hash.constData(), pw.constData(),
                                  static_cast<unsigned long long>(pw.size())) == 0;
}

const QString& DummyHash() {
  static const QString hash = [] {
    ensureSodium();
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    // The 32 random bytes become 64 hex characters, because HashPassword takes text that it then
    // normalises.
    return HashPassword(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex()));
  }();
  return hash;
}

}  // namespace zsub
