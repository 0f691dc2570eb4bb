// CTextFile: a text file opened for line-by-line reading or for writing, in
// the form the workbench's exchange files have: characters in the Chinese
// ANSI code page (GBK) and lines ended by carriage return and line feed.
//
// Reading takes the whole file at Open: a file that is valid UTF-8 (with or
// without a byte-order mark) is read as UTF-8, any other as GBK, so files
// edited on this system read as well as files written by the workbench.
// Line ends CRLF and LF are both accepted and never returned.
//
// Writing goes to a temporary file beside the target; Close() (or the
// destructor) renames it over the target, so readers never see a half-written
// file and a failed write leaves the old file as it was; the temporary a
// killed write left is removed by the next write of the file. A "\n"
// written becomes CRLF on disk.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace win {
class CAtomicSave;
}

class CTextFile {
 public:
  // Largest file read (bytes); a larger one does not open.
  static constexpr qint64 kMaxReadBytes = 64LL * 1024 * 1024;

  CTextFile();
  ~CTextFile();  // closes the file; a write is committed
  CTextFile(const CTextFile&) = delete;
  CTextFile& operator=(const CTextFile&) = delete;

  // Opens `path` (backslashes and ".\" relatives allowed) for writing (the
  // content is replaced at Close) or for reading. An open file is closed first.
  bool Open(const QString& path, bool write);
  bool IsOpen() const;
  bool IsWriting() const { return writer_ != nullptr; }

  // Reads the next line without its line end; false at the end of the file
  // (and when the file is not open for reading).
  bool ReadString(QString& line);

  // Writes text; every "\n" in it becomes CRLF. False when the file is not
  // open for writing or the write failed.
  bool WriteString(const QString& text);

  // Closes the file. For a write: true when the new content replaced the old
  // file; false when any write failed (the old file then stays).
  bool Close();

  // Drops a write without touching the target.
  void Abort();

 private:
  std::unique_ptr<win::CAtomicSave> writer_;
  bool writeFailed_ = false;
  bool reading_ = false;
  QString text_;  // the whole file, decoded (reading)
  qsizetype pos_ = 0;
};
