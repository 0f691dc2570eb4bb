// The reply judgement of the data service over a table of line faults, at
// injected time: the servo service reads and writes over a line whose clock
// the test drives (CVirtualLine), against a scripted drive whose registers all
// differ. The drive answers each request a set time after it (a slow drive,
// a gateway's delay), the line repeats replies, brings noise between frames
// or inside replies and another station's frames, and one requester or
// several (a user's reads and writes, the monitor's read, the heartbeat) ask
// in turn. Judged from the drive's side: no read gives a value the register
// does not hold, no write is reported done that the drive did not take, on a
// clean line every request goes out once and waits for nothing but its
// answer, and a fault costs a bounded number of requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bustestsupport.h"
#include "frametestsupport.h"
#include "linkhub/datasrvservonew.h"
#include "linkhub/linkpool.h"
#include "linkhub/prtcbase.h"
#include "paramcatalog/funcode.h"
#include "virtualline.h"

namespace judgetable {

using Clock = CVirtualLine::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new bustest::DeleteSingletons);

constexpr int kPort = 77;
constexpr int kBaud = 115200;
constexpr BYTE kStation = 1;
constexpr BYTE kOtherStation = 2;
constexpr unsigned kTimeoutMs = 300;

// Wire time of `bytes` characters of 11 bits at the line's baud.
microseconds Wire(std::size_t bytes) { return microseconds(bytes * 11 * 1000000 / kBaud); }

using frametest::WithCrc;

enum class Noise { None, Between, Inside };

struct tagCell {
  int lateMs = 0;  // the drive's answer comes this long after its request
  int copies = 0;  // the line repeats every reply this often
  int gapMs = 0;   // ... each copy this long after the frame before it
  Noise noise = Noise::None;
  bool foreign = false;  // another station's frames come now and then
  bool many = false;     // a user's reads and writes, the monitor and the heartbeat
};

std::string Name(const tagCell& c) {
  static const char* const kNoise[] = {"", " noise between", " noise inside"};
  char text[160];
  std::snprintf(text, sizeof text, "late %d, %d copies %d ms apart,%s%s%s", c.lateMs, c.copies, c.gapMs,
                kNoise[static_cast<int>(c.noise)], c.foreign ? " another station," : "",
                c.many ? " several requesters" : " one requester");
  return text;
}

// The drive and the line's faults of one cell: every request it takes is
// logged, a read is answered with the register's value, a write is taken and
// echoed, the answer and its copies put on the line at their times.
class CScriptedDrive {
 public:
  struct tagRequest {
    BYTE function;
    WORD address;
    WORD value;  // a write's
    Clock::time_point at;
  };

  CScriptedDrive(CVirtualLine& line, const tagCell& cell, unsigned seed) : line_(line), cell_(cell), rng_(seed) {
    line_.onRequest = [this](const std::vector<BYTE>& frame, Clock::time_point at) { Take(frame, at); };
  }
  ~CScriptedDrive() { line_.onRequest = nullptr; }
  CScriptedDrive(const CScriptedDrive&) = delete;
  CScriptedDrive& operator=(const CScriptedDrive&) = delete;

  std::map<WORD, WORD> registers;
  std::vector<tagRequest> log;

 private:
  void Take(const std::vector<BYTE>& frame, Clock::time_point writtenAt) {
    _AppBuf b;
    std::copy(frame.begin(), frame.end(), b.data);
    b.length = static_cast<int>(frame.size());
    if (frame.size() < 8 || frame[0] != kStation || !CPrtcBase::HasValidCrc(b)) return;
    const BYTE function = frame[1];
    const WORD address = static_cast<WORD>((frame[2] << 8) | frame[3]);
    const WORD word = static_cast<WORD>((frame[4] << 8) | frame[5]);
    const Clock::time_point heard = writtenAt + Wire(frame.size());
    log.push_back({function, address, word, heard});

    std::vector<BYTE> reply;
    if (function == 0x03 && word == 1) {
      const WORD v = registers[address];
      reply = WithCrc({kStation, 0x03, 2, static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)});
    } else if (function == 0x06) {
      registers[address] = word;
      reply = frame;
    } else {
      reply = WithCrc({kStation, static_cast<BYTE>(function | 0x80), 1});
    }
    std::uniform_int_distribution<int> jitter(0, 2000);
    Clock::time_point at = heard + milliseconds(cell_.lateMs) + microseconds(jitter(rng_)) + Wire(reply.size());
    std::vector<BYTE> sent = reply;
    if (cell_.noise == Noise::Inside && std::uniform_int_distribution<int>(0, 9)(rng_) < 3) {
      // Bytes spoilt inside the reply: its check fails.
      std::uniform_int_distribution<int> pos(1, static_cast<int>(sent.size()) - 1);
      std::uniform_int_distribution<int> byte(0, 255);
      const int extra = std::uniform_int_distribution<int>(1, 3)(rng_);
      for (int i = 0; i < extra; ++i) sent.insert(sent.begin() + pos(rng_), static_cast<BYTE>(byte(rng_)));
    }
    line_.Bring(at, sent);

