// The cam table transfers against the simulated servo: what the drive holds
// after a standard or special write equals the table the test computes, the
// write log shows the count cleared first and set last, a read returns the
// table, and every fault (a refused entry, a drive that keeps another value,
// a line gone silent, a stop) leaves the count at 0 with the entry named and
// the worker joined.
#include <QApplication>
#include <QWidget>
#include <charconv>
#include <cmath>
#include <string>

#include "drivesim/camtable.h"
#include "drivesim/writelog.h"
#include "kinemap/camtransfer.h"
#include "kinemap/ecamfuncsetdlg.h"
#include "motionkit/deviceparamaccess.h"
#include "servobenchdrive.h"
#include "typeddecimal.h"
#include "winui/messagerecorder.h"
#include "winui/msgbox.h"
#include "zelkcontrols/editlistctrl.h"

namespace kinemap {
namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

class CamTransfer : public motiontest::ServoBenchDrive {
 protected:
  void SetUp() override {
    StartDrive();
    Connect();
    access.m_strDevName = motiontest::kServo;
    ASSERT_TRUE(access.InitDevice(Db()));
    access.SetTimeoutMs(300);
    tagCamTransferTimings t;
    t.wordPauseMs = 0;
    t.attempts = 3;
    transfer.SetTimings(t);
    servo->WriteLog().Clear();
  }
  // Waits for the end message `end` posted to the page.
  bool WaitForEnd(UINT end, int limitMs = simclient::kWaitMs) {
    return simclient::WaitFor(
        [&] {
          for (const tagRecordedMsg& m : recorder.To(&page))
            if (m.msg == end) return !transfer.IsRunning();
          return false;
        },
        limitMs);
  }
  // A whole table is a thousand words, each written and read back: some 2,200
  // exchanges, each waking three threads. Alone that takes two seconds, on a
  // busy machine under the sanitizers ten times as long.
  static constexpr int kWholeTableWaitMs = 120000;
  int EndCode(UINT end) {
    for (const tagRecordedMsg& m : recorder.To(&page))
      if (m.msg == end) return static_cast<int>(m.wParam);
    return -1;
  }
  qint64 Count() {
    qint64 v = -1;
    line.Model().GetValue(kRegEntryCount, v);
    return v;
  }
  static std::vector<tagECamDriveEntry> Table(int n) {
    std::vector<tagECamDriveEntry> t;
    for (int k = 0; k < n; ++k)
      t.push_back(
          {k * 1000, -k * 777 + 5, static_cast<std::int16_t>(k % 2 ? -123 : 250), static_cast<std::uint16_t>(k % 2)});
    t[0].master = t[0].slave = 0;
    return t;
  }
  // Starts a standard write of `n` entries paced by `pauseMs` a word over an
  // old table's count, and waits until entry `reached` has been written.
  void StartPacedWrite(unsigned pauseMs, int n, int reached) {
    tagCamTransferTimings t = transfer.Timings();
    t.wordPauseMs = pauseMs;
    transfer.SetTimings(t);
    ASSERT_TRUE(line.Model().SetValue(kRegEntryCount, 99));
    ASSERT_TRUE(transfer.StartWrite(ECamTransferKind::Standard, Table(n), nullptr));
    const auto address = static_cast<WORD>(ECamEntryAddress(reached));
    ASSERT_TRUE(simclient::WaitFor([&] { return !servo->WriteLog().EntriesOf(address).empty(); }));
  }
  void ExpectDriveHolds(const std::vector<tagECamDriveEntry>& t, bool standard) {
    for (std::size_t k = 0; k < t.size(); ++k) {
      const drivesim::tagSimCamEntry e = servo->CamTable().Entry(static_cast<int>(k), servo->LowWordFirst());
      ASSERT_EQ(e.master, t[k].master) << k;
      ASSERT_EQ(e.slave, t[k].slave) << k;
      if (standard) {
        ASSERT_EQ(e.speed, t[k].speed) << k;
        ASSERT_EQ(e.segment, t[k].segment) << k;
      }
    }
  }

