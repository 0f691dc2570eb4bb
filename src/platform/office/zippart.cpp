// The parts of zip packages, read in pieces or whole, and their names.
#include "zippart.h"

#include <zip.h>

#include <QFile>
#include <algorithm>

#include "office/officefiles.h"

namespace office {

// The open part belongs to the archive handle, so it is closed first. zip_discard then frees the
// archive without writing anything back.
CZipPartReader::~CZipPartReader() {
  ClosePart();
  if (zip_) zip_discard(zip_);
}

bool CZipPartReader::OpenPackage(const QString& zipPath, QString* error) {
  ClosePart();
  if (zip_) zip_discard(zip_);
  zip_ = nullptr;
  // Kept even when the open fails, so that a later OpenPart can still name the path in its "no
  // package" message.
  path_ = zipPath;
  int code = 0;
  zip_ = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
  if (!zip_) {
    // zip_open leaves only a number. The zip_error_t turns it into text, which has to be copied
    // into the message before zip_error_fini releases it.
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    if (error) *error = QStringLiteral("%1: %2").arg(zipPath, QString::fromUtf8(zip_error_strerror(&ze)));
    zip_error_fini(&ze);
    return false;
  }
  return true;
}

bool CZipPartReader::OpenPart(const QString& part, QString* error, bool* missing) {
  ClosePart();
  if (missing) *missing = false;
  if (!zip_) {
    if (error) *error = QStringLiteral("%1: no package").arg(path_);
    return false;
  }
  const QByteArray name = part.toUtf8();
  zip_stat_t st;
  zip_stat_init(&st);
  // A part without a known size counts as missing too, because Read() needs the size as its bound.
  if (zip_stat(zip_, name.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    if (missing) *missing = true;
    if (error) *error = QStringLiteral("%1: no part %2").arg(path_, part);
    return false;
  }
  // Checked on the announced size before anything is inflated. `missing` stays false here, so a
  // caller can tell a part that is too large from one that is absent.
  if (st.size > static_cast<zip_uint64_t>(kMaxZipPartBytes)) {
    if (error) *error = QStringLiteral("%1: part %2 is too large").arg(path_, part);
    return false;
  }
  file_ = zip_fopen(zip_, name.constData(), 0);
  if (!file_) {
    if (error) *error = QStringLiteral("%1: cannot open part %2").arg(path_, part);
    return false;
  }
  size_ = static_cast<qint64>(st.size);
  done_ = 0;
  return true;
}

qint64 CZipPartReader::Read(char* data, qint64 max) {
  if (!file_) return -1;
  // The announced size caps the request: with size_ 10, done_ 8 and max 4, only 2 bytes are asked
  // for.
  const qint64 want = std::min(max, size_ - done_);
  if (want <= 0) return 0;
  const zip_int64_t got = zip_fread(file_, data, static_cast<zip_uint64_t>(want));
  if (got <= 0) return -1;  // shorter than announced, or unreadable
  done_ += got;
  return got;
}

// Appends to `out` without clearing it, and skips entries whose name libzip cannot give.
bool CZipPartReader::ListParts(QStringList* out) const {
  if (!zip_) return false;
  const zip_int64_t n = zip_get_num_entries(zip_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), 0);
    if (name) out->append(QString::fromUtf8(name));
  }
  return true;
}

void CZipPartReader::ClosePart() {
  if (file_) zip_fclose(file_);
  file_ = nullptr;
  size_ = done_ = 0;
}

bool ReadZipPart(const QString& zipPath, const QString& partName, QByteArray* out, QString* error) {
  CZipPartReader reader;
  if (!reader.OpenPackage(zipPath, error) || !reader.OpenPart(partName, error)) return false;
  // May stay uninitialised because the array reaches `out` only once the loop has filled it to the
  // last byte. A part of size 0 skips the loop and succeeds with an empty array.
  QByteArray data(static_cast<qsizetype>(reader.Size()), Qt::Uninitialized);
  qint64 done = 0;
  while (done < data.size()) {
    const qint64 got = reader.Read(data.data() + done, data.size() - done);
    if (got <= 0) break;
    done += got;
  }
  if (done != data.size()) {
    if (error) *error = QStringLiteral("%1: part %2 is damaged").arg(zipPath, partName);
    return false;
  }
  *out = std::move(data);
  return true;
}

bool ListZipParts(const QString& zipPath, QStringList* out, QString* error) {
  CZipPartReader reader;
  if (!reader.OpenPackage(zipPath, error)) return false;
  // ListParts only appends, so old names are dropped here. When the package does not open, `out`
  // keeps what it had.
  out->clear();
  // The package is open: its entries are listed through the same handle.
  return reader.ListParts(out);
}

}  // namespace office
