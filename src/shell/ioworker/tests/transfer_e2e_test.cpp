// Upload and download of the servo sample's codes against the simulated
// servo drive on a pty, through the servo data service.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "ioworker/readwritethread.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "portlayer/serialportmap.h"
#include "qstringprint.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "win/paths.h"
#include "winui/messagerecorder.h"
#include "winui/msgbox.h"

namespace {

constexpr int kPort = 41;
constexpr int kServiceId = 4100;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

using simclient::WaitFor;

// Writes through the data service, with a drive fault switched on before
// chosen writes (counted from 1).
class FaultingPort : public ITransferPort {
 public:
  FaultingPort(CDataSrvBase* srv, drivesim::CDriveSim& line) : srv_(srv), line_(line) {}
  int ReadCodes(bool, int, std::vector<CFunCode*> codes, unsigned timeoutMs) override {
    return srv_->ReadMutiFunCode(std::move(codes), timeoutMs, true);
  }
  int WriteCode(bool, int, CFunCode* code, unsigned timeoutMs) override {
    ++writes_;
    if (auto f = faults_.find(writes_); f != faults_.end()) line_.Faults().Set(f->second, 1);
    return srv_->WriteFunCode(code, timeoutMs, true, true);
  }
  std::map<int, drivesim::SimFault> faults_;

 private:
  CDataSrvBase* srv_;
  drivesim::CDriveSim& line_;
  int writes_ = 0;
};

class TransferE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    ASSERT_TRUE(simclient::LoadModel(line_, drivesim::kServoDefinition, drivesim::kServoFamily));
    servo_ = std::make_unique<drivesim::CServoDrive>(line_);
    ASSERT_TRUE(line_.Start());
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    srv_ = simclient::ConnectedService(kServiceId, PRTC_SERVO, simclient::SerialLine(kPort, line_));
    ASSERT_NE(srv_, nullptr);
    ASSERT_EQ(srv_->SusPendSrvThread(), kSrvOk);  // the drive's faults meet the transfer, not a heartbeat
    ASSERT_TRUE(set_.InitFunCode(win::ProgramFolder() + drivesim::kServoDefinition, drivesim::kServoFamily, "", 1, 0,
                                 FCLimitAll));
    all_ = *set_.GetFunCodeVectorPtr();
    groups_.push_back(&all_);
    rw_.SetMainHwnd(&result_);
    rw_.SetDeviceLayoutSource([](const QString&, tagIoDeviceLayout* out) {
      out->type = 0;
      return true;
    });
    rw_.SetErrorListShower([this](const QStringList& rows) { shownRows_.push_back(rows); });
  }
  void TearDown() override {
    CDevExterBusFrame::Instance()->DesDataSrv(kServiceId);
    line_.Stop();
    CSerialPortMap::ClearOverrides();
    CMessageBoxService::Instance()->Reset();
  }

  std::vector<std::pair<WPARAM, LPARAM>> Notices() const {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const tagRecordedMsg& m : recorder_.To(&result_)) {
      if (m.msg == WM_ZELK_RW_NOTIFY) out.emplace_back(m.wParam, m.lParam);
    }
    return out;
  }
  void RunTo(int notices) {
    ASSERT_TRUE(WaitFor([&] { return !rw_.IsBusy() && (int)Notices().size() >= notices; }));
  }
  qint64 SimValue(const CFunCode* c) {
    qint64 v = 0;
    EXPECT_TRUE(line_.Model().GetValue(static_cast<WORD>(c->regAddr), v)) << c->number.toStdString();
    return v;
  }
  // Writable unsigned 16-bit codes whose value can move by one within range.
  std::vector<CFunCode*> Writable(std::size_t count) {
    std::vector<CFunCode*> out;
    for (CFunCode* c : all_) {
      if (out.size() == count) break;
      if (!c || c->changeAttr == 2 || c->signedFlag || c->width != 16 || c->minCode || c->maxCode) continue;
      if (c->maximum <= c->minimum || c->parseKind != 0) continue;
      out.push_back(c);
    }
    return out;
  }
  static void Change(CFunCode* c) {
    const int cur = static_cast<int>(c->curValue);
    c->amendValue = static_cast<unsigned>(cur < c->maximum ? cur + 1 : cur - 1);
  }

  drivesim::CDriveSim line_;
  std::unique_ptr<drivesim::CServoDrive> servo_;
  CDataSrvBase* srv_ = nullptr;
  CFunCodeInterface set_;
  FunCodeGroup all_;
  FunCodeGroups groups_;
  QWidget result_;
  CMessageRecorder recorder_;
  std::vector<QStringList> shownRows_;
  IReadWriteThread rw_;
};

