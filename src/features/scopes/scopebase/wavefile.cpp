#include "scopebase/wavefile.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "scopebase/numparse.h"
#include "textbank/lanservices.h"
#include "win/atomicsave.h"
#include "win/codepage.h"
#include "win/paths.h"

namespace {

constexpr const char* kCrLf = "\r\n";
// Bytes of one formatted value at most ("%0.3f" of a float, with its comma).
constexpr int kValueBytes = 64;
// Rows formatted before each write of the output buffer.
constexpr int kFlushBytes = 1 << 20;

// ---- reading ------------------------------------------------------------------------

// The lines of a file held in memory (mapped when possible). A line of
// kWaveLineLimit bytes or more (its line end counted) ends reading: it and
// every line after it read empty, so the step that needs it fails.
class CLineSource {
 public:
  explicit CLineSource(const QString& path) : file_(win::ResolvePath(path)) {}
  bool Open() {
    if (!file_.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file_.size();
    p_ = end_ = "";
    if (size > 0) {
      map_ = file_.map(0, size);
      if (map_) {
        p_ = reinterpret_cast<const char*>(map_);
        end_ = p_ + size;
      } else {
        copy_ = file_.readAll();
        p_ = copy_.constData();
        end_ = p_ + copy_.size();
      }
      TakeMarkedText();
    }
    return true;
  }
  // A file that starts with a byte-order mark (UTF-16 in either byte order,
  // or UTF-8) is read as the same text in the code page the files are
  // written in. Bytes marked UTF-16 that are none stay as they are (and fail
  // where they do not fit).
  void TakeMarkedText() {
    const QByteArrayView all(p_, end_ - p_);
    QString text;
    if (all.startsWith("\xFF\xFE") || all.startsWith("\xFE\xFF")) {
      QStringDecoder decode(all.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                            QStringDecoder::Flag::Stateless);
      text = decode(all.sliced(2));
      if (decode.hasError() || all.size() % 2 != 0) return;
    } else if (all.startsWith("\xEF\xBB\xBF")) {
      text = QString::fromUtf8(all.sliced(3));
    } else {
      return;
    }
    copy_ = win::UnicodeToAnsi(text);
    p_ = copy_.constData();
    end_ = p_ + copy_.size();
  }
  // The next line without its line end; false (and an empty line) at the end.
  bool Next(const char*& begin, const char*& end) {
    begin = end = p_;
    if (ended_) return false;
    if (p_ >= end_) {
      if (missing_ == 0) missing_ = line_ + 1;
      return false;
    }
    const char* nl = static_cast<const char*>(std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_)));
    const char* stop = nl ? nl : end_;
    if (stop - p_ + 1 >= kWaveLineLimit) {
      ended_ = true;
      return false;
    }
    begin = p_;
    end = stop;
    if (end > begin && end[-1] == '\r') --end;
    p_ = nl ? nl + 1 : end_;
    ++line_;
    if (!nl) unterminated_ = line_;
    return true;
  }
  // The line at which the file was found to end early: the first line asked
  // for beyond its end, or a last line cut before its line end; 0 if neither.
  int CutLine() const { return unterminated_ ? unterminated_ : missing_; }
  // The number of the line Next gave last (1 for the first line).
  int Line() const { return line_; }
  // The number of the line Next takes next, whether or not it is there.
  int NextLine() const { return line_ + 1; }
  QString NextText() {
    const char* b;
    const char* e;
    Next(b, e);
    return win::AnsiToUnicode(b, e - b);
  }
  bool Skip() {
    const char* b;
    const char* e;
    return Next(b, e);
  }

 private:
  QFile file_;
  uchar* map_ = nullptr;
  QByteArray copy_;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  bool ended_ = false;
  int line_ = 0;
  int missing_ = 0;
  int unterminated_ = 0;
};

