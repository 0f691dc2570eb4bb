// The mapping page's bus access against simulated TQ470 drives: the words a
// write leaves on the drive (and nothing else), reading them back, foreign
// and 32-bit-length pairs, a refused word 2 that puts word 1 back, an entry
// left in doubt read back and set back, a drive that keeps another value, codes the module lacks, a word parameter the
// module defines 32-bit wide, and the read of all drives on the worker with
// its progress, Cancel, a silent drive and a stop while it runs.
#include <gtest/gtest.h>

#include <QApplication>

#include "mappingdesk/pdocommproc.h"
#include "mappingdesk/pdomodel.h"
#include "mappingdesk/pdowaitdlg.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "pdotestbus.h"
#include "winui/messagerecorder.h"

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

using pdotest::BusDrive;
using pdotest::Changed;

// A reply time-out that a loaded machine's simulated drives meet (the
// page's own, one bus request, is shorter): a test that is not about a
// drive's silence judges what the drives hold, not how fast they answer.
constexpr unsigned kLoadedReplyMs = 1000;

class PdoBus : public ::testing::Test {
 protected:
  void StartBus(const std::vector<BusDrive>& drives) {
    ASSERT_TRUE(bus.Start(drives, 61));
    model.SetDevice("TQ470_1", &bus.device);
    model.ResetDriveKinds();
    model.UpdateOnlineStates();
    model.UpdateDriveKinds();
    comm.SetDevice("TQ470_1");
    comm.SetRequestTimeoutMs(kLoadedReplyMs);
  }
  void TearDown() override {
    comm.StopReadAll();
    bus.Stop();
  }
  static BusDrive Inverter(int address, const char* version = "1.1") {
    return {address, "Inverter/470_Inv", "Inverter", "470_Inv", version};
  }
  static BusDrive Servo(int address) { return {address, "Servo/470_Sev", "Servo", "470_Sev"}; }
  void Choose(int slot, int group, int row, const char* number) {
    model.selectedSlot = slot;
    const std::vector<CFunCode*>& list = *model.drives[static_cast<std::size_t>(slot)].List(group);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i]->number == number) {
        ASSERT_TRUE(model.SetEntry(group, row, static_cast<int>(i))) << number;
        return;
      }
    }
    FAIL() << number;
  }
  QString Mapped(int slot, int group, int row) const {
    const CFunCode* c = model.EntryCode(slot, group, row);
    return c ? c->number : QStringLiteral("none");
  }
  void ClearEntries(int slot) {
    model.selectedSlot = slot;
    for (int g = 0; g < 4; ++g)
      for (int r = 0; r < model.GroupRows(slot, g); ++r) model.SetEntry(g, r, -1);
  }

  pdotest::MappingBus bus;
  CPDOModel model;
  CPDOCommProc comm{&model};
};

