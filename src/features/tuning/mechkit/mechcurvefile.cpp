/*
 * Saves a measured curve as plain text and reads it back. The writer builds the whole text in
 * memory before it opens the target, while the reader pulls numbers one by one through a buffered
 * scanner. Both sides depend on one order: mark, two parameters, count, four extremes, cut-off
 * pair, then rows of frequency, phase and gain. Line ends mean nothing to the reader, so only that
 * order identifies a value.
 */
#include "mechkit/mechcurvefile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include "win/atomicsave.h"
#include "win/cnumber.h"

namespace mechkit {
namespace {

constexpr int kDecimals = 6;  // "%lf"
constexpr std::size_t kChunkBytes = 1 << 16;
constexpr std::size_t kMaxToken = 512;  // longer than any number a file of ours holds

// Appends numbers and line ends to one text buffer, as "%d" and "%lf" print.
class CTextOut {
 public:
  explicit CTextOut(std::size_t reserve) { text_.reserve(reserve); }
  void Int(int v) {
    char b[16];
    const auto r = std::to_chars(b, b + sizeof b, v);
    text_.append(b, r.ptr);
  }
  void Real(double v) {
    // With a sign, the point and six decimals the longest text is 317 characters, so 400 leaves
    // room.
    char b[400];  // "%lf" of the largest double has 309 digits before the point
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, kDecimals);
    if (r.ec == std::errc()) {
      text_.append(b, r.ptr);
    } else {
      const int n = win::CSnprintf(b, sizeof b, "%lf", v);
      text_.append(b, static_cast<std::size_t>(std::max(n, 0)));
    }
  }
  void Tab() { text_.push_back('\t'); }
  void EndLine() { text_.append("\r\n"); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Takes whitespace-separated numbers from a file, chunk by chunk.
class CNumberIn {
 public:
  explicit CNumberIn(std::FILE* f) : f_(f), buf_(new char[kChunkBytes]) {}
  // The whole token must convert: "12x", or "1.5" read into an int, fails and blocks later reads.
  // On failure or end of file, out keeps its old value.
  template <typename T>
  bool Next(T& out) {
    std::string token;
    if (!Token(token)) return false;
    T v{};
    const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
    if (r.ec != std::errc() || r.ptr != token.data() + token.size()) {
      failed_ = true;  // as a scan stops at the first text that is no number
      return false;
    }
    out = v;
    return true;
  }

 private:
  // Refills only once the chunk is used up. Token copies characters out as it goes, so a number
  // may straddle two chunks.
  bool Fill() {
    if (pos_ < len_) return true;
    len_ = std::fread(buf_.get(), 1, kChunkBytes, f_);
    pos_ = 0;
    return len_ > 0;
  }
  static bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
  bool Token(std::string& token) {
    if (failed_) return false;
    while (Fill() && Space(buf_[pos_])) ++pos_;
    while (Fill() && !Space(buf_[pos_])) {
      // 512 characters still pass; one more fails the reader for good, which bounds memory on a
      // file without whitespace.
      if (token.size() >= kMaxToken) {
        failed_ = true;
        return false;
      }
      token.push_back(buf_[pos_++]);
    }
    // "+1.5" is read by a scan as 1.5; from_chars takes no plus sign.
    if (!token.empty() && token[0] == '+') token.erase(0, 1);
    return !token.empty();
  }

  std::FILE* f_;
  std::unique_ptr<char[]> buf_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool failed_ = false;
};

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenForReading(const QString& path) {
  if (path.isEmpty()) return nullptr;
  return FilePtr(std::fopen(QFile::encodeName(path).constData(), "rb"));
}

}  // namespace

bool WriteMechCurveFile(const QString& path, const tagMechCurveHeader& header, const double* freq, const double* phase,
                        const double* gain, QString* error) {
  const int rows = std::clamp(header.count, 0, kMaxCurvePoints);
  // Null arrays are accepted when there are no rows, so a header can be saved alone.
  if (rows > 0 && (!freq || !phase || !gain)) {
    if (error) *error = QStringLiteral("no curve to save");
    return false;
  }
  // An estimate that saves reallocations, not a limit: longer rows still fit.
  CTextOut out(256 + static_cast<std::size_t>(rows) * 40);
  out.Int(header.mark);
  out.EndLine();
  out.Int(header.para1);
  out.EndLine();
  out.Int(header.para2);
  out.EndLine();
  out.Int(header.count);
  out.EndLine();
  for (double v : {header.gainMax, header.gainMin, header.phaseMax, header.phaseMin}) {
    out.Real(v);
    out.EndLine();
  }
  out.Real(header.cutGain);
  out.Tab();
  out.Real(header.cutFreq);
  out.EndLine();
  for (int i = 0; i < rows; ++i) {
    out.Real(freq[i]);
    out.Tab();
    out.Real(phase[i]);
    out.Tab();
    out.Real(gain[i]);
    out.EndLine();
  }
  win::CAtomicSave save(path);
  if (!save.Open(error)) return false;
  const std::string& text = out.Text();
  if (save.File().write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    if (error) *error = save.File().errorString();
    return false;
  }
  return save.Commit(error);
}

// Returns -1 only if the file can't be opened. A short or malformed file still gives 0, so rows
// tells how much of the curve arrived.
int ReadMechCurveFile(const QString& path, tagMechCurveHeader& header, double* freq, double* phase, double* gain,
                      int capacity, int* rows) {
  if (rows) *rows = 0;
  FilePtr f = OpenForReading(path);
  if (!f) return -1;
  // Must come before limitCount, because std::clamp needs its upper bound to be no less than 0.
  capacity = std::max(capacity, 0);
  CNumberIn in(f.get());
  // Runs on the failure path too, so a count left over from the caller is also limited. With
  // capacity 4, a count of 30000 becomes 4.
  const auto limitCount = [&] { header.count = std::clamp(header.count, 0, capacity); };
  if (!in.Next(header.mark) || !in.Next(header.para1) || !in.Next(header.para2) || !in.Next(header.count)) {
    limitCount();
    return 0;
  }
  limitCount();
  for (double* v :
       {&header.gainMax, &header.gainMin, &header.phaseMax, &header.phaseMin, &header.cutGain, &header.cutFreq}) {
    if (!in.Next(*v)) return 0;
  }
  // Passing a null array reads just the header.
  if (!freq || !phase || !gain) return 0;
  int got = 0;
  // As many rows as the file announces, at most the arrays' capacity.
  while (got < header.count) {
    // A row counts only when all three numbers arrive. A broken last row may leave its frequency
    // or phase in the arrays at index got, and header.count is not lowered to match.
    if (!in.Next(freq[got]) || !in.Next(phase[got]) || !in.Next(gain[got])) break;
    ++got;
  }
  if (rows) *rows = got;
  return 0;
}

// Gives 1 for an open-loop file, -1 if it can't be opened, and 0 for anything else, including text
// that holds no numbers.
int MechCurveFileType(const QString& path) {
  FilePtr f = OpenForReading(path);
  if (!f) return -1;
  CNumberIn in(f.get());
  int mark = 0, para1 = 0, para2 = 0;
  if (in.Next(mark) && in.Next(para1) && in.Next(para2) && para2 == kOpenLoopMark) return 1;
  return 0;
}

}  // namespace mechkit
