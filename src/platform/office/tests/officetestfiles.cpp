/*
 * Runs Python reader scripts on office files and builds zip packages for the tests to read. The
 * packages are put together with libzip, which takes in the parts' bytes when the archive is
 * closed, so whatever a source points at must live until then. A very large part comes from a
 * callback that makes its bytes piece by piece. Failures reach the caller as a returned error text
 * or false, or as GoogleTest failures in the void functions.
 */
#include "officetestfiles.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <algorithm>
#include <cstring>

#include "office/officefiles.h"

namespace officetest {

QJsonObject ReadWithIndependentReader(const QString& script, const QString& path, QString* error) {
  QProcess p;
  p.start(QStringLiteral(ZELK_SYSTEM_PYTHON), {QStringLiteral(ZELK_OFFICE_READERS) + QLatin1Char('/') + script, path});
  // The wait, at most 60 seconds, also returns false when the process could not be started.
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    *error = QString::fromUtf8(p.readAllStandardError());
    // A script that never started, or failed silently, leaves standard error empty; callers still
    // get a reason.
    if (error->isEmpty()) *error = QStringLiteral("the reader did not run");
    return {};
  }
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &pe);
  if (!doc.isObject()) {
    *error = pe.errorString();
    return {};
  }
  return doc.object();
}

void ExpectIndependentReadersOpenAll(const QString& folder) {
  QStringList args{QStringLiteral(ZELK_OFFICE_READERS "/open_all.py")};
  for (const QFileInfo& f : QDir(folder).entryInfoList({"*.xlsx", "*.docx"}, QDir::Files)) args << f.absoluteFilePath();
  // The script itself is the first argument, so a size of 1 means the folder holds no matching
  // file and Python is not started.
  if (args.size() == 1) return;
  QProcess p;
  p.start(QStringLiteral(ZELK_SYSTEM_PYTHON), args);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
}

QString TestOutputFolder() {
  const QString folder = QStringLiteral(ZELK_TEST_OUTPUT);
  QDir().mkpath(folder);
  // The trailing slash lets callers append a file name directly.
  return folder + QLatin1Char('/');
}

bool LoadPartXml(const QString& zipPath, const QString& part, pugi::xml_document* doc) {
  QByteArray bytes;
  QString error;
  if (!office::ReadZipPart(zipPath, part, &bytes, &error)) return false;
  // pugixml's load_buffer parses a copy of its own, so `bytes` may go when the function returns.
  return static_cast<bool>(doc->load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
}

namespace {

// Opens a new package at `path` holding the given parts (closed by the caller).
void OpenZipWith(const QString& path, const std::vector<std::pair<std::string, std::string>>& parts, zip_t** out) {
  int code = 0;
  // ZIP_TRUNCATE drops the entries of an archive already at `path`, so only the given parts end up
  // in it.
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(z, nullptr);
  *out = z;
  for (const auto& [name, content] : parts) {
    // The last argument 0 leaves the buffer with the caller: libzip neither copies nor frees it,
    // so `parts` must outlive zip_close.
    zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
  }
}

}  // namespace

void WriteZip(const QString& path, const std::vector<std::pair<std::string, std::string>>& parts) {
  zip_t* z = nullptr;
  // A fatal assertion in the helper returns only from the helper; this check stops here too,
  // before a null archive is closed.
  ASSERT_NO_FATAL_FAILURE(OpenZipWith(path, parts, &z));
  ASSERT_EQ(zip_close(z), 0);
}

namespace {

// The repeated part's bytes, made on demand for libzip.
struct RepeatedSource {
  // Borrowed, so the RepeatedPart must stay alive until the archive is closed.
  const RepeatedPart* part;
  std::int64_t offset = 0;  // into the whole part
  std::int64_t Size() const {
    return static_cast<std::int64_t>(part->head.size() + part->tail.size()) +
           part->count * static_cast<std::int64_t>(part->unit.size());
  }
  // Copies the part's bytes from `offset` on into `out`.
  std::int64_t Fill(char* out, std::int64_t max) {
    std::int64_t done = 0;
    const std::int64_t head = static_cast<std::int64_t>(part->head.size());
    const std::int64_t unit = static_cast<std::int64_t>(part->unit.size());
    const std::int64_t body = part->count * unit;
    // Each turn copies one contiguous run out of head, unit or tail, so a read may cross their
    // borders and the next one resumes at `offset`.
    while (done < max && offset < Size()) {
      const char* from;
      std::int64_t left;
      if (offset < head) {
        from = part->head.data() + offset;
        left = head - offset;
      } else if (offset < head + body) {
        // With a head of 3 bytes and a unit of 4 repeated twice, offset 8 gives (8 - 3) % 4 = 1,
        // leaving 3 bytes of the second unit. An empty unit makes `body` 0, so this branch and its
        // division are not reached.
        const std::int64_t in = (offset - head) % unit;
        from = part->unit.data() + in;
        left = unit - in;
      } else {
        const std::int64_t in = offset - head - body;
        from = part->tail.data() + in;
        left = static_cast<std::int64_t>(part->tail.size()) - in;
      }
      const std::int64_t n = std::min(left, max - done);
      std::memcpy(out + done, from, static_cast<std::size_t>(n));
      done += n;
      offset += n;
    }
    return done;
  }
};

zip_int64_t RepeatedCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<RepeatedSource*>(state);
  switch (command) {
    // Rewinding here lets libzip open the source again and read it from the first byte.
    case ZIP_SOURCE_OPEN: source->offset = 0; return 0;
    case ZIP_SOURCE_READ: return source->Fill(static_cast<char*>(data), static_cast<std::int64_t>(length));
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = static_cast<zip_uint64_t>(source->Size());
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
    // libzip sends this command when it drops the source, which ends the life of the state
    // allocated in WriteZipWithRepeatedPart.
    case ZIP_SOURCE_FREE: delete source; return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
  }
}

}  // namespace

void WriteZipWithRepeatedPart(const QString& path, const std::vector<std::pair<std::string, std::string>>& parts,
                              const RepeatedPart& repeated) {
  zip_t* z = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenZipWith(path, parts, &z));
  // `offset` keeps its default of 0, and the new object belongs to the source from here on.
  zip_source_t* src = zip_source_function(z, RepeatedCallback, new RepeatedSource{&repeated});
  ASSERT_NE(src, nullptr);
  const zip_int64_t index = zip_file_add(z, repeated.name.c_str(), src, ZIP_FL_OVERWRITE);
  ASSERT_GE(index, 0);
  // The fastest deflate: the test's packages are made anew every run.
  ASSERT_EQ(zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1), 0);
  ASSERT_EQ(zip_close(z), 0);
}

}  // namespace officetest
