/*
 * Hand-built HID reports, report descriptors and a fake sysfs tree go in, and the tests compare
 * what comes out, so no device is needed. For the demultiplexer, 128-byte records are wrapped as
 * whole or half reports with a leading id byte and fed to a CHidRecordDemux, which calls back into
 * a collecting sink. The descriptor tests pass raw item bytes to ParseHidReportDescriptor and read
 * the sizes it fills in. The backend test points CHidrawBackend at a temporary directory in place
 * of the system one.
 */
#include "portlayer/hidrecorddemux.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "portlayer/hidbackend.h"
#include "portlayer/hidrawbackend.h"

namespace {

// Payloads are appended end to end, so a comparison checks content and order but not where one
// record stopped and the next began.
struct Collect : CHidRecordDemux::ISink {
  void OnAppBytes(const BYTE* d, int n) override { app.insert(app.end(), d, d + n); }
  void OnOscBytes(const BYTE* d, int n) override { osc.insert(osc.end(), d, d + n); }
  void OnUnknownRecord(BYTE m) override { unknown.push_back(m); }
  std::vector<BYTE> app, osc, unknown;
};

using Bytes = std::vector<BYTE>;

// A report as the link sees it: report id 0, then the payload padded to size.
Bytes Report(const Bytes& payload, int payloadSize) {
  // One byte more than the payload size, because index 0 stays 0 as the report id. A longer
  // payload is cut to payloadSize and a shorter one is padded with zeros.
  Bytes r(static_cast<std::size_t>(payloadSize) + 1, 0);
  std::copy(payload.begin(), payload.begin() + std::min<std::size_t>(payload.size(), payloadSize), r.begin() + 1);
  return r;
}
// `len` is written as given and not checked against the payload, so a test can build a header that
// lies. The payload must be at most 126 bytes, since the copy starts at byte 2 of 128.
Bytes RecordBytes(BYTE marker, BYTE len, const Bytes& payload) {
  Bytes r(128, 0);
  r[0] = marker;
  r[1] = len;
  std::copy(payload.begin(), payload.end(), r.begin() + 2);
  return r;
}
// Half 0 takes bytes 0 to 63 and half 1 takes bytes 64 to 127, each becoming a 65-byte report.
// With the short payloads used here byte 64 is zero padding, so a second half begins with 0x00,
// which IsHidSecondHalfByte accepts.
Bytes Half(const Bytes& record, int which) {
  return Report(Bytes(record.begin() + which * 64, record.begin() + which * 64 + 64), 64);
}

}  // namespace

TEST(HidRecordDemux, MarkersAndRecordSplitting) {
  EXPECT_TRUE(IsHidFirstHalfMarker(0xCC));
  EXPECT_TRUE(IsHidFirstHalfMarker(0xDD));
  EXPECT_FALSE(IsHidFirstHalfMarker(0xD2));
  // 0xD2 and 0xEE are refused here although they mark no known record, so they cannot pass as the
  // rest of a pair either. 0xDE, right after a refused value, is accepted.
  for (int b : {0xCC, 0xD2, 0xDD, 0xEE}) EXPECT_FALSE(IsHidSecondHalfByte(b)) << b;
  EXPECT_TRUE(IsHidSecondHalfByte(0x00));
  EXPECT_TRUE(IsHidSecondHalfByte(0xDE));

  // The header claims 200 bytes, but only 126 follow the marker and length in a 128-byte record.
  const Bytes rec = RecordBytes(0xDD, 200, Bytes(126, 1));
  const HidRecord r = SplitHidRecord(rec.data());
  EXPECT_EQ(r.kind, HidRecord::App);
  EXPECT_EQ(r.length, kHidRecordMaxPayload);  // cut
  // The payload points into the caller's buffer rather than a copy, so that buffer must outlive
  // the HidRecord. The temporaries below live only to the end of their statement, which is enough
  // to read `kind`.
  EXPECT_EQ(r.payload, rec.data() + 2);
  EXPECT_EQ(SplitHidRecord(RecordBytes(0xCC, 0, {}).data()).kind, HidRecord::Osc);
  EXPECT_EQ(SplitHidRecord(RecordBytes(0xD2, 3, {}).data()).kind, HidRecord::Unknown);
}

