// The upload and download worker against a scripted transfer port.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "eventwait.h"
#include "ioworker/readwritethread.h"
#include "ioworker/waitdlg.h"
#include "linkhub/datasrvtypes.h"
#include "paramcatalog/funcode.h"
#include "qstringprint.h"
#include "textbank/lanservices.h"
#include "winui/messagerecorder.h"
#include "winui/msgbox.h"

namespace {

// Runs real uploads and downloads on the worker thread and checks what reaches the port, the
// codes, the wait dialog, the error list and the result window. A typical test builds groups of
// codes, scripts the port's results, starts the worker and waits until it is idle and its closing
// notices are in. The port is called from the worker while the test thread reads its log, so log
// and script share a mutex. Table-driven tests clear the recorder before each run, because notices
// left from the run before would end the wait early.
bool WaitFor(const std::function<bool()>& done, int limitMs = 5000) { return zelktest::WaitUntil(done, limitMs); }

// One request the port saw.
struct tagSeen {
  bool write = false;
  bool cascade = false;
  int module = 0;
  // Kept in request order: in an upload, a code's limit codes stand before the code itself.
  std::vector<QString> numbers;
};

// A port whose results are scripted per request (0 when the script is empty);
// successful reads mark their codes read, successful writes take the value.
class CScriptPort : public ITransferPort {
 public:
  // One result covers the whole batch, so its codes are all marked read or all marked unread. The
  // upload lists just the codes left unread after a failed request, which is why a scripted error
  // yields one error row per code in the batch.
  int ReadCodes(bool cascade, int module, std::vector<CFunCode*> codes, unsigned) override {
    const int result = Take(false, cascade, module, codes);
    for (CFunCode* c : codes) c->SetReadOk(result == 0);
    if (result == 0) {
      for (CFunCode* c : codes) c->AmendFollowsRead();  // as the data services take a read
    }
    return result;
  }
  // A failed write leaves the code untouched, so a test can tell from the current value whether
  // the write was taken.
  int WriteCode(bool cascade, int module, CFunCode* code, unsigned) override {
    const int result = Take(true, cascade, module, {code});
    if (result == 0) code->AmendWritten(code->GetAmendValue());
    return result;
  }
  // Replaces what is left of an earlier script. A script shorter than the run is fine:
  // {kSrvBadReply} fails the first request and the later ones succeed.
  void Script(std::deque<int> results) {
    std::lock_guard<std::mutex> lock(mutex_);
    results_ = std::move(results);
  }
  // Called before each request's result is taken (on the worker).
  std::function<void(const tagSeen&)> onRequest;
  std::vector<tagSeen> Seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  // Common path of reads and writes: build the record, call the hook, then log the request and
  // take its result under the lock.
  int Take(bool write, bool cascade, int module, const std::vector<CFunCode*>& codes) {
    tagSeen s{write, cascade, module, {}};
    for (CFunCode* c : codes) s.numbers.push_back(c->number);
    // Called before the mutex is taken, because a hook may block until the test thread acts.
    // Holding the lock here would also stall Seen() and Script() on that thread.
    if (onRequest) onRequest(s);
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(s);
    if (results_.empty()) return 0;
    const int r = results_.front();
    results_.pop_front();
    return r;
  }
  // Guards the script and the log, which the worker changes and the test thread reads. It does not
  // guard onRequest, so a test sets the hook before it starts a transfer.
  mutable std::mutex mutex_;
  std::deque<int> results_;
  std::vector<tagSeen> seen_;
};

// Current and pending value start equal, so a new code has no change waiting. Used as a limit
// code, that equality is what lets the upload hand its value to the range of the code it bounds.
std::unique_ptr<CFunCode> MakeCode(const QString& number, int minimum = 0, int maximum = 1000, unsigned value = 5) {
  auto code = std::make_unique<CFunCode>();
  code->number = number;
  code->name = "Name " + number;
  code->minimum = minimum;
  code->maximum = maximum;
  code->curValue = value;
  code->amendValue = value;
  return code;
}

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The message box service is one instance shared by the tests, so boxes shown by an earlier
    // test must be dropped before this one counts its own.
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    rw_.SetMainHwnd(&result_);
    rw_.SetTransferPort(&port_);
    // Copies layout_ at the time it is called, so a test fills layout_ before it starts the
    // transfer. The default layout gives a run without modules.
    rw_.SetDeviceLayoutSource([this](const QString&, tagIoDeviceLayout* out) {
      *out = layout_;
      return true;
    });
    rw_.SetErrorListShower([this](const QStringList& rows) {
      // Remembers which thread showed the list, since the rows are gathered on the worker but a
      // window has to be opened on the UI thread.
      shownOnUi_ = win::IsUiThread();
      shownRows_.push_back(rows);
    });
  }
  void TearDown() override { CMessageBoxService::Instance()->Reset(); }

  // Makes `count` codes "P00-00".. in group `g`.
  FunCodeGroup* Group(int g, int count) {
    while (static_cast<int>(storage_.size()) <= g) storage_.emplace_back();
    while (static_cast<int>(groupVecs_.size()) <= g) groupVecs_.push_back(std::make_unique<FunCodeGroup>());
    // Appends to what the group already holds. The number is made from group and index, two digits
    // each: Group(1, 3) gives P01-00, P01-01 and P01-02.
    for (int i = 0; i < count; ++i) {
      storage_[g].push_back(MakeCode(QString("P%1-%2").arg(g, 2, 10, QChar('0')).arg(i, 2, 10, QChar('0'))));
      groupVecs_[g]->push_back(storage_[g].back().get());
    }
    // Rebuilt from scratch on each call, so pointers to groups cleared between two table cases do
    // not stay in the list handed to the worker.
    groups_.clear();
    for (auto& v : groupVecs_) groups_.push_back(v.get());
    return groupVecs_[g].get();
  }
  // Runs a transfer to its end notice.
  void Run(bool download, int module = -1) {
    const int r = download ? rw_.CreateDownFCodeThread_Device("Dev", kFakeSrv, &groups_, module)
                           : rw_.CreateRecFCodeThread_Device("Dev", kFakeSrv, &groups_, module);
    ASSERT_EQ(r, 0);
    // Both conditions are needed: the notices are posted, so the worker can be idle before they
    // have been delivered. Each run ends with two of them, one for the result and one for the
    // group.
    ASSERT_TRUE(WaitFor([&] { return !rw_.IsBusy() && Notices().size() >= 2; }));
  }
  // Each pair is what the notice is about and how it went. In these tests 1 is the upload result,
  // 3 the download result and 4 the group; for a result, 0 means done and 2 failed.
  std::vector<std::pair<WPARAM, LPARAM>> Notices() const {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const tagRecordedMsg& m : recorder_.To(&result_)) {
      if (m.msg == WM_ZELK_RW_NOTIFY) out.emplace_back(m.wParam, m.lParam);
    }
    return out;
  }
  std::vector<LPARAM> ProgressPosts() const {
    std::vector<LPARAM> out;
    for (const tagRecordedMsg& m : recorder_.To(rw_.WaitDialog())) {
      if (m.msg == WM_ZELK_WAIT_PROGRESS) out.push_back(m.lParam);
    }
    return out;
  }
  static QStringList Header(const QString& device) { return {LanText(521), device, QString()}; }
  static QStringList ModuleHeader(const QString& module) { return {LanText(972), module, QString()}; }
  // The three cells of one error row, built the same way as the run builds them: number, name,
  // then direction and reason joined by " -- ".
  static QStringList Failed(const QString& number, int direction, int reason) {
    return {number, "Name " + number, LanText(direction) + " -- " + LanText(reason)};
  }

  // Any non-null service: the port serves the requests.
  CDataSrvBase* const kFakeSrv = reinterpret_cast<CDataSrvBase*>(0x1);
  QWidget result_;
  CMessageRecorder recorder_;
  CScriptPort port_;
  tagIoDeviceLayout layout_;
  // Owns the codes, while the groups hold plain pointers to them. Each code is allocated on its
  // own, so those pointers stay valid when the vectors grow.
  std::vector<std::vector<std::unique_ptr<CFunCode>>> storage_;
  // Held by pointer so that the group returned by Group() keeps its address when more groups are
  // added.
  std::vector<std::unique_ptr<FunCodeGroup>> groupVecs_;
  FunCodeGroups groups_;
  std::vector<QStringList> shownRows_;
  bool shownOnUi_ = false;
  // Declared last and so destroyed first: its destructor joins the worker, which may still be
  // using the port, the codes and the windows above.
  IReadWriteThread rw_;
};

