// CEncrypt: the AES-192 file form of the workbench's enciphered files (the
// user store and the rights files). A file is a sequence of 16-byte AES-192
// ECB blocks and nothing else: no header, no length, no checksum. The
// plaintext is the ANSI (GBK) bytes of a text, its last partial block filled
// with zero bytes; an empty text gives an empty file. The key is the pass
// phrase as KAES::KeyFromPassPhrase forms it.
//
// Every output is written to a temporary file and renamed over the target, so
// a failure never leaves a half-written or emptied file. A file whose length
// is not a multiple of 16 is the only damage the form can show: it is
// reported through the damage notice and nothing is written.
#pragma once

#include <QString>
#include <functional>

class CEncrypt {
 public:
  using Notice = std::function<void(const QString&)>;

  // Largest enciphered file deciphered into a text (bytes).
  static constexpr qint64 kMaxTextFileBytes = 64LL * 1024 * 1024;
  // The text of the damage notice.
  static const char* const kDamagedText;

  CEncrypt() = default;
  virtual ~CEncrypt() = default;

  int EncryptStrToFile(const QString& plaintext, const QString& path, const QString& key);
  int DecryptFileToStr(const QString& path, QString& out, const QString& key, const Notice& damaged);
  int EncryptFile(const QString& inPath, const QString& outPath, const QString& key);
  int DecryptFile(const QString& inPath, const QString& outPath, const QString& key, const Notice& damaged);

 private:
  int Transform(bool encrypt, const QString& inPath, const QString& outPath, const QString& key, const Notice& damaged);
};