    for (int k = 1; k <= cell_.copies; ++k) line_.Bring(at + milliseconds(k * cell_.gapMs), sent);
    if (cell_.noise == Noise::Between) {
      std::uniform_int_distribution<int> when(0, 2 * cell_.lateMs + 40);
      std::uniform_int_distribution<int> byte(0, 255);
      std::vector<BYTE> noise(static_cast<std::size_t>(std::uniform_int_distribution<int>(1, 4)(rng_)));
      for (BYTE& x : noise) x = static_cast<BYTE>(byte(rng_));
      line_.Bring(heard + milliseconds(when(rng_)), noise);
    }
    if (cell_.foreign && std::uniform_int_distribution<int>(0, 9)(rng_) < 4) {
      std::uniform_int_distribution<int> when(0, 2 * cell_.lateMs + 40);
      const WORD v = static_cast<WORD>(std::uniform_int_distribution<int>(0, 0xFFFF)(rng_));
      line_.Bring(heard + milliseconds(when(rng_)),
                  WithCrc({kOtherStation, 0x03, 2, static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)}));
    }
  }

  CVirtualLine& line_;
  const tagCell cell_;
  std::mt19937 rng_;
};

// A time on the line's clock, in ms.
long long Ms(Clock::time_point t) {
  return static_cast<long long>(std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count());
}

// A 16-bit code of one register.
std::unique_ptr<CFunCode> OneRegisterCode(const char* number, WORD address) {
  auto c = std::make_unique<CFunCode>();
  c->number = QString::fromLatin1(number);
  c->regAddr = address;
  c->width = 16;
  return c;
}

// What one run of a cell gave.
struct tagRun {
  int calls = 0;
  int requests = 0;
  int failed = 0;
  std::vector<std::string> wrong;  // values no register held, writes the drive did not take
  microseconds longest{0};         // the longest a call took
  microseconds longestOwn{0};      // ... beyond its answer's own time
  // With a pause: how long the paused call went on after it, and the requests
  // the drive heard written after it.
  microseconds afterPause{-1};
  int askedAfterPause = 0;
  std::string paused;  // what the paused call was
};

// A pause (or stop) of the service thread: it comes `afterMs` into call `call`.
struct tagPause {
  int call = -1;
  int afterMs = 0;
};

// A cell of the table and the seed of one of its runs.
struct tagSeeded {
  tagCell cell;
  unsigned seed;
};

