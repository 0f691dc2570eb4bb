/*
 * Enciphers and deciphers texts and whole files with a key derived from a pass phrase. Texts are
 * handled in memory in one piece, files in chunks by Transform, which serves both directions.
 * Output goes through an atomic save: Begin opens it, and then either Commit puts it in place or
 * Cancel drops it, so a failure after Begin must end in Cancel. The public calls return 1 for
 * success and 0 for failure.
 */
#include "encrypt.h"

#include <QFile>
#include <algorithm>
#include <vector>

#include "kaes.h"
#include "log/log.h"
#include "win/atomicsave.h"
#include "win/codepage.h"
#include "win/paths.h"

const char* const CEncrypt::kDamagedText = "The file may be damaged or encrypted without AES!";

namespace {

// Bytes enciphered or deciphered per read of a whole-file transform; a
// multiple of the block size.
constexpr qint64 kChunkBytes = 64 * 1024;
// Only the last chunk of a file may then end inside a block, and padding that block never runs
// past the buffer.
static_assert(kChunkBytes % KAES::kBlockBytes == 0);

KAES MakeCipher(const QString& key) {
  const QByteArray k = KAES::KeyFromPassPhrase(key);
  return KAES(reinterpret_cast<const std::uint8_t*>(k.constData()));
}

void Fail(const QString& text) {
  CLog::Instance()->Error(text);
  CLog::Instance()->SetLastError(text);
}

void ReportDamaged(const QString& path, const CEncrypt::Notice& damaged) {
  Fail(QString("%1: length is not a multiple of %2 bytes; the file may be damaged or not enciphered")
           .arg(path)
           .arg(KAES::kBlockBytes));
  // The notice is optional: an empty one is skipped, and the error is still logged.
  if (damaged) damaged(QString::fromLatin1(CEncrypt::kDamagedText));
}

// Reads up to `len` bytes, short only at the end of the file; -1 on error.
qint64 ReadFull(QFile& in, char* buf, qint64 len) {
  qint64 total = 0;
  // One read may return fewer bytes than asked for. Transform pads any partial block with zeros,
  // so a short count in mid-file would put padding inside the data; the loop leaves a short count
  // only at the end.
  while (total < len) {
    const qint64 got = in.read(buf + total, len - total);
    if (got < 0) return -1;
    if (got == 0) break;
    total += got;
  }
  return total;
}

bool Commit(win::CAtomicSave& out) {
  QString why;
  if (out.Commit(&why)) return true;
  Fail(QString("%1 was not written: %2").arg(out.Path(), why));
  return false;
}

// Starts the save of `path`; false (told) when it cannot be made.
bool Begin(win::CAtomicSave& out) {
  QString why;
  if (out.Open(&why)) return true;
  Fail(QString("%1 cannot be created: %2").arg(out.Path(), why));
  return false;
}

}  // namespace

int CEncrypt::EncryptStrToFile(const QString& plaintext, const QString& path, const QString& key) {
  if (path.isEmpty()) return 0;
  win::CAtomicSave out(win::ResolvePath(path));
  if (!Begin(out)) return 0;
  QByteArray data = win::UnicodeToAnsi(plaintext);
  // The cipher works on whole blocks, so the text is filled up with zero bytes. With 16-byte
  // blocks, 20 bytes leave a rest of 4 and get 12 zeros; 32 bytes get none.
  const qsizetype rest = data.size() % KAES::kBlockBytes;
  if (rest) data.append(QByteArray(KAES::kBlockBytes - rest, '\0'));
  KAES aes = MakeCipher(key);
  if (!aes.Encrypt(reinterpret_cast<std::uint8_t*>(data.data()), static_cast<std::size_t>(data.size()))) {
    Fail("AES-192 cipher failed");
    out.Cancel();
    return 0;
  }
  if (out.File().write(data) != data.size()) {
    Fail(QString("%1 was not written: %2").arg(out.Path(), out.File().errorString()));
    out.Cancel();
    return 0;
  }
  return Commit(out) ? 1 : 0;
}

