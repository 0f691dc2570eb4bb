#include "kaes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <memory>

#include "win/codepage.h"

namespace {
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
// Largest piece handed to one EVP call (its length is an int).
constexpr std::size_t kMaxPieceBytes = (INT_MAX / KAES::kBlockBytes) * KAES::kBlockBytes;
}  // namespace

KAES::KAES(const std::uint8_t* key) { std::memcpy(key_, key, kKeyBytes); }

KAES::~KAES() { OPENSSL_cleanse(key_, sizeof(key_)); }

QByteArray KAES::KeyFromPassPhrase(const QString& passPhrase) {
  QByteArray key = win::UnicodeToAnsi(passPhrase).left(kKeyBytes);
  key.append(QByteArray(kKeyBytes - key.size(), '\0'));
  return key;
}

bool KAES::Encrypt(std::uint8_t* data, std::size_t len) { return Run(true, data, len); }

bool KAES::Decrypt(std::uint8_t* data, std::size_t len) { return Run(false, data, len); }

bool KAES::Run(bool encrypt, std::uint8_t* data, std::size_t len) {
  if (len % kBlockBytes != 0) return false;
  if (len == 0) return true;
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_192_ecb(), nullptr, key_, nullptr, encrypt ? 1 : 0) != 1) return false;
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);  // the file form pads with zero bytes itself
  while (len > 0) {
    const std::size_t piece = len < kMaxPieceBytes ? len : kMaxPieceBytes;
    int outLen = 0;
    // ECB works block by block, so the output may overwrite the input.
    if (EVP_CipherUpdate(ctx.get(), data, &outLen, data, static_cast<int>(piece)) != 1) return false;
    if (static_cast<std::size_t>(outLen) != piece) return false;
    data += piece;
    len -= piece;
  }
  return true;
}