// Comma-terminated fields of a UTF-16 line; a field that starts with a
// double quote runs to its closing quote ("" is one quote inside).
QStringList SplitFields(const QString& line, bool withTail) {
  QStringList fields;
  const int n = static_cast<int>(line.size());
  int i = 0;
  while (i < n) {
    QString field;
    int j = i;
    if (line[i] == QLatin1Char('"')) {
      j = i + 1;
      while (j < n) {
        if (line[j] == QLatin1Char('"')) {
          if (j + 1 < n && line[j + 1] == QLatin1Char('"')) {
            field += QLatin1Char('"');
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        field += line[j++];
      }
      // Text between the closing quote and the comma stays with the field.
      const int comma = static_cast<int>(line.indexOf(QLatin1Char(','), j));
      if (comma < 0) {
        if (withTail) fields << field + line.mid(j);
        return fields;
      }
      field += line.mid(j, comma - j);
      fields << field;
      i = comma + 1;
      continue;
    }
    const int comma = static_cast<int>(line.indexOf(QLatin1Char(','), i));
    if (comma < 0) break;
    fields << line.mid(i, comma - i);
    i = comma + 1;
  }
  if (withTail) fields << line.mid(i);
  return fields;
}

int FieldInt(const QString& text) {
  const QByteArray b = text.toLatin1();
  const long long v = scope::LeadingInteger(b.constData(), b.constData() + b.size());
  return static_cast<int>(v);
}
long long FieldLong(const QString& text) {
  const QByteArray b = text.toLatin1();
  return scope::LeadingInteger(b.constData(), b.constData() + b.size());
}
float FieldFloat(const QString& text) {
  const QByteArray b = text.toLatin1();
  return scope::LeadingDecimal(b.constData(), b.constData() + b.size());
}

bool TwoFields(CLineSource& src, QStringList& f) { return SplitCsvFields(src.NextText(), 2, f) != 0; }

// What a legacy file's parameter list may take of memory, counted as it is
// read: each entry's record and the blocks of its three texts.
constexpr qint64 kLegacyListBytes = 64LL * 1024 * 1024;
constexpr qint64 kTextBlockBytes = 32;
constexpr qint64 LegacyEntryBytes(qint64 textChars) {
  return static_cast<qint64>(sizeof(tagFCodeInfo)) + 3 * kTextBlockBytes + 2 * textChars;
}
// Whether `count` entries can fit at all (the count line is refused at once).
bool LegacyCountFits(long long count) { return count <= kLegacyListBytes / LegacyEntryBytes(0); }
// Counts one entry of fields `f`; false once the list passes its bound.
bool TakeLegacyEntry(qint64& used, const QStringList& f) {
  used += LegacyEntryBytes(f[0].size() + f[1].size() + f[2].size());
  return used <= kLegacyListBytes;
}

// A line of a legacy file: every byte of it (a NUL byte too), the text after
// the last comma a field of its own; true when it has `expected` fields.
bool SplitLegacyLine(CLineSource& src, int expected, QStringList& f) {
  const char* b;
  const char* e;
  src.Next(b, e);
  f = SplitFields(win::AnsiToUnicode(b, e - b), true);
  return f.size() == expected;
}

// A sample value as the writers put it ("%0.3f", and "12" or "-1.5e3" in
// legacy files): one whole decimal number with blanks around it allowed,
// finite and within a float's range. "abc", an empty field, "0x10", "nan",
// "1e39", "1 06.000", "106.000abc" or a NUL byte inside are none.
bool SampleValue(const char* p, const char* end, float& out) {
  p = scope::SkipBlanks(p, end);
  while (end > p && (end[-1] == ' ' || end[-1] == '\t')) --end;
  if (p < end && *p == '+') {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) return false;  // one sign only
  }
  if (p == end) return false;
  double value = 0.0;
  const auto r = std::from_chars(p, end, value, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value) || std::fabs(value) > FLT_MAX) return false;
  out = static_cast<float>(value);
  return true;
}

// Why a row of samples was not taken: the number of its fields, or a field
// that holds no sample value (`field` .. `fieldEnd`).
struct RowCheck {
  enum Fault { kNone, kFieldCount, kValue } fault = kNone;
  const char* field = nullptr;
  const char* fieldEnd = nullptr;
};

