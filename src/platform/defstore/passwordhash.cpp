/*
 * Turns passwords into self-describing hash texts and checks passwords against them, using PBKDF2
 * with HMAC-SHA-256 from OpenSSL. A hash text carries its scheme, iteration count, salt and key,
 * so Verify can repeat the derivation with the values stored in it. Parse is the single gate for
 * such texts, serving both Verify and IsHash. The iteration count for new hashes is shared, atomic
 * state, and changing it leaves existing hashes verifiable.
 */
#include "defstore/passwordhash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>
#include <atomic>

const char* const CPasswordHash::kScheme = "pbkdf2-sha256";

namespace {

std::atomic<int> g_newIterations{CPasswordHash::kDefaultIterations};

// Number of '$'-separated parts of a hash: scheme, iterations, salt, key.
constexpr int kHashParts = 4;

bool Derive(const QString& password, const QByteArray& salt, int iterations, QByteArray& key) {
  QByteArray pw = password.toUtf8();
  key.resize(CPasswordHash::kKeyBytes);
  const int ok = PKCS5_PBKDF2_HMAC(pw.constData(), static_cast<int>(pw.size()),
                                   reinterpret_cast<const unsigned char*>(salt.constData()),
                                   static_cast<int>(salt.size()), iterations, EVP_sha256(), CPasswordHash::kKeyBytes,
                                   reinterpret_cast<unsigned char*>(key.data()));
  // Wipes the UTF-8 copy made here, on success and failure alike. The caller's QString is not
  // touched.
  OPENSSL_cleanse(pw.data(), static_cast<size_t>(pw.size()));
  return ok == 1;
}

struct Parsed {
  int iterations = 0;
  QByteArray salt;
  QByteArray key;
};

bool Parse(const QString& hash, Parsed& out) {
  const QStringList parts = hash.split('$');
  if (parts.size() != kHashParts || parts[0] != CPasswordHash::kScheme) return false;
  bool ok = false;
  out.iterations = parts[1].toInt(&ok);
  // The upper limit keeps a stored text from demanding an unbounded amount of work in Verify.
  if (!ok || out.iterations < 1 || out.iterations > CPasswordHash::kMaxIterations) return false;
  // Without the abort option Qt skips invalid characters, and a damaged text could still decode.
  const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // The exact key length matters because Verify compares kKeyBytes bytes of both keys.
  if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != CPasswordHash::kKeyBytes) return false;
  out.salt = salt.decoded;
  out.key = key.decoded;
  return true;
}

}  // namespace

QString CPasswordHash::Hash(const QString& password) { return Hash(password, NewHashIterations()); }

// Returns an empty string for an iteration count out of range or when OpenSSL fails, so callers
// must check before storing the result.
QString CPasswordHash::Hash(const QString& password, int iterations) {
  if (iterations < 1 || iterations > kMaxIterations) return QString();
  QByteArray salt(kSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1) return QString();
  QByteArray key;
  if (!Derive(password, salt, iterations, key)) return QString();
  return QString("%1$%2$%3$%4")
      .arg(kScheme)
      .arg(iterations)
      .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool CPasswordHash::Verify(const QString& password, const QString& hash) {
  Parsed p;
  if (!Parse(hash, p)) {
    // Spends a derivation on an unreadable hash too, so that a quick answer does not reveal it.
    VerifyNothing(password);
    return false;
  }
  QByteArray key;
  if (!Derive(password, p.salt, p.iterations, key)) return false;
  // CRYPTO_memcmp takes the same time wherever the first difference lies, unlike memcmp.
  return CRYPTO_memcmp(key.constData(), p.key.constData(), static_cast<size_t>(kKeyBytes)) == 0;
}

bool CPasswordHash::IsHash(const QString& text) {
  Parsed p;
  return Parse(text, p);
}

// Does the work of a check at the current iteration count and discards the key.
void CPasswordHash::VerifyNothing(const QString& password) {
  static const QByteArray kSalt(kSaltBytes, '\x5a');
  QByteArray key;
  Derive(password, kSalt, NewHashIterations(), key);
}

// A value out of range is ignored and the previous count stays.
void CPasswordHash::SetNewHashIterations(int iterations) {
  if (iterations >= 1 && iterations <= kMaxIterations) g_newIterations.store(iterations);
}

int CPasswordHash::NewHashIterations() { return g_newIterations.load(); }