TEST_F(PdoBus, AWriteLeavesExactlyTheEntryWordsAndReadsBack) {
  ASSERT_NO_FATAL_FAILURE(StartBus({Inverter(2), Servo(4)}));
  ASSERT_TRUE(model.drives[1].online);
  ASSERT_NO_FATAL_FAILURE(Choose(1, 0, 0, "H0E-12"));  // 16 bits
  ASSERT_NO_FATAL_FAILURE(Choose(1, 0, 1, "H0E-14"));  // 32 bits
  ASSERT_NO_FATAL_FAILURE(Choose(1, 2, 0, "H0F-02"));  // 32 bits
  ASSERT_NO_FATAL_FAILURE(Choose(1, 3, 1, "H0F-08"));
  const auto before2 = bus.Snapshot(2);
  const auto before4 = bus.Snapshot(4);
  const CPDOCommProc::tagWriteResult r = comm.WriteDrive(1);
  EXPECT_TRUE(r.usable);
  EXPECT_TRUE(r.failed.isEmpty()) << r.failed.join(", ").toStdString();

  const std::map<WORD, std::pair<WORD, WORD>> changed = Changed(before2, bus.Snapshot(2));
  const std::map<WORD, WORD> want = {{0x1D00, 0x200E}, {0x1D01, 0x1310}, {0x1D02, 0x200E}, {0x1D03, 0x1510},
                                     {0x1E00, 0x200F}, {0x1E01, 0x0310}, {0x1E0A, 0x200F}, {0x1E0B, 0x0910}};
  std::map<WORD, WORD> got;
  for (const auto& [reg, values] : changed) got[reg] = values.second;
  EXPECT_EQ(got, want) << "the words of the four entries and no other register";
  EXPECT_TRUE(Changed(before4, bus.Snapshot(4)).empty()) << "the drive at address 4 is untouched";
  EXPECT_EQ(bus.Watch(4).Writes().size(), 0u);
  // Every entry's words went to the drive: 16 entries, two words each.
  EXPECT_EQ(bus.Watch(2).Writes().size(), 32u);

  ClearEntries(1);
  ASSERT_EQ(comm.ReadDrive(1), pdokit::kReadDone);
  EXPECT_EQ(Mapped(1, 0, 0), "H0E-12");
  EXPECT_EQ(Mapped(1, 0, 1), "H0E-14");
  EXPECT_EQ(Mapped(1, 0, 2), "none");
  EXPECT_EQ(Mapped(1, 2, 0), "H0F-02");
  EXPECT_EQ(Mapped(1, 3, 1), "H0F-08");
  EXPECT_EQ(model.drives[1].bits[0], 48);
  EXPECT_EQ(model.drives[1].groups[0][1].word2, 0x1510);
}

TEST_F(PdoBus, PairsReadFromTheDriveMapOnlyWhatTheyName) {
  ASSERT_NO_FATAL_FAILURE(StartBus({Inverter(1)}));
  struct Case {
    WORD word1, word2;
    const char* mapped;
  };
  const Case cases[] = {
      {0x200E, 0x1310, "H0E-12"}, {0x200E, 0x1320, "H0E-12"},  // a 32-bit length byte
      {0x200E, 0x1308, "H0E-12"},                              // an 8-bit one
      {0x6040, 0x0010, "none"},                                // another object
      {0x2012, 0x0110, "none"},                                // an address the list lacks
      {0x2000, 0x0110, "none"},                                // address 0
      {0x0000, 0x0000, "none"},                                // no mapping
      {0x200E, 0x0010, "none"},                                // sub-index 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word1 << "/" << c.word2);
    ASSERT_TRUE(bus.Station(1).Model().SetValue(0x1D00, c.word1));
    ASSERT_TRUE(bus.Station(1).Model().SetValue(0x1D01, c.word2));
    ASSERT_NO_FATAL_FAILURE(Choose(0, 0, 0, "H0E-10"));
    ASSERT_EQ(comm.ReadDrive(0), pdokit::kReadDone);
    EXPECT_EQ(Mapped(0, 0, 0), c.mapped);
  }
}

TEST_F(PdoBus, ARefusedSecondWordPutsTheFirstBackAndIsReported) {
  ASSERT_NO_FATAL_FAILURE(StartBus({Inverter(2)}));
  ASSERT_TRUE(bus.Station(2).Model().SetValue(0x1D02, 0x2010));  // entry 2 maps something before
  ASSERT_NO_FATAL_FAILURE(Choose(1, 0, 0, "H0E-12"));
  ASSERT_NO_FATAL_FAILURE(Choose(1, 0, 1, "H0E-18"));
  bus.Watch(2).RefuseWrites(0x1D03, 0x04, 1);
  const CPDOCommProc::tagWriteResult r = comm.WriteDrive(1);
  EXPECT_TRUE(r.usable);
  ASSERT_EQ(r.failed.size(), 1);
  EXPECT_EQ(r.failed[0], comm.EntryLabel(0, 1));
  EXPECT_EQ(bus.Register(2, 0x1D02), 0x2010) << "word 1 has its old value back";
  const auto word1 = bus.Watch(2).WritesTo(0x1D02);
  ASSERT_EQ(word1.size(), 2u);
  EXPECT_EQ(word1[0].value, 0x200E);
  EXPECT_EQ(word1[1].value, 0x2010);
  EXPECT_EQ(bus.Register(2, 0x1D00), 0x200E) << "the other entries were written";

  // A drive that acknowledges but keeps another value is found by the read-back.
  bus.Watch(2).KeepOther(0x1D00, 0x2099, 1);
  const CPDOCommProc::tagWriteResult kept = comm.WriteDrive(1);
  EXPECT_EQ(kept.failed, QStringList{comm.EntryLabel(0, 0)});
}

