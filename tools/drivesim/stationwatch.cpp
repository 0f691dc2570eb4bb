/*
 * Records the register writes a station accepts and lets chosen registers refuse a write or keep
 * another value. The constructor replaces the station's write handlers with CWatchedWrite, which
 * asks Filter first, passes the possibly changed request to the base handler and reports success
 * to Record. One mutex guards the faults and the recorded writes, so both can be used while the
 * station answers. The functions at the end merge the writes of several watches into text lines by
 * time.
 */
#include "drivesim/stationwatch.h"

#include <QFile>
#include <algorithm>

#include "drivesim/bushandlers.h"
#include "drivesim/busstation.h"
#include "drivesim/modbushandlers.h"

namespace drivesim {

namespace {

// In a single write the value follows station, function and address: 1 + 1 + 2 bytes.
constexpr int kSingleValueOffset = 4;
constexpr int kMultiHeaderLen = 7;  // station, function, address, count, byte count

WORD WordAt(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
void PutWord(BYTE* p, WORD w) {
  p[0] = HIBYTE(w);
  p[1] = LOBYTE(w);
}

// A write function of the station, answered through the watch.
template <class Base>
class CWatchedWrite : public Base {
 public:
  CWatchedWrite(CStationWatch& watch, BYTE function) : watch_(watch), function_(function) {}
  BYTE FunctionCode() const override { return function_; }
  std::vector<BYTE> Handle(const BYTE* request, int length, CRegisterModel& model) override {
    const bool single = std::is_same_v<Base, CWriteSingleHandler>;
    const WORD first = WordAt(request + 2);
    const int count = single ? 1 : WordAt(request + 4);
    // A block whose count or byte count does not fit goes to the base handler unchanged, and no
    // fault is looked up or used up for it. Three registers need a byte count of 6.
    if (!single && (count < 1 || count > kMaxWriteCount || request[6] != 2 * count))
      return Base::Handle(request, length, model);
    const int offset = single ? kSingleValueOffset : kMultiHeaderLen;
    std::vector<WORD> values;
    for (int i = 0; i < count; ++i) values.push_back(WordAt(request + offset + 2 * i));
    const std::vector<WORD> asked = values;
    std::vector<WORD> stored = values;
    const BYTE refused = watch_.Filter(first, stored);
    if (refused) return ExceptionReply(request[0], request[1], refused);
    std::vector<BYTE> changed(request, request + length);
    // The model is to store the kept values, so they go into a copy of the request; the caller's
    // bytes stay as they are.
    for (int i = 0; i < count; ++i) PutWord(changed.data() + offset + 2 * i, stored[static_cast<std::size_t>(i)]);
    std::vector<BYTE> reply = Base::Handle(changed.data(), length, model);
    // An exception reply carries another function code than the request, so a write the base
    // handler turns down is not recorded. What is recorded is the value asked for, not the one
    // kept.
    if (reply.size() > 1 && reply[1] == request[1]) {
      watch_.Record(first, asked);
      // The reply echoes what was asked for, as a drive that keeps another value does.
      if (single && reply.size() >= static_cast<std::size_t>(kSingleValueOffset + 2))
        PutWord(reply.data() + kSingleValueOffset, asked.front());
    }
    return reply;
  }

 private:
  CStationWatch& watch_;
  BYTE function_;
};

}  // namespace

// The new handlers hold a reference to this watch, so it must outlive the last request the station
// handles.
CStationWatch::CStationWatch(CBusStation& station) : station_(station.Station()), model_(station.Model()) {
  station.Responder().AddHandler(std::make_unique<CWatchedWrite<CWriteSingleHandler>>(*this, 0x06));
  station.Responder().AddHandler(std::make_unique<CWatchedWrite<CWriteMultipleHandler>>(*this, 0x10));
  station.Responder().AddHandler(std::make_unique<CWatchedWrite<CWriteMultipleHandler>>(*this, kBusWriteFunction));
}

CStationWatch::~CStationWatch() = default;

// Returns the exception code of a refusal, or 0 when the write may go on. The first pass looks for
// a refusal in the whole block before the second changes any value. If 0x10 keeps another value
// and 0x12 refuses, a write of 0x10 to 0x12 is refused and the count of 0x10 stays as it was.
BYTE CStationWatch::Filter(WORD first, std::vector<WORD>& values) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto f = faults_.find(static_cast<WORD>(first + i));
    if (f != faults_.end() && f->second.refuse && f->second.count != 0) {
      if (f->second.count > 0) --f->second.count;
      return f->second.code;
    }
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto f = faults_.find(static_cast<WORD>(first + i));
    // A count of zero marks a fault that is used up, while a negative one never runs out.
    if (f == faults_.end() || f->second.refuse || f->second.count == 0) continue;
    if (f->second.count > 0) --f->second.count;
    values[i] = f->second.kept;
  }
  return 0;
}