TEST_F(TransferTest, UploadReadsInBatchesOfSixWithProgress) {
  Group(0, 13);
  Run(false);
  const std::vector<tagSeen> seen = port_.Seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].numbers.size(), 6u);
  EXPECT_EQ(seen[1].numbers.size(), 6u);
  EXPECT_EQ(seen[2].numbers.size(), 1u);
  EXPECT_EQ(seen[2].numbers[0], "P00-12");
  EXPECT_FALSE(seen[0].cascade);
  // Progress follows the codes handled so far: 6 of 13 is 46, 12 of 13 is 92, and the last, short
  // batch brings 100.
  EXPECT_EQ(ProgressPosts(), (std::vector<LPARAM>{46, 92, 100}));
  // An upload posts its result before the group. The group is 0 here because no single module was
  // asked for.
  EXPECT_EQ(Notices(), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}, {4, 0}}));
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{388});
  // The box counts the codes read (the limit codes read with them are not counted).
  EXPECT_EQ(CMessageBoxService::Instance()->Shown().back().text, LanText(388) + "\n" + LanText(41101).arg(13));
  EXPECT_TRUE(shownRows_.empty());
  // The wait was shown, then hidden, by posted messages only.
  std::vector<WPARAM> shows;
  for (const tagRecordedMsg& m : recorder_.To(rw_.WaitDialog())) {
    EXPECT_FALSE(m.sent);
    if (m.msg == WM_ZELK_WAIT_SHOW) shows.push_back(m.wParam);
  }
  // The first show carries 1 and the closing one 0, so the dialog is hidden exactly once, at the
  // end of the run.
  EXPECT_EQ(shows, (std::vector<WPARAM>{1, 0}));
}

