// The triggered capture of a drive that records by itself: its settings are
// drive parameters (the oscilloscope application codes of the device's
// OscAppConfig.cfg), the recording is armed by writing them, and the
// recorded buffer is uploaded frame by frame once the drive has it.
//
//   CDeviceAddressing drive(srv);                        // or CModuleAddressing(srv, module)
//   CTrigUpload upload(HWND(window));
//   upload.SetAppCodes(funCodes->GetOscAppFunCodePtr());
//   if (upload.StopTrigger(drive) && upload.WriteTriggerConfig(drive, config, &failing))
//     upload.Start(std::make_shared<CDeviceAddressing>(srv));   // the upload thread
//   ... WM_OSC_UPLOAD_PROGRESS, WM_OSC_PROGRESS, WM_OSC_FINISHED arrive ...
//   upload.DecodeIntoGraph(...) on the window's thread.
//
// The upload thread polls frame 0 until the drive has recorded (answer -10),
// reads the big-endian 32-bit word count from it, then reads frames 1, 2, ...
// into the upload buffer until the empty end frame. It touches no widget: it
// posts to the window, which ends the capture on its own thread. A frame
// that fails its check is read again at most `checksumRetries` times. Stop
// clears the running flag and joins the thread: a waiting header poll ends
// at once, a read in flight within its time-out.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "paramcatalog/paramrecords.h"
#include "win/types.h"
#include "winui/messages.h"

class CDataSrvBase;
class CFunCode;
class CCurveBase;
class CWaveViewAPI;

// The trigger block of the triggered oscilloscopes (eleven ints).
struct TRIG_SETTINGS {
  enum : int {
    OBJECT_A = 0,
    CONDITION_A = 1,
    LEVEL_A = 2,
    OBJECT_B = 3,
    CONDITION_B = 4,
    LEVEL_B = 5,
    COMBINATION = 6,
    SPARE = 7,        // cleared by the trigger dialog
    CARRIER_HZ = 8,   // read from the drive
    TIME_BASE = 9,    // 0 carrier period, 1 0.5 ms, 2 2 ms
    FAULT_CODE = 10,  // read from the drive after a fault trigger
    COUNT = 11,
  };
  static constexpr int kDefaultCarrierHz = 2000;
  int v[COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, kDefaultCarrierHz, 0, 0};
  int& operator[](int i) { return v[i]; }
  int operator[](int i) const { return v[i]; }
};

// The trigger object that fires on a fault.
constexpr int kFaultTriggerObject = 1;

// The oscilloscope application codes (ids of the OscAppConfig.cfg entries).
namespace oscapp {
enum : int {
  kRun = 1,       // 1 starts the recording, 0 stops it
  kChannel1 = 2,  // 2..5: channel variable ids of channels 1..4
  kCoef = 6,      // trigger sampling coefficient
  kObjectA = 7,   // 7..13: TRIG_SETTINGS[0..6]
  kLevelA = 9,
  kLevelB = 12,
  kCombination = 13,
  kCarrierHz = 14,  // read only; never 0
  kFaultCode = 15,  // read only
  kTimeBase = 16,
  kCount = 16,
};
// The TRIG_SETTINGS index of application code 7..16, -1 for other codes.
int TriggerIndex(int code);
}  // namespace oscapp

// Read results of a recorded-buffer frame and their texts.
namespace uploadresult {
constexpr int kOffline = -1;
constexpr int kNoReply = -2;
constexpr int kBusy = -4;
constexpr int kErrorReply = -5;
constexpr int kChecksum = -6;
constexpr int kNotReady = -10;
constexpr int kUnsupported = -11;
// The text of a read result ("读成功,返回读相应帧数据buf长" for a positive one).
QString Text(int result);
}  // namespace uploadresult

// How a capture reaches its drive: the device itself or one of its modules.
class IOscAddressing {
 public:
  virtual ~IOscAddressing() = default;
  // 0 on success, else the data service's result.
  virtual int ReadCode(CFunCode* code, unsigned timeoutMs) = 0;
  virtual int WriteCode(CFunCode* code, unsigned timeoutMs) = 0;
  // One frame of the recorded buffer into `buffer` (kUploadFrameBytes): the
  // bytes copied, 0 at the end, or a negative read result.
  virtual int ReadFrame(BYTE* buffer, unsigned short frame, unsigned timeoutMs) = 0;
};

