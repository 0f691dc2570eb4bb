// Waveform files: the own file byte for byte, every refusal of its reader,
// the legacy file, languages, models, quoted names and the row bound.
#include "scopebase/wavefile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "childprocess.h"
#include "textbank/lanservices.h"
#include "win/codepage.h"

namespace {

constexpr int kRows = 3;

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Columns of WAVE_MAX rows each, as the oscilloscope hands them in.
struct Columns {
  Columns() {
    for (auto& c : channel) c.reset(new float[kWaveMaxRows]());
    time.reset(new float[kWaveMaxRows]());
  }
  void Point(WAVE_DATA& d) {
    d.timeData = time.get();
    for (int i = 0; i < 4; ++i) d.channelData[i] = channel[i].get();
  }
  std::unique_ptr<float[]> time;
  std::unique_ptr<float[]> channel[4];
};

class WaveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    CSingleton<ISysLanServices>::Instance()->SetCurLanguage(1);  // English
    header.filePath = path("wave.csv");
    header.productLine = "Elehydraulic_ProductLine";
    header.series = "QS7";
    header.model = "QS7-2R8";
    header.channelCount = 4;
    data.sampleCount = kRows;
    data.channelCount = 4;
    data.channelUnits = {{"Speed", 128}, {"Torque", 130}, {"DI", 1}, {"Bus", 136}};
    data.formatCode = 5;
    data.samplingCoef = 17;
    data.basePeriodUs = 62.5f;
    data.sampleInterval = 1.0625f;
    data.trigParams = {{"Trigger objectA", "128"}, {"Trigger levelA", "65436"}};
    data.fcodeInfos = {{"H05-06", "Speed loop gain", "12.5"}};
    in.Point(data);
    const float t[kRows] = {0.f, 1.0625f, 2.125f};
    const float v[4][kRows] = {
        {1.f, -2.5f, 3.25f}, {100.f, 200.f, 300.f}, {5.f, 0.f, 1023.f}, {-0.0004f, 0.0005f, 7.f}};
    for (int r = 0; r < kRows; ++r) {
      in.time[r] = t[r];
      for (int c = 0; c < 4; ++c) in.channel[c][r] = v[c][r];
    }
  }
  QString path(const char* name) const { return dir.path() + "/" + name; }
  // A fresh record pointing at fresh columns.
  int Read(const QString& file, QString& error, WAVE_DATA& d, Columns& out) {
    out.Point(d);
    WAVE_HEADER h = header;
    h.filePath = file;
    return ReadWaveFile(h, error, &d);
  }

  QTemporaryDir dir;
  WAVE_HEADER header;
  WAVE_DATA data;
  Columns in;
};

const char kGolden[] =
    "VERSION,FROM ZELK,\r\n"
    "Device,\r\n"
    "Product line,Elehydraulic_ProductLine,\r\n"
    "Series,QS7,\r\n"
    "Model,QS7-2R8,\r\n"
    "Counts,\r\n"
    "Reserved,0,\r\n"
    "Samples,3,\r\n"
    "Channels,4,\r\n"
    "Speed,128,\r\n"
    "Torque,130,\r\n"
    "DI,1,\r\n"
    "Bus,136,\r\n"
    "Sampling,\r\n"
    "Mode,5,\r\n"
    "Sampling coefficient,17,\r\n"
    "Base period (us),62.500,\r\n"
    "Sample interval (ms),1.063,\r\n"  // 1.0625 as a float rounds half to even
    "Trigger parameters,2,\r\n"
    "Trigger objectA,128,\r\n"
    "Trigger levelA,65436,\r\n"
    "Saved parameters,1,\r\n"
    "H05-06,Speed loop gain,12.5,\r\n"
    "Channel names,Speed,Torque,DI,Bus,\r\n"
    "0.000,1.000,100.000,5.000,-0.000,\r\n"
    "1.062,-2.500,200.000,0.000,0.001,\r\n"
    "2.125,3.250,300.000,1023.000,7.000,\r\n";

TEST_F(WaveFile, TheWriterPutsEveryLineAsTheFormatSays) {
  QString error;
  ASSERT_EQ(WriteWaveFile(header, error, &data), 1) << error.toStdString();
  EXPECT_EQ(ReadAll(header.filePath), QByteArray(kGolden));
  EXPECT_EQ(IsOwnWaveFile(header.filePath), 1);
  int rows = -1;
  EXPECT_EQ(ReadWaveRowCount(header.filePath, rows), 1);
  EXPECT_EQ(rows, kRows);
}