TEST_F(TransferTest, UploadReadsLimitCodesFirstAndHandsTheirValues) {
  // The limit codes are not part of the group. They get into the request only through the pointers
  // set on its single code.
  FunCodeGroup* g = Group(0, 1);
  auto low = MakeCode("L00-00", 0, 100, 7);
  auto high = MakeCode("L00-01", 0, 100, 90);
  (*g)[0]->SetMinFCodePtr(low.get());
  (*g)[0]->SetMaxFCodePtr(high.get());
  Run(false);
  const std::vector<tagSeen> seen = port_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].numbers, (std::vector<QString>{"L00-00", "L00-01", "P00-00"}));
  // The range is filled while the read list is built, before any request goes out, so 7 and 90 are
  // the values the limit codes already held.
  EXPECT_EQ((*g)[0]->minimum, 7);
  EXPECT_EQ((*g)[0]->maximum, 90);
  EXPECT_EQ(ProgressPosts(), std::vector<LPARAM>{300});  // three entries for a group of one
}

// Failed batches and what they leave in the error list.
TEST_F(TransferTest, UploadFailuresAsRows) {
  struct Case {
    const char* what;
    std::deque<int> results;
    size_t requests;
    std::vector<LPARAM> progress;
    int reason;
  };
  // A bad reply costs one batch and the walk continues, while no reply or offline ends the group.
  // With 13 codes, {0, kSrvOffline} gives two requests and progress for the first batch only.
  const Case cases[] = {
      {"refused batch: the walk goes on", {kSrvBadReply}, 3, {46, 92, 100}, 975},
      {"no reply: the group ends", {kSrvNoReply}, 1, {}, 974},
      {"offline: the group ends", {0, kSrvOffline}, 2, {46}, 973},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared first, as Run() counts notices and two left over from the last case would satisfy it
    // at once.
    recorder_.Clear();
    shownRows_.clear();
    storage_.clear();
    groupVecs_.clear();
    Group(0, 13);
    const size_t before = port_.Seen().size();
    port_.Script(c.results);
    Run(false);
    EXPECT_EQ(port_.Seen().size() - before, c.requests);
    EXPECT_EQ(ProgressPosts(), c.progress);
    ASSERT_EQ(shownRows_.size(), 1u);
    EXPECT_TRUE(shownOnUi_);
    QStringList expected = Header("Dev");
    // The first row to expect depends on which batch failed: a script starting with an error fails
    // codes 0 to 5, one starting with 0 fails codes 6 to 11.
    const int first = c.results.front() < 0 ? 0 : 6;
    for (int i = first; i < first + 6; ++i)
      expected += Failed(QString("P00-%1").arg(i, 2, 10, QChar('0')), 458, c.reason);
    EXPECT_EQ(shownRows_[0], expected);
    EXPECT_EQ(rw_.LastErrorRows(), expected);
    // The failure notice is due even when the walk reached its end, because one failed batch is
    // enough to deny the run its success.
    EXPECT_EQ(Notices(), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 2}, {4, 0}}));
  }
}