// The `expected` fields of a row, each a sample value, into `out`; `tail`
// whether the text after the last comma
// is a field (legacy) or dropped (own file).
RowCheck ParseSamples(const char* p, const char* end, int expected, bool tail, float* out) {
  RowCheck check;
  const auto commas = std::count(p, end, ',');
  if (commas != (tail ? expected - 1 : expected)) {
    check.fault = RowCheck::kFieldCount;
    return check;
  }
  for (int count = 0; count < expected; ++count) {
    const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(end - p)));
    const char* stop = comma ? comma : end;
    if (!SampleValue(p, stop, out[count])) {
      check = {RowCheck::kValue, p, stop};
      return check;
    }
    p = comma ? comma + 1 : end;
  }
  return check;
}

// The numeric row of an own file: exactly `expected` comma-terminated fields
// (the text after the last comma dropped).
RowCheck ParseRow(const char* p, const char* end, int expected, float* out) {
  return ParseSamples(p, end, expected, false, out);
}

// The numeric row of a legacy file: fields separated by commas, the text after
// the last comma a field of its own.
RowCheck ParseTailRow(const char* p, const char* end, int expected, float* out) {
  return ParseSamples(p, end, expected, true, out);
}

// A field of the file as a refusal shows it: control characters such as a
// NUL byte shown by their code, long fields cut.
QString ShownField(const QString& text) {
  constexpr int kShownChars = 40;
  QString shown;
  for (const QChar c : text) {
    if (shown.size() >= kShownChars) {
      shown += QStringLiteral("...");
      break;
    }
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
      shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    } else {
      shown += c;
    }
  }
  return shown;
}

// The refusal of a row: its line and, for a value, the field as it stands.
QString RowRefusal(const RowCheck& check, int line) {
  if (check.fault == RowCheck::kFieldCount) return LanText(wavetext::kRowLine).arg(line);
  return LanText(wavetext::kRowValue)
      .arg(line)
      .arg(ShownField(win::AnsiToUnicode(check.field, check.fieldEnd - check.field)));
}

// A row that is not there: the file ended, or its line is over the line limit.
QString MissingRowRefusal(int line) { return LanText(wavetext::kRowLine).arg(line); }

// The sample interval gives the graph's time axis: one of 0 or below (a text
// that is no number reads 0) draws none. The refusal names its line.
bool IntervalDrawable(float interval) { return interval > 0.0f && std::isfinite(interval); }
QString IntervalRefusal(int line, const QString& field) {
  return LanText(wavetext::kInterval).arg(line).arg(ShownField(field.trimmed()));
}

// A file that announces more rows than an oscilloscope keeps.
QString TooManyRowsRefusal(long long rows) { return LanText(wavetext::kTooManyRows).arg(rows).arg(kWaveMaxRows); }

QString ModelAsDevice(const QString& model) {
  if (model == QLatin1String(kBareModelRZ310) || model == QLatin1String(kBareModelRZ330)) return model + "P";
  return model;
}

// ---- writing ------------------------------------------------------------------------

void AppendLine(QByteArray& out, const QString& line) {
  out += win::UnicodeToAnsi(line);
  out += kCrLf;
}
QString Label(int number) { return QuoteCsvField(LanText(number)); }
QString Num(int v) { return QString::number(v); }
QString Fixed3(float v) { return QString::asprintf("%0.3f", static_cast<double>(v)); }

// Appends "%0.3f," of `v` (as printf formats the float promoted to double).
inline void AppendValue(char*& p, float v) {
  const auto r = std::to_chars(p, p + kValueBytes - 1, static_cast<double>(v), std::chars_format::fixed, 3);
  p = r.ptr;
  *p++ = ',';
}

}  // namespace

int IsCsvPath(const QString& path) {
  const int dot = static_cast<int>(path.lastIndexOf(QLatin1Char('.')));
  if (path.isEmpty() || dot < 0) return 0;
  return path.mid(dot).compare(QLatin1String(".csv"), Qt::CaseInsensitive) == 0 ? 1 : 0;
}