// What the page finds of an entry a write left in doubt once the drive
// answers, judged from the drive's registers: the chosen pair, the earlier
// word 1, or the new word 1 with another word 2, which gets its earlier word
// 1 back (or stays half written when the drive refuses it); a drive that
// still does not answer is asked nothing more.
TEST_F(PdoBus, AnEntryInDoubtIsJudgedFromWhatTheDriveHoldsAndAHalfWrittenOneSetBack) {
  ASSERT_NO_FATAL_FAILURE(StartBus({Inverter(2)}));
  pdokit::tagDriveAccess drive;
  const std::vector<CFunCode*>* rx = nullptr;
  const std::vector<CFunCode*>* tx = nullptr;
  ASSERT_TRUE(comm.PrepareDrive(1, &drive, &rx, &tx));
  // Entry 1 of receive PDO 1 (0x1D00, 0x1D01): H0E-12 chosen over 0x2010.
  pdokit::tagEntryInDoubt e{model.drives[1].groups[0][0], QStringLiteral("entry"), 0x2010, 0x200E, 0x1310};
  using pdokit::EEntryHeld;
  struct Case {
    const char* name;
    WORD word1, word2;  // as the drive holds them
    bool refuse;        // the drive refuses the earlier word 1
    EEntryHeld held;
    WORD after1;  // word 1 afterwards
  };
  const Case cases[] = {
      {"chosen", 0x200E, 0x1310, false, EEntryHeld::Chosen, 0x200E},
      {"earlier", 0x2010, 0x0000, false, EEntryHeld::Earlier, 0x2010},
      {"half written", 0x200E, 0x0000, false, EEntryHeld::Restored, 0x2010},
      {"half written, set back refused", 0x200E, 0x0000, true, EEntryHeld::Half, 0x200E},
      {"changed meanwhile", 0x2099, 0x0000, false, EEntryHeld::Other, 0x2099},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(bus.Station(2).Model().SetValue(0x1D00, c.word1));
    ASSERT_TRUE(bus.Station(2).Model().SetValue(0x1D01, c.word2));
    if (c.refuse) bus.Watch(2).RefuseWrites(0x1D00, 0x04, 1);
    bus.Watch(2).ClearWrites();
    std::vector<pdokit::tagEntryHeld> held;
    EXPECT_EQ(pdokit::CheckEntries(drive, {e}, &held), pdokit::kCheckDone);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].held, c.held);
    EXPECT_EQ(bus.Register(2, 0x1D00), c.after1);
    EXPECT_EQ(bus.Register(2, 0x1D01), c.word2) << "word 2 is never written";
    EXPECT_EQ(bus.Watch(2).Writes().size(), c.held == EEntryHeld::Restored ? 1u : 0u);
    bus.Watch(2).ClearRegisterFaults();
  }
  // Still silent: nothing judged, nothing written.
  ASSERT_TRUE(bus.Station(2).Model().SetValue(0x1D00, 0x200E));
  comm.SetRequestTimeoutMs(200);
  ASSERT_TRUE(comm.PrepareDrive(1, &drive, &rx, &tx));
  bus.Station(2).Faults().Set(drivesim::SimFault::Silence, -1);
  bus.Watch(2).ClearWrites();
  std::vector<pdokit::tagEntryHeld> held;
  EXPECT_EQ(pdokit::CheckEntries(drive, {e, e}, &held), pdokit::kCheckNoAnswer);
  EXPECT_TRUE(held.empty());
  EXPECT_TRUE(bus.Watch(2).Writes().empty());
  bus.Station(2).Faults().Set(drivesim::SimFault::None, -1);
}