TEST_F(WaveFile, AWrittenFileReadsBackInEveryLanguage) {
  QString error;
  ASSERT_EQ(WriteWaveFile(header, error, &data), 1);
  CSingleton<ISysLanServices>::Instance()->SetCurLanguage(0);  // read with the other language's texts
  WAVE_DATA back;
  Columns out;
  ASSERT_EQ(Read(header.filePath, error, back, out), 1) << error.toStdString();
  EXPECT_EQ(back.sampleCount, kRows);
  EXPECT_EQ(back.formatCode, 5);
  EXPECT_EQ(back.samplingCoef, 17);
  EXPECT_FLOAT_EQ(back.basePeriodUs, 62.5f);
  ASSERT_EQ(back.channelUnits.size(), 4u);
  EXPECT_EQ(back.channelUnits[1].name, "Torque");
  EXPECT_EQ(back.channelUnits[3].value, 136);
  ASSERT_EQ(back.trigParams.size(), 2u);
  EXPECT_EQ(back.trigParams[1].value, "65436");
  ASSERT_EQ(back.fcodeInfos.size(), 1u);
  EXPECT_EQ(back.fcodeInfos[0].name, "Speed loop gain");
  for (int r = 0; r < kRows; ++r) {
    EXPECT_NEAR(out.time[r], in.time[r], 0.0006);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(out.channel[c][r], in.channel[c][r], 0.0006) << c << " " << r;
  }
}

TEST_F(WaveFile, NamesWithCommasAndQuotesAreQuotedAndReadWhole) {
  data.channelUnits[0].name = "Speed, filtered";
  data.fcodeInfos[0].name = "Gain \"fast\", loop";
  QString error;
  ASSERT_EQ(WriteWaveFile(header, error, &data), 1);
  const QByteArray bytes = ReadAll(header.filePath);
  EXPECT_TRUE(bytes.contains("\"Speed, filtered\",128,\r\n"));
  EXPECT_TRUE(bytes.contains("H05-06,\"Gain \"\"fast\"\", loop\",12.5,\r\n"));
  WAVE_DATA back;
  Columns out;
  ASSERT_EQ(Read(header.filePath, error, back, out), 1) << error.toStdString();
  EXPECT_EQ(back.channelUnits[0].name, "Speed, filtered");
  EXPECT_EQ(back.fcodeInfos[0].name, "Gain \"fast\", loop");
}

TEST_F(WaveFile, TheWriterRefusesBadRequestsAndReportsAFileItCannotMake) {
  QString error;
  WAVE_HEADER h = header;
  h.filePath = path("wave.txt");
  EXPECT_EQ(WriteWaveFile(h, error, &data), 0);
  EXPECT_EQ(error, LanText(764));
  h.filePath = path("WAVE.CSV");  // capitals save like lower case
  EXPECT_EQ(WriteWaveFile(h, error, &data), 1);
  EXPECT_EQ(ReadAll(h.filePath), QByteArray(kGolden));
  EXPECT_EQ(WriteWaveFile(header, error, nullptr), 0);
  EXPECT_EQ(error, LanText(765));
  WAVE_DATA noTime = data;
  noTime.timeData = nullptr;
  EXPECT_EQ(WriteWaveFile(header, error, &noTime), 0);
  h = header;
  h.channelCount = 3;
  EXPECT_EQ(WriteWaveFile(h, error, &data), 0);
  EXPECT_EQ(error, LanText(765));
  h = header;
  h.filePath = path("missing-folder/wave.csv");
  error.clear();
  EXPECT_EQ(WriteWaveFile(h, error, &data), 0);
  EXPECT_EQ(error, LanText(779));
  // A null column writes zeros.
  data.channelData[2] = nullptr;
  ASSERT_EQ(WriteWaveFile(header, error, &data), 1);
  EXPECT_TRUE(ReadAll(header.filePath).endsWith("2.125,3.250,300.000,0.000,7.000,\r\n"));
}

