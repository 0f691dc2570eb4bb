/*
 * Helpers that let tests check written files by other means than the code that wrote them. Python
 * scripts run as separate processes and report through their exit code and output, while libzip
 * and pugixml give direct access to single parts and build small packages by hand. The gtest
 * assertions inside the void helpers leave only the helper, so the calling test runs on.
 */
#include "officetestfiles.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

#include "office/officefiles.h"

namespace officetest {

// The script must exit with 0 within 60 seconds and print one JSON object. An empty object means
// failure, and error, which must not be null, then holds the reason.
QJsonObject ReadWithIndependentReader(const QString& script, const QString& path, QString* error) {
  QProcess p;
  p.start(QStringLiteral(ZELK_SYSTEM_PYTHON), {QStringLiteral(ZELK_OFFICE_READERS) + QLatin1Char('/') + script, path});
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    *error = QString::fromUtf8(p.readAllStandardError());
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
  // Only the script's own path is in the list, so there is nothing to open.
  if (args.size() == 1) return;
  QProcess p;
  p.start(QStringLiteral(ZELK_SYSTEM_PYTHON), args);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
}

QString TestOutputFolder() {
  const QString folder = QStringLiteral(ZELK_TEST_OUTPUT);
  QDir().mkpath(folder);
  return folder + QLatin1Char('/');
}

bool LoadPartXml(const QString& zipPath, const QString& part, pugi::xml_document* doc) {
  QByteArray bytes;
  QString error;
  if (!office::ReadZipPart(zipPath, part, &bytes, &error)) return false;
  return static_cast<bool>(doc->load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void WriteZip(const QString& path, const std::vector<std::pair<std::string, std::string>>& parts) {
  int code = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, content] : parts) {
    // The final 0 leaves the buffer with the caller: libzip reads it at zip_close, so parts must
    // live until then.
    zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

}  // namespace officetest
