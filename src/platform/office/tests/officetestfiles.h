// Test helpers of the office files: the independent readers (openpyxl,
// python-docx) run on a written file, the output folder of the files a
// person may open, and the XML of a package's part.
#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

namespace officetest {

// Runs readers/read_xlsx.py or readers/read_docx.py on `path`; the JSON it
// prints, or an empty object with `error` set.
QJsonObject ReadWithIndependentReader(const QString& script, const QString& path, QString* error);
// Opens every .xlsx and .docx file in `folder` (not below it) with the
// independent readers; a failure names the files they could not read.
void ExpectIndependentReadersOpenAll(const QString& folder);
// build/test-output/, created when missing.
QString TestOutputFolder();
// The XML of one part of a zip package (empty document when missing).
bool LoadPartXml(const QString& zipPath, const QString& part, pugi::xml_document* doc);
// Writes a zip package of the given parts (name, content).
void WriteZip(const QString& path, const std::vector<std::pair<std::string, std::string>>& parts);

// A part made of `head`, `count` times `unit` and `tail`, generated as it is
// compressed (a part of hundreds of megabytes never lies in memory whole).
struct RepeatedPart {
  std::string name;
  std::string head;
  std::string unit;
  std::int64_t count = 0;
  std::string tail;
};
// Writes a zip package of the given parts and one repeated part.
void WriteZipWithRepeatedPart(const QString& path, const std::vector<std::pair<std::string, std::string>>& parts,
                              const RepeatedPart& repeated);

}  // namespace officetest
