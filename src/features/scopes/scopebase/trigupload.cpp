/*
 * Fetches a triggered recording from a drive and turns it into curves. The window's thread writes
 * and reads the trigger settings as numbered application codes, looked up in a table and sent
 * through IOscAddressing, which hides whether the device or one of its modules answers. Start then
 * runs Main on its own thread: it waits for the header frame, appends the data frames to buffer_
 * and posts the outcome to the target window. DecodeIntoGraph reads that buffer without a lock, so
 * the thread must have been ended with Stop before.
 */
#include "scopebase/trigupload.h"

#include <algorithm>
#include <cstring>

#include "linkhub/datasrvbase.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "scopebase/famsample.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "waveview/curvebase.h"
#include "waveview/waveviewapi.h"

namespace {

// The raw range of an application code that is not a trigger level.
constexpr int kCodeMaximum = 0xFFFF;
// Rows after the trigger point of a fault-triggered recording, the trigger row included.
constexpr int kRowsAfterFaultTrigger = 101;
// From this percentage on, UploadPercent reports 100.
constexpr int kProgressDone = 99;

// Most significant byte first: 00 00 10 00 gives 4096. The shifts are done unsigned so that a set
// top bit does not overflow; such a value comes out negative, and Main treats it as empty.
int BigEndian32(const BYTE* p) {
  return static_cast<int>((static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
                          (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]));
}

}  // namespace

namespace oscapp {
// Maps an application code to its index in TRIG_SETTINGS. ReadTriggerConfig and WriteTriggerConfig
// use the result as an index without a test, so they may pass only codes listed here.
int TriggerIndex(int code) {
  switch (code) {
    case 7: return TRIG_SETTINGS::OBJECT_A;
    case 8: return TRIG_SETTINGS::CONDITION_A;
    case 9: return TRIG_SETTINGS::LEVEL_A;
    case 10: return TRIG_SETTINGS::OBJECT_B;
    case 11: return TRIG_SETTINGS::CONDITION_B;
    case 12: return TRIG_SETTINGS::LEVEL_B;
    case 13: return TRIG_SETTINGS::COMBINATION;
    case 14: return TRIG_SETTINGS::CARRIER_HZ;
    case 15: return TRIG_SETTINGS::FAULT_CODE;
    case 16: return TRIG_SETTINGS::TIME_BASE;
    default: return -1;
  }
}
}  // namespace oscapp

namespace uploadresult {
// Turns a result of ReadFrame into text for the user. Positive results share one text, and a code
// that is not listed gets the general one.
QString Text(int result) {
  if (result > 0) return LanText(55154);
  switch (result) {
    case 0: return LanText(55155);
    case kOffline: return LanText(55156);
    case kNoReply: return LanText(55157);
    case kBusy: return LanText(55158);
    case kErrorReply: return LanText(55159);
    case kChecksum: return LanText(55160);
    case kNotReady: return LanText(55161);
    case kUnsupported: return LanText(55162);
    default: return LanText(55163);
  }
}
}  // namespace uploadresult

// ---- addressing ---------------------------------------------------------------------------

int CDeviceAddressing::ReadCode(CFunCode* code, unsigned timeoutMs) {
  return srv_ ? srv_->ReadFunCode(code, timeoutMs, true) : uploadresult::kOffline;
}
int CDeviceAddressing::WriteCode(CFunCode* code, unsigned timeoutMs) {
  return srv_ ? srv_->WriteFunCode(code, timeoutMs, true, true) : uploadresult::kOffline;
}
int CDeviceAddressing::ReadFrame(BYTE* buffer, unsigned short frame, unsigned timeoutMs) {
  return srv_ ? srv_->ReadUnRealData(buffer, 0, frame, timeoutMs, true) : uploadresult::kOffline;
}

int CModuleAddressing::ReadCode(CFunCode* code, unsigned timeoutMs) {
  return srv_ ? srv_->ReadModuleFunCode(module_, code, timeoutMs, true) : uploadresult::kOffline;
}
int CModuleAddressing::WriteCode(CFunCode* code, unsigned timeoutMs) {
  return srv_ ? srv_->WriteModuleFunCode(module_, code, timeoutMs, true, true) : uploadresult::kOffline;
}
int CModuleAddressing::ReadFrame(BYTE* buffer, unsigned short frame, unsigned timeoutMs) {
  return srv_ ? srv_->ReadModuleUnRealData(module_, buffer, 0, frame, timeoutMs, true) : uploadresult::kOffline;
}