// `out` is assigned only at the very end, so each failure leaves the caller's text as it was.
int CEncrypt::DecryptFileToStr(const QString& path, QString& out, const QString& key, const Notice& damaged) {
  if (path.isEmpty()) return 0;
  QFile in(win::ResolvePath(path));
  if (!in.open(QIODevice::ReadOnly)) return 0;
  const qint64 size = in.size();
  if (size % KAES::kBlockBytes != 0) {
    ReportDamaged(in.fileName(), damaged);
    return 0;
  }
  // Checked before reading, because the whole file is held in memory.
  if (size > kMaxTextFileBytes) {
    Fail(QString("%1 is larger than %2 bytes; not read").arg(in.fileName()).arg(kMaxTextFileBytes));
    return 0;
  }
  QByteArray data = in.readAll();
  // readAll has no error result of its own; a size other than expected is how a failed read shows.
  if (data.size() != size) {
    Fail(QString("%1 could not be read: %2").arg(in.fileName(), in.errorString()));
    return 0;
  }
  KAES aes = MakeCipher(key);
  if (!aes.Decrypt(reinterpret_cast<std::uint8_t*>(data.data()), static_cast<std::size_t>(data.size()))) {
    Fail("AES-192 cipher failed");
    return 0;
  }
  // The text ends at the first zero byte, which drops the padding. A text that held a zero byte
  // itself would be cut there too.
  const qsizetype zero = data.indexOf('\0');
  out = win::AnsiToUnicode(data.constData(), zero < 0 ? data.size() : zero);
  return 1;
}

int CEncrypt::EncryptFile(const QString& inPath, const QString& outPath, const QString& key) {
  // Enciphering accepts any length, so the damage notice can never be needed and an empty one is
  // passed.
  return Transform(true, inPath, outPath, key, Notice());
}

// The padding stays in the output: a 20-byte file that was enciphered comes back as 32 bytes, the
// last 12 being zeros.
int CEncrypt::DecryptFile(const QString& inPath, const QString& outPath, const QString& key, const Notice& damaged) {
  return Transform(false, inPath, outPath, key, damaged);
}

int CEncrypt::Transform(bool encrypt, const QString& inPath, const QString& outPath, const QString& key,
                        const Notice& damaged) {
  if (inPath.isEmpty() || outPath.isEmpty()) return 0;
  QFile in(win::ResolvePath(inPath));
  if (!in.open(QIODevice::ReadOnly)) return 0;
  // Checked before the output is opened, so a file of the wrong length leaves an existing output
  // untouched.
  if (!encrypt && in.size() % KAES::kBlockBytes != 0) {
    ReportDamaged(in.fileName(), damaged);
    return 0;
  }
  // Reading the input while the output goes to a temporary file also makes
  // an output path equal to the input path safe.
  win::CAtomicSave out(win::ResolvePath(outPath));
  if (!Begin(out)) return 0;
  KAES aes = MakeCipher(key);
  std::vector<char> buf(static_cast<std::size_t>(kChunkBytes));
  bool ok = true;
  while (ok) {
    const qint64 got = ReadFull(in, buf.data(), kChunkBytes);
    if (got < 0) {
      Fail(QString("%1 could not be read: %2").arg(in.fileName(), in.errorString()));
      ok = false;
      break;
    }
    // An empty input ends here in the first round and is committed as an empty output.
    if (got == 0) break;
    qint64 len = got;
    if (len % KAES::kBlockBytes) {  // the last partial block (enciphering only)
      // Rounds up to the next whole block: 20 bytes give (20 / 16 + 1) * 16 = 32. The bytes
      // between are cleared because the buffer still holds data of the chunk before.
      const qint64 padded = (len / KAES::kBlockBytes + 1) * KAES::kBlockBytes;
      std::fill(buf.begin() + len, buf.begin() + padded, '\0');
      len = padded;
    }
    auto* p = reinterpret_cast<std::uint8_t*>(buf.data());
    ok = encrypt ? aes.Encrypt(p, static_cast<std::size_t>(len)) : aes.Decrypt(p, static_cast<std::size_t>(len));
    if (!ok) Fail("AES-192 cipher failed");
    if (ok && out.File().write(buf.data(), len) != len) ok = false;
  }
  if (!ok) {
    out.Cancel();
    return 0;
  }
  return Commit(out) ? 1 : 0;
}