TEST_F(TransferTest, CascadeUploadOfEveryModuleUsesTheModuleIds) {
  layout_.type = 1;
  layout_.moduleIds = {7, 9};
  layout_.moduleNames = QStringList{"M7", "M9"};
  Group(0, 2);
  Group(1, 2);
  // The bad reply goes to the first module and must not keep the second from being read.
  port_.Script({kSrvBadReply, 0});
  Run(false);
  const std::vector<tagSeen> seen = port_.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].cascade);
  EXPECT_EQ(seen[0].module, 7);
  EXPECT_EQ(seen[1].module, 9);
  // Three empty cells separate the blocks. M9 had no failures but still gets its header, since
  // headers are added before a module is read.
  QStringList expected = Header("Dev");
  expected += QStringList{"", "", ""} + ModuleHeader("M7");
  expected += Failed("P00-00", 458, 975) + Failed("P00-01", 458, 975);
  expected += QStringList{"", "", ""} + ModuleHeader("M9");
  ASSERT_EQ(shownRows_.size(), 1u);
  EXPECT_EQ(shownRows_[0], expected);
  EXPECT_EQ(Notices(), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 2}, {4, 0}}));
}

TEST_F(TransferTest, CascadeTransferOfOneModuleReportsItsGroup) {
  layout_.type = 1;
  layout_.moduleIds = {7, 9};
  layout_.moduleNames = QStringList{"M7", "M9"};
  Group(0, 1);
  FunCodeGroup* second = Group(1, 3);
  // The id 9 selects the second entry of the layout, and with it the second group and the name M9.
  Run(false, 9);
  ASSERT_EQ(port_.Seen().size(), 1u);
  EXPECT_EQ(port_.Seen()[0].module, 9);
  EXPECT_EQ(port_.Seen()[0].numbers.size(), 3u);
  // For a single module the group notice carries the pointer of that module's group, so the
  // receiver can tell which codes changed.
  EXPECT_EQ(Notices()[1], std::make_pair(WPARAM(4), reinterpret_cast<LPARAM>(second)));
  EXPECT_TRUE(rw_.WaitDialog()->BaseText().contains("M9"));
}