// ---- application codes -----------------------------------------------------------------------

CTrigUpload::CTrigUpload(HWND target, const UPLOAD_TIMINGS& timings) : target_(target), timings_(timings) {}

CTrigUpload::~CTrigUpload() { Stop(); }

// Copies the first entry with this id into the code and returns 1. Without a table or a match it
// returns 0, and the callers then send nothing to the drive.
int CTrigUpload::LookupOscCode(int n, CFunCode& code) const {
  if (!codes_) return 0;
  for (const tagOscAppConfig& entry : *codes_) {
    if (entry.id != n) continue;
    code.number = entry.name;
    code.name = entry.description;
    code.regAddr = static_cast<unsigned>(entry.code);
    return 1;
  }
  return 0;
}

// Gives the code the plain form of an unsigned 16-bit word without decimals. Callers put a level's
// format on top of it.
void CTrigUpload::ResetCode(CFunCode& code) const {
  code.signedFlag = 0;
  code.decimals = 0;
  code.minimum = 0;
  code.maximum = kCodeMaximum;
  code.width = 16;
  code.SetFunCodeOptionValue(0, 0, QStringLiteral("0"));
}

bool CTrigUpload::LevelFormat(int n, int object, LEVEL_FORMAT& format) const {
  // A level counts in its trigger variable's own format; other objects (a
  // fault, no trigger) leave it plain.
  constexpr int kFirstVariableObject = 10;
  // Level B has a format of its own only when bothLevels_ is set. Without a lookup function, or
  // for an object below 10, the answer is false and the plain format stays.
  const bool level = n == oscapp::kLevelA || (bothLevels_ && n == oscapp::kLevelB);
  return level && object >= kFirstVariableObject && levelFormat_ && levelFormat_(object, format);
}

// Returns 1 on success. On failure it returns 0 and leaves out unchanged, so a caller's preset
// value survives.
int CTrigUpload::ReadOscCode(IOscAddressing& drive, int n, int* out, int levelObject) const {
  CFunCode code;
  if (!LookupOscCode(n, code)) return 0;
  ResetCode(code);
  LEVEL_FORMAT format;
  // Reading takes over just the sign; decimals and limits stay as ResetCode left them.
  if (bothLevels_ && LevelFormat(n, levelObject, format)) code.signedFlag = format.signedFlag;
  if (drive.ReadCode(&code, timings_.readTimeoutMs) != 0) return 0;
  if (out) *out = code.GetCurrentValue();
  return 1;
}

// Writes one value and returns 1 if the drive accepted it. The object is needed only for the two
// levels, whose sign, decimals and limits come from the variable they watch.
int CTrigUpload::WriteOscCode(IOscAddressing& drive, int n, int value, int levelObject) const {
  CFunCode code;
  if (!LookupOscCode(n, code)) return 0;
  ResetCode(code);
  LEVEL_FORMAT format;
  if (LevelFormat(n, levelObject, format)) {
    code.signedFlag = format.signedFlag;
    code.decimals = format.decimals;
    code.minimum = format.minimum;
    code.maximum = format.maximum;
  }
  // Replaces the zero that ResetCode stored with the value to be sent.
  code.SetFunCodeOptionValue(0, 0, QString::asprintf("%d", value));
  return drive.WriteCode(&code, timings_.readTimeoutMs) == 0 ? 1 : 0;
}

// Clears the run code, trying again if the write fails. With 3 attempts there are at most 2
// pauses, since none follows the last one. The pauses block the calling thread.
int CTrigUpload::StopTrigger(IOscAddressing& drive) const {
  for (int attempt = 0; attempt < timings_.stopAttempts; ++attempt) {
    if (WriteOscCode(drive, oscapp::kRun, 0)) return 1;
    if (attempt + 1 < timings_.stopAttempts)
      std::this_thread::sleep_for(std::chrono::milliseconds(timings_.stopRetryGapMs));
  }
  return 0;
}

