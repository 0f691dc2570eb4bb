// Waveform files of the oscilloscopes: the own comma-separated file (written
// and read) and the legacy file (read only).
//
// The own file, one record per line in the ANSI code page with CR LF, every
// field followed by a comma:
//   VERSION,FROM ZELK,
//   <749>,  <750>,productLine,  <751>,series,  <752>,model,
//   <753>,  <754>,reserved,  <755>,rows,  <756>,channels,
//   name,id,                          one line per channel
//   <757>,  <758>,formatCode,  <759>,samplingCoef,  <760>,basePeriodUs,  <761>,sampleInterval,
//   <762>,T,  then T lines name,value,
//   <763>,F,  then F lines number,name,value,
//   <766>,name1,name2,...,
//   time,ch1,ch2,...,                  one line per row, "%0.3f" each
// (<n> is language text n, in the language current when the file was
// written; no reader compares a label). A field holding a comma or a double
// quote is written in double quotes (inner quotes doubled), and the readers
// take such a field whole.
//
// The records do not own the columns: the caller points timeData and
// channelData at arrays of at least WAVE_MAX_SAMPLES floats and frees them.
// The readers never store more rows than that; the own file's lists hold at
// most kWaveMaxListEntries entries, a legacy file's parameter list as many as
// fit a memory bound of 64 MB. Failures are reported as a language text in
// `error`.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct tagChnUnit {
  QString name;   // the variable shown on the channel
  int value = 0;  // its identifier; 0: no data are restored for the channel
};

struct tagTrigParam {
  QString name;
  QString value;  // decimal integer
};

struct tagFCodeInfo {
  QString number;  // "H05-06"
  QString name;
  QString value;  // decimal text with the code's decimals
};

struct WAVE_HEADER {
  QString filePath;
  QString productLine;
  QString series;
  QString model;
  int channelCount = 0;
};

constexpr int kWaveMaxChannels = 2000;
// Rows a column holds (the capacity of a curve).
constexpr int kWaveMaxRows = 600000;
// Trigger parameters and saved parameters a file may announce.
constexpr int kWaveMaxListEntries = 100;
// The marker of the own file's first line.
constexpr const char* kWaveFileMarker = "FROM ZELK";
// Lines of this many bytes or more end reading.
constexpr int kWaveLineLimit = 3000;

struct WAVE_DATA {
  int reserved = 0;
  int sampleCount = 0;
  int channelCount = 0;
  std::vector<tagChnUnit> channelUnits;
  int formatCode = 5;
  int samplingCoef = 20;
  float basePeriodUs = 0.125f;
  float sampleInterval = 2.5f;
  std::vector<tagTrigParam> trigParams;
  std::vector<tagFCodeInfo> fcodeInfos;
  // Rows the lent columns hold; the readers refuse a file of more.
  int rowCapacity = kWaveMaxRows;
  float* timeData = nullptr;
  float* channelData[kWaveMaxChannels] = {};
};

// Texts of the waveform files.
namespace wavetext {
enum : int {
  kNotCsv = 764,
  kNoData = 765,
  kChannelNames = 766,
  kOtherDevice = 767,
  kCounts = 768,
  kChannelCount = 769,
  kChannelLine = 770,
  kSampling = 771,
  kTrigCountLine = 772,
  kTrigCount = 773,
  kTrigLine = 774,
  kParamCountLine = 775,
  kParamCount = 776,
  kParamLine = 777,
  kRow = 778,
  kCannotWrite = 779,
  kLegacyLine2 = 780,
  kLegacyLine3 = 781,
  kLegacyLine4 = 782,
  kLegacyLine5 = 783,
  kLegacyLine7 = 784,
  kLegacyParam = 785,
  kLegacyRows = 786,
  kRowValue = 55164,     // %1 line, %2 the field: a sample row with a field that is no number
  kRowLine = 55165,      // %1 line: a sample row damaged, missing, or over the line limit
  kInterval = 55166,     // %1 line, %2 the interval: not above 0, no time axis
  kHeaderCut = 61401,    // %1 line: the file ends inside its header
  kHeaderLine = 61402,   // %1 line: a header line without its fields
  kTooManyRows = 61403,  // %1 the rows announced, %2 the rows an oscilloscope keeps
};
}  // namespace wavetext

// The bare model numbers whose files name them without the "P" that the
// device's model text carries.
constexpr const char* kBareModelRZ310 = "310";
constexpr const char* kBareModelRZ330 = "330";

int WriteWaveFile(const WAVE_HEADER& header, QString& error, const WAVE_DATA* data);
int ReadWaveFile(const WAVE_HEADER& header, QString& error, WAVE_DATA* data);
int IsOwnWaveFile(const QString& path);
int ReadWaveRowCount(const QString& path, int& rows);
int ReadLegacyWaveFile(const WAVE_HEADER& header, WAVE_DATA* data, QString& error);
int ReadLegacyRowCount(const QString& path, int& rows);
// 1 when the text from the last "." on is ".csv" in any case.
int IsCsvPath(const QString& path);
// The file a chosen save name writes: the name with ".csv" added unless it
// ends so (in any case); an empty name stays empty.
QString WavePathFor(const QString& chosen);
// The comma-terminated fields of a line (text after the last comma dropped; a
// field in double quotes taken whole); 1 when there are `expected` of them.
int SplitCsvFields(const QString& line, int expected, QStringList& fields);
// The same, with the text after the last comma as one more field.
int SplitCsvFieldsWithTail(const char* line, int expected, QStringList& fields);
// "H0506" -> "H05-06"; any text not of five characters unchanged.
QString FormatLegacyCode(const QString& number);
// A field as the writer puts it: in double quotes when it holds a comma or a quote.
QString QuoteCsvField(const QString& field);
// The name of an automatic save at the local time: folder + "yyyyMMddhhmmss.csv".
QString AutoSaveWaveFileName(const QString& folder);
// Removes the temporaries that automatic saves into `folder` left when they
// were killed (a save of a file removes its own; automatic saves are each of
// a new file); returns how many were removed.
int RemoveStaleAutoSaveTemporaries(const QString& folder);