TEST_F(TransferTest, DownloadWritesEachCodeAndChecksItsRange) {
  FunCodeGroup* g = Group(0, 3);
  (*g)[0]->amendValue = 20;
  (*g)[1]->amendValue = 5000;  // above its maximum of 1000
  (*g)[2]->amendValue = 30;
  Run(true);
  const std::vector<tagSeen> seen = port_.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].numbers[0], "P00-00");
  EXPECT_EQ(seen[1].numbers[0], "P00-02");
  EXPECT_EQ((*g)[0]->curValue, 20u);
  // The refused value is dropped, not kept pending: 5000 falls back to the current 5.
  EXPECT_EQ((*g)[1]->amendValue, 5u);  // back to the current value, never written
  EXPECT_EQ((*g)[1]->curValue, 5u);
  EXPECT_EQ((*g)[2]->curValue, 30u);
  // Two writes out of three codes give 33 and 66. The run ends without reaching 100, because the
  // refused code never adds to the count.
  EXPECT_EQ(ProgressPosts(), (std::vector<LPARAM>{33, 66}));  // the refused code is not counted as attempted
  ASSERT_EQ(shownRows_.size(), 1u);
  EXPECT_EQ(shownRows_[0], Header("Dev") + Failed("P00-01", 459, 360));
  // A value that was not written is a failure, not a success.
  EXPECT_EQ(Notices(), (std::vector<std::pair<WPARAM, LPARAM>>{{4, 0}, {3, 2}}));
  EXPECT_TRUE(CMessageBoxService::Instance()->ShownTextNumbers().empty());
}

TEST_F(TransferTest, DownloadWriteFailures) {
  struct Case {
    const char* what;
    std::deque<int> results;
    size_t writes;
    std::vector<QString> failed;
    int reason;
  };
  // Offline and busy stop at the failing code, whereas a bad reply is remembered and the rest is
  // still written. The last script runs out after three results, so the fourth write succeeds, yet
  // the run fails.
  const Case cases[] = {
      {"offline ends the group at once", {0, kSrvOffline}, 2, {"P00-01"}, 973},
      {"busy ends the group at once", {kSrvBusy}, 1, {"P00-00"}, 387},
      {"an error reply: the group goes on and fails", {kSrvBadReply, 0, kSrvBadReply}, 4, {"P00-00", "P00-02"}, 975},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder_.Clear();
    shownRows_.clear();
    storage_.clear();
    groupVecs_.clear();
    FunCodeGroup* g = Group(0, 4);
    // The pending 9 differs from the current 5 and lies inside the range, so each code passes the
    // range check and it is the port that decides.
    for (CFunCode* code : *g) code->amendValue = 9;
    const size_t before = port_.Seen().size();
    port_.Script(c.results);
    Run(true);
    EXPECT_EQ(port_.Seen().size() - before, c.writes);
    QStringList expected = Header("Dev");
    for (const QString& n : c.failed) expected += Failed(n, 459, c.reason);
    ASSERT_EQ(shownRows_.size(), 1u);
    EXPECT_EQ(shownRows_[0], expected);
    // Nothing failed is taken as written.
    for (CFunCode* code : *g) {
      const bool failed = std::find(c.failed.begin(), c.failed.end(), code->number) != c.failed.end();
      if (failed) EXPECT_EQ(code->curValue, 5u) << code->number.toStdString();
    }
    // A download posts the group first and its result second, the reverse of an upload.
    EXPECT_EQ(Notices(), (std::vector<std::pair<WPARAM, LPARAM>>{{4, 0}, {3, 2}}));
  }
  EXPECT_TRUE(CMessageBoxService::Instance()->ShownTextNumbers().empty());
}