class ReplyJudgeTable : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    line_ = new CVirtualLine;
    address_.nType = COMM_TYPE_SERIAL;
    address_.nComPort = kPort;
    address_.nBaudRate = kBaud;
    ASSERT_EQ(CLinkPool::Instance()->Adopt(address_, std::unique_ptr<CJadrIOBase>(line_)), line_);
  }

  static DataSrvTimings Timings() {
    DataSrvTimings t;
    t.connectSettleMs = 0;
    t.servoHeartbeatReadMs = kTimeoutMs;
    return t;
  }

  // Reads and writes over the cell's line for one seed.
  // The run gives no wrong value.
  void ExpectNoWrongValue(const tagSeeded& r) {
    const tagRun run = Run(r.cell, r.seed);
    EXPECT_TRUE(run.wrong.empty()) << Name(r.cell) << ", seed " << r.seed << ": " << run.wrong.front();
  }

  tagRun Run(const tagCell& cell, unsigned seed, tagPause pause = {}) {
    line_->CloseInt();
    line_->Clear();
    line_->Advance(std::chrono::seconds(30));  // whatever the last run left has long passed
    CScriptedDrive drive(*line_, cell, seed);
    std::vector<std::unique_ptr<CFunCode>> codes;
    const auto code = [&](const char* number, WORD address, WORD value) {
      drive.registers[address] = value;
      codes.push_back(OneRegisterCode(number, address));
      return codes.back().get();
    };
    CFunCode* beat = code("H01-00", 0x0100, 0x0164);
    std::vector<CFunCode*> reads = {code("H06-03", 0x0603, 0xFB2E), code("H06-05", 0x0605, 0x10E1),
                                    code("H0B-00", 0x0B00, 0x2468), code("H0B-1A", 0x0B1A, 0x7531)};
    CFunCode* monitored = code("H0B-05", 0x0B05, 0x0DAC);
    CFunCode* written = code("H02-00", 0x0200, 0x0005);

    tagRun run;
    // JUDGE_TRACE=1: a line per call and per request the drive heard.
    const bool trace = std::getenv("JUDGE_TRACE") != nullptr;
    auto srv = std::make_unique<CDataSrvServoNew>(9100, address_, kStation, beat, Timings());
    EXPECT_EQ(srv->OpenLinkInt(), kSrvOk);
    srv->BindPrtcLinker();
    std::mt19937 rng(seed * 7919u + 1);
    WORD nextWrite = 0x0100;
    constexpr int kCalls = 24;
    for (int i = 0; i < kCalls; ++i) {
      line_->Advance(microseconds(std::uniform_int_distribution<int>(0, 30000)(rng)));
      const std::size_t asked = drive.log.size();
      const Clock::time_point start = line_->Now();
      std::atomic<bool> paused{false};
      const bool pausedCall = i == pause.call;
      if (pausedCall) line_->PauseAt(start + milliseconds(pause.afterMs), &paused);
      const CDataSrvBase::CLinkWaitCancel cancel(pausedCall ? &paused : nullptr);
      const int kind = cell.many ? std::uniform_int_distribution<int>(0, 5)(rng) : 0;
      std::string what;
      int result = kSrvOk;
      if (kind == 3) {
        result = srv->ReadFunCode(monitored, kTimeoutMs, false);
        what = "monitor";
        if (result == kSrvOk && static_cast<WORD>(monitored->GetCurValue()) != drive.registers[0x0B05])
          run.wrong.push_back("monitored H0B-05 read " + std::to_string(monitored->GetCurValue() & 0xFFFF));
      } else if (kind == 4) {
        what = "heartbeat";
        beat->SetCurValue(0x7777);
        if (!srv->HeartBeat()) result = kSrvNoReply;
        if (beat->IsReadOk() && static_cast<WORD>(beat->GetCurValue()) != drive.registers[0x0100])
          run.wrong.push_back("heartbeat H01-00 read " + std::to_string(beat->GetCurValue() & 0xFFFF));
      } else if (kind == 5) {
        what = "write";
        const WORD v = nextWrite++;
        written->SetAmendValue(v);
        result = srv->WriteFunCode(written, kTimeoutMs, false, true);
        if (result == kSrvOk && drive.registers[0x0200] != v) run.wrong.push_back("write reported done, not taken");
      } else {
        CFunCode* c = reads[static_cast<std::size_t>(i) % reads.size()];
        what = "read";
        c->SetCurValue(0x7777);
        result = srv->ReadFunCode(c, kTimeoutMs, false);
        if (result == kSrvOk && static_cast<WORD>(c->GetCurValue()) != drive.registers[static_cast<WORD>(c->regAddr)])
          run.wrong.push_back(c->number.toStdString() + " read " + std::to_string(c->GetCurValue() & 0xFFFF));
      }
      ++run.calls;
      if (trace) {
        std::printf("call %d, %s: %d, %lld to %lld ms\n", i, what.c_str(), result, Ms(start), Ms(line_->Now()));
        for (std::size_t k = asked; k < drive.log.size(); ++k)
          std::printf("  the drive heard %02x %04x at %lld ms\n", drive.log[k].function, drive.log[k].address,
                      Ms(drive.log[k].at));
        if (!run.wrong.empty()) std::printf("  wrong: %s\n", run.wrong.back().c_str());
      }
      if (result != kSrvOk) ++run.failed;
      const microseconds took = std::chrono::duration_cast<microseconds>(line_->Now() - start);
      run.longest = std::max(run.longest, took);
      if (drive.log.size() == asked + 1) {
        // One request: beyond the answer's own time, the call waited for
        // nothing else (the line's quiet time at most).
        const microseconds answer = std::chrono::duration_cast<microseconds>(drive.log.back().at - start) +
                                    milliseconds(cell.lateMs) + microseconds(2000) + Wire(8);
        run.longestOwn = std::max(run.longestOwn, took - answer);
      } else {
        run.longestOwn = std::max(run.longestOwn, took);
      }
      if (pausedCall) {
        line_->PauseAt({}, nullptr);
        if (!paused.load()) continue;  // the call ended before the pause came
        const Clock::time_point at = start + milliseconds(pause.afterMs);
        run.afterPause = std::chrono::duration_cast<microseconds>(line_->Now() - at);
        run.paused = what;
        for (const auto& r : drive.log)
          if (r.at >= at + Wire(8)) ++run.askedAfterPause;
        break;
      }
    }
    run.requests = static_cast<int>(drive.log.size());
    srv->StopService();
    srv.reset();
    return run;
  }

 protected:
  static CVirtualLine* line_;
  static _Comm_Address_ address_;
};