TEST_F(TransferE2E, UploadsEveryCodeThenDownloadsChangedValues) {
  ASSERT_GT(all_.size(), 50u);
  ASSERT_EQ(rw_.CreateRecFCodeThread_Device("QS7_1", srv_, &groups_, -1), 0);
  RunTo(2);
  EXPECT_EQ(Notices()[0], std::make_pair(WPARAM(1), LPARAM(0)));
  EXPECT_TRUE(shownRows_.empty()) << (shownRows_.empty() ? "" : shownRows_[0].join('|').toStdString());
  // The drive's model by address: a value compares only where the drive
  // keeps a register of the code's own width (a 32-bit code covers the next
  // register too), and read-only codes are the drive's live values.
  std::map<unsigned, int> widths;
  for (const drivesim::tagSimCode& m : line_.Model().Codes()) widths[m.address] = m.width;
  for (CFunCode* c : all_) {
    ASSERT_TRUE(c->IsReadOk()) << c->number.toStdString();
    if (widths[c->regAddr] != c->width || c->changeAttr == 2) continue;
    const qint64 raw = SimValue(c);
    EXPECT_EQ(c->curValue, static_cast<unsigned>(raw & (c->width == 32 ? 0xFFFFFFFFLL : 0xFFFFLL)))
        << c->number.toStdString();
  }
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{388});

  std::vector<CFunCode*> changed = Writable(4);
  ASSERT_EQ(changed.size(), 4u);
  for (CFunCode* c : changed) Change(c);
  FunCodeGroup pending(changed.begin(), changed.end());
  FunCodeGroups down{&pending};
  recorder_.Clear();
  ASSERT_EQ(rw_.CreateDownFCodeThread_Device("QS7_1", srv_, &down, -1), 0);
  RunTo(2);
  EXPECT_EQ(Notices()[1], std::make_pair(WPARAM(3), LPARAM(0)));
  EXPECT_TRUE(shownRows_.empty());
  for (CFunCode* c : changed) {
    EXPECT_EQ(SimValue(c), static_cast<qint64>(c->amendValue)) << c->number.toStdString();
    EXPECT_EQ(c->curValue, c->amendValue);
  }
}

// A value just read from the drive is what the drive holds: a download of
// the whole set writes it back unrefused, even where a limit another code
// sets lies beyond it (the servo's overspeed threshold H0A-08 holds 0, "the
// drive's own threshold", below the maximum speed H06-07 that is its lower
// limit). A value typed below that limit is still refused and never written.
TEST_F(TransferE2E, ADownloadAfterAnUploadRefusesNoValueTheDriveHolds) {
  CFunCode* overspeed = set_.GetFunCodePtrByNum("H0A-08");
  ASSERT_NE(overspeed, nullptr);
  ASSERT_NE(overspeed->GetMinFCodePtr(), nullptr);
  ASSERT_TRUE(line_.Model().SetValue(static_cast<WORD>(overspeed->regAddr), 0));
  ASSERT_TRUE(line_.Model().SetValue(static_cast<WORD>(overspeed->GetMinFCodePtr()->regAddr), 6000));
  ASSERT_EQ(rw_.CreateRecFCodeThread_Device("QS7_1", srv_, &groups_, -1), 0);
  RunTo(2);
  ASSERT_EQ(overspeed->GetCurValue(), 0u);
  recorder_.Clear();
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  // The codes of the two groups as the list downloads them (its writable ones).
  FunCodeGroup module;
  for (CFunCode* c : all_)
    if ((c->number.startsWith("H06") || c->number.startsWith("H0A")) && c->changeAttr != 2) module.push_back(c);
  FunCodeGroups whole{&module};
  ASSERT_EQ(rw_.CreateDownFCodeThread_Device("QS7_1", srv_, &whole, -1), 0);
  RunTo(2);
  for (const QStringList& rows : shownRows_)
    EXPECT_FALSE(rows.contains(overspeed->number)) << rows.join('|').toStdString();
  EXPECT_EQ(Notices()[1], std::make_pair(WPARAM(3), LPARAM(0)))
      << "the download succeeded: " << (shownRows_.empty() ? "" : shownRows_[0].join('|').toStdString());
  EXPECT_EQ(servo_->Writes(static_cast<WORD>(overspeed->regAddr)), std::vector<int>{0})
      << "written as the drive held it";

  // A value typed below the limit is refused and the drive keeps its own.
  overspeed->SetAmendValue(5000);
  FunCodeGroup one{overspeed};
  FunCodeGroups down{&one};
  recorder_.Clear();
  ASSERT_EQ(rw_.CreateDownFCodeThread_Device("QS7_1", srv_, &down, -1), 0);
  RunTo(2);
  EXPECT_EQ(Notices()[1], std::make_pair(WPARAM(3), LPARAM(2)));
  EXPECT_EQ(servo_->Writes(static_cast<WORD>(overspeed->regAddr)), std::vector<int>{0}) << "5000 never written";
  EXPECT_EQ(SimValue(overspeed), 0);
}

