// The record stream of the USB link, as pure code (no I/O, no threads), so
// that it can be tested and fuzzed on its own.
//
// Input reports carry a report-id byte first and then their payload. The
// payloads form a stream of 128-byte records: byte 0 a marker, byte 1 the
// payload length, bytes 2..127 the payload (at most 126 bytes; a longer length
// byte is cut to 126). Marker 0xCC is oscilloscope data, 0xDD application data
// (replies); any other marker is unknown and the record is dropped.
//  - With 129-byte reports each report's 128 payload bytes are one record.
//  - With 65-byte reports (the operator panel) a record comes as two reports:
//    a first half whose payload starts 0xCC or 0xDD, then a second half whose
//    payload does not start with a marker (0xCC, 0xD2, 0xDD, 0xEE). A report
//    that cannot pair is dropped (a second first half keeps the first).
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/types.h"

constexpr int kHidReportBytes = 129;       // largest report, report-id byte included
constexpr int kHidHalfReportBytes = 65;    // report of the operator panel, report-id byte included
constexpr int kHidRecordBytes = 128;       // one record of the stream
constexpr int kHidRecordMaxPayload = 126;  // payload bytes of one record
constexpr BYTE kHidMarkerOsc = 0xCC;
constexpr BYTE kHidMarkerApp = 0xDD;
constexpr BYTE kHidMarkerD2 = 0xD2;
constexpr BYTE kHidMarkerEE = 0xEE;

// A byte that opens a record: 0xCC or 0xDD.
bool IsHidFirstHalfMarker(int byte);
// A byte that opens no half-report: none of 0xCC, 0xD2, 0xDD, 0xEE.
bool IsHidSecondHalfByte(int byte);

// One record taken apart.
struct HidRecord {
  enum Kind { Osc, App, Unknown };
  Kind kind = Unknown;
  BYTE marker = 0;
  const BYTE* payload = nullptr;  // points into the record
  int length = 0;                 // at most kHidRecordMaxPayload
};
// `record` holds kHidRecordBytes bytes.
HidRecord SplitHidRecord(const BYTE* record);

// Pairs the halves of 65-byte reports.
class CHidReportPairer {
 public:
  enum class Step {
    Dropped,  // the report does not fit: nothing changes
    Held,     // a first half, now held
    Paired,   // a second half: HeldReport() and this report form a record
  };
  // `report` is one input report, report-id byte first; n > kHidReportBytes is
  // cut. After Paired the caller takes HeldReport() and then calls Clear().
  Step Feed(const BYTE* report, int n);
  const BYTE* HeldReport() const { return held_; }
  int HeldLength() const { return heldLen_; }
  bool Holding() const { return heldLen_ > 0; }
  void Clear() { heldLen_ = 0; }

 private:
  BYTE held_[kHidReportBytes] = {};
  int heldLen_ = 0;  // 0: nothing held
};

// The whole receive path of the USB link in one object: reports in, the bytes
// of application and oscilloscope records out. The link itself runs the same
// steps split over its I/O thread and its demultiplexing thread.
class CHidRecordDemux {
 public:
  class ISink {
   public:
    virtual ~ISink() = default;
    virtual void OnAppBytes(const BYTE* data, int len) = 0;
    virtual void OnOscBytes(const BYTE* data, int len) = 0;
    virtual void OnUnknownRecord(BYTE /*marker*/) {}
  };

  explicit CHidRecordDemux(bool report129) : report129_(report129) {}

  // Hands one record (kHidRecordBytes bytes) to the sink by its marker.
  static void DispatchRecord(const BYTE* record, ISink& sink);

  // One input report, report-id byte first (n > kHidReportBytes is cut; a
  // report without payload is ignored).
  void FeedReport(const BYTE* report, int n, ISink& sink);

  // Fuzzing entry: byte 0 bit 0 selects 129-byte reports (else 65-byte); then
  // reports, each a length byte and that many bytes (the last one cut at the
  // end of the input).
  static void FeedStream(const BYTE* data, std::size_t size, ISink& sink);

 private:
  void AppendPayload(const BYTE* data, int len, ISink& sink);

  bool report129_;
  CHidReportPairer pairer_;
  BYTE record_[kHidRecordBytes] = {};
  int recordLen_ = 0;
};
