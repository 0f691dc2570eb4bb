// Atomic saves, the written paths of workbooks and documents, and the parts
// of zip packages.
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <cstdio>
#include <memory>

#include "office/officefiles.h"

namespace office {

namespace {

// The checks use a lower-case copy, but the result is built from the chosen text, so its own
// capitals survive. An extension in keep or the wanted one leaves the name as it is; an unknown
// extension stays and the wanted one is appended.
QString WithExtension(const QString& chosen, const QString& want, const QString& legacy, const QStringList& keep) {
  const QString lower = chosen.toLower();
  for (const QString& ext : keep) {
    if (lower.endsWith(ext)) return chosen;
  }
  if (lower.endsWith(want)) return chosen;
  // Works because the legacy extension is the start of the wanted one: ".xlsx" without its first
  // four characters is "x", so "params.XLS" becomes "params.XLSx".
  if (lower.endsWith(legacy)) return chosen + want.mid(legacy.size());
  return chosen + want;
}

// Discarding closes the archive without writing anything back, which suits the read-only handles
// made here.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// On failure the returned pointer is empty and the error holds the path and libzip's reason; the
// deleter does not run for an empty pointer.
std::unique_ptr<zip_t, ZipCloser> OpenZip(const QString& path, QString* error) {
  int code = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
  if (!z) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    if (error) *error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(zip_error_strerror(&ze)));
    zip_error_fini(&ze);
  }
  return std::unique_ptr<zip_t, ZipCloser>(z);
}

}  // namespace

QString WorkbookPathFor(const QString& chosen) {
  return WithExtension(chosen, QStringLiteral(".xlsx"), QStringLiteral(".xls"), {QStringLiteral(".csv")});
}

QString DocumentPathFor(const QString& chosen) {
  return WithExtension(chosen, QStringLiteral(".docx"), QStringLiteral(".doc"), {});
}

// Finds a file whose name was adjusted on saving: for "a.xls" it also tries "a.xlsx". If neither
// exists, the caller's path comes back unchanged.
QString ExistingWorkbookPath(const QString& path) {
  if (QFileInfo::exists(path)) return path;
  const QString written = WorkbookPathFor(path);
  return QFileInfo::exists(written) ? written : path;
}

// The temporary must share the target's folder, since a rename cannot cross file systems.
// "book.xlsx" gives ".book.xlsx.", twelve hex digits and ".tmp"; the random part keeps parallel
// saves apart.
QString TemporaryPathBeside(const QString& path) {
  const QFileInfo info(path);
  return info.absoluteDir().filePath(
      QStringLiteral(".%1.%2.tmp").arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

// Consumes the temporary either way: it becomes the target, or it is removed when the rename
// fails.
bool ReplaceWithTemporary(const QString& temporary, const QString& path, QString* error) {
  // rename(2) replaces the target in one step.
  if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
    if (error) *error = QStringLiteral("%1: cannot replace the file").arg(path);
    QFile::remove(temporary);
    return false;
  }
  return true;
}

bool CanCreateFileAt(const QString& path, QString* error) {
  if (path.isEmpty()) {
    if (error) *error = QStringLiteral("no file name");
    return false;
  }
  if (QFileInfo(path).isDir()) {
    if (error) *error = QStringLiteral("%1 is a folder").arg(path);
    return false;
  }
  // Tests the folder by creating a neighbour, so an existing file at the path is not touched.
  // NewOnly refuses a name already in use, so the removal below deletes only the probe itself.
  QFile probe(TemporaryPathBeside(path));
  if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, probe.errorString());
    return false;
  }
  probe.close();
  probe.remove();
  return true;
}

// The bytes go to a temporary that commit() renames over the target; every earlier return leaves
// the old file in place.
bool SaveBytesAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
  }
  if (file.write(bytes) != bytes.size()) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

// Writes to out only after the whole part has been read, so a failure leaves the caller's bytes
// alone.
bool ReadZipPart(const QString& zipPath, const QString& partName, QByteArray* out, QString* error) {
  auto z = OpenZip(zipPath, error);
  if (!z) return false;
  const QByteArray name = partName.toUtf8();
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(z.get(), name.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    if (error) *error = QStringLiteral("%1: no part %2").arg(zipPath, partName);
    return false;
  }
  // Checked before the buffer is allocated, because the size comes from the archive's own
  // directory.
  if (st.size > static_cast<zip_uint64_t>(kMaxZipPartBytes)) {
    if (error) *error = QStringLiteral("%1: part %2 is too large").arg(zipPath, partName);
    return false;
  }
  // Declared after the archive, so it is destroyed first and the part closes before its archive.
  std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen(z.get(), name.constData(), 0));
  if (!f) {
    if (error) *error = QStringLiteral("%1: cannot open part %2").arg(zipPath, partName);
    return false;
  }
  QByteArray data(static_cast<qsizetype>(st.size), Qt::Uninitialized);
  qint64 done = 0;
  // One read may deliver less than asked. Zero or a negative result ends the loop, and the short
  // total is then reported as damage; an empty part skips the loop and succeeds.
  while (done < data.size()) {
    const zip_int64_t got = zip_fread(f.get(), data.data() + done, static_cast<zip_uint64_t>(data.size() - done));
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
  auto z = OpenZip(zipPath, error);
  if (!z) return false;
  // The list is cleared only once the archive is open; entries whose name cannot be fetched are
  // left out.
  out->clear();
  const zip_int64_t n = zip_get_num_entries(z.get(), 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0);
    if (name) out->append(QString::fromUtf8(name));
  }
  return true;
}

}  // namespace office