TEST_F(TransferTest, DownloadRefreshesLimitsAndKeepsTheirPendingValues) {
  layout_.type = 1;
  layout_.moduleIds = {3};
  layout_.moduleNames = QStringList{"M3"};
  FunCodeGroup* g = Group(0, 1);
  auto high = MakeCode("L00-01", 0, 1000, 50);
  // Pending 70 and current 50 differ on purpose: the range must follow the current value, and the
  // refresh must leave the pending one alone.
  high->SetAmendValue(70);  // a pending change of the limit code itself
  (*g)[0]->SetMaxFCodePtr(high.get());
  (*g)[0]->amendValue = 60;  // above the limit of 50
  Run(true, 3);
  const std::vector<tagSeen> seen = port_.Seen();
  // The limit is read just before the check. Its 50 then refuses the 60, although the code's own
  // maximum of 1000 would have let it pass.
  ASSERT_EQ(seen.size(), 1u);  // the limit read, no write
  EXPECT_FALSE(seen[0].write);
  EXPECT_EQ(seen[0].module, 3);
  EXPECT_EQ((*g)[0]->maximum, 50);
  EXPECT_EQ(high->amendValue, 70u);
  EXPECT_EQ(Notices(), (std::vector<std::pair<WPARAM, LPARAM>>{{4, reinterpret_cast<LPARAM>(g)}, {3, 2}}));
}

TEST_F(TransferTest, IntegrationDownloadSucceeds) {
  FunCodeGroup* g = Group(0, 2);
  for (CFunCode* code : *g) code->amendValue = 11;
  Run(true);
  EXPECT_EQ(port_.Seen().size(), 2u);
  for (CFunCode* code : *g) EXPECT_EQ(code->curValue, 11u);
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{462});
  // It says how many codes were written, not that all of the device's were.
  EXPECT_EQ(CMessageBoxService::Instance()->Shown().back().text, LanText(462) + "\n" + LanText(41102).arg(2));
  EXPECT_EQ(Notices(), (std::vector<std::pair<WPARAM, LPARAM>>{{4, 0}, {3, 0}}));
  EXPECT_TRUE(shownRows_.empty());
}

// A command register (a run command, a strobe) handed to a download is never
// written, and the outcome names it; the other codes are written.
TEST_F(TransferTest, DownloadLeavesCommandRegistersOutAndNamesThem) {
  FunCodeGroup* g = Group(0, 3);
  // The value 1 is within range for all three codes, so only the command register mark can keep
  // the second one out.
  for (CFunCode* code : *g) code->amendValue = 1;
  (*g)[1]->commandRegister = 1;
  Run(true);
  const std::vector<tagSeen> seen = port_.Seen();
  // Leaving out a command register is no failure: the other two are written and the run still ends
  // with the done box.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].numbers[0], "P00-00");
  EXPECT_EQ(seen[1].numbers[0], "P00-02");
  EXPECT_EQ(CMessageBoxService::Instance()->Shown().back().text,
            LanText(462) + "\n" + LanText(41102).arg(2) + "\n" + LanText(41110).arg("P00-01"));
  EXPECT_TRUE(shownRows_.empty());
}

TEST_F(TransferTest, CancelDuringAnAllModulesDownload) {
  layout_.type = 1;
  layout_.moduleIds = {1, 2, 3};
  layout_.moduleNames = QStringList{"A", "B", "C"};
  for (int g = 0; g < 3; ++g) Group(g, 3);
  // The user presses cancel while the first write of the first module runs.
  std::atomic<bool> pressed{false};
  std::mutex m;
  std::condition_variable cv;
  port_.onRequest = [&](const tagSeen&) {
    if (pressed) return;
    // The hook runs on the worker, so the press is queued to the dialog's own thread. It is
    // carried out while Run() waits there and handles events.
    QMetaObject::invokeMethod(rw_.WaitDialog(), [&] {
      rw_.WaitDialog()->OnCancelButton();
      // The flag is set under the mutex the worker waits with, so the wake-up cannot slip in
      // between its check and its sleep.
      std::lock_guard<std::mutex> lock(m);
      pressed = true;
      cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return pressed.load(); });
  };
  Run(true);
  // The write already under way finishes; the cancel is noticed before the next code.
  EXPECT_EQ(port_.Seen().size(), 1u);
  ASSERT_EQ(shownRows_.size(), 1u);
  QStringList expected = Header("Dev");
  // All three headers appear, because a cancelled group does not end the walk over the modules.
  // Each later group returns before it writes anything.
  for (const char* name : {"A", "B", "C"}) expected += QStringList{"", "", ""} + ModuleHeader(name);
  EXPECT_EQ(shownRows_[0], expected);
  EXPECT_EQ(Notices(), (std::vector<std::pair<WPARAM, LPARAM>>{{4, 0}, {3, 2}}));
  EXPECT_EQ(rw_.WaitDialog()->CancelFlag(), 1);
}