TEST_F(PdoBus, CodesAndWordsTheModuleCannotTakeAreRefusedNotCleared) {
  // The page's inverter lists are version 1.1; this module is 1.0 and lacks H0E-1A.
  ASSERT_NO_FATAL_FAILURE(StartBus({Inverter(1, "1.0")}));
  ASSERT_TRUE(bus.Station(1).Model().SetValue(0x1D00, 0x200E));
  ASSERT_TRUE(bus.Station(1).Model().SetValue(0x1D01, 0x1310));
  ASSERT_NO_FATAL_FAILURE(Choose(0, 0, 0, "H0E-1A"));
  ASSERT_NO_FATAL_FAILURE(Choose(0, 1, 0, "H0E-12"));
  // A word parameter its definitions give 32 bits would reach into the next register.
  bus.device.modules[0].set->GetFunCodePtrByNum("H1D-0A")->width = 32;
  ASSERT_NO_FATAL_FAILURE(Choose(0, 1, 1, "H0E-10"));
  const auto before = bus.Snapshot(1);
  const CPDOCommProc::tagWriteResult r = comm.WriteDrive(0);
  EXPECT_EQ(r.failed, QStringList({comm.EntryLabel(0, 0), comm.EntryLabel(1, 1)}));
  const auto changed = Changed(before, bus.Snapshot(1));
  EXPECT_EQ(changed.count(0x1D00), 0u) << "the drive keeps its entry";
  EXPECT_EQ(changed.count(0x1D01), 0u);
  EXPECT_EQ(changed.count(0x1D0A), 0u);
  EXPECT_EQ(changed.count(0x1D0B), 0u);
  EXPECT_EQ(bus.Register(1, 0x1D08), 0x200E) << "receive PDO 2 entry 0 was written";
  EXPECT_EQ(comm.ReadDrive(0), pdokit::kReadUnusable) << "that entry cannot be read either";
}

TEST_F(PdoBus, ReadingAllDrivesOnTheWorkerPostsProgressAndTheEnd) {
  ASSERT_NO_FATAL_FAILURE(StartBus({Inverter(1), Inverter(2), Servo(3)}));
  QWidget page;
  comm.SetPageWindow(&page);
  comm.SetWaitTimings(60000, 50);
  comm.CreateWaitDialog();
  for (int a : {1, 2, 3}) ASSERT_TRUE(bus.Station(a).Model().SetValue(0x1E00, 0x200F));
  for (int a : {1, 2}) ASSERT_TRUE(bus.Station(a).Model().SetValue(0x1E01, 0x0510));
  ASSERT_TRUE(bus.Station(3).Model().SetValue(0x1E00, 0x200D));
  ASSERT_TRUE(bus.Station(3).Model().SetValue(0x1E01, 0x0510));
  CMessageRecorder recorder;
  ASSERT_EQ(comm.StartReadAll(), 1);
  ASSERT_TRUE(simclient::WaitFor([&] { return !comm.IsBusy(); }));
  QApplication::processEvents();
  std::vector<LPARAM> progress;
  bool done = false;
  for (const tagRecordedMsg& m : recorder.All()) {
    if (m.msg == WM_PDO_PROGRESS) progress.push_back(m.lParam);
    if (m.msg == WM_PDO_READ_ALL_DONE) done = m.targetAtCall == &page && !m.sent;
    EXPECT_FALSE(m.sent) << "the worker only posts";
  }
  EXPECT_EQ(progress, (std::vector<LPARAM>{0, 33, 66}));
  EXPECT_TRUE(done);
  EXPECT_FALSE(comm.ReadAllHadProblems()) << comm.ReadAllLog().toStdString();
  EXPECT_EQ(comm.ReadAllLog(), "Drive 1  read\nDrive 2  read\nDrive 3  read\n");
  EXPECT_EQ(Mapped(0, 2, 0), "H0F-04");
  EXPECT_EQ(Mapped(2, 2, 0), "H0D-04") << "the servo's own list";
  EXPECT_FALSE(comm.WaitDialog()->isVisible());
}