// Most bytes one upload frame carries.
constexpr int kUploadFrameBytes = 1000;
// The upload buffer's bound: bytes beyond it are dropped.
constexpr std::size_t kUploadBufferBytes = 16777216;

class CDeviceAddressing : public IOscAddressing {
 public:
  explicit CDeviceAddressing(CDataSrvBase* srv) : srv_(srv) {}
  int ReadCode(CFunCode* code, unsigned timeoutMs) override;
  int WriteCode(CFunCode* code, unsigned timeoutMs) override;
  int ReadFrame(BYTE* buffer, unsigned short frame, unsigned timeoutMs) override;

 private:
  CDataSrvBase* srv_;
};

// Every request to one module, the module fixed for the whole capture.
class CModuleAddressing : public IOscAddressing {
 public:
  CModuleAddressing(CDataSrvBase* srv, int module) : srv_(srv), module_(module) {}
  int ReadCode(CFunCode* code, unsigned timeoutMs) override;
  int WriteCode(CFunCode* code, unsigned timeoutMs) override;
  int ReadFrame(BYTE* buffer, unsigned short frame, unsigned timeoutMs) override;
  int Module() const { return module_; }

 private:
  CDataSrvBase* srv_;
  int module_;
};

struct UPLOAD_TIMINGS {
  unsigned readTimeoutMs = 1000;  // each application-code request and frame read
  unsigned notReadyPollMs = 10;   // between two header reads while the drive has not recorded
  int checksumRetries = 3;        // re-reads of a frame that failed its check
  int stopAttempts = 3;           // writes of the stop code
  unsigned stopRetryGapMs = 20;   // between two of them
};

// What a capture writes into the drive and reads back from it.
struct CAPTURE_CONFIG {
  static constexpr int kNoVariable = 10;  // the channel variable id of a channel that records nothing
  int channelIds[4] = {kNoVariable, kNoVariable, kNoVariable, kNoVariable};
  int coef = 1;  // trigger sampling coefficient
  TRIG_SETTINGS trig;
};

// The number format of a trigger level when its trigger object is a channel
// variable: its sign, decimals and limits.
struct LEVEL_FORMAT {
  int signedFlag = 0;
  int decimals = 0;
  int minimum = 0;
  int maximum = 0xFFFF;
};

// One decoded channel: how its words become values and where they go.
struct DECODE_SLOT {
  bool isSigned = false;
  int decimals = 0;
  float* out = nullptr;  // one value per row
};

class CTrigUpload {
 public:
  explicit CTrigUpload(HWND target, const UPLOAD_TIMINGS& timings = UPLOAD_TIMINGS());
  ~CTrigUpload();
  CTrigUpload(const CTrigUpload&) = delete;
  CTrigUpload& operator=(const CTrigUpload&) = delete;

  // The device's application codes (borrowed; null: every access fails).
  void SetAppCodes(const std::vector<tagOscAppConfig>* codes) { codes_ = codes; }
  // The format of a trigger level for a trigger object id (false: the plain format).
  void SetLevelFormat(std::function<bool(int objectId, LEVEL_FORMAT&)> find) { levelFormat_ = std::move(find); }
  // Off (the family oscilloscopes): only the trigger-A level (code 9) is
  // written in its object's format, and both levels read back unsigned. On
  // (the N-device oscilloscope): both levels (codes 9 and 12) are written in
  // the format of their own object and read back with its sign.
  void SetBothLevelsFormatted(bool on) { bothLevels_ = on; }
  const UPLOAD_TIMINGS& Timings() const { return timings_; }