QString WavePathFor(const QString& chosen) {
  if (chosen.isEmpty() || IsCsvPath(chosen)) return chosen;
  return chosen + QStringLiteral(".csv");
}

int SplitCsvFields(const QString& line, int expected, QStringList& fields) {
  fields = SplitFields(line, false);
  return fields.size() == expected ? 1 : 0;
}

int SplitCsvFieldsWithTail(const char* line, int expected, QStringList& fields) {
  fields = SplitFields(win::AnsiToUnicode(QByteArray(line)), true);
  return fields.size() == expected ? 1 : 0;
}

QString FormatLegacyCode(const QString& number) {
  if (number.size() != 5) return number;
  return number.left(3) + "-" + number.right(2);
}

QString QuoteCsvField(const QString& field) {
  if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"'))) return field;
  QString quoted = field;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return "\"" + quoted + "\"";
}

QString AutoSaveWaveFileName(const QString& folder) {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return win::WithTrailingSeparator(folder) + QString::asprintf("%d%02d%02d%02d%02d%02d.csv", d.year(), d.month(),
                                                                d.day(), t.hour(), t.minute(), t.second());
}

int WriteWaveFile(const WAVE_HEADER& header, QString& error, const WAVE_DATA* data) {
  if (!IsCsvPath(header.filePath)) {
    error = LanText(wavetext::kNotCsv);
    return 0;
  }
  if (!data || data->channelUnits.empty() || static_cast<int>(data->channelUnits.size()) != data->channelCount ||
      data->channelCount != header.channelCount || data->channelCount > kWaveMaxChannels || !data->timeData ||
      data->sampleCount < 0 || data->sampleCount > kWaveMaxRows) {
    error = LanText(wavetext::kNoData);
    return 0;
  }
  const int n = data->channelCount;
  QByteArray out;
  AppendLine(out, QString("VERSION,%1,").arg(kWaveFileMarker));
  AppendLine(out, Label(749) + ",");
  AppendLine(out, Label(750) + "," + QuoteCsvField(header.productLine) + ",");
  AppendLine(out, Label(751) + "," + QuoteCsvField(header.series) + ",");
  AppendLine(out, Label(752) + "," + QuoteCsvField(header.model) + ",");
  AppendLine(out, Label(753) + ",");
  AppendLine(out, Label(754) + "," + Num(data->reserved) + ",");
  AppendLine(out, Label(755) + "," + Num(data->sampleCount) + ",");
  AppendLine(out, Label(756) + "," + Num(n) + ",");
  for (const tagChnUnit& u : data->channelUnits) AppendLine(out, QuoteCsvField(u.name) + "," + Num(u.value) + ",");
  AppendLine(out, Label(757) + ",");
  AppendLine(out, Label(758) + "," + Num(data->formatCode) + ",");
  AppendLine(out, Label(759) + "," + Num(data->samplingCoef) + ",");
  AppendLine(out, Label(760) + "," + Fixed3(data->basePeriodUs) + ",");
  AppendLine(out, Label(761) + "," + Fixed3(data->sampleInterval) + ",");
  AppendLine(out, Label(762) + "," + Num(static_cast<int>(data->trigParams.size())) + ",");
  for (const tagTrigParam& t : data->trigParams) {
    AppendLine(out, QuoteCsvField(t.name) + "," + QuoteCsvField(t.value) + ",");
  }
  AppendLine(out, Label(763) + "," + Num(static_cast<int>(data->fcodeInfos.size())) + ",");
  for (const tagFCodeInfo& f : data->fcodeInfos) {
    AppendLine(out, QuoteCsvField(f.number) + "," + QuoteCsvField(f.name) + "," + QuoteCsvField(f.value) + ",");
  }
  QString names = Label(wavetext::kChannelNames) + ",";
  for (const tagChnUnit& u : data->channelUnits) names += QuoteCsvField(u.name) + ",";
  AppendLine(out, names);

  win::CAtomicSave save(win::ResolvePath(header.filePath));
  if (!save.Open(nullptr)) {
    error = LanText(wavetext::kCannotWrite);
    return 0;
  }
  QFile& file = save.File();
  bool ok = file.write(out) == out.size();
  // Rows, formatted into one buffer and written in large pieces.
  std::vector<char> buffer(static_cast<std::size_t>(kFlushBytes) + static_cast<std::size_t>(n + 1) * kValueBytes + 2);
  char* p = buffer.data();
  for (int r = 0; ok && r < data->sampleCount; ++r) {
    AppendValue(p, data->timeData[r]);
    for (int j = 0; j < n; ++j) {
      const float* column = data->channelData[j];
      AppendValue(p, column ? column[r] : 0.0f);
    }
    *p++ = '\r';
    *p++ = '\n';
    if (p - buffer.data() >= kFlushBytes) {
      ok = file.write(buffer.data(), p - buffer.data()) == p - buffer.data();
      p = buffer.data();
    }
  }
  if (ok && p != buffer.data()) ok = file.write(buffer.data(), p - buffer.data()) == p - buffer.data();
  if (!ok || !save.Commit(nullptr)) {
    error = LanText(wavetext::kCannotWrite);
    return 0;  // the old file stays; the temporary goes with the save
  }
  return 1;
}