// One broken variant of the golden file per refusal: the line replaced (by
// its number from 1, or a text to find), and the text that names it.
TEST_F(WaveFile, EveryDamagedPartIsRefusedWithItsOwnText) {
  struct Case {
    const char* find;
    const char* replace;
    int text;
    int line = 0;  // the line the text names, if it names one
  };
  const Case cases[] = {
      {"Product line,Elehydraulic_ProductLine,", "Product line,Inv_ProductLine,", 767},
      {"Model,QS7-2R8,", "Model,QS7-2R8", 61402, 5},  // damaged, not another model
      {"Reserved,0,", "Reserved,0", 768},
      {"Samples,3,", "Samples,-1,", 768},
      {"Channels,4,", "Channels,3,", 769},
      {"Torque,130,", "Torque,130", 770},
      {"Sampling coefficient,17,", "Sampling coefficient,17,x,", 771},
      {"Trigger parameters,2,", "Trigger parameters,2", 772},
      {"Trigger parameters,2,", "Trigger parameters,101,", 773},
      {"Trigger parameters,2,", "Trigger parameters,-1,", 773},
      {"Trigger levelA,65436,", "Trigger levelA,", 774},
      {"Saved parameters,1,", "Saved parameters,", 775},
      {"Saved parameters,1,", "Saved parameters,4294967297,", 776},
      {"H05-06,Speed loop gain,12.5,", "H05-06,12.5,", 777},
      {"1.062,-2.500,200.000,0.000,0.001,", "1.062,-2.500,200.000,0.000,0.001,9,", 55165, 26},
      {"1.062,-2.500,200.000,0.000,0.001,", "1.062,-2.500,200.000,0.000,", 55165, 26},
      {"2.125,3.250,300.000,1023.000,7.000,\r\n", "", 55165, 27},  // the file ends early
  };
  for (const Case& c : cases) {
    QByteArray bytes(kGolden);
    ASSERT_TRUE(bytes.contains(c.find)) << c.find;
    bytes.replace(bytes.indexOf(c.find), static_cast<int>(qstrlen(c.find)), c.replace);
    WriteBytes(header.filePath, bytes);
    WAVE_DATA back;
    Columns out;
    QString error;
    EXPECT_EQ(Read(header.filePath, error, back, out), 0) << c.replace;
    EXPECT_EQ(error, c.line ? LanText(c.text).arg(c.line) : LanText(c.text)) << c.replace;
  }
  // The rows before a bad row are stored.
  QByteArray bytes(kGolden);
  bytes.replace("2.125,3.250,", "2.125,");
  WriteBytes(header.filePath, bytes);
  WAVE_DATA back;
  Columns out;
  QString error;
  EXPECT_EQ(Read(header.filePath, error, back, out), 0);
  EXPECT_FLOAT_EQ(out.channel[0][1], -2.5f);

  WAVE_HEADER h = header;
  h.filePath = path("wave.dat");
  EXPECT_EQ(ReadWaveFile(h, error, &back), 0);
  EXPECT_EQ(error, LanText(764));
  back.timeData = nullptr;
  EXPECT_EQ(ReadWaveFile(header, error, &back), 0);
  EXPECT_EQ(error, LanText(765));
}

TEST_F(WaveFile, AChannelWithoutAnIdentifierLeavesItsColumnAlone) {
  data.channelUnits[1].value = 0;
  QString error;
  ASSERT_EQ(WriteWaveFile(header, error, &data), 1);
  WAVE_DATA back;
  Columns out;
  out.channel[1][0] = 42.f;
  ASSERT_EQ(Read(header.filePath, error, back, out), 1);
  EXPECT_FLOAT_EQ(out.channel[1][0], 42.f);
  EXPECT_FLOAT_EQ(out.channel[0][1], -2.5f);
  EXPECT_FLOAT_EQ(out.time[2], 2.125f);
}

TEST_F(WaveFile, TheBareModelNumbersReadOnTheirPModels) {
  struct Case {
    const char* inFile;
    const char* device;
    bool reads;
  };
  const Case cases[] = {{"330", "330P", true}, {"330P", "330P", true}, {"330", "330", false},
                        {"310", "310P", true}, {"210", "210P", false}, {"qs7-2r8", "QS7-2R8", false}};
  for (const Case& c : cases) {
    QByteArray bytes(kGolden);
    bytes.replace("Model,QS7-2R8,", QByteArray("Model,") + c.inFile + ",");
    WriteBytes(header.filePath, bytes);
    header.model = c.device;
    WAVE_DATA back;
    Columns out;
    QString error;
    EXPECT_EQ(Read(header.filePath, error, back, out), c.reads ? 1 : 0) << c.inFile << " on " << c.device;
  }
}

TEST_F(WaveFile, MoreRowsThanAColumnHoldsAreRefusedBeforeAnyIsStored) {
  // A file of 600,001 real rows.
  QByteArray bytes(kGolden);
  bytes.replace("Samples,3,", "Samples,600001,");
  const int head = static_cast<int>(bytes.indexOf("0.000,1.000"));
  bytes.truncate(head);
  bytes.reserve(head + 600001 * 32);
  for (int r = 0; r < 600001; ++r) bytes += "1.000,2.000,3.000,4.000,5.000,\r\n";
  WriteBytes(header.filePath, bytes);
  WAVE_DATA back;
  Columns out;
  QString error;
  EXPECT_EQ(Read(header.filePath, error, back, out), 0);
  EXPECT_EQ(error, LanText(61403).arg(600001).arg(600000));
  EXPECT_TRUE(error.contains("600000")) << error.toStdString();
  EXPECT_FLOAT_EQ(out.time[0], 0.f);
  int rows = 0;
  EXPECT_EQ(ReadWaveRowCount(header.filePath, rows), 0);
  // Exactly the capacity reads.
  bytes.replace("Samples,600001,", "Samples,600000,");
  WriteBytes(header.filePath, bytes);
  WAVE_DATA full;
  ASSERT_EQ(Read(header.filePath, error, full, out), 1) << error.toStdString();
  EXPECT_FLOAT_EQ(out.channel[3][599999], 5.f);
}