// Stops at the first code the drive refuses and names it in failing; codes written before it keep
// their new values. The carrier frequency and the fault code are not written, they are only read
// back.
int CTrigUpload::WriteTriggerConfig(IOscAddressing& drive, const CAPTURE_CONFIG& config, int* failing) const {
  auto fail = [failing](int code) {
    if (failing) *failing = code;
    return 0;
  };
  const int objectA = config.trig[TRIG_SETTINGS::OBJECT_A];
  for (int ch = 0; ch < 4; ++ch) {
    if (!WriteOscCode(drive, oscapp::kChannel1 + ch, config.channelIds[ch])) return fail(oscapp::kChannel1 + ch);
  }
  if (!WriteOscCode(drive, oscapp::kCoef, config.coef) || !WriteOscCode(drive, oscapp::kObjectA, objectA)) {
    return fail(oscapp::kObjectA);
  }
  const int objectB = config.trig[TRIG_SETTINGS::OBJECT_B];
  for (int code = oscapp::kObjectA + 1; code <= oscapp::kCombination; ++code) {
    // The object is passed for each code, but LevelFormat looks at it for the levels alone, so
    // object A does no harm for the conditions.
    const int object = code == oscapp::kLevelB ? objectB : objectA;
    if (!WriteOscCode(drive, code, config.trig[oscapp::TriggerIndex(code)], object)) return fail(code);
  }
  if (!WriteOscCode(drive, oscapp::kTimeBase, config.trig[TRIG_SETTINGS::TIME_BASE])) return fail(oscapp::kTimeBase);
  // Must stay last: this write starts the recording with the settings the drive has at that
  // moment.
  if (!WriteOscCode(drive, oscapp::kRun, 1)) return fail(oscapp::kRun);
  return 1;
}

// Fills config code by code and returns 1, or 0 with the refused code in failing. On failure
// config may be partly updated, so pass a copy.
int CTrigUpload::ReadTriggerConfig(IOscAddressing& drive, int action, CAPTURE_CONFIG& config, int* failing) const {
  auto fail = [failing](int code) {
    if (failing) *failing = code;
    return 0;
  };
  auto readTrig = [&](int code) {
    int value = 0;
    // A level's object has been read before it.
    const int object = code == oscapp::kLevelA   ? config.trig[TRIG_SETTINGS::OBJECT_A]
                       : code == oscapp::kLevelB ? config.trig[TRIG_SETTINGS::OBJECT_B]
                                                 : 0;
    if (!ReadOscCode(drive, code, &value, object)) return false;
    config.trig[oscapp::TriggerIndex(code)] = value;
    return true;
  };
  auto readCarrier = [&]() {
    int hz = 0;
    // A carrier of 0 counts as a failed read, because the carrier period is computed as 1000000 /
    // hz.
    if (!ReadOscCode(drive, oscapp::kCarrierHz, &hz) || hz == 0) return false;
    config.trig[TRIG_SETTINGS::CARRIER_HZ] = hz;
    return true;
  };
  // Must equal the window's ACTION_CAPTURE. After its own capture the window already knows what it
  // wrote, so only the two values that come from the drive are read.
  constexpr int kOwnCapture = 2;
  if (action == kOwnCapture) {
    if (!readCarrier()) return fail(oscapp::kCarrierHz);
    if (!readTrig(oscapp::kFaultCode)) return fail(oscapp::kFaultCode);
    return 1;
  }
  for (int ch = 0; ch < 4; ++ch) {
    if (!ReadOscCode(drive, oscapp::kChannel1 + ch, &config.channelIds[ch])) return fail(oscapp::kChannel1 + ch);
  }
  if (!ReadOscCode(drive, oscapp::kCoef, &config.coef) || !readTrig(oscapp::kObjectA)) return fail(oscapp::kObjectA);
  // Runs upwards so that object B is in config before level B is read.
  for (int code = oscapp::kObjectA + 1; code <= oscapp::kCombination; ++code) {
    if (!readTrig(code)) return fail(code);
  }
  if (!readCarrier()) return fail(oscapp::kCarrierHz);
  if (!readTrig(oscapp::kTimeBase)) return fail(oscapp::kTimeBase);
  if (!readTrig(oscapp::kFaultCode)) return fail(oscapp::kFaultCode);
  return 1;
}

// ---- the upload thread ---------------------------------------------------------------------

void CTrigUpload::Start(std::shared_ptr<IOscAddressing> drive) {
  // An earlier thread has to be joined first: assigning to a std::thread that is still joinable
  // ends the program. It also means that nobody else uses the counters reset below.
  Stop();
  expected_ = 0;
  rereads_ = 0;
  requests_ = 0;
  // Set before the thread is created, since Main leaves at once when it finds the flag cleared.
  running_ = true;
  thread_ = std::thread(&CTrigUpload::Main, this, std::move(drive));
}