// Each case: a mode and the reports that arrive; what comes out.
TEST(HidRecordDemux, ReportSequences) {
  const Bytes app7 = RecordBytes(0xDD, 7, {1, 2, 3, 4, 5, 6, 7});
  const Bytes osc3 = RecordBytes(0xCC, 3, {9, 9, 9});
  // Its bytes differ from those of app7, so the output tells which of the two records got through.
  const Bytes appB = RecordBytes(0xDD, 2, {0xB0, 0xB1});
  const Bytes odd = RecordBytes(0xEE, 2, {0xB0, 0xB1});
  struct Case {
    const char* what;
    bool report129;
    // Reports are fed in this order to one demultiplexer. Where a first half of app7 is followed
    // by one of appB, the expected 1 to 7 shows that the earlier half is kept; B0 B1 would mean
    // the later one had replaced it.
    std::vector<Bytes> reports;
    Bytes app, osc;
    int unknown;
  } cases[] = {
      {"129: one record per report", true, {Report(app7, 128), Report(osc3, 128)}, {1, 2, 3, 4, 5, 6, 7}, {9, 9, 9}, 0},
      {"129: unknown marker dropped", true, {Report(odd, 128), Report(appB, 128)}, {0xB0, 0xB1}, {}, 1},
      {"129: short reports join into records",
       true,
       {Report(Bytes(app7.begin(), app7.begin() + 100), 100), Report(Bytes(app7.begin() + 100, app7.end()), 28)},
       {1, 2, 3, 4, 5, 6, 7},
       {},
       0},
      {"129: an over-long report is cut at 129 bytes",
       true,
       {[&] {
         Bytes r = Report(app7, 128);
         // The 171 extra bytes are application markers, so reading past byte 129 could show up as
         // additional records or bytes.
         r.resize(300, 0xDD);
         return r;
       }()},
       {1, 2, 3, 4, 5, 6, 7},
       {},
       0},
      {"129: a report without payload is ignored", true, {Bytes{0}, Report(app7, 128)}, {1, 2, 3, 4, 5, 6, 7}, {}, 0},
      {"65: halves pair", false, {Half(app7, 0), Half(app7, 1)}, {1, 2, 3, 4, 5, 6, 7}, {}, 0},
      {"65: a lone second half is dropped", false, {Half(app7, 1), Half(osc3, 0), Half(osc3, 1)}, {}, {9, 9, 9}, 0},
      {"65: a second first half is dropped",
       false,
       {Half(app7, 0), Half(appB, 0), Half(app7, 1)},
       {1, 2, 3, 4, 5, 6, 7},
       {},
       0},
      {"65: 0xD2 and 0xEE never open nor close a pair",
       false,
       {Half(odd, 0), Half(app7, 0), Half(odd, 0), Half(app7, 1)},
       {1, 2, 3, 4, 5, 6, 7},
       {},
       0},
  };
  for (const Case& c : cases) {
    // Built anew for each case, because an unfinished record or a waiting half is carried from one
    // report to the next.
    CHidRecordDemux demux(c.report129);
    Collect out;
    for (const Bytes& r : c.reports) demux.FeedReport(r.data(), static_cast<int>(r.size()), out);
    EXPECT_EQ(out.app, c.app) << c.what;
    EXPECT_EQ(out.osc, c.osc) << c.what;
    EXPECT_EQ(static_cast<int>(out.unknown.size()), c.unknown) << c.what;
  }
}