// A file cut inside its header, at a line end or within a line, is refused
// as cut short at the line where it ends: never as another device's file.
TEST_F(WaveFile, AHeaderCutShortIsRefusedAtTheLineItEnds) {
  const QByteArray golden(kGolden);
  const int headerEnd = static_cast<int>(golden.indexOf("0.000,1.000"));
  int line = 1;
  for (int at = 0; at < headerEnd; ++at) {
    if (at > 0 && golden[at - 1] == '\n') ++line;
    // Every line end, and the middle of every line.
    const bool lineStart = at > 0 && golden[at - 1] == '\n';
    const bool inside = at + 3 < headerEnd && golden[at + 3] == '\r';
    if (!lineStart && !inside) continue;
    SCOPED_TRACE(golden.left(at).toStdString());
    WriteBytes(header.filePath, golden.left(at));
    WAVE_DATA back;
    Columns out;
    QString error;
    ASSERT_EQ(Read(header.filePath, error, back, out), 0);
    // Cut after a line end, the next line is missing; inside a line, that
    // line is cut: either way the line counted is the one named.
    EXPECT_EQ(error, LanText(61401).arg(line));
  }
}

// A wave file saved again as UTF-16 (either byte order, with its mark) or as
// UTF-8 with a mark reads as the file it was.
TEST_F(WaveFile, AFileInUtf16OrWithAUtf8MarkReadsTheSame) {
  data.channelUnits[0].name = QString::fromUtf8("速度");
  QString error;
  ASSERT_EQ(WriteWaveFile(header, error, &data), 1);
  const QString text = win::AnsiToUnicode(ReadAll(header.filePath));
  QByteArray le("\xFF\xFE"), be("\xFE\xFF");
  for (const QChar c : text) {
    le += static_cast<char>(c.unicode() & 0xFF);
    le += static_cast<char>(c.unicode() >> 8);
    be += static_cast<char>(c.unicode() >> 8);
    be += static_cast<char>(c.unicode() & 0xFF);
  }
  const std::pair<const char*, QByteArray> encodings[] = {
      {"UTF-16 LE", le}, {"UTF-16 BE", be}, {"UTF-8 with a mark", "\xEF\xBB\xBF" + text.toUtf8()}};
  for (const auto& [what, bytes] : encodings) {
    SCOPED_TRACE(what);
    WriteBytes(header.filePath, bytes);
    EXPECT_EQ(IsOwnWaveFile(header.filePath), 1);
    int rows = 0;
    EXPECT_EQ(ReadWaveRowCount(header.filePath, rows), 1);
    EXPECT_EQ(rows, kRows);
    WAVE_DATA back;
    Columns out;
    ASSERT_EQ(Read(header.filePath, error, back, out), 1) << error.toStdString();
    EXPECT_EQ(back.channelUnits[0].name, QString::fromUtf8("速度"));
    EXPECT_FLOAT_EQ(out.channel[0][1], -2.5f);
    EXPECT_FLOAT_EQ(out.time[2], 2.125f);
  }
}

TEST_F(WaveFile, LongLinesEndReading) {
  QByteArray bytes(kGolden);
  bytes.replace("Speed,128,", QByteArray(2998, 'x') + ",128,");
  WriteBytes(header.filePath, bytes);
  WAVE_DATA back;
  Columns out;
  QString error;
  EXPECT_EQ(Read(header.filePath, error, back, out), 0);
  EXPECT_EQ(error, LanText(770));
}

// ---- legacy files -----------------------------------------------------------------------------

// The six columns a legacy file fills, pointed at by the record.
struct LegacyColumns {
  explicit LegacyColumns(WAVE_DATA& d) {
    for (int k = 0; k < 6; ++k) {
      column[k].reset(new float[kWaveMaxRows]());
      d.channelData[k] = column[k].get();
    }
  }
  float* operator[](int k) const { return column[k].get(); }
  std::unique_ptr<float[]> column[6];
};

// A legacy file read into a record with its six columns: the record, its
// columns, the header naming the file and the reader's error text.
struct LegacyRead {
  explicit LegacyRead(const QString& file) { h.filePath = file; }
  int Read() { return ReadLegacyWaveFile(h, &d, error); }

  WAVE_DATA d;
  LegacyColumns cols{d};
  WAVE_HEADER h;
  QString error;
};