  QWidget page;
  CMessageRecorder recorder;
  CDeviceParamAccess access;
  CCamTransfer transfer{access, &page};
};

TEST_F(CamTransfer, AStandardWriteLeavesExactlyTheTableCountedAndVerified) {
  const std::vector<tagECamDriveEntry> table = Table(kStandardTableLimit);
  const tagCamUnits units{10, 10000, 25, 1048576};
  for (auto [reg, v] : {std::pair{kRegMasterUnits, 10u},
                        {kRegMasterPulses, 10000u},
                        {kRegSlaveUnits, 25u},
                        {kRegSlavePulses, 1048576u}})
    ASSERT_TRUE(access.WriteFunCodeByAddr(reg, reg == kRegMasterPulses || reg == kRegSlavePulses ? 32 : 16, v));
  ASSERT_TRUE(line.Model().SetValue(kRegEntryCount, 99));  // an old table's count
  servo->WriteLog().Clear();
  ASSERT_TRUE(transfer.StartWrite(ECamTransferKind::Standard, table, &units));
  ASSERT_TRUE(WaitForEnd(WM_CAM_STANDARD_END, kWholeTableWaitMs));
  EXPECT_EQ(EndCode(WM_CAM_STANDARD_END), kEndDone);
  EXPECT_EQ(Count(), kStandardTableLimit);
  ExpectDriveHolds(table, true);

  // The count went to 0 before the first entry and to n after the last.
  const auto log = servo->WriteLog().Entries();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().address, kRegEntryCount);
  EXPECT_EQ(log.front().value, 0);
  EXPECT_EQ(log.back().address, kRegEntryCount);
  EXPECT_EQ(log.back().value, kStandardTableLimit);
  // Progress was posted entry by entry, never sent.
  int progress = 0;
  for (const tagRecordedMsg& m : recorder.To(&page)) {
    EXPECT_FALSE(m.sent);
    if (m.msg == WM_CAM_WRITE_PROGRESS) {
      EXPECT_EQ(static_cast<int>(m.wParam), progress++);
    }
  }
  EXPECT_EQ(progress, kStandardTableLimit);
  EXPECT_EQ(access.BareRecordCount(), static_cast<std::size_t>(4 * kStandardTableLimit))
      << "one record per table word, reused by a second transfer";
  recorder.Clear();
  ASSERT_TRUE(transfer.StartWrite(ECamTransferKind::Standard, table, &units));
  ASSERT_TRUE(WaitForEnd(WM_CAM_STANDARD_END, kWholeTableWaitMs));
  EXPECT_EQ(access.BareRecordCount(), static_cast<std::size_t>(4 * kStandardTableLimit));
}

// Typed masters and slaves of a million units reach the drive truncated to
// thousandths exactly as typed, a hair below the next unit included.
TEST_F(CamTransfer, TypedPositionsReachTheDriveTruncatedAsTyped) {
  const std::vector<std::pair<std::string, std::string>> typed = {{"1.005", "-1999999.9989996"},
                                                                  {"32.3", "0.0019"},
                                                                  {"1500000.0009996", "1999999.9999"},
                                                                  {"1999999.9989996", "-1234567.8909"}};
  const auto number = [](const std::string& text) {
    double v = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  };
  std::vector<tagECamKeyPoint> keys = {{0.0, 0.0, 0.0, kECamPoly}};
  for (const auto& [master, slave] : typed) keys.push_back({number(master), number(slave), 0.0, kECamPoly});
  std::vector<tagECamDriveEntry> table;
  ASSERT_TRUE(BuildStandardTable(keys, table, nullptr));
  ASSERT_TRUE(transfer.StartWrite(ECamTransferKind::Standard, table, nullptr));
  ASSERT_TRUE(WaitForEnd(WM_CAM_STANDARD_END));
  ASSERT_EQ(EndCode(WM_CAM_STANDARD_END), kEndDone);
  ASSERT_EQ(Count(), static_cast<qint64>(keys.size()));
  for (std::size_t k = 0; k < typed.size(); ++k) {
    const drivesim::tagSimCamEntry e = servo->CamTable().Entry(static_cast<int>(k + 1), servo->LowWordFirst());
    EXPECT_EQ(e.master, TruncatedDecimal(typed[k].first, 3)) << typed[k].first;
    EXPECT_EQ(e.slave, TruncatedDecimal(typed[k].second, 3)) << typed[k].second;
  }
}

