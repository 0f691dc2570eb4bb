// The parts of a zip package (an .xlsx or .docx) read in pieces, so that a
// reader keeps only what it makes of a part, never the whole inflated part.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

struct zip;
struct zip_file;

namespace office {

class CZipPartReader {
 public:
  CZipPartReader() = default;
  ~CZipPartReader();
  CZipPartReader(const CZipPartReader&) = delete;
  CZipPartReader& operator=(const CZipPartReader&) = delete;

  // Opens the package; false (with a reason) when it is no readable zip.
  bool OpenPackage(const QString& zipPath, QString* error);
  // Opens one part for reading (closing the part open before). False with a
  // reason when the package has no such part (`missing` is then set), or
  // when the part announces more than kMaxZipPartBytes.
  bool OpenPart(const QString& part, QString* error, bool* missing = nullptr);
  // The part's next bytes, at most `max`: 0 at its end, -1 when the part is
  // damaged (it inflates to less than it announced, or cannot be read). No
  // more than the announced size is ever returned.
  qint64 Read(char* data, qint64 max);
  qint64 Size() const { return size_; }
  // The names of every part of the open package.
  bool ListParts(QStringList* out) const;
  const QString& PackagePath() const { return path_; }

 private:
  void ClosePart();

  QString path_;
  zip* zip_ = nullptr;
  zip_file* file_ = nullptr;
  qint64 size_ = 0;
  qint64 done_ = 0;
};

}  // namespace office