// Can be called repeatedly or without a thread. It returns only when Main has ended, which may
// take until a running ReadFrame returns, and must not be called from the upload thread itself,
// which would wait for its own end.
void CTrigUpload::Stop() {
  {
    // The flag changes under the lock, so that it cannot slip in between the test and the sleep in
    // Wait and have its wake-up missed.
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Pauses the upload thread but ends early on Stop. Returns true if the time ran out and false if
// the upload was stopped.
bool CTrigUpload::Wait(unsigned ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_.load(); });
}

std::size_t CTrigUpload::Bytes() const { return buffer_.size(); }

void CTrigUpload::ResetBuffer() {
  std::lock_guard<std::mutex> lock(mutex_);
  // clear keeps the capacity, so the memory reserved by the first upload is used again.
  buffer_.clear();
}

void CTrigUpload::Append(const BYTE* bytes, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (buffer_.capacity() == 0) buffer_.reserve(kUploadBufferBytes);
  // Bytes beyond kUploadBufferBytes are dropped: with room for 10 bytes and 64 arriving, the first
  // 10 are kept. The inner minimum keeps the unsigned subtraction from wrapping.
  const std::size_t room = kUploadBufferBytes - std::min(kUploadBufferBytes, buffer_.size());
  const std::size_t n = std::min(room, static_cast<std::size_t>(count));
  buffer_.insert(buffer_.end(), bytes, bytes + n);
}

// Leaves by one of three ways: it posts WM_OSC_FINISHED, posts WM_OSC_PROGRESS for a failure, or
// returns silently after Stop. Messages are posted rather than sent, so the window's thread can
// join this one without both waiting for each other.
void CTrigUpload::Main(std::shared_ptr<IOscAddressing> drive) {
  BYTE frame[kUploadFrameBytes];
  brokenResult_ = 0;
  brokenFrame_ = 0;
  // The header: frame 0 holds the word count once the drive has recorded.
  int result = 0;
  bool header = false;
  while (running_.load()) {
    std::memset(frame, 0, sizeof frame);
    result = drive->ReadFrame(frame, 0, timings_.readTimeoutMs);
    ++requests_;
    // The drive is asked again without a limit, since a trigger may take any time to come; Stop is
    // the way out.
    if (result == uploadresult::kNotReady) {
      Wait(timings_.notReadyPollMs);
      continue;
    }
    // A reply of kUnsupported still lets the upload go on, but without the progress display, which
    // needs a positive result.
    header = result > 0 || result == uploadresult::kUnsupported;
    break;
  }
  if (!running_.load()) return;
  if (!header) {
    PostMessage(target_, WM_OSC_PROGRESS, 0, result);
    return;
  }
  const int words = BigEndian32(frame);
  if (words <= 0) {
    PostMessage(target_, WM_OSC_FINISHED, 0, 0);
    return;
  }
  const bool progress = result > 0;
  if (progress) {
    // Stored before the message is posted, because the window's handler asks for ExpectedWords.
    expected_ = words;
    PostMessage(target_, WM_OSC_UPLOAD_PROGRESS, 1, 0);
  }
  ResetBuffer();
  unsigned short number = 1;
  int retries = 0;
  bool complete = false;
  while (running_.load()) {
    result = drive->ReadFrame(frame, number, timings_.readTimeoutMs);
    ++requests_;
    if (result > 0) {
      Append(frame, std::min(result, kUploadFrameBytes));
      ++number;
      retries = 0;
      // The buffer counts bytes and the header counts words of two bytes, hence the division.
      if (progress) PostMessage(target_, WM_OSC_UPLOAD_PROGRESS, 0, static_cast<LPARAM>(Bytes() / 2));
      continue;
    }
    // An empty frame marks the end of the recording; the word count from the header is not used
    // for that.
    if (result == 0) {
      complete = true;
      break;
    }
    // The limit holds for one frame, because a good frame sets retries back to 0. With 3 retries a
    // frame is requested up to 4 times.
    if (result == uploadresult::kChecksum && retries < timings_.checksumRetries) {
      ++retries;
      ++rereads_;
      continue;
    }
    break;
  }
  // Whoever called Stop ends the capture itself, so no message is posted.
  if (!running_.load()) return;
  if (complete) {
    PostMessage(target_, WM_OSC_FINISHED, 0, words);
  } else if (result == uploadresult::kChecksum) {
    CLog::Instance()->Error("上传帧%d校验错误,已重读%d次\n", number, retries);
    PostMessage(target_, WM_OSC_PROGRESS, 0, result);
  } else {
    // The window gets just -1 for this outcome; the result and the frame number are kept here for
    // whoever needs the details.
    brokenResult_ = result;
    brokenFrame_ = number;
    PostMessage(target_, WM_OSC_FINISHED, 0, -1);
  }
}