TEST_F(CamTransfer, ASpecialWriteSendsMastersAndSlavesAndAReadReturnsThem) {
  const std::vector<tagECamDriveEntry> table = Table(40);
  ASSERT_TRUE(transfer.StartWrite(ECamTransferKind::Special, table, nullptr));
  ASSERT_TRUE(WaitForEnd(WM_CAM_SPECIAL_END));
  EXPECT_EQ(EndCode(WM_CAM_SPECIAL_END), kEndDone);
  EXPECT_EQ(Count(), 40);
  ExpectDriveHolds(table, false);
  EXPECT_TRUE(servo->WriteLog().EntriesOf(static_cast<WORD>(ECamEntryAddress(3) + 4)).empty()) << "no speed words";

  recorder.Clear();
  ASSERT_TRUE(transfer.StartRead(40));
  ASSERT_TRUE(WaitForEnd(WM_CAM_READ_END));
  EXPECT_EQ(EndCode(WM_CAM_READ_END), kEndDone);
  const std::vector<tagECamDriveEntry> read = transfer.Table();
  ASSERT_EQ(read.size(), 40u);
  for (int k = 0; k < 40; ++k) {
    EXPECT_EQ(read[k].master, table[k].master);
    EXPECT_EQ(read[k].slave, table[k].slave);
  }
  recorder.Clear();
  ASSERT_TRUE(transfer.StartRead(0));
  ASSERT_TRUE(WaitForEnd(WM_CAM_READ_END));
  EXPECT_EQ(EndCode(WM_CAM_READ_END), kEndDone);
  EXPECT_TRUE(transfer.Table().empty());
}

TEST_F(CamTransfer, ATableLongerThanTheDrivesIsRefusedWithoutAWrite) {
  ASSERT_TRUE(transfer.StartWrite(ECamTransferKind::Standard, Table(273), nullptr));
  ASSERT_TRUE(WaitForEnd(WM_CAM_STANDARD_END));
  EXPECT_EQ(EndCode(WM_CAM_STANDARD_END), kEndTooMany);
  EXPECT_TRUE(servo->WriteLog().Entries().empty());
  recorder.Clear();
  ASSERT_TRUE(transfer.StartWrite(ECamTransferKind::Special, Table(271), nullptr));
  ASSERT_TRUE(WaitForEnd(WM_CAM_SPECIAL_END));
  EXPECT_EQ(EndCode(WM_CAM_SPECIAL_END), kEndTooMany);
  EXPECT_TRUE(servo->WriteLog().Entries().empty());
}

TEST_F(CamTransfer, EveryFaultLeavesTheCountAtZeroAndNamesTheEntry) {
  struct Fault {
    const char* what;
    std::function<void()> arm;
    tagCamTransferResult::Kind kind;
    int entry;
  };
  const Fault faults[] = {
      {"a refused entry address", [this] { servo->RefuseWritesTo(static_cast<WORD>(ECamEntryAddress(7) + 2), 4); },
       tagCamTransferResult::kWordFailed, 7},
      {"a drive that acknowledges but stores another value",
       [this] { servo->CamTable().SetFault("store_other", 1000); }, tagCamTransferResult::kWordDiffers, 0},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    recorder.Clear();
    ASSERT_TRUE(line.Model().SetValue(kRegEntryCount, 99));
    f.arm();
    ASSERT_TRUE(transfer.StartWrite(ECamTransferKind::Standard, Table(20), nullptr));
    ASSERT_TRUE(WaitForEnd(WM_CAM_STANDARD_END));
    EXPECT_EQ(EndCode(WM_CAM_STANDARD_END), kEndFailed);
    const tagCamTransferResult r = transfer.Result();
    EXPECT_EQ(r.kind, f.kind);
    EXPECT_EQ(r.entry, f.entry);
    EXPECT_EQ(Count(), 0);
    servo->RefuseWritesTo(static_cast<WORD>(ECamEntryAddress(7) + 2), 0);
    servo->CamTable().SetFault("none");
  }
}