int RemoveStaleAutoSaveTemporaries(const QString& folder) {
  const QRegularExpression autoSaveName(QStringLiteral("^\\d{14}\\.csv$"));
  return static_cast<int>(win::RemoveStaleSaveTemporariesIn(folder, [&](const QString& name) {
                            return autoSaveName.match(name).hasMatch();
                          }).removed.size());
}

int IsOwnWaveFile(const QString& path) {
  if (!IsCsvPath(path)) return 0;
  CLineSource src(path);
  if (!src.Open()) return 0;
  QStringList f;
  return SplitCsvFields(src.NextText(), 2, f) && f[1] == QLatin1String(kWaveFileMarker) ? 1 : 0;
}

int ReadWaveRowCount(const QString& path, int& rows) {
  CLineSource src(path);
  if (!src.Open()) return 0;
  for (int i = 0; i < 7; ++i) src.Skip();
  QStringList f;
  if (!TwoFields(src, f)) return 0;
  const long long n = FieldLong(f[1]);
  if (n < 0 || n > kWaveMaxRows) return 0;
  rows = static_cast<int>(n);
  return 1;
}

int ReadWaveFile(const WAVE_HEADER& header, QString& error, WAVE_DATA* data) {
  CLineSource src(header.filePath);
  // A header the file ends inside of is refused as cut short at the line it
  // ends, whichever step of the header found it.
  auto refuse = [&error, &src](const QString& text) {
    const int cut = src.CutLine();
    error = cut ? LanText(wavetext::kHeaderCut).arg(cut) : text;
    return 0;
  };
  auto fail = [&refuse](int text) { return refuse(LanText(text)); };
  if (!IsCsvPath(header.filePath)) return fail(wavetext::kNotCsv);
  if (!data || !data->timeData) return fail(wavetext::kNoData);
  if (!src.Open()) return fail(wavetext::kOtherDevice);
  QStringList f;
  src.Skip();  // the version line (IsOwnWaveFile looked at it)
  // The device the file was written for: a line without its two fields is
  // damaged, one that names another device is another model's file.
  const auto damagedLine = [&]() { return refuse(LanText(wavetext::kHeaderLine).arg(src.Line())); };
  src.Skip();
  if (!TwoFields(src, f)) return damagedLine();
  if (f[1] != header.productLine) return fail(wavetext::kOtherDevice);
  src.Skip();
  if (!TwoFields(src, f)) return damagedLine();
  if (ModelAsDevice(f[1]) != header.model) return fail(wavetext::kOtherDevice);
  // Counts.
  src.Skip();
  long long counts[3];
  for (long long& c : counts) {
    if (!TwoFields(src, f)) return fail(wavetext::kCounts);
    c = FieldLong(f[1]);
  }
  if (counts[1] > kWaveMaxRows) return refuse(TooManyRowsRefusal(counts[1]));
  if (counts[1] < 0 || counts[1] > data->rowCapacity) return fail(wavetext::kCounts);
  data->reserved = static_cast<int>(counts[0]);
  data->sampleCount = static_cast<int>(counts[1]);
  if (counts[2] != header.channelCount || counts[2] < 1 || counts[2] > kWaveMaxChannels) {
    return fail(wavetext::kChannelCount);
  }
  data->channelCount = static_cast<int>(counts[2]);
  const int n = data->channelCount;
  for (int i = 0; i < n; ++i) {
    if (!TwoFields(src, f)) return fail(wavetext::kChannelLine);
    data->channelUnits.push_back({f[0], FieldInt(f[1])});
  }
  // Sampling.
  src.Skip();
  QStringList s[4];
  for (QStringList& one : s) {
    if (!TwoFields(src, one)) return fail(wavetext::kSampling);
  }
  data->formatCode = FieldInt(s[0][1]);
  data->samplingCoef = FieldInt(s[1][1]);
  data->basePeriodUs = FieldFloat(s[2][1]);
  data->sampleInterval = FieldFloat(s[3][1]);
  if (!IntervalDrawable(data->sampleInterval)) {
    error = IntervalRefusal(src.Line(), s[3][1]);
    return 0;
  }
  // Trigger parameters.
  if (!TwoFields(src, f)) return fail(wavetext::kTrigCountLine);
  const long long triggers = FieldLong(f[1]);
  if (triggers < 0 || triggers > kWaveMaxListEntries) return fail(wavetext::kTrigCount);
  for (long long i = 0; i < triggers; ++i) {
    if (!TwoFields(src, f)) return fail(wavetext::kTrigLine);
    data->trigParams.push_back({f[0], f[1]});
  }
  // Saved parameters.
  if (!TwoFields(src, f)) return fail(wavetext::kParamCountLine);
  const long long params = FieldLong(f[1]);
  if (params < 0 || params > kWaveMaxListEntries) return fail(wavetext::kParamCount);
  for (long long i = 0; i < params; ++i) {
    if (!SplitCsvFields(src.NextText(), 3, f)) return fail(wavetext::kParamLine);
    data->fcodeInfos.push_back({f[0], f[1], f[2]});
  }
  src.Skip();  // channel names
  if (data->sampleCount > 0 && src.CutLine()) return fail(wavetext::kRow);
  // Rows.
  std::vector<float> values(static_cast<std::size_t>(n) + 1);
  std::vector<float*> columns(static_cast<std::size_t>(n), nullptr);
  for (int j = 0; j < n; ++j) {
    if (data->channelUnits[static_cast<std::size_t>(j)].value != 0)
      columns[static_cast<std::size_t>(j)] = data->channelData[j];
  }
  for (int r = 0; r < data->sampleCount; ++r) {
    const char* b;
    const char* e;
    const int line = src.NextLine();
    if (!src.Next(b, e)) {
      error = MissingRowRefusal(line);
      return 0;
    }
    const RowCheck check = ParseRow(b, e, n + 1, values.data());
    if (check.fault != RowCheck::kNone) {
      error = RowRefusal(check, line);
      return 0;
    }
    data->timeData[r] = values[0];
    for (int j = 0; j < n; ++j) {
      if (float* column = columns[static_cast<std::size_t>(j)]) column[r] = values[static_cast<std::size_t>(j) + 1];
    }
  }
  return 1;
}