  // ---- application codes (any thread; 1 success, 0 failure) ------------------------
  // The code of entry `n` on `code` (number, description, register address).
  int LookupOscCode(int n, CFunCode& code) const;
  // `levelObject` is the trigger object a level (code 9 or 12) belongs to.
  int ReadOscCode(IOscAddressing& drive, int n, int* out, int levelObject = 0) const;
  int WriteOscCode(IOscAddressing& drive, int n, int value, int levelObject = 0) const;
  // Writes code 1 := 0, up to stopAttempts times.
  int StopTrigger(IOscAddressing& drive) const;
  // Codes 2..5, 6 and 7 (a failure of either reports 7), 8..13, 16, then 1 := 1
  // (the recording starts). Stops at the first failure: *failing its code.
  int WriteTriggerConfig(IOscAddressing& drive, const CAPTURE_CONFIG& config, int* failing) const;
  // After an own capture (action 2) codes 14 (not 0) and 15; otherwise 2..5,
  // 6 and 7, 8..13, 14, 16, 15. The values land in `config`; *failing the
  // code that could not be read.
  int ReadTriggerConfig(IOscAddressing& drive, int action, CAPTURE_CONFIG& config, int* failing) const;

  // ---- the upload thread ----------------------------------------------------------------
  // Starts uploading through `drive` (kept until the thread ended).
  void Start(std::shared_ptr<IOscAddressing> drive);
  // Clears the running flag and joins the thread. Safe when idle.
  void Stop();
  bool Running() const { return running_.load(); }
  // The word count the drive announced (0 before the header was read).
  int ExpectedWords() const { return expected_.load(); }
  // The bytes uploaded (read them once the thread ended).
  std::size_t Bytes() const;
  const BYTE* Data() const { return buffer_.data(); }
  // Empties the buffer (before a capture).
  void ResetBuffer();
  // Frames that were read again after a failed check, since the start.
  int ChecksumRereads() const { return rereads_.load(); }
  // The upload thread's requests so far (frames read, the header polls included).
  std::uint64_t Requests() const { return requests_.load(); }
  // The read result that broke the last upload off (WM_OSC_FINISHED with
  // -1), and the frame it asked for; 0 while none did.
  int BrokenOffResult() const { return brokenResult_.load(); }
  int BrokenOffFrame() const { return brokenFrame_.load(); }

  // ---- decoding -------------------------------------------------------------------------
  // Rows in `bytes` bytes of `channels` interleaved 16-bit words.
  static std::size_t Rows(std::size_t bytes, int channels);
  // Decodes rows [first, first + count) of row-interleaved big-endian words
  // into the slots' arrays (index 0 = row `first`).
  static void DecodeRows(const BYTE* bytes, int channels, std::size_t first, std::size_t count,
                         const DECODE_SLOT* decode);
  // Decodes the upload buffer into the curves of the active channels (in
  // the order given), as many rows as a curve holds (the last ones when the
  // recording is longer), and sets the graph's length. Returns the rows shown.
  int DecodeIntoGraph(CWaveViewAPI& graph, int channels, CCurveBase* const* curves, const bool* isSigned,
                      const int* decimals) const;

 private:
  void Main(std::shared_ptr<IOscAddressing> drive);
  bool Wait(unsigned ms);
  void Append(const BYTE* bytes, int count);
  void ResetCode(CFunCode& code) const;
  // The format of level code `n` when its object is `object`; false: plain.
  bool LevelFormat(int n, int object, LEVEL_FORMAT& format) const;

  HWND target_;
  const UPLOAD_TIMINGS timings_;
  const std::vector<tagOscAppConfig>* codes_ = nullptr;
  std::function<bool(int, LEVEL_FORMAT&)> levelFormat_;
  bool bothLevels_ = false;

  std::atomic<bool> running_{false};
  std::atomic<int> expected_{0};
  std::atomic<int> rereads_{0};
  std::atomic<int> brokenResult_{0};
  std::atomic<int> brokenFrame_{0};
  std::atomic<std::uint64_t> requests_{0};
  std::thread thread_;
  std::mutex mutex_;  // the buffer and the waits
  std::condition_variable wake_;
  std::vector<BYTE> buffer_;
};

// The trigger point of a fault-triggered recording of `rows` rows: 100 rows
// before its end (0 for a recording of 101 rows or fewer).
int FaultTriggerIndex(int rows);
// Upload progress in percent as the progress view shows it: (words x 100) /
// expected, 100 from 99 on; 0 without an expected count.
int UploadPercent(int words, int expected);