TEST_F(CamTransfer, ALineGoneSilentMidTableLeavesCountZero) {
  ASSERT_NO_FATAL_FAILURE(StartPacedWrite(3, 100, 4));
  line.Faults().Set(drivesim::SimFault::Silence);
  ASSERT_TRUE(WaitForEnd(WM_CAM_STANDARD_END));
  line.Faults().Set(drivesim::SimFault::None);
  EXPECT_EQ(EndCode(WM_CAM_STANDARD_END), kEndFailed);
  const tagCamTransferResult r = transfer.Result();
  EXPECT_GE(r.entry, 4);
  EXPECT_LT(r.entry, 100);
  EXPECT_EQ(Count(), 0);
}

TEST_F(CamTransfer, StoppingMidTableJoinsTheWorkerAndLeavesCountZero) {
  ASSERT_NO_FATAL_FAILURE(StartPacedWrite(2, 200, 2));
  transfer.StopAndJoin();
  EXPECT_FALSE(transfer.IsRunning());
  EXPECT_EQ(transfer.Result().kind, tagCamTransferResult::kStopped);
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(servo->WriteLog().EntriesOf(kRegEntryCount).back().value == 0);
}

// The cam's function-code dialog shows and takes values as the parameters
// do: the ramp time H1B-17 (one decimal, register 0x1B11) holding 100 shows
// 10.0 ms, and 12.5 typed into it reaches the drive as 125.
TEST_F(CamTransfer, TheFunctionCodeDialogShowsAndWritesValuesWithTheirDecimals) {
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  ASSERT_TRUE(line.Model().SetValue(0x1B11, 100));
  ASSERT_TRUE(line.Model().SetValue(0x1B09, 7));  // H1B-09, no decimals
  CECamFuncSetDlg dlg(&access);
  dlg.Create();
  dlg.show();  // the in-place edit commits only while it is shown
  CEditListCtrl* list = dlg.List();
  int ramp = -1, count = -1;
  for (int r = 0; r < list->GetItemCount(); ++r) {
    if (list->GetItemText(r, 0) == "H1B-17") ramp = r;
    if (list->GetItemText(r, 0) == "H1B-09") count = r;
  }
  ASSERT_GE(ramp, 0);
  ASSERT_GE(count, 0);
  EXPECT_EQ(list->GetItemText(ramp, 5), QString::number(0 / 10.0, 'f', 1));
  EXPECT_EQ(list->GetItemText(ramp, 6), QString::number(65535 / 10.0, 'f', 1));
  dlg.OnSelectAll(true);
  dlg.OnRead();
  EXPECT_EQ(list->GetItemText(ramp, 2), QString::number(100 / 10.0, 'f', 1));
  EXPECT_EQ(list->GetItemText(count, 2), "7");

  dlg.OnSelectAll(false);
  ASSERT_TRUE(list->BeginEdit(ramp, 2));
  list->Edit()->setText("12.5");
  SendMessage(HWND(list), WM_EDITLIST_EDIT_DONE, 0, 0);
  EXPECT_EQ(list->GetItemText(ramp, 2), "12.5");
  EXPECT_TRUE(list->GetCheck(ramp));
  servo->WriteLog().Clear();
  dlg.OnWrite();
  qint64 held = -1;
  line.Model().GetValue(0x1B11, held);
  EXPECT_EQ(held, std::lround(12.5 * 10));
  ASSERT_EQ(servo->WriteLog().EntriesOf(0x1B11).size(), 1u);
  EXPECT_EQ(servo->WriteLog().EntriesOf(0x1B11).back().value, std::lround(12.5 * 10));
  CMessageBoxService::Instance()->Reset();
}

}  // namespace
}  // namespace kinemap