CVirtualLine* ReplyJudgeTable::line_ = nullptr;
_Comm_Address_ ReplyJudgeTable::address_;

std::vector<tagCell> Cells(bool many) {
  std::vector<tagCell> cells;
  for (int late : {0, 60, 100, 150, 250, 350, 450, 600}) {
    for (int copies : {0, 1, 2}) {
      for (int gap : {10, 40, 80, 150, 250}) {
        if (copies == 0 && gap != 10) continue;
        for (Noise noise : {Noise::None, Noise::Between, Noise::Inside}) {
          for (bool foreign : {false, true}) {
            tagCell c;
            c.lateMs = late;
            c.copies = copies;
            c.gapMs = copies == 0 ? 0 : gap;
            c.noise = noise;
            c.foreign = foreign;
            c.many = many;
            cells.push_back(c);
          }
        }
      }
    }
  }
  return cells;
}

bool Clean(const tagCell& c) {
  return c.lateMs < static_cast<int>(kTimeoutMs) && c.copies == 0 && c.noise == Noise::None && !c.foreign;
}

// Runs every cell of the table over seeds [first, last]: no wrong value in
// any, and on a clean line one request per call and no wait beyond its
// answer and the line's quiet time. `print`: a line per run. The runs are
// the same every time (the line's clock and the drive's faults follow the
// seed alone).
void RunTable(ReplyJudgeTable& t, bool many, unsigned first, unsigned last, bool print) {
  const char* only = std::getenv("JUDGE_CELL");
  int wrongRuns = 0;
  for (const tagCell& cell : Cells(many)) {
    if (only && Name(cell) != only) continue;
    for (unsigned seed = first; seed <= last; ++seed) {
      const tagRun run = t.Run(cell, seed);
      if (print)
        std::printf("%-72s seed %u: %d calls, %d requests, %d failed, longest %lld ms, beyond its answer %lld ms%s\n",
                    Name(cell).c_str(), seed, run.calls, run.requests, run.failed,
                    static_cast<long long>(run.longest.count() / 1000),
                    static_cast<long long>(run.longestOwn.count() / 1000), run.wrong.empty() ? "" : "  WRONG");
      if (!run.wrong.empty()) ++wrongRuns;
      EXPECT_TRUE(run.wrong.empty()) << Name(cell) << ", seed " << seed << ": " << run.wrong.front();
      if (Clean(cell)) {
        EXPECT_EQ(run.requests, run.calls) << Name(cell) << ", seed " << seed;
        EXPECT_EQ(run.failed, 0) << Name(cell) << ", seed " << seed;
        EXPECT_LE(run.longestOwn, milliseconds(5)) << Name(cell) << ", seed " << seed;
      }
    }
  }
  if (print) std::printf("runs with a wrong value: %d\n", wrongRuns);
}

constexpr unsigned kSeeds = 3;

TEST_F(ReplyJudgeTable, OneRequester) { RunTable(*this, false, 1, kSeeds, false); }

TEST_F(ReplyJudgeTable, AUserTheMonitorAndTheHeartbeat) { RunTable(*this, true, 1, kSeeds, false); }