const char kLegacy[] =
    "Legacy oscilloscope file\r\n"
    "Trigger,0\r\n"
    "Format,1,20,33154,33930,4736,65436,261,0,1,50\r\n"
    "Interval,2.5\r\n"
    "Period,0.125\r\n"
    "Parameters\r\n"
    "Count,2\r\n"
    "H0506,Gain,12\r\n"
    "H05-07,Filter,3\r\n"
    "Rows,2\r\n"
    "CH1,CH2,CH3,CH4,B3,B4\r\n"
    "1,2,3,4,5,6\r\n"
    "-1.5,0,0,0,1023,255\r\n";

TEST_F(WaveFile, ALegacyFileFillsItsSixColumnsAndItsSettings) {
  const QString legacy = path("old.csv");
  WriteBytes(legacy, kLegacy);
  EXPECT_EQ(IsOwnWaveFile(legacy), 0);
  LegacyRead read(legacy);
  auto& [d, cols, h, error] = read;
  ASSERT_EQ(read.Read(), 1) << error.toStdString();
  EXPECT_EQ(d.formatCode, 6);  // continuous: + 5
  EXPECT_EQ(d.samplingCoef, 20);
  ASSERT_EQ(d.channelUnits.size(), 4u);
  EXPECT_EQ(d.channelUnits[0].value, 0x81);  // 33154 = 0x8182
  EXPECT_EQ(d.channelUnits[1].value, 0x82);
  EXPECT_EQ(d.channelUnits[2].value, 0x84);  // 33930 = 0x848A
  EXPECT_EQ(d.channelUnits[3].value, 0x8A);
  ASSERT_EQ(d.trigParams.size(), 8u);
  const char* trig[8] = {"128", "18", "65436", "5", "1", "0", "1", "50"};  // 4736 = 0x1280, 261 = 0x0105
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(d.trigParams[static_cast<std::size_t>(k)].value, trig[k]) << k;
    EXPECT_EQ(d.trigParams[static_cast<std::size_t>(k)].name, QString("TrigParam%1").arg(k));
  }
  EXPECT_FLOAT_EQ(d.sampleInterval, 2.5f);
  EXPECT_FLOAT_EQ(d.basePeriodUs, 125.f);
  ASSERT_EQ(d.fcodeInfos.size(), 2u);
  EXPECT_EQ(d.fcodeInfos[0].number, "H05-06");
  EXPECT_EQ(d.fcodeInfos[1].number, "H05-07");
  EXPECT_EQ(d.sampleCount, 2);
  EXPECT_FLOAT_EQ(cols[0][1], -1.5f);
  EXPECT_FLOAT_EQ(cols[4][1], 1023.f);
  EXPECT_FLOAT_EQ(cols[5][0], 6.f);
  int rows = 0;
  EXPECT_EQ(ReadLegacyRowCount(legacy, rows), 1);
  EXPECT_EQ(rows, 2);

  struct Case {
    const char* find;
    const char* replace;
    int text;
    int line = 0;  // the line the text names, if it names one
  };
  const Case broken[] = {
      {"Trigger,0", "Trigger", 780},
      {"Format,1,20,", "Format,1,", 781},
      {"Interval,2.5", "Interval,2.5,", 782},
      {"Period,0.125", "Period", 783},
      {"Count,2", "Count", 784},
      {"H05-07,Filter,3", "H05-07,3", 785},
      {"Rows,2", "Rows", 786},
      {"Rows,2", "Rows,1000000", 61403, 1000000},  // names the count and the 600,000 kept
      {"1,2,3,4,5,6", "1,2,3,4,5,6,7", 55165, 12},
      {"Count,2", "Count,5000", 785},      // more parameter lines promised than the file holds
      {"Count,2", "Count,99999999", 776},  // more than the list's memory bound holds
      {"Count,2", "Count,-1", 784},
  };
  for (const Case& c : broken) {
    QByteArray bytes(kLegacy);
    bytes.replace(c.find, c.replace);
    WriteBytes(legacy, bytes);
    WAVE_DATA again;
    EXPECT_EQ(ReadLegacyWaveFile(h, &again, error), 0) << c.replace;
    const QString expected = c.text == 61403 ? LanText(c.text).arg(c.line).arg(600000) : LanText(c.text);
    EXPECT_EQ(error, c.line && c.text != 61403 ? LanText(c.text).arg(c.line) : expected) << c.replace;
  }
  h.filePath = path("old.txt");
  EXPECT_EQ(ReadLegacyWaveFile(h, &d, error), 0);
  EXPECT_EQ(error, LanText(764));
}

