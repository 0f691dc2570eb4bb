/*
 * Reassembles fixed-size records from HID reports and hands each full record's payload to a sink
 * chosen by its marker byte. FeedReport strips a report's first byte and appends the rest, either
 * at once or after the pairer has matched two halves. An unfinished record stays in record_
 * between calls, so reports have to be fed in the order they arrived.
 */
#include "portlayer/hidrecorddemux.h"

#include <algorithm>
#include <cstring>

bool IsHidFirstHalfMarker(int byte) { return byte == kHidMarkerOsc || byte == kHidMarkerApp; }

bool IsHidSecondHalfByte(int byte) {
  return byte != kHidMarkerOsc && byte != kHidMarkerD2 && byte != kHidMarkerApp && byte != kHidMarkerEE;
}

HidRecord SplitHidRecord(const BYTE* record) {
  HidRecord r;
  r.marker = record[0];
  r.payload = record + 2;
  // The length byte can claim up to 255, so it is capped to the payload a record can hold.
  r.length = std::min<int>(record[1], kHidRecordMaxPayload);
  if (r.marker == kHidMarkerOsc) r.kind = HidRecord::Osc;
  else if (r.marker == kHidMarkerApp) r.kind = HidRecord::App;
  return r;
}

// Holds one first half until a second half comes. A further first half is dropped and the held one
// stays, and after Paired the held half remains until the caller calls Clear.
CHidReportPairer::Step CHidReportPairer::Feed(const BYTE* report, int n) {
  n = std::min(n, kHidReportBytes);
  if (!report || n < 2) return Step::Dropped;  // no payload byte to look at
  const BYTE first = report[1];
  if (heldLen_ == 0) {
    if (!IsHidFirstHalfMarker(first)) return Step::Dropped;
    std::memcpy(held_, report, static_cast<std::size_t>(n));
    heldLen_ = n;
    return Step::Held;
  }
  return IsHidSecondHalfByte(first) ? Step::Paired : Step::Dropped;
}

void CHidRecordDemux::DispatchRecord(const BYTE* record, ISink& sink) {
  // The payload points into the record buffer, which is refilled after the sink returns, so a sink
  // must copy what it wants to keep.
  const HidRecord r = SplitHidRecord(record);
  if (r.kind == HidRecord::Osc) sink.OnOscBytes(r.payload, r.length);
  else if (r.kind == HidRecord::App) sink.OnAppBytes(r.payload, r.length);
  else sink.OnUnknownRecord(r.marker);
}

void CHidRecordDemux::AppendPayload(const BYTE* data, int len, ISink& sink) {
  while (len > 0) {
    // With 10 bytes missing and 12 arriving, the first pass copies 10 and dispatches the record,
    // and the second starts the next one with 2.
    const int take = std::min(len, kHidRecordBytes - recordLen_);
    std::memcpy(record_ + recordLen_, data, static_cast<std::size_t>(take));
    recordLen_ += take;
    data += take;
    len -= take;
    if (recordLen_ < kHidRecordBytes) break;
    DispatchRecord(record_, sink);
    recordLen_ = 0;
  }
}

void CHidRecordDemux::FeedReport(const BYTE* report, int n, ISink& sink) {
  n = std::min(n, kHidReportBytes);
  if (!report || n < 2) return;
  if (report129_) {
    AppendPayload(report + 1, n - 1, sink);
    return;
  }
  if (pairer_.Feed(report, n) != CHidReportPairer::Step::Paired) return;
  AppendPayload(pairer_.HeldReport() + 1, pairer_.HeldLength() - 1, sink);
  AppendPayload(report + 1, n - 1, sink);
  pairer_.Clear();
}

void CHidRecordDemux::FeedStream(const BYTE* data, std::size_t size, ISink& sink) {
  if (!data || size == 0) return;
  CHidRecordDemux demux((data[0] & 1) != 0);
  std::size_t i = 1;
  while (i < size) {
    // A length byte that reaches past the end is cut to what is left. For 01 03 aa bb cc, i goes
    // from 1 to 5 after one report of 3 bytes.
    const std::size_t len = std::min<std::size_t>(data[i], size - i - 1);
    demux.FeedReport(data + i + 1, static_cast<int>(len), sink);
    i += 1 + len;
  }
}