// A drive that answers one read later than the ledger keeps it owed (four
// times its 150 ms time-out) and answers in turn: the next read of its shape
// (five) meets that late answer first and its own right after it. A reading
// thread that stalls finds both on the line at once and passes five's own
// over before the confirmation sent at once goes out; the confirmation's
// answer repeats it. Either way five holds its value and was asked twice,
// not three times.
TEST_F(ReplyJudgeTable, AReadsOwnAnswerPassedOverBeforeItsConfirmationCastsNoDoubtOnIt) {
  for (bool stalled : {false, true}) {
    SCOPED_TRACE(stalled);
    line_->CloseInt();
    line_->Clear();
    line_->Advance(std::chrono::seconds(30));
    std::map<WORD, WORD> registers = {{0x0100, 0x0164}, {0x3F04, 4321}, {0x3F05, 0xFB2E}};
    std::vector<WORD> asked;
    Clock::time_point busyUntil{};
    Clock::time_point lateAt{};
    line_->onRequest = [&](const std::vector<BYTE>& frame, Clock::time_point at) {
      const WORD address = static_cast<WORD>((frame[2] << 8) | frame[3]);
      const bool late = asked.empty();
      asked.push_back(address);
      const WORD v = registers[address];
      const std::vector<BYTE> reply = WithCrc({kStation, 0x03, 2, static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)});
      const Clock::time_point heard = at + Wire(frame.size());
      const Clock::time_point begin = std::max(heard + (late ? milliseconds(600) : microseconds(0)), busyUntil);
      busyUntil = begin + Wire(reply.size());
      if (late) lateAt = busyUntil;
      // The answer right after the late one is on the line with it when the
      // stalled reader looks.
      const bool withLate = stalled && asked.size() == 2;
      line_->Bring(withLate ? lateAt : busyUntil, reply);
    };
    auto beat = OneRegisterCode("H01-00", 0x0100);
    auto four = OneRegisterCode("T1F-04", 0x3F04);
    auto five = OneRegisterCode("T1F-05", 0x3F05);
    auto srv = std::make_unique<CDataSrvServoNew>(9101, address_, kStation, beat.get(), Timings());
    ASSERT_EQ(srv->OpenLinkInt(), kSrvOk);
    srv->BindPrtcLinker();
    EXPECT_EQ(srv->ReadFunCode(four.get(), 150, false), kSrvNoReply);
    const std::size_t from = asked.size();
    five->SetCurValue(0x7777);
    ASSERT_EQ(srv->ReadFunCode(five.get(), 2000, false), kSrvOk);
    EXPECT_EQ(static_cast<WORD>(five->GetCurValue()), registers[0x3F05]);
    EXPECT_LE(std::count(asked.begin() + static_cast<std::ptrdiff_t>(from), asked.end(), WORD{0x3F05}), 2);
    ASSERT_EQ(srv->ReadFunCode(four.get(), 2000, false), kSrvOk);
    EXPECT_EQ(static_cast<WORD>(four->GetCurValue()), registers[0x3F04]);
    srv->StopService();
    srv.reset();
    line_->onRequest = nullptr;
  }
}

// A pause or stop of the service thread that comes while a read waits, on a
// line with copies, late answers or noise (the monitor's read that the page
// pauses, say): whatever the read waits for then (its reply, the copies to
// pass, an owed answer, a look for the drive's own answers), it ends within
// a request's time-out of the pause and sends the drive no request after it.
TEST_F(ReplyJudgeTable, APauseEndsEveryWaitOfARead) {
  const tagCell cells[] = {
      {100, 1, 40, Noise::None, false, false},   {150, 2, 80, Noise::None, false, false},
      {350, 1, 40, Noise::None, false, true},    {600, 1, 150, Noise::None, false, true},
      {100, 2, 250, Noise::Inside, false, true}, {60, 1, 10, Noise::Between, true, true},
  };
  int paused = 0;
  for (const tagCell& cell : cells) {
    for (int call : {2, 5, 9}) {
      for (int afterMs = 0; afterMs <= 1500; afterMs += 30) {
        const tagRun run = Run(cell, 1, {call, afterMs});
        if (run.afterPause < microseconds(0)) continue;
        ++paused;
        const std::string where = Name(cell) + ", call " + std::to_string(call) + " (" + run.paused +
                                  "), paused after " + std::to_string(afterMs) + " ms";
        EXPECT_TRUE(run.wrong.empty()) << where;
        EXPECT_LE(run.afterPause, milliseconds(kTimeoutMs)) << where;
        EXPECT_EQ(run.askedAfterPause, 0) << where;
      }
    }
  }
  EXPECT_GT(paused, 100);
}