// A sample that is no whole, finite number refuses the file, naming its line
// and the field as it stands, in the own format and in the legacy one; good
// samples with blanks around them and exponents read.
TEST_F(WaveFile, GarbageSamplesAreRefusedNamingTheirLine) {
  struct Case {
    QByteArray field;
    const char* shown;  // nullptr: the file reads
    float value;
  };
  const Case cases[] = {
      {"abc", "abc", 0.f},
      {"", "", 0.f},
      {"0x10", "0x10", 0.f},
      {QByteArray("1\0"
                  "06.000",
                  8),
       "1\\x0006.000", 0.f},
      {"nan", "nan", 0.f},
      {"-inf", "-inf", 0.f},
      {"1 06.000", "1 06.000", 0.f},
      {"106.000abc", "106.000abc", 0.f},
      {"1e39", "1e39", 0.f},
      {"1e-400", "1e-400", 0.f},
      {"+-1", "+-1", 0.f},
      {" 106.500 ", nullptr, 106.5f},
      {"+1.5e2", nullptr, 150.f},
  };
  const QString legacy = path("old.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field.toPercentEncoding().toStdString());
    // The own file: the channel 2 sample of the second row, line 26.
    QByteArray bytes(kGolden);
    bytes.replace("1.062,-2.500,200.000,", "1.062,-2.500," + c.field + ",");
    WriteBytes(header.filePath, bytes);
    WAVE_DATA back;
    Columns out;
    QString error;
    EXPECT_EQ(Read(header.filePath, error, back, out), c.shown ? 0 : 1);
    if (c.shown) {
      EXPECT_EQ(error, LanText(55164).arg(26).arg(QString::fromLatin1(c.shown)));
    } else {
      EXPECT_FLOAT_EQ(out.channel[1][1], c.value);
    }
    // The legacy file: the last field (after the last comma) of line 13, then
    // a field inside it.
    for (const char* find : {",1023,255\r\n", "-1.5,0,"}) {
      QByteArray old(kLegacy);
      const QByteArray repl = find[0] == ',' ? ",1023," + c.field + "\r\n" : "-1.5," + c.field + ",";
      old.replace(find, repl);
      WriteBytes(legacy, old);
      LegacyRead read(legacy);
      EXPECT_EQ(read.Read(), c.shown ? 0 : 1) << find;
      if (c.shown) EXPECT_EQ(read.error, LanText(55164).arg(13).arg(QString::fromLatin1(c.shown))) << find;
    }
  }
}

