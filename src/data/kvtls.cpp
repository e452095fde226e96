/*
 * Makes and reads the server's TLS key and certificate, stored beside the secret file under its
 * base name. Create generates a P-256 key, builds a self-signed CA certificate around it, renders
 * both as PEM in memory and writes them owner-only. Ensure calls Create only when either file
 * reads back empty. The OpenSSL objects are held in unique_ptr aliases, so each early return frees
 * them.
 */
#include "data/kvtls.h"

#include "data/kvsecret.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace kvtls {
namespace {

// Adapts an OpenSSL free function into a unique_ptr deleter.
template <typename T, void (*F)(T*)>
struct Free {
  void operator()(T* p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Free<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;
using BnPtr = std::unique_ptr<BIGNUM, Free<BIGNUM, BN_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Free<X509_EXTENSION, X509_EXTENSION_free>>;

// 20 × 366 days is 632,448,000 seconds, so the validity spans at least twenty years whatever the
// leap days.
constexpr long kValidSec = 20L * 366 * 24 * 3600;

// dir/server.secret gives dir/server.crt; completeBaseName drops only the last suffix.
QString sibling(const QString& secretPath, const char* suffix) {
  const QFileInfo fi(secretPath);
  return fi.dir().filePath(fi.completeBaseName() + QLatin1String(suffix));
}

QString opensslError(const char* what) {
  // Reports the oldest queued error and clears the queue, so a later failure does not show a stale
  // one; the detail is empty when nothing was queued.
  const unsigned long e = ERR_get_error();
  char buf[256] = {};
  if (e) ERR_error_string_n(e, buf, sizeof buf);
  ERR_clear_error();
  return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLatin1(buf));
}

QByteArray bioText(BIO* b) {
  char* data = nullptr;
  // Memory BIO data is not NUL-terminated, so the length comes from BIO_get_mem_data.
  const long n = BIO_get_mem_data(b, &data);
  return QByteArray(data, int(n));
}

bool addExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is both issuer and subject, since it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace

QString CertificateFile(const QString& secretPath) { return sibling(secretPath, ".crt"); }
QString KeyFile(const QString& secretPath) { return sibling(secretPath, ".key"); }

bool Create(const QString& secretPath, QString* error) {
  auto failed = [&](const char* what) {
    if (error) *error = opensslError(what);
    return false;
  };
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) return failed("cannot make the key");
  CertPtr cert(X509_new());
  // Version value 2 means an X.509 v3 certificate, which the extensions added below require.
  if (!cert || X509_set_version(cert.get(), 2) != 1) return failed("cannot make the certificate");
  // A random serial: a certificate made again is never mistaken for the old one.
  BnPtr serial(BN_new());
  // 127 random bits keep the serial non-negative and well inside the 20-octet limit for serials.
  if (!serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())))
    return failed("cannot make the serial number");
  // Starting an hour back lets clients whose clocks run slightly behind accept a fresh
  // certificate.
  if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) ||
      !X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSec))
    return failed("cannot set the validity");
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Kelvora"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Kelvora server"),
                             -1, -1, 0);
  if (X509_set_issuer_name(cert.get(), name) != 1 || X509_set_pubkey(cert.get(), key.get()) != 1)
    return failed("cannot fill in the certificate");
  // Its own authority: the clients trust exactly this certificate.
  if (!addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
      !addExtension(cert.get(), NID_subject_key_identifier, "hash") ||
      !addExtension(cert.get(), NID_authority_key_identifier, "keyid:always"))
    return failed("cannot add the certificate's extensions");
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) return failed("cannot sign the certificate");

  BioPtr keyBio(BIO_new(BIO_s_mem()));
  BioPtr certBio(BIO_new(BIO_s_mem()));
  // No cipher is given, so the private key is written unencrypted; the owner-only file is what
  // protects it.
  if (!keyBio || !certBio || PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_X509(certBio.get(), cert.get()) != 1)
    return failed("cannot write the certificate");
  // The key first: a certificate without its key is of no use.
  return kvsecret::WriteOwnerOnly(KeyFile(secretPath), bioText(keyBio.get()), error) &&
         kvsecret::WriteOwnerOnly(CertificateFile(secretPath), bioText(certBio.get()), error);
}

bool Ensure(const QString& secretPath, QString* error) {
  // Only presence is checked: any non-empty pair is kept, whether or not the key matches the
  // certificate.
  if (!ReadCertificate(secretPath).isEmpty() && !ReadKey(secretPath).isEmpty()) return true;
  return Create(secretPath, error);
}

QByteArray ReadCertificate(const QString& secretPath) { return readFile(CertificateFile(secretPath)); }
QByteArray ReadKey(const QString& secretPath) { return readFile(KeyFile(secretPath)); }

}  // namespace kvtls