// The seed inputs of the fuzz target run as a regression: whatever they hold,
// the output stays within what the input could carry.
TEST(HidRecordDemux, CorpusRunsWithinBounds) {
  const QDir corpus(QStringLiteral(ZELK_HID_CORPUS_DIR));
  const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
  // Without this check a wrong or empty directory would pass, as the loop would never run.
  ASSERT_GE(files.size(), 4);
  for (const QString& name : files) {
    QFile f(corpus.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray data = f.readAll();
    Collect out;
    CHidRecordDemux::FeedStream(reinterpret_cast<const BYTE*>(data.constData()), static_cast<std::size_t>(data.size()),
                                out);
    // The division rounds down, so one is added for a record that was only begun: at 128 bytes a
    // record, 300 bytes give 2 + 1 = 3.
    const std::size_t records = static_cast<std::size_t>(data.size()) / kHidRecordBytes + 1;
    EXPECT_LE(out.app.size() + out.osc.size(), records * kHidRecordMaxPayload) << name.toStdString();
  }
  Collect none;
  CHidRecordDemux::FeedStream(nullptr, 10, none);
  const BYTE onlyMode[1] = {1};
  CHidRecordDemux::FeedStream(onlyMode, 1, none);
  EXPECT_TRUE(none.app.empty());
}

TEST(HidReportDescriptor, SizesOfVendorReports) {
  // Vendor page, 64-byte input and output reports, no report ids.
  const BYTE panel[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x02, 0x15, 0x00, 0x26,
                        0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02, 0x09, 0x03, 0x15, 0x00,
                        0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x91, 0x02, 0xC0};
  HidReportSizes s;
  ASSERT_TRUE(ParseHidReportDescriptor(panel, sizeof(panel), &s));
  // Size 0x08 times count 0x40 is 512 bits, which is 64 bytes.
  EXPECT_EQ(s.inputBytes, 64);
  EXPECT_EQ(s.outputBytes, 64);
  EXPECT_FALSE(s.numbered);

  // 128-byte reports with report id 1, the output given by a pushed and
  // popped state, and a long item that is skipped.
  const BYTE drive[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x80, 0x81,
                        0x02, 0xA4, 0x95, 0x02, 0xB4, 0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x91, 0x02, 0xC0};
  // The push (0xA4) saves a count of 0x80, the count then becomes 2, and the pop (0xB4) brings
  // 0x80 back. The output item therefore gives 128 bytes; with the pop ignored it would give 2.
  ASSERT_TRUE(ParseHidReportDescriptor(drive, sizeof(drive), &s));
  EXPECT_EQ(s.inputBytes, 128);
  EXPECT_EQ(s.outputBytes, 128);
  EXPECT_TRUE(s.numbered);

  // Bits round up to bytes.
  const BYTE bits[] = {0x75, 0x01, 0x95, 0x05, 0x81, 0x02};
  ASSERT_TRUE(ParseHidReportDescriptor(bits, sizeof(bits), &s));
  EXPECT_EQ(s.inputBytes, 1);
  // `s` still held 128 from the parse before, so 0 shows that old results are cleared.
  EXPECT_EQ(s.outputBytes, 0);
}

TEST(HidReportDescriptor, MalformedDescriptorsAreRefused) {
  HidReportSizes s;
  const BYTE truncated[] = {0x75, 0x08, 0x96, 0x40};  // a 2-byte item cut short
  EXPECT_FALSE(ParseHidReportDescriptor(truncated, sizeof(truncated), &s));
  // The long item announces 9 data bytes and only one follows.
  const BYTE longCut[] = {0xFE, 0x09, 0x10, 0x01};
  EXPECT_FALSE(ParseHidReportDescriptor(longCut, sizeof(longCut), &s));
  const BYTE popEmpty[] = {0xB4};
  EXPECT_FALSE(ParseHidReportDescriptor(popEmpty, sizeof(popEmpty), &s));
  // These items are well formed, but a descriptor that declares no report is refused too.
  const BYTE noReports[] = {0x06, 0x00, 0xFF, 0xA1, 0x01, 0xC0};
  EXPECT_FALSE(ParseHidReportDescriptor(noReports, sizeof(noReports), &s));
  EXPECT_FALSE(ParseHidReportDescriptor(nullptr, 3, &s));
  // Huge counts stay bounded.
  const BYTE huge[] = {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0x81, 0x02};
  ASSERT_TRUE(ParseHidReportDescriptor(huge, sizeof(huge), &s));
  // The total is capped at 2^20 bits, or 131072 bytes, and the second input item does not push it
  // further.
  EXPECT_EQ(s.inputBytes, (1 << 20) / 8);
}

TEST(HidrawBackend, EnumeratesFromTheHidrawClass) {
  QTemporaryDir root;
  // The file is closed when the lambda returns, so its text is on disk before Enumerate reads it.
  const auto device = [&](const char* name, const char* uevent) {
    QDir(root.path()).mkpath(QString("hidraw/%1/device").arg(name));
    QFile f(root.filePath(QString("hidraw/%1/device/uevent").arg(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(uevent);
  };
  device("hidraw0", "DRIVER=hid-generic\nHID_ID=0003:0000046D:0000C31C\nHID_NAME=Keyboard\n");
  device("hidraw1", "HID_ID=0003:00000483:00005710\n");
  device("hidraw2", "HID_ID=garbage\n");
  CHidrawBackend backend(root.filePath("hidraw"), "/dev");
  std::vector<HidDeviceInfo> devices;
  ASSERT_TRUE(backend.Enumerate(&devices));
  // The entry with the unreadable HID_ID is skipped and does not fail the whole enumeration.
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].path, "/dev/hidraw1");
  EXPECT_EQ(devices[1].vendor, 0x0483);
  EXPECT_EQ(devices[1].product, 0x5710);
  EXPECT_EQ(devices[0].vendor, 0x046D);
  CHidrawBackend missing(root.filePath("nothing"), "/dev");
  // A missing class directory is a failure, not an empty list.
  EXPECT_FALSE(missing.Enumerate(&devices));
  HidReportSizes s;
  EXPECT_FALSE(backend.GetReportSizes(-1, &s));
  EXPECT_EQ(backend.Open(root.filePath("no-such-node")), -1);
}