// ---- decoding ----------------------------------------------------------------------------

std::size_t CTrigUpload::Rows(std::size_t bytes, int channels) {
  return channels > 0 ? bytes / (2u * static_cast<unsigned>(channels)) : 0;
}

// The words lie row by row, so each channel is read with a stride over the others. With 4 channels
// the stride is 8 bytes, and row 10 of channel 2 starts at byte 84. The caller must make sure that
// first + count rows are present and that out has room for count values.
void CTrigUpload::DecodeRows(const BYTE* bytes, int channels, std::size_t first, std::size_t count,
                             const DECODE_SLOT* decode) {
  const std::size_t stride = 2u * static_cast<std::size_t>(channels);
  for (int c = 0; c < channels; ++c) {
    const DECODE_SLOT& slot = decode[c];
    // A channel without a target is skipped, but its column still counts in the stride.
    if (!slot.out) continue;
    const BYTE* p = bytes + first * stride + 2u * static_cast<std::size_t>(c);
    float* out = slot.out;
    const double divisor = famsample::Divisor(slot.decimals);
    if (slot.isSigned) {
      for (std::size_t r = 0; r < count; ++r, p += stride) {
        // The cast to 16 bits restores the sign: FF 38 gives -200 here and 65336 in the unsigned
        // branch.
        const auto v = static_cast<std::int16_t>((p[0] << 8) | p[1]);
        out[r] = divisor == 1.0 ? static_cast<float>(v) : static_cast<float>(v / divisor);
      }
    } else {
      for (std::size_t r = 0; r < count; ++r, p += stride) {
        const int v = (p[0] << 8) | p[1];
        out[r] = divisor == 1.0 ? static_cast<float>(v) : static_cast<float>(v / divisor);
      }
    }
  }
}

// Returns the number of rows shown, which also becomes the graph's data length. With no channels
// it returns 0 and leaves the graph alone.
int CTrigUpload::DecodeIntoGraph(CWaveViewAPI& graph, int channels, CCurveBase* const* curves, const bool* isSigned,
                                 const int* decimals) const {
  if (channels <= 0) return 0;
  const std::size_t rows = Rows(buffer_.size(), channels);
  const std::size_t shown = std::min<std::size_t>(rows, WAVE_MAX_SAMPLES);
  std::vector<DECODE_SLOT> decode(static_cast<std::size_t>(channels));
  for (int c = 0; c < channels; ++c) {
    CCurveBase* curve = curves[c];
    // A missing curve or one without memory keeps an empty slot, so the columns after it stay in
    // place.
    if (!curve || (!curve->IsAllocated() && !curve->AllocData())) continue;
    decode[static_cast<std::size_t>(c)] = {isSigned[c], decimals[c], curve->GetData()};
  }
  // If there are more rows than the graph can hold, the oldest are left out and the last ones are
  // shown.
  DecodeRows(buffer_.data(), channels, rows - shown, shown, decode.data());
  graph.SetCurDataLen(static_cast<int>(shown));
  return static_cast<int>(shown);
}

// Counts back from the end: with 1000 rows the trigger is row 899, and rows 899 to 999 are the
// last 101. A recording of 101 rows or fewer puts it at row 0.
int FaultTriggerIndex(int rows) { return rows <= kRowsAfterFaultTrigger ? 0 : rows - kRowsAfterFaultTrigger; }

// 500 of 1000 words give 50, and 990 already give 100, because the bar jumps to full from 99 on.
// An unknown total gives 0, which also avoids dividing by it.
int UploadPercent(int words, int expected) {
  if (expected <= 0) return 0;
  const unsigned percent = (static_cast<unsigned>(words) * 100u) / static_cast<unsigned>(expected);
  return percent >= static_cast<unsigned>(kProgressDone) ? 100 : static_cast<int>(percent);
}
