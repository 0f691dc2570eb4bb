/*
 * Reads a whole text file into memory and hands it out line by line, or writes one through an
 * atomic save that is committed on closing. An object is in one mode at a time, because Open first
 * closes whatever was open. For a write, the result of Close is the one that counts.
 */
#include "utilbox/textfile.h"

#include <QFile>

#include "log/log.h"
#include "win/atomicsave.h"
#include "win/codepage.h"
#include "win/paths.h"

CTextFile::CTextFile() = default;

// A pending write is committed here too, so a caller that wants to drop it must call Abort first.
CTextFile::~CTextFile() { Close(); }

bool CTextFile::IsOpen() const { return reading_ || writer_ != nullptr; }

bool CTextFile::Open(const QString& path, bool write) {
  Close();
  const QString native = win::ResolvePath(path);
  if (native.isEmpty()) return false;
  if (write) {
    auto w = std::make_unique<win::CAtomicSave>(native);
    QString why;
    if (!w->Open(&why)) {
      CLog::Instance()->Error(QString("text file %1 cannot be created: %2").arg(native, why));
      return false;
    }
    writer_ = std::move(w);
    writeFailed_ = false;
    return true;
  }
  QFile f(native);
  if (!f.open(QIODevice::ReadOnly)) return false;
  if (f.size() > kMaxReadBytes) {
    CLog::Instance()->Error(QString("text file %1 is larger than %2 bytes; not read").arg(native).arg(kMaxReadBytes));
    return false;
  }
  text_ = win::DecodeText(f.readAll());
  pos_ = 0;
  reading_ = true;
  return true;
}

bool CTextFile::ReadString(QString& line) {
  if (!reading_ || pos_ >= text_.size()) return false;
  // With "ab\r\ncd" the first call finds end 3 and next 4, drops the '\r' and gives "ab". The
  // second finds no '\n', takes end 6 and gives "cd"; the third returns false.
  qsizetype end = text_.indexOf('\n', pos_);
  const qsizetype next = end < 0 ? text_.size() : end + 1;
  if (end < 0) end = text_.size();
  qsizetype len = end - pos_;
  if (len > 0 && text_.at(end - 1) == '\r') --len;
  line = text_.mid(pos_, len);
  pos_ = next;
  return true;
}

bool CTextFile::WriteString(const QString& text) {
  if (!writer_) return false;
  QString crlf = text;
  crlf.replace("\n", "\r\n");
  const QByteArray bytes = win::UnicodeToAnsi(crlf);
  // One short write sets the flag for good, so later calls return false too and Close cancels
  // instead of committing.
  if (writer_->File().write(bytes) != bytes.size()) writeFailed_ = true;
  return !writeFailed_;
}

bool CTextFile::Close() {
  reading_ = false;
  text_.clear();
  pos_ = 0;
  if (!writer_) return true;
  bool ok = false;
  QString why = QStringLiteral("a write failed");
  if (writeFailed_) {
    writer_->Cancel();
  } else {
    ok = writer_->Commit(&why);
  }
  if (!ok) CLog::Instance()->Error(QString("text file %1 was not written: %2").arg(writer_->Path(), why));
  writer_.reset();
  return ok;
}

// Dropping the writer first leaves Close only the read state to reset, so nothing is committed.
void CTextFile::Abort() {
  if (writer_) {
    writer_->Cancel();
    writer_.reset();
  }
  Close();
}