int ReadLegacyRowCount(const QString& path, int& rows) {
  // The lines as the reader takes them: the parameter list, then the row count.
  CLineSource src(path);
  if (!src.Open()) return 0;
  for (int i = 0; i < 6; ++i) src.Skip();
  QStringList f;
  if (!SplitLegacyLine(src, 2, f)) return 0;
  const long long params = FieldLong(f[1]);
  if (params < 0 || !LegacyCountFits(params)) return 0;
  qint64 used = 0;
  for (long long i = 0; i < params; ++i) {
    if (!SplitLegacyLine(src, 3, f) || !TakeLegacyEntry(used, f)) return 0;
  }
  if (!SplitLegacyLine(src, 2, f)) return 0;
  const long long n = FieldLong(f[1]);
  if (n < 0 || n > kWaveMaxRows) return 0;
  rows = static_cast<int>(n);
  return 1;
}

int ReadLegacyWaveFile(const WAVE_HEADER& header, WAVE_DATA* data, QString& error) {
  auto fail = [&error](int text) {
    error = LanText(text);
    return 0;
  };
  if (!IsCsvPath(header.filePath)) return fail(wavetext::kNotCsv);
  if (!data) return fail(wavetext::kNoData);
  CLineSource src(header.filePath);
  if (!src.Open()) return fail(wavetext::kLegacyLine2);
  auto split = [&src](int expected, QStringList& f) { return SplitLegacyLine(src, expected, f); };
  QStringList f;
  src.Skip();
  if (!split(2, f)) return fail(wavetext::kLegacyLine2);
  const bool triggered = FieldInt(f[1]) != 0;
  if (!split(11, f)) return fail(wavetext::kLegacyLine3);
  data->formatCode = FieldInt(f[1]) + (triggered ? 0 : 5);
  data->samplingCoef = FieldInt(f[2]);
  const auto word = [&f](int i) { return static_cast<unsigned>(FieldInt(f[i])) & 0xFFFFu; };
  const unsigned ids[4] = {word(3) >> 8, word(3) & 0xFF, word(4) >> 8, word(4) & 0xFF};
  for (unsigned id : ids) data->channelUnits.push_back({QString(), static_cast<int>(id)});
  const unsigned trig[8] = {word(5) & 0xFF, word(5) >> 8, word(6), word(7) & 0xFF,
                            word(7) >> 8,   word(8),      word(9), word(10)};
  for (int k = 0; k < 8; ++k) {
    data->trigParams.push_back({QString::asprintf("TrigParam%d", k), QString::number(trig[k])});
  }
  if (!split(2, f)) return fail(wavetext::kLegacyLine4);
  data->sampleInterval = FieldFloat(f[1]);
  if (!IntervalDrawable(data->sampleInterval)) {
    error = IntervalRefusal(src.Line(), f[1]);
    return 0;
  }
  if (!split(2, f)) return fail(wavetext::kLegacyLine5);
  data->basePeriodUs = FieldFloat(f[1]) * 1000.f;
  src.Skip();
  if (!split(2, f)) return fail(wavetext::kLegacyLine7);
  // No count limit of its own: the list is bound by the memory it takes, and
  // each announced line must be there.
  const long long params = FieldLong(f[1]);
  if (params < 0) return fail(wavetext::kLegacyLine7);
  if (!LegacyCountFits(params)) return fail(wavetext::kParamCount);
  qint64 used = 0;
  for (long long i = 0; i < params; ++i) {
    if (!split(3, f)) return fail(wavetext::kLegacyParam);
    if (!TakeLegacyEntry(used, f)) {
      data->fcodeInfos.clear();
      return fail(wavetext::kParamCount);
    }
    data->fcodeInfos.push_back({FormatLegacyCode(f[0]), f[1], f[2]});
  }
  if (!split(2, f)) return fail(wavetext::kLegacyRows);
  const long long rows = FieldLong(f[1]);
  if (rows > kWaveMaxRows) {
    error = TooManyRowsRefusal(rows);
    return 0;
  }
  if (rows < 0 || rows > data->rowCapacity) return fail(wavetext::kLegacyRows);
  data->sampleCount = static_cast<int>(rows);
  src.Skip();
  constexpr int kLegacyColumns = 6;
  float values[kLegacyColumns];
  for (int r = 0; r < data->sampleCount; ++r) {
    const char* b;
    const char* e;
    const int line = src.NextLine();
    if (!src.Next(b, e)) {
      error = MissingRowRefusal(line);
      return 0;
    }
    const RowCheck check = ParseTailRow(b, e, kLegacyColumns, values);
    if (check.fault != RowCheck::kNone) {
      error = RowRefusal(check, line);
      return 0;
    }
    for (int k = 0; k < kLegacyColumns; ++k) {
      if (data->channelData[k]) data->channelData[k][r] = values[k];
    }
  }
  return 1;
}