// The tuning pages' commands (servo on, positioning run, analysis run, ...)
// are command registers: a download never writes them, whatever value the
// set holds (here a run command read while a run went on), and the drive
// does not start; the parameters beside them are written.
TEST_F(TransferE2E, ADownloadNeverWritesATuningPagesCommand) {
  CFunCode* run = set_.GetFunCodePtrByNum("H2F-16");  // positioning run command
  CFunCode* servoOn = set_.GetFunCodePtrByNum("H2F-01");
  ASSERT_NE(run, nullptr);
  ASSERT_NE(servoOn, nullptr);
  std::vector<CFunCode*> params = Writable(2);
  ASSERT_EQ(params.size(), 2u);
  for (CFunCode* c : params) Change(c);
  run->SetAmendValue(1);
  servoOn->SetAmendValue(1);
  FunCodeGroup group{params[0], run, servoOn, params[1]};
  FunCodeGroups down{&group};
  ASSERT_EQ(rw_.CreateDownFCodeThread_Device("QS7_1", srv_, &down, -1), 0);
  RunTo(2);
  EXPECT_TRUE(servo_->Writes(static_cast<WORD>(run->regAddr)).empty()) << "the run command was written";
  EXPECT_TRUE(servo_->Writes(static_cast<WORD>(servoOn->regAddr)).empty()) << "the servo-on flag was written";
  for (CFunCode* c : params) EXPECT_EQ(SimValue(c), static_cast<qint64>(c->amendValue)) << c->number.toStdString();
}

TEST_F(TransferE2E, FaultsMidDownloadAreListedAndNothingFailedCountsAsWritten) {
  ASSERT_EQ(rw_.CreateRecFCodeThread_Device("QS7_1", srv_, &groups_, -1), 0);
  RunTo(2);
  std::vector<CFunCode*> changed = Writable(6);
  ASSERT_EQ(changed.size(), 6u);
  std::map<const CFunCode*, qint64> before;
  for (CFunCode* c : changed) {
    before[c] = SimValue(c);
    Change(c);
  }
  FaultingPort port(srv_, line_);
  port.faults_ = {{3, drivesim::SimFault::Silence}, {5, drivesim::SimFault::ErrorReply}};
  rw_.SetTransferPort(&port);
  tagIoTimeouts quick;
  quick.writeMs = 100;
  rw_.SetTimeouts(quick);
  FunCodeGroup pending(changed.begin(), changed.end());
  FunCodeGroups down{&pending};
  recorder_.Clear();
  ASSERT_EQ(rw_.CreateDownFCodeThread_Device("QS7_1", srv_, &down, -1), 0);
  RunTo(2);
  EXPECT_EQ(Notices()[1], std::make_pair(WPARAM(3), LPARAM(2)));
  ASSERT_EQ(shownRows_.size(), 1u);
  const QStringList& rows = shownRows_[0];
  // The device heading, then the two codes whose writes failed.
  ASSERT_EQ(rows.size(), 9);
  EXPECT_EQ(rows[3], changed[2]->number);
  EXPECT_EQ(rows[5], LanText(459) + " -- " + LanText(974));
  EXPECT_EQ(rows[6], changed[4]->number);
  EXPECT_EQ(rows[8], LanText(459) + " -- " + LanText(975));
  for (std::size_t i = 0; i < changed.size(); ++i) {
    CFunCode* c = changed[i];
    const bool failed = i == 2 || i == 4;
    SCOPED_TRACE(c->number.toStdString());
    if (failed) {
      EXPECT_NE(c->curValue, c->amendValue);  // not reported as written
      EXPECT_EQ(static_cast<qint64>(c->curValue), before[c]);
    } else {
      EXPECT_EQ(c->curValue, c->amendValue);
      EXPECT_EQ(SimValue(c), static_cast<qint64>(c->amendValue));
    }
  }
}

}  // namespace