TEST_F(TransferTest, StartIsRefusedWithoutItsArguments) {
  Group(0, 1);
  EXPECT_EQ(rw_.CreateRecFCodeThread_Device("", kFakeSrv, &groups_, -1), -1);
  EXPECT_EQ(rw_.CreateRecFCodeThread_Device("Dev", kFakeSrv, nullptr, -1), -1);
  // The port goes first, as with a port in place the requests would not need the service. Only
  // then does a null service leave the start with nothing to talk to.
  rw_.SetTransferPort(nullptr);
  EXPECT_EQ(rw_.CreateDownFCodeThread_Device("Dev", nullptr, &groups_, -1), -1);
  // Gives a message posted by mistake the chance to arrive before the recorder is checked for
  // being empty.
  QCoreApplication::processEvents();
  EXPECT_TRUE(recorder_.All().empty());
  EXPECT_FALSE(rw_.IsBusy());
}

TEST_F(TransferTest, ASecondStartWaitsAndKeepsItsOwnArguments) {
  Group(0, 2);
  FunCodeGroups other;
  auto code = MakeCode("Q00-00");
  FunCodeGroup otherGroup{code.get()};
  other.push_back(&otherGroup);
  std::mutex gate;
  // Locked by the test thread before the first start, so the first transfer is held inside its
  // first request while the second one is asked for. The same thread has to unlock it.
  gate.lock();
  port_.onRequest = [&](const tagSeen&) { std::lock_guard<std::mutex> hold(gate); };
  ASSERT_EQ(rw_.CreateRecFCodeThread_Device("Dev", kFakeSrv, &groups_, -1), 0);
  ASSERT_EQ(rw_.CreateRecFCodeThread_Device("Other", kFakeSrv, &other, -1), 0);
  gate.unlock();
  // Two transfers with two notices each make four.
  ASSERT_TRUE(WaitFor([&] { return !rw_.IsBusy() && Notices().size() >= 4; }));
  const std::vector<tagSeen> seen = port_.Seen();
  ASSERT_EQ(seen.size(), 2u);
  // If the second start overwrote the arguments of the first, Q00-00 would turn up here or the P00
  // codes would be missing.
  EXPECT_EQ(seen[0].numbers, (std::vector<QString>{"P00-00", "P00-01"}));
  EXPECT_EQ(seen[1].numbers, std::vector<QString>{"Q00-00"});
}

TEST_F(TransferTest, DestroyingTheWorkerMidTransferCancelsAndJoins) {
  // Thirty codes make five batches, which leaves requests to cancel after the first one is seen.
  Group(0, 30);
  auto rw = std::make_unique<IReadWriteThread>();
  rw->SetTransferPort(&port_);
  // Finding no layout does not stop the start; the transfer still sends its requests.
  rw->SetDeviceLayoutSource([](const QString&, tagIoDeviceLayout*) { return false; });
  std::atomic<int> requests{0};
  port_.onRequest = [&](const tagSeen&) { ++requests; };
  ASSERT_EQ(rw->CreateRecFCodeThread_Device("Dev", kFakeSrv, &groups_, -1), 0);
  ASSERT_TRUE(WaitFor([&] { return requests > 0; }));
  rw.reset();  // returns once the worker has ended
  const int after = requests;
  QCoreApplication::processEvents();
  // A worker that outlived its owner would go on counting here.
  EXPECT_EQ(requests, after);
}

}  // namespace