// Header numbers are leading decimal digits, text that is no number 0: a
// sample interval that gives no time axis (0 or below, "nan", "inf", a
// number beyond a float) is refused naming its line, in the own file and in
// the legacy one; the base period reads 0 rather than NaN. A damaged, empty,
// missing or over-long sample row is refused naming its line.
TEST_F(WaveFile, DamagedHeaderNumbersAndRowsAreRefusedNamingTheirLine) {
  const QByteArray huge = "1" + QByteArray(39, '0');  // 1e39, written out
  struct Case {
    const char* what;
    QByteArray find;
    QByteArray replace;
    int line;              // 0: the file reads
    QByteArray shown;      // the interval as its refusal shows it; empty: a row's refusal
    float interval = 0.f;  // read when the file reads
  };
  const QByteArray ownInterval = "Sample interval (ms),1.063,";
  const QByteArray legacyInterval = "Interval,2.5\r\n";
  const Case own[] = {
      {"interval 0", ownInterval, "Sample interval (ms),0.000,", 18, "0.000"},
      {"interval below 0", ownInterval, "Sample interval (ms),-1.063,", 18, "-1.063"},
      {"interval nan", ownInterval, "Sample interval (ms),nan,", 18, "nan"},
      {"interval inf", ownInterval, "Sample interval (ms),inf,", 18, "inf"},
      {"interval empty", ownInterval, "Sample interval (ms),,", 18, ""},
      {"interval beyond a float", ownInterval, "Sample interval (ms)," + huge + ",", 18, huge},
      {"interval 1e39: its leading digits", ownInterval, "Sample interval (ms),1e39,", 0, {}, 1.f},
      {"interval with blanks", ownInterval, "Sample interval (ms), 2.5 ,", 0, {}, 2.5f},
      {"row with a field more", "1.062,-2.500,200.000,0.000,0.001,", "1.062,-2.500,200.000,0.000,0.001,9,", 26, {}},
      {"empty row", "1.062,-2.500,200.000,0.000,0.001,", "", 26, {}},
      {"row over the line limit", "1.062,-2.500,200.000,0.000,0.001,", QByteArray(3000, '1') + ",", 26, {}},
      {"fewer rows than announced", "2.125,3.250,300.000,1023.000,7.000,\r\n", "", 27, {}},
  };
  for (const Case& c : own) {
    SCOPED_TRACE(c.what);
    QByteArray bytes(kGolden);
    ASSERT_TRUE(bytes.contains(c.find));
    bytes.replace(bytes.indexOf(c.find), static_cast<int>(c.find.size()), c.replace);
    WriteBytes(header.filePath, bytes);
    WAVE_DATA back;
    Columns out;
    QString error;
    ASSERT_EQ(Read(header.filePath, error, back, out), c.line ? 0 : 1) << error.toStdString();
    if (!c.line) {
      EXPECT_FLOAT_EQ(back.sampleInterval, c.interval);
    } else if (c.find == ownInterval) {
      EXPECT_EQ(error, LanText(55166).arg(c.line).arg(QString::fromLatin1(c.shown)));
    } else {
      EXPECT_EQ(error, LanText(55165).arg(c.line));
    }
  }
  // The base period is a header number too: "nan" reads 0, not NaN.
  QByteArray bytes(kGolden);
  bytes.replace("Base period (us),62.500,", "Base period (us),nan,");
  WriteBytes(header.filePath, bytes);
  WAVE_DATA back;
  Columns out;
  QString error;
  ASSERT_EQ(Read(header.filePath, error, back, out), 1) << error.toStdString();
  EXPECT_EQ(back.basePeriodUs, 0.f);

  const QString legacy = path("old.csv");
  const Case old[] = {
      {"interval 0", legacyInterval, "Interval,0\r\n", 4, "0"},
      {"interval nan", legacyInterval, "Interval,nan\r\n", 4, "nan"},
      {"interval -inf", legacyInterval, "Interval,-inf\r\n", 4, "-inf"},
      {"interval 1e39: its leading digits", legacyInterval, "Interval,1e39\r\n", 0, {}, 1.f},
      {"row with a field more", "1,2,3,4,5,6\r\n", "1,2,3,4,5,6,7\r\n", 12, {}},
      {"empty row", "1,2,3,4,5,6\r\n", "\r\n", 12, {}},
      {"row over the line limit", "1,2,3,4,5,6\r\n", QByteArray(3000, '1') + "\r\n", 12, {}},
      {"fewer rows than announced", "-1.5,0,0,0,1023,255\r\n", "", 13, {}},
  };
  for (const Case& c : old) {
    SCOPED_TRACE(c.what);
    QByteArray file(kLegacy);
    ASSERT_TRUE(file.contains(c.find));
    file.replace(file.indexOf(c.find), static_cast<int>(c.find.size()), c.replace);
    WriteBytes(legacy, file);
    LegacyRead read(legacy);
    ASSERT_EQ(read.Read(), c.line ? 0 : 1) << read.error.toStdString();
    if (!c.line) {
      EXPECT_FLOAT_EQ(read.d.sampleInterval, c.interval);
    } else if (c.find == legacyInterval) {
      EXPECT_EQ(read.error, LanText(55166).arg(c.line).arg(QString::fromLatin1(c.shown)));
    } else {
      EXPECT_EQ(read.error, LanText(55165).arg(c.line));
    }
  }
  QByteArray period(kLegacy);
  period.replace("Period,0.125", "Period,inf");
  WriteBytes(legacy, period);
  LegacyRead read(legacy);
  ASSERT_EQ(read.Read(), 1) << read.error.toStdString();
  EXPECT_EQ(read.d.basePeriodUs, 0.f);
}

// A legacy parameter list has no length limit of its own: every line the
// file announces and holds is read, 150 as well as 2.
TEST_F(WaveFile, ALegacyParameterListOfAnyLengthIsReadWhole) {
  const QString legacy = path("long.csv");
  for (int count : {101, 150, 1000}) {
    SCOPED_TRACE(count);
    QByteArray params = "Count," + QByteArray::number(count) + "\r\n";
    for (int i = 0; i < count; ++i) {
      params += QByteArray("H") + QByteArray::number(1000 + i) + ",P" + QByteArray::number(i) + "," +
                QByteArray::number(i * 7) + "\r\n";
    }
    QByteArray bytes(kLegacy);
    bytes.replace("Count,2\r\nH0506,Gain,12\r\nH05-07,Filter,3\r\n", params);
    WriteBytes(legacy, bytes);
    LegacyRead read(legacy);
    auto& [d, cols, h, error] = read;
    ASSERT_EQ(read.Read(), 1) << error.toStdString();
    ASSERT_EQ(d.fcodeInfos.size(), static_cast<std::size_t>(count));
    for (int i : {0, count / 2, count - 1}) {
      const QString digits = QString::number(1000 + i);
      EXPECT_EQ(d.fcodeInfos[static_cast<std::size_t>(i)].number, "H" + digits.left(2) + "-" + digits.right(2));
      EXPECT_EQ(d.fcodeInfos[static_cast<std::size_t>(i)].name, QString("P%1").arg(i));
      EXPECT_EQ(d.fcodeInfos[static_cast<std::size_t>(i)].value, QString::number(i * 7));
    }
    EXPECT_EQ(d.sampleCount, 2);
    EXPECT_FLOAT_EQ(cols[0][1], -1.5f);
    int rows = 0;
    EXPECT_EQ(ReadLegacyRowCount(legacy, rows), 1);
    EXPECT_EQ(rows, 2);
  }
}

