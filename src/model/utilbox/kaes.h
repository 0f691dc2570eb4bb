// KAES: one AES-192 block cipher (FIPS-197; 16-byte blocks, 24-byte key,
// 12 rounds) in electronic-codebook mode, on OpenSSL's EVP interface. A KAES
// is made afresh for every file operation from the key bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

class KAES {
 public:
  static constexpr int kBlockBytes = 16;  // AES block size
  static constexpr int kKeyBytes = 24;    // AES-192 key length

  // `key` must hold kKeyBytes bytes.
  explicit KAES(const std::uint8_t* key);
  virtual ~KAES();
  KAES(const KAES&) = delete;
  KAES& operator=(const KAES&) = delete;

  // The 24 key bytes of a pass phrase: its bytes in the ANSI code page (GBK),
  // the first 24 of them, followed by zero bytes up to 24.
  static QByteArray KeyFromPassPhrase(const QString& passPhrase);

  // Enciphers or deciphers `len` bytes in place; `len` must be a multiple of
  // kBlockBytes. False only when the cipher library fails.
  bool Encrypt(std::uint8_t* data, std::size_t len);
  bool Decrypt(std::uint8_t* data, std::size_t len);

 private:
  bool Run(bool encrypt, std::uint8_t* data, std::size_t len);
  std::uint8_t key_[kKeyBytes];
};