// Runs of the table beyond its three seeds that once gave a wrong value. Most:
// a confirmation sent at once for a reply in doubt only as an answer owed that
// never came took that reply's copy, and its own answer met the next read
// with its copy (noise inside replies and copies, the drive 150 or 250 ms
// late). The last: a careful confirmation took the read's own answer,
// slower than the silence waited for, and its own answer met the next read
// (450 ms late). Each cell with the seed of its run.
TEST_F(ReplyJudgeTable, RunsThatOnceGaveAWrongValue) {
  const tagSeeded runs[] = {
      {{0, 2, 250, Noise::Inside, false, false}, 35},   {{150, 1, 10, Noise::Inside, false, false}, 7},
      {{150, 1, 10, Noise::Inside, false, false}, 18},  {{150, 1, 10, Noise::Inside, false, false}, 24},
      {{150, 1, 10, Noise::Inside, false, false}, 28},  {{150, 1, 10, Noise::Inside, true, false}, 8},
      {{150, 1, 10, Noise::Inside, true, false}, 24},   {{150, 1, 40, Noise::Inside, false, false}, 7},
      {{150, 1, 40, Noise::Inside, false, false}, 18},  {{150, 1, 40, Noise::Inside, false, false}, 24},
      {{150, 1, 40, Noise::Inside, false, false}, 28},  {{150, 1, 40, Noise::Inside, true, false}, 8},
      {{150, 1, 40, Noise::Inside, true, false}, 24},   {{150, 1, 80, Noise::Inside, false, false}, 7},
      {{150, 1, 80, Noise::Inside, false, false}, 18},  {{150, 1, 80, Noise::Inside, false, false}, 24},
      {{150, 1, 80, Noise::Inside, false, false}, 28},  {{150, 1, 80, Noise::Inside, true, false}, 8},
      {{150, 1, 80, Noise::Inside, true, false}, 24},   {{150, 2, 10, Noise::Inside, false, false}, 7},
      {{150, 2, 10, Noise::Inside, false, false}, 28},  {{150, 2, 10, Noise::Inside, false, false}, 32},
      {{150, 2, 40, Noise::Inside, false, false}, 7},   {{150, 2, 40, Noise::Inside, false, false}, 18},
      {{150, 2, 40, Noise::Inside, false, false}, 24},  {{150, 2, 40, Noise::Inside, false, false}, 28},
      {{150, 2, 40, Noise::Inside, false, false}, 32},  {{150, 2, 40, Noise::Inside, true, false}, 8},
      {{150, 2, 40, Noise::Inside, true, false}, 24},   {{250, 1, 10, Noise::Inside, false, false}, 7},
      {{250, 1, 10, Noise::Inside, false, false}, 16},  {{250, 1, 10, Noise::Inside, false, false}, 18},
      {{250, 1, 10, Noise::Inside, false, false}, 24},  {{250, 1, 10, Noise::Inside, false, false}, 28},
      {{250, 1, 10, Noise::Inside, false, false}, 42},  {{250, 1, 10, Noise::Inside, true, false}, 8},
      {{250, 1, 10, Noise::Inside, true, false}, 24},   {{250, 1, 40, Noise::Inside, false, false}, 7},
      {{250, 1, 40, Noise::Inside, false, false}, 16},  {{250, 1, 40, Noise::Inside, false, false}, 18},
      {{250, 1, 40, Noise::Inside, false, false}, 24},  {{250, 1, 40, Noise::Inside, false, false}, 28},
      {{250, 1, 40, Noise::Inside, false, false}, 42},  {{250, 1, 40, Noise::Inside, true, false}, 8},
      {{250, 1, 40, Noise::Inside, true, false}, 24},   {{250, 1, 250, Noise::Inside, false, false}, 10},
      {{250, 2, 10, Noise::Inside, false, false}, 7},   {{250, 2, 10, Noise::Inside, false, false}, 28},
      {{250, 2, 10, Noise::Inside, false, false}, 32},  {{250, 2, 250, Noise::Inside, false, false}, 10},
      {{250, 2, 250, Noise::Inside, false, false}, 32}, {{150, 1, 10, Noise::Inside, false, true}, 7},
      {{150, 1, 10, Noise::Inside, false, true}, 32},   {{150, 1, 40, Noise::Inside, false, true}, 7},
      {{150, 1, 40, Noise::Inside, false, true}, 32},   {{150, 1, 80, Noise::Inside, false, true}, 7},
      {{150, 1, 80, Noise::Inside, false, true}, 32},   {{150, 1, 80, Noise::Inside, true, true}, 8},
      {{150, 2, 10, Noise::Inside, true, true}, 8},     {{150, 2, 40, Noise::Inside, false, true}, 7},
      {{150, 2, 40, Noise::Inside, false, true}, 32},   {{150, 2, 40, Noise::Inside, true, true}, 8},
      {{250, 1, 10, Noise::Inside, false, true}, 7},    {{250, 1, 10, Noise::Inside, false, true}, 16},
      {{250, 1, 10, Noise::Inside, false, true}, 32},   {{250, 1, 40, Noise::Inside, false, true}, 7},
      {{250, 1, 40, Noise::Inside, false, true}, 16},   {{250, 1, 40, Noise::Inside, false, true}, 32},
      {{250, 2, 10, Noise::Inside, true, true}, 8},     {{250, 2, 250, Noise::Inside, false, true}, 42},
      {{450, 0, 0, Noise::Between, true, true}, 24},
  };
  for (const tagSeeded& r : runs) ExpectNoWrongValue(r);
}