TEST_F(PdoBus, CancelStopsTheDriveBeingReadAndAllAfterIt) {
  ASSERT_NO_FATAL_FAILURE(StartBus({Inverter(1), Inverter(2), Inverter(3)}));
  QWidget page;
  comm.SetPageWindow(&page);
  comm.CreateWaitDialog();
  bus.Station(2).Faults().SetLateMs(60);  // drive 2 answers slowly: time to press Cancel
  bus.Station(2).Faults().Set(drivesim::SimFault::LateReply, -1);
  ASSERT_EQ(comm.StartReadAll(), 1);
  ASSERT_TRUE(simclient::WaitFor([&] { return comm.WaitDialog()->LabelText().contains("Drive 2"); }));
  comm.WaitDialog()->ClickCancel();
  ASSERT_TRUE(simclient::WaitFor([&] { return !comm.IsBusy(); }));
  EXPECT_EQ(comm.ReadAllLog(), "Drive 1  read\nDrive 2  stopped\nDrive 3  stopped\n");
  EXPECT_TRUE(comm.ReadAllHadProblems());
  EXPECT_FALSE(comm.WaitDialog()->isVisible());
}

TEST_F(PdoBus, ASilentDriveIsLoggedAsFailedAndAStopJoinsTheWorker) {
  ASSERT_NO_FATAL_FAILURE(StartBus({Inverter(1), Inverter(2)}));
  QWidget page;
  comm.SetPageWindow(&page);
  // Drive 1 answers within the loaded machine's reply time-out; drive 2 stays
  // silent. While the service waits for drive 2's heartbeats, a loaded
  // machine can make drive 1 miss its own heartbeat's bound: the service
  // takes it for offline a moment, the read says it could not be read, and
  // the user reads all again.
  bus.Station(2).Faults().Set(drivesim::SimFault::Silence, -1);
  // The service asks the silent drive for its heartbeat over and over,
  // each time until the time-out: drive 1's reads share the line with those
  // asks, and on a loaded machine the read of all takes long.
  constexpr int kReadAllMs = 60000;
  for (int read = 0; read < 3; ++read) {
    ASSERT_EQ(comm.StartReadAll(), 1);
    ASSERT_TRUE(simclient::WaitFor([&] { return !comm.IsBusy(); }, kReadAllMs));
    if (comm.ReadAllLog().startsWith("Drive 1  read\n")) break;
    ASSERT_TRUE(simclient::WaitFor([&] { return bus.srv->GetModuleConnectState(0); }));
  }
  EXPECT_EQ(comm.ReadAllLog(), "Drive 1  read\nDrive 2  could not be read\n");
  bus.Station(2).Faults().Set(drivesim::SimFault::None, -1);

  // A page closing while the worker reads: stopped and joined at once.
  bus.Station(1).Faults().SetLateMs(40);
  bus.Station(1).Faults().Set(drivesim::SimFault::LateReply, -1);
  ASSERT_EQ(comm.StartReadAll(), 1);
  comm.StopReadAll();
  EXPECT_FALSE(comm.IsBusy());
  // And the link dropping under a read of all ends it the same way.
  bus.Station(1).Faults().Set(drivesim::SimFault::None, 0);
  ASSERT_EQ(comm.StartReadAll(), 1);
  bus.line.Stop();
  ASSERT_TRUE(simclient::WaitFor([&] { return !comm.IsBusy(); }));
}

}  // namespace