// The row count a comparison asks for first comes from the lines the reader
// reads, taken the same way: a NUL byte is a byte of its line for both.
TEST_F(WaveFile, TheLegacyRowCountAgreesWithTheReader) {
  const QString legacy = path("old.csv");
  WAVE_HEADER h;
  h.filePath = legacy;
  const std::pair<const char*, QByteArray> cases[] = {
      {"Rows,2", QByteArray("Rows,2\0,x", 10)},    // a field after the NUL byte
      {"Rows,2", QByteArray("Rows,2\0", 7)},       // the count ends at the NUL byte
      {"Count,2", QByteArray("Count,2\0,x", 11)},  // in the parameter count's line
      {"H0506,Gain,12", QByteArray("H0506,Gain\0,12", 15)},
      {"H0506,Gain,12", QByteArray("H0506\0,Gain,12", 15)},
      {"Count,2", "Count,101"},  // more than a list holds
      {"Rows,2", "Rows,2"},      // the file as it is
  };
  for (const auto& [find, replace] : cases) {
    QByteArray bytes(kLegacy);
    bytes.replace(find, replace);
    WriteBytes(legacy, bytes);
    WAVE_DATA d;
    LegacyColumns cols(d);
    QString error;
    int rows = -1;
    const int counted = ReadLegacyRowCount(legacy, rows);
    const int read = ReadLegacyWaveFile(h, &d, error);
    EXPECT_EQ(counted, read) << replace.toPercentEncoding().toStdString();
    if (counted && read) {
      EXPECT_EQ(rows, d.sampleCount) << replace.toPercentEncoding().toStdString();
    }
  }
}

// A legacy file of 100 MB that announces 17.5 million parameters is refused at
// its count, within a stated memory bound (the read runs in a child process
// that may not grow by more): the list is bound by the memory it takes.
TEST_F(WaveFile, AFloodedLegacyParameterListIsRefusedWithinAMemoryBound) {
  constexpr std::int64_t kBound = 256LL * 1024 * 1024;
  constexpr int kLines = 17'500'000;
  const QString legacy = path("flood.csv");
  {
    QFile f(legacy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("Legacy oscilloscope file\r\nTrigger,0\r\nFormat,1,20,33154,33930,4736,65436,261,0,1,50\r\n"
                       "Interval,2.5\r\nPeriod,0.125\r\nParameters\r\nCount,") +
            QByteArray::number(kLines) + "\r\n");
    QByteArray block;
    for (int i = 0; i < 100000; ++i) block += "H0,G,1\r\n";
    for (int i = 0; i < kLines / 100000; ++i) ASSERT_EQ(f.write(block), block.size());
    f.write("Rows,2\r\nCH1,CH2,CH3,CH4,B3,B4\r\n1,2,3,4,5,6\r\n-1.5,0,0,0,1023,255\r\n");
  }
  const QString expected = LanText(776);
  const zelktest::ChildResult r = zelktest::RunWithinMemory(kBound, [&] {
    LegacyRead read(legacy);
    int rows = 0;
    if (read.Read() != 0 || ReadLegacyRowCount(legacy, rows) != 0) return 1;
    return read.error == expected && read.d.fcodeInfos.empty() ? 0 : 2;
  });
  EXPECT_EQ(r.status, zelktest::ChildResult::kExited);
  EXPECT_EQ(r.code, 0);
  QFile::remove(legacy);
}

TEST(WaveFileHelpers, SplittingPathsAndLegacyCodes) {
  QStringList f;
  EXPECT_EQ(SplitCsvFields("a,b,", 2, f), 1);
  EXPECT_EQ(SplitCsvFields("a,b,tail", 2, f), 1);  // text after the last comma is dropped
  EXPECT_EQ(f, QStringList({"a", "b"}));
  EXPECT_EQ(SplitCsvFields("a,b", 2, f), 0);
  EXPECT_EQ(SplitCsvFieldsWithTail("a,b", 2, f), 1);
  EXPECT_EQ(SplitCsvFieldsWithTail("a,b,", 3, f), 1);  // an empty last field
  EXPECT_EQ(FormatLegacyCode("H0506"), "H05-06");
  EXPECT_EQ(FormatLegacyCode("H05-06"), "H05-06");
  EXPECT_EQ(IsCsvPath(""), 0);
  EXPECT_EQ(IsCsvPath("/a.b/wave"), 0);
  EXPECT_EQ(IsCsvPath("/a/wave.Csv"), 1);
  EXPECT_TRUE(AutoSaveWaveFileName("/w").contains(QRegularExpression("^/w/\\d{14}\\.csv$")));
}

}  // namespace