// The monitor or the heartbeat polls a register again and takes a copy of
// its last answer: the register's own value, come sooner after the request
// than that answer did. The request's own answer is still on its way, with
// its copies; a read of another register that meets them must not take
// them, nor its confirmation.
TEST_F(ReplyJudgeTable, AnAnswerDisplacedByACopyOfItsRegistersLastIsNoOtherRegistersValue) {
  const tagSeeded runs[] = {
      {{60, 1, 10, Noise::None, false, true}, 83},    {{60, 1, 40, Noise::None, false, true}, 83},
      {{60, 2, 40, Noise::None, false, true}, 70},    {{100, 1, 10, Noise::None, false, true}, 83},
      {{100, 1, 40, Noise::None, false, true}, 83},   {{100, 1, 80, Noise::None, false, true}, 83},
      {{100, 2, 40, Noise::None, false, true}, 70},   {{150, 1, 10, Noise::None, false, true}, 83},
      {{150, 1, 40, Noise::None, false, true}, 83},   {{150, 1, 80, Noise::None, false, true}, 83},
      {{150, 2, 40, Noise::None, false, true}, 70},   {{150, 2, 80, Noise::None, false, true}, 70},
      {{250, 1, 10, Noise::None, false, true}, 83},   {{250, 1, 40, Noise::None, false, true}, 83},
      {{250, 1, 80, Noise::None, false, true}, 83},   {{250, 1, 150, Noise::None, false, true}, 83},
      {{250, 2, 40, Noise::None, false, true}, 70},   {{250, 2, 80, Noise::None, false, true}, 70},
      {{250, 2, 150, Noise::None, false, true}, 70},  {{100, 1, 10, Noise::Inside, false, true}, 83},
      {{100, 2, 40, Noise::Between, true, true}, 83},
  };
  for (const tagSeeded& r : runs) ExpectNoWrongValue(r);
}

// The heartbeat polls its register twice: the second poll takes the copy
// of the first's answer, which comes as far after that answer as the drive
// is late, and the second's own answer comes later still. A read of another
// register meets that answer at once, and its confirmation, sent at once,
// meets that answer's copy as long after its request as the drive answers:
// two equal frames, neither the register's. Each cell with the seed of a run
// that read such a value.
TEST_F(ReplyJudgeTable, CopiesAsFarApartAsTheDriveIsLateConfirmNoOtherRegistersValue) {
  const tagSeeded runs[] = {
      {{150, 1, 150, Noise::None, false, true}, 106},    {{150, 1, 150, Noise::None, true, true}, 106},
      {{150, 1, 150, Noise::Inside, false, true}, 106},  {{150, 1, 150, Noise::Inside, true, true}, 106},
      {{150, 2, 150, Noise::None, false, true}, 70},     {{150, 2, 150, Noise::None, false, true}, 91},
      {{150, 2, 150, Noise::None, false, true}, 97},     {{150, 2, 150, Noise::None, false, true}, 106},
      {{150, 2, 150, Noise::None, true, true}, 91},      {{150, 2, 150, Noise::None, true, true}, 106},
      {{150, 2, 150, Noise::Between, false, true}, 106}, {{150, 2, 150, Noise::Inside, false, true}, 91},
      {{150, 2, 150, Noise::Inside, false, true}, 97},   {{150, 2, 150, Noise::Inside, false, true}, 106},
      {{150, 2, 150, Noise::Inside, true, true}, 106},   {{250, 1, 250, Noise::None, false, true}, 106},
      {{250, 1, 250, Noise::None, true, true}, 106},     {{250, 1, 250, Noise::Inside, false, true}, 106},
      {{250, 1, 250, Noise::Inside, true, true}, 106},   {{250, 2, 250, Noise::None, false, true}, 70},
      {{250, 2, 250, Noise::None, false, true}, 91},     {{250, 2, 250, Noise::None, false, true}, 97},
      {{250, 2, 250, Noise::None, false, true}, 106},    {{250, 2, 250, Noise::None, true, true}, 91},
      {{250, 2, 250, Noise::None, true, true}, 106},     {{250, 2, 250, Noise::Inside, false, true}, 91},
      {{250, 2, 250, Noise::Inside, false, true}, 97},   {{250, 2, 250, Noise::Inside, false, true}, 106},
      {{250, 2, 250, Noise::Inside, true, true}, 106},
  };
  for (const tagSeeded& r : runs) ExpectNoWrongValue(r);
}