void CStationWatch::Record(WORD first, const std::vector<WORD>& values) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The time is read once, so all registers of a block write carry the same time.
  const auto now = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < values.size(); ++i)
    writes_.push_back({now, station_, static_cast<WORD>(first + i), values[i]});
}

std::vector<tagStationWrite> CStationWatch::Writes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writes_;
}

std::vector<tagStationWrite> CStationWatch::WritesTo(WORD address) const {
  std::vector<tagStationWrite> out;
  // Writes returns a copy and releases the mutex, so this method must not lock it again itself.
  for (const tagStationWrite& w : Writes()) {
    if (w.address == address) out.push_back(w);
  }
  return out;
}

void CStationWatch::ClearWrites() {
  std::lock_guard<std::mutex> lock(mutex_);
  writes_.clear();
}

// Maps each readable register to its present value. A 32-bit code at 0x0200 fills 0x0200 and
// 0x0201; codes the model cannot read are left out.
std::map<WORD, WORD> CStationWatch::Snapshot() const {
  std::map<WORD, WORD> out;
  for (const tagSimCode& c : model_.Codes()) {
    std::vector<WORD> words;
    const int registers = c.width == 32 ? 2 : 1;
    if (model_.ReadRegisters(c.address, registers, words) != kExceptionNone) continue;
    for (int i = 0; i < registers; ++i) out[static_cast<WORD>(c.address + i)] = words[static_cast<std::size_t>(i)];
  }
  return out;
}

// An address has one fault at a time, so a later RefuseWrites or KeepOther replaces the earlier
// one. The code must not be 0, since Filter returns 0 for an accepted write.
void CStationWatch::RefuseWrites(WORD address, BYTE exceptionCode, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[address] = {true, exceptionCode, 0, count};
}

void CStationWatch::KeepOther(WORD address, WORD kept, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[address] = {false, 0, kept, count};
}

void CStationWatch::ClearRegisterFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

QStringList StationWriteLines(const std::vector<const CStationWatch*>& watches) {
  std::vector<tagStationWrite> all;
  for (const CStationWatch* w : watches) {
    const std::vector<tagStationWrite> writes = w->Writes();
    all.insert(all.end(), writes.begin(), writes.end());
  }
  // The sort is stable, so the registers of one block, which share a time, stay in address order.
  std::stable_sort(all.begin(), all.end(),
                   [](const tagStationWrite& a, const tagStationWrite& b) { return a.at < b.at; });
  QStringList lines;
  for (const tagStationWrite& w : all) {
    // Times count from the earliest write of all watches: the first line shows 0.000, and a write
    // 12.5 ms later shows 12.500. Register 0x1f is written as 0x001f.
    const double ms = std::chrono::duration<double, std::milli>(w.at - all.front().at).count();
    lines << QStringLiteral("%1 0x%2 0x%3 %4")
                 .arg(w.station)
                 .arg(w.address, 4, 16, QLatin1Char('0'))
                 .arg(w.value, 4, 16, QLatin1Char('0'))
                 .arg(ms, 0, 'f', 3);
  }
  return lines;
}

// Replaces an existing file. Returns false when it cannot be opened or not all bytes are taken;
// without writes it holds the heading and an empty line.
bool SaveStationWrites(const QString& path, const std::vector<const CStationWatch*>& watches) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray text = (QStringLiteral("# station register value ms\n") +
                           StationWriteLines(watches).join(QLatin1Char('\n')) + QLatin1Char('\n'))
                              .toUtf8();
  return f.write(text) == text.size();
}

}  // namespace drivesim