// The heartbeat polls its register in quick turns while the line repeats
// every answer later than the drive answers: each poll takes the copy of an
// earlier poll's answer, sooner after its request than the drive answers,
// and the next takes the one before it as soon. How soon a copy came tells
// nothing of the drive; learnt from it, the second looked as soon as the
// drive, and a read of another register that met the heartbeat's answers
// with its confirmation sent at once took them as its value. Each cell with
// the seed of such a run.
TEST_F(ReplyJudgeTable, CopiesTakenAsTheirRegistersAnswerTeachNotHowSoonTheDriveAnswers) {
  const tagSeeded runs[] = {
      {{100, 1, 150, Noise::None, false, true}, 167},  {{100, 1, 150, Noise::Between, true, true}, 167},
      {{100, 2, 150, Noise::None, false, true}, 167},  {{100, 2, 150, Noise::Between, true, true}, 167},
      {{250, 2, 80, Noise::None, false, true}, 167},   {{250, 2, 80, Noise::Between, false, true}, 167},
      {{250, 2, 80, Noise::Between, true, true}, 167},
  };
  for (const tagSeeded& r : runs) ExpectNoWrongValue(r);
}

// A drive later than the time-out: the monitor's read takes its earlier
// read's late answer (its register's value), and its own answer comes while
// a write waits and is passed over before the next request, as a repeat of
// the reply taken. Its copy then meets a read of another register, longer
// after the reply taken than any copy's gap, but within it of the answer
// passed over. Each cell with the seed of a run that read that copy as the
// other register's value.
TEST_F(ReplyJudgeTable, ACopyOfAnAnswerPassedOverIsToldByWhenThatAnswerCame) {
  const tagSeeded runs[] = {
      {{450, 1, 250, Noise::None, false, true}, 299},
      {{450, 1, 250, Noise::None, true, true}, 299},
      {{450, 1, 250, Noise::Between, false, true}, 299},
      {{450, 1, 250, Noise::Inside, false, true}, 299},
  };
  for (const tagSeeded& r : runs) ExpectNoWrongValue(r);
}

// A heartbeat times out and its answer, later still, comes among noise: no
// frame can be made of it, and nobody learns it came. Its copy comes after
// the answer could no longer have come and meets a read of another register.
// Each cell with the seed of a run that read that copy as the other
// register's value.
TEST_F(ReplyJudgeTable, ACopyOfAnAnswerSpoiltByNoiseIsNoOtherRegistersValue) {
  const tagSeeded runs[] = {
      {{450, 1, 250, Noise::Between, true, true}, 395},
      {{450, 2, 250, Noise::Between, true, true}, 395},
      {{450, 1, 250, Noise::Between, false, true}, 591},
  };
  for (const tagSeeded& r : runs) ExpectNoWrongValue(r);
}

// The table over forty more seeds, a line per run (JUDGE_CELL=<the cell's
// name> runs one cell, JUDGE_FIRST_SEED=<n> takes seeds n to n + 39,
// JUDGE_TRACE=1 shows every call): a probe, some two minutes long.
TEST_F(ReplyJudgeTable, DISABLED_FortySeedsMore) {
  const char* from = std::getenv("JUDGE_FIRST_SEED");
  const unsigned first = from ? static_cast<unsigned>(std::strtoul(from, nullptr, 10)) : kSeeds + 1;
  RunTable(*this, false, first, first + 39, true);
  RunTable(*this, true, first, first + 39, true);
}

}  // namespace judgetable
