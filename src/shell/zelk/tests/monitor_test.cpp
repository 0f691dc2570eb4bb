// The real-time monitor: its rows, its command buttons and where they write,
// the stop of every module, the taking off of codes and the tuning dialogs.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <atomic>
#include <condition_variable>
#include <set>
#include <thread>

#include "drivesim/definitionloader.h"
#include "drivesim/tq170drive.h"
#include "monitorfixture.h"
#include "monitorlist.h"
#include "monitormodel.h"
#include "paramcatalog/funcodeinterface.h"
#include "tunedlg.h"
#include "win/paths.h"
#include "zelkcontrols/skinbtn.h"
#include "zelkcontrols/zelkheaderctrl.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

using monitortest::MonitorCommand;
using monitortest::Service;
using monitortest::tagWrite;

// The code starts with no value and no successful read, so its value cell stays empty until a test
// calls SetCurValue and SetReadOk(true).
CFunCode Code(const QString& number, unsigned address) {
  CFunCode c;
  c.number = number;
  c.name = "name " + number;
  c.regAddr = address;
  c.unit = "rpm";
  return c;
}

// ---- rows of the code list -----------------------------------------------------------------

TEST(MonitorRows, TwoCodesOfOneNodeToARowEveryNodeOnANewRow) {
  // All six codes are added before their addresses are taken, because a later push_back could move
  // them and leave the entries dangling. Index 5 becomes H0B-05 at address 0x0B05.
  std::vector<CFunCode> codes;
  for (int i = 0; i < 6; ++i) codes.push_back(Code(QStringLiteral("H0B-%1").arg(i, 2, 10, QChar('0')), 0x0B00 + i));
  // Module A: three shown codes; module B: a shown code, then one not shown as its last.
  std::vector<_GlobalsVariable_> a(3), b(2), c(1);
  // The first field says whether the entry is shown and the last points to its code.
  for (int i = 0; i < 3; ++i) a[i] = {1, 0, 0, {}, &codes[i]};
  b[0] = {1, 0, 0, {}, &codes[3]};
  b[1] = {0, 0, 0, {}, &codes[4]};
  c[0] = {1, 0, 0, {}, &codes[5]};
  monitor::MonitorModel model(2);
  model[0].name = "Rack";
  // With modules counted, a row is named after device and module, as in Rack_A. The second device
  // leaves the count alone and so keeps its bare name.
  model[0].moduleCount = 2;
  model[0].modules.resize(2);
  model[0].modules[0].name = "A";
  model[0].modules[0].monitorList = &a;
  model[0].modules[1].name = "B";
  model[0].modules[1].monitorList = &b;
  model[1].name = "QS7_1";  // a device without modules is named alone
  model[1].modules.resize(1);
  model[1].modules[0].monitorList = &c;

  const monitor::tagCodeRows rows = monitor::BuildCodeRows(model);
  ASSERT_EQ(rows.rows.size(), 4u);
  // A full row has two groups of four cells: node, number, name and value. The value cells stay
  // empty here, because BuildCodeRows only lays out the rows. A row with a single code stops after
  // four cells.
  EXPECT_EQ(rows.rows[0],
            (QStringList{" Rack_A", "H0B-00", " name H0B-00", "", " Rack_A", "H0B-01", " name H0B-01", ""}));
  EXPECT_EQ(rows.rows[1], (QStringList{" Rack_A", "H0B-02", " name H0B-02", ""}));
  EXPECT_EQ(rows.rows[2], (QStringList{" Rack_B", "H0B-03", " name H0B-03", ""}))
      << "its half row though the last entry is not shown";
  EXPECT_EQ(rows.rows[3], (QStringList{" QS7_1", "H0B-05", " name H0B-05", ""}));
  std::vector<std::pair<int, int>> cells;
  // The value of a row's first code goes to column 3 and that of its second to column 7, so only
  // row 0 has both. The code that is not shown gets no cell at all.
  for (const monitor::tagValueCell& v : rows.values) cells.emplace_back(v.row, v.column);
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 3}, {0, 7}, {1, 3}, {2, 3}, {3, 3}}));

  // A value shows only once the drive has given one.
  EXPECT_EQ(monitor::ValueText(codes[0]), "");
  codes[0].SetCurValue(1500);
  codes[0].SetReadOk(true);
  EXPECT_EQ(monitor::ValueText(codes[0]), "1500rpm");
}

// A read that fails (the cable pulled, before the node is seen offline)
// leaves the last value on screen in grey, never a blank; offline it stays
// grey; a value read again is current.
TEST(MonitorRows, AFailedReadKeepsTheLastValueGrey) {
  CFunCode code = Code("H0B-00", 0x0B00);
  std::vector<_GlobalsVariable_> entries{{1, 0, 0, {}, &code}};
  monitor::MonitorModel model(1);
  model[0].name = "QS7_1";
  model[0].modules.resize(1);
  model[0].modules[0].monitorList = &entries;
  model[0].modules[0].online = true;
  CRealMonitorList list;
  list.SetModel(&model);
  list.SetupList();
  list.FillRows();
  CZelkListCtrl* cells = list.List();
  list.RefreshValues();
  EXPECT_EQ(cells->GetItemText(0, 3), "") << "never read";
  code.SetCurValue(1500);
  code.SetReadOk(true);
  list.RefreshValues();
  EXPECT_EQ(cells->GetItemText(0, 3), "1500rpm");
  // The live colour is kept to compare with at the end. The test asks only that it differs from
  // the stale one, so the normal text colour may change freely.
  const COLORREF live = cells->CellTextColor(0, 3, false);
  EXPECT_NE(live, monitor::kColourStale);

  code.SetReadOk(false);  // the next read failed, the node still counts as online
  list.RefreshValues();
  EXPECT_EQ(cells->GetItemText(0, 3), "1500rpm");
  EXPECT_EQ(cells->CellTextColor(0, 3, false), monitor::kColourStale);
  // The read flag is still false here, so this covers the failed read and the offline node
  // together.
  model[0].modules[0].online = false;
  list.RefreshValues();
  EXPECT_EQ(cells->GetItemText(0, 3), "1500rpm");
  EXPECT_EQ(cells->CellTextColor(0, 3, false), monitor::kColourStale);

  // The node is online again and a read has succeeded, so the new value must return in the very
  // colour seen before the failure.
  model[0].modules[0].online = true;
  code.SetCurValue(1200);
  code.SetReadOk(true);
  list.RefreshValues();
  EXPECT_EQ(cells->GetItemText(0, 3), "1200rpm");
  EXPECT_EQ(cells->CellTextColor(0, 3, false), live);
}

TEST(MonitorRows, ButtonIdsRunOnThroughEveryNodeOfEveryDevice) {
  std::vector<tagMonitorCommand> two{MonitorCommand(1, 1), MonitorCommand(2, 1)}, none,
      three{MonitorCommand(3, 1), MonitorCommand(4, 1), MonitorCommand(5, 1)};
  monitor::MonitorModel model(2);
  model[0].moduleCount = 3;
  model[0].modules.resize(3);
  model[0].modules[0].commands = &two;
  model[0].modules[1].commands = &none;
  model[0].modules[2].commands = &three;
  model[1].modules.resize(1);
  model[1].modules[0].commands = &two;
  // Each node's first id is the one before plus the size of that node's list, starting from
  // 0x2100. Lists of 2, 0, 3 and 2 commands give 0x2100, 0x2102, 0x2102 and 0x2105, so an empty
  // node shares its first id with the next.
  EXPECT_EQ(monitor::FirstCommandIds(model), (std::vector<int>{0x2100, 0x2102, 0x2102, 0x2105}));
  // A row counts nodes across all devices, so row 3 is the second device's only node. The command
  // is found by the distance from the row's first id: 0x2103 on row 2 is 0x2103 - 0x2102 = 1, the
  // second entry. An id outside the row's own list gives nullptr even if it belongs to another
  // row, and so does a row that does not exist.
  struct Case {
    int row, id;
    const tagMonitorCommand* expected;
  } cases[] = {
      {2, 0x2103, &three[1]},                        // the third module's second command
      {0, 0x2101, &two[1]},   {0, 0x2102, nullptr},  // beyond the first module's list
      {1, 0x2102, nullptr},                          // a module without commands
      {3, 0x2105, &two[0]},                          // the second device's own
      {4, 0x2100, nullptr},   {-1, 0x2100, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(monitor::CommandOf(model, c.row, c.id), c.expected) << c.row << " " << c.id;
}

// ---- the command thread ----------------------------------------------------------------------

TEST(MonitorRunner, UrgentJobsGoFirstAndADrainDropsWhatHasNotRun) {
  CMonitorCommandRunner runner;
  // Guards the two flags and the order list, which the jobs touch on the runner's thread. The done
  // list needs no lock, because completions run on the test's own thread.
  std::mutex m;
  std::condition_variable cv;
  bool started = false, release = false;
  std::vector<int> order, done;
  const auto record = [&](int n) {
    std::lock_guard<std::mutex> l(m);
    order.push_back(n);
  };
  // The first job holds the runner until it is released, so the next two are both waiting when the
  // runner chooses between them. Without it job 1 could have run before the urgent one was posted.
  runner.Post(
      [&] {
        std::unique_lock<std::mutex> l(m);
        started = true;
        cv.notify_all();
        // The predicate guards against spurious wakeups, and the wait gives up the mutex so that
        // the test can set the release flag.
        cv.wait(l, [&] { return release; });
        order.push_back(0);
      },
      [&] { done.push_back(0); });
  {
    std::unique_lock<std::mutex> l(m);
    // The first job must already be running here. If it were still queued, the urgent job could
    // overtake it and the expected order would not hold.
    cv.wait(l, [&] { return started; });
  }
  runner.Post([&] { record(1); }, [&] { done.push_back(1); });
  runner.Post([&] { record(2); }, [&] { done.push_back(2); }, true);  // the stop of every module
  {
    std::lock_guard<std::mutex> l(m);
    release = true;
  }
  cv.notify_all();
  ASSERT_TRUE(shelltest::WaitFor([&] { return runner.Idle(); }));
  // The urgent job passes the waiting one but does not interrupt the one already running, hence 0,
  // 2, 1.
  EXPECT_EQ(order, (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(done, (std::vector<int>{0, 2, 1})) << "completions on this thread, in order";

  // A drain stops the running job at its next request and drops the rest.
  std::atomic<bool> running{false};
  runner.Post(
      [&] {
        // Tells the test that the job has begun, so that Drain meets a running job and not a
        // queued one. The job then spins until the drain cancels it.
        running = true;
        while (!runner.Cancelled()) std::this_thread::yield();
        record(3);
      },
      [&] { done.push_back(3); });
  runner.Post([&] { record(4); }, [&] { done.push_back(4); });
  while (!running) std::this_thread::yield();
  runner.Drain();
  // Gives a completion that was posted by mistake the chance to arrive, so that the count below
  // would show it.
  QCoreApplication::processEvents();
  EXPECT_TRUE(runner.Idle());
  // The order list is read without a further wait, because Drain returns only after the running
  // job has ended. Job 3 got to its record call and job 4 never ran.
  EXPECT_EQ(order.back(), 3);
  // The three are the completions of jobs 0, 2 and 1 from the first half.
  EXPECT_EQ(done.size(), 3u) << "no completion of a drained model";
}

// ---- commands -----------------------------------------------------------------------------

class MonitorCommands : public monitortest::MonitorPane {
 protected:
  void SetUp() override {
    MonitorPane::SetUp();
    // The lists are members because the model keeps plain pointers to them, so they must outlive
    // every use of the pane's model.
    servoCommands = {MonitorCommand(0x0C32, 1), MonitorCommand(0x0C33, 1, 2)};
    rackCommands = {MonitorCommand(0x2000, 7), MonitorCommand(0x2001, 3, 3)};
    AddDevice("QS7_1", 1, 0).modules[0].commands = &servoCommands;
    // The rack's three modules share one command list, so their writes differ only in the module
    // number. The rows are then 0 for the servo and 1 to 3 for Rack_M0 to Rack_M2.
    monitor::tagMonitorDevice& rack = AddDevice("Rack", 2, 3);
    for (auto& m : rack.modules) m.commands = &rackCommands;
    // Makes Rack_M1 the module that the stop of every module has to leave out.
    rack.modules[1].kindText = "Rectifier";
    Show();
  }
  // Presses the button of `row`'s group with that index, as the user does.
  void Press(int row, int index) {
    // Only the selected row's buttons are visible, so the row has to be selected before its button
    // can be clicked.
    pane->StatePanel()->SelectRow(row);
    CRealMonitorButton* b =
        pane->StatePanel()->Groups()[static_cast<std::size_t>(row)][static_cast<std::size_t>(index)];
    ASSERT_TRUE(b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();  // the button's posted notice
    ASSERT_TRUE(Idle());
  }
  std::vector<tagMonitorCommand> servoCommands, rackCommands;
};

TEST_F(MonitorCommands, AButtonWritesTheDeviceAndModuleOfItsOwnRow) {
  ASSERT_EQ(pane->StatePanel()->List()->GetItemCount(), 4);
  EXPECT_EQ(pane->StatePanel()->List()->GetItemText(0, 1), "QS7_1");
  EXPECT_EQ(pane->StatePanel()->List()->GetItemText(3, 1), " Rack_M2");
  Press(3, 0);
  Press(0, 1);
  Press(2, 1);
  // Row 3 is Rack_M2, module 22, and its first command writes 7 to 0x2000. A device without
  // modules is addressed with module -1. The writes come in the order of the presses.
  EXPECT_EQ(link.Writes(), (std::vector<tagWrite>{
                               {Service(2), 22, 0x2000, 7}, {Service(1), -1, 0x0C33, 1}, {Service(2), 21, 0x2001, 3}}));
  EXPECT_TRUE(Boxes().empty());
  // Every row has two commands, so the first ids go up in steps of two.
  EXPECT_EQ(monitor::FirstCommandIds(pane->Model()), (std::vector<int>{0x2100, 0x2102, 0x2104, 0x2106}));
}

TEST_F(MonitorCommands, OnlyTheSelectedRowsButtonsShowUnderItsName) {
  pane->StatePanel()->SelectRow(2);
  for (std::size_t g = 0; g < 4; ++g)
    for (CRealMonitorButton* b : pane->StatePanel()->Groups()[g]) EXPECT_EQ(b->isVisible(), g == 2);
  EXPECT_EQ(pane->StatePanel()->GroupBox()->title(), " Rack_M1");
}

TEST_F(MonitorCommands, KindsDecideWhatAButtonDoes) {
  int tuneDialogs = 0;
  shell::g_modalHook = [&](CDialog& d) {
    tuneDialogs += dynamic_cast<CTuneDlg*>(&d) != nullptr;
    // Cancelling is why kind 4 opens its dialog and yet writes nothing here. With IDOK the write
    // follows, as the tuning tests show.
    return IDCANCEL;
  };
  // Kinds 1 to 3 write, 4 opens the tuning dialog, and 0 and 5 do neither, though the call still
  // returns 0 for them.
  struct Case {
    int kind;
    bool writes;
    int dialogs;
  } cases[] = {{0, false, 0}, {1, true, 0}, {2, true, 0}, {3, true, 0}, {4, false, 1}, {5, false, 0}};
  for (const Case& c : cases) {
    link.writes.clear();
    tuneDialogs = 0;
    // The kind is changed in place. The model points to this list, so the next press sees it
    // without refilling the pane.
    servoCommands[0].kind = c.kind;
    EXPECT_EQ(pane->OnCommandButton(0x2100, 0), 0);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(link.Writes().size(), c.writes ? 1u : 0u) << "kind " << c.kind;
    EXPECT_EQ(tuneDialogs, c.dialogs) << "kind " << c.kind;
  }
}

TEST_F(MonitorCommands, AnOfflineNodeGetsNothingAndAFailedWriteIsTold) {
  // Module 20 is Rack_M0 on row 1, whose first id is 0x2102. The press is refused at once with -1
  // and box 968, before anything reaches the link.
  link.offline.insert({Service(2), 20});
  EXPECT_EQ(pane->OnCommandButton(0x2102, 1), -1);
  EXPECT_EQ(Boxes(), std::vector<int>{968});
  // Reset forgets the box already shown, so that the next check counts only new ones. Scripted
  // mode is then switched on again.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  link.failing.insert({Service(1), -1});
  // The call returns 0 although the write will fail. The write runs on the command thread, so its
  // failure shows only in the box that comes later.
  EXPECT_EQ(pane->OnCommandButton(0x2100, 0), 0);
  ASSERT_TRUE(Idle());
  ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
  EXPECT_EQ(CMessageBoxService::Instance()->Shown()[0].text, LanText(940) + "cmdc32" + LanText(941));
  // The recording link also lists a write that fails, so the count is one: the failed servo write,
  // and nothing for the offline module.
  EXPECT_EQ(link.Writes().size(), 1u);
}

TEST_F(MonitorCommands, StopReachesEveryOnlineModuleButRectifiersAndNamesWhatDidNotAnswer) {
  // Of the rack's modules, 22 is offline, 21 is the rectifier and 20 does not answer. Only the
  // servo and module 20 may therefore get a write.
  link.offline.insert({Service(2), 22});
  link.failing.insert({Service(2), 20});
  pane->OnStopAll();
  ASSERT_TRUE(Idle());
  // The servo's own stop goes with its servo-on command; the modules get the stop command.
  EXPECT_EQ(link.Writes(), (std::vector<tagWrite>{{Service(1), -1, 0x0C32, 0}, {Service(2), 20, 0x2800, 0}}));
  // All failures are gathered into a single box instead of one for each node.
  ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
  const QString text = CMessageBoxService::Instance()->Shown()[0].text;
  EXPECT_TRUE(text.startsWith(LanText(940) + LanText(959) + LanText(941))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(LanText(939) + "Rack_M0")) << text.toStdString();

  // Everything offline: nothing is written and the box says so.
  link.writes.clear();
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  // The servo is listed with module -1, the same key under which its writes are recorded.
  link.offline = {{Service(1), -1}, {Service(2), 20}, {Service(2), 21}, {Service(2), 22}};
  pane->OnStopAll();
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(link.Writes().empty());
  EXPECT_EQ(Boxes(), std::vector<int>{968});
}

// Each family's stop: a start among the node's commands names it, a WN
// module has its own, any other node gets the modules' stop command.
TEST(MonitorStops, EachFamilyGetsItsOwnStop) {
  // The inverter list holds a start and its stop on the same address, so the stop has to be told
  // apart by its value, 6. For the servo list the value is 0.
  std::vector<tagMonitorCommand> inverter = {monitortest::MonitorCommand(0x2000, 1),
                                             monitortest::MonitorCommand(0x2000, 6)};
  std::vector<tagMonitorCommand> servo = {monitortest::MonitorCommand(0x0C32, 1),
                                          monitortest::MonitorCommand(0x0C32, 0),
                                          monitortest::MonitorCommand(0x0C33, 1, 2)};
  // Address and value match the servo's start, but kind 4 only opens a dialog. It must not count
  // as a start, so this node falls back to the stop at 0x2800.
  std::vector<tagMonitorCommand> tuneOnly = {monitortest::MonitorCommand(0x0C32, 1, 4)};
  std::vector<tagMonitorCommand> resetOnly = {monitortest::MonitorCommand(0x0C33, 1, 2)};
  struct Case {
    std::vector<tagMonitorCommand>* commands;
    const char* kind;
    monitor::tagStopWrite stop;
  } cases[] = {
      {&inverter, "", {0x2000, 6}},  {&servo, "", {0x0C32, 0}},          {&tuneOnly, "", {0x2800, 0}},
      {&resetOnly, "", {0x2800, 0}}, {nullptr, "Inverter", {0x2800, 0}}, {nullptr, "WNModule", {0x2000, 5}},
  };
  for (const Case& c : cases) {
    // A new node for each case, so that no command list or kind is carried over from the one
    // before.
    monitor::tagMonitorModule node;
    node.commands = c.commands;
    node.kindText = c.kind;
    const monitor::tagStopWrite stop = monitor::StopWriteOf(node);
    EXPECT_EQ(stop.address, c.stop.address) << c.kind << " " << (c.commands ? c.commands->size() : 0);
    EXPECT_EQ(stop.value, c.stop.value) << c.kind << " " << (c.commands ? c.commands->size() : 0);
  }
  // The address alone does not make a start: the inverter's run address with 6 or 7 is none. A
  // write wrongly taken for a start would put its node on the list to be stopped on the way out.
  EXPECT_FALSE(monitor::IsStartWrite(0x2000, 6));
  EXPECT_FALSE(monitor::IsStartWrite(0x2000, 7));
  EXPECT_TRUE(monitor::IsStartWrite(0x7001, 5));
}

// A start is recorded before it is written (an unanswered one too: the drive
// may have taken it); the way out writes the stops of what is recorded, and a
// record goes only with a stop the drive took.
TEST_F(MonitorCommands, StartsAreRecordedAndTheWayOutStopsThem) {
  // The servo refuses every write from here on, so both the start and the first stop go
  // unanswered.
  link.failing.insert({Service(1), -1});
  Press(0, 0);  // servo on, unanswered
  EXPECT_EQ(pane->StartedNodes(), QStringList{"QS7_1"});
  Press(0, 1);  // a fault reset starts nothing
  EXPECT_EQ(pane->StartedNodes(), QStringList{"QS7_1"});
  int done = 0;
  link.writes.clear();
  // StopStarted returns the number of nodes it sends a stop to. The callback runs once when the
  // stops are finished, even if a stop failed.
  EXPECT_EQ(pane->StopStarted([&] { ++done; }), 1);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(done, 1);
  EXPECT_EQ(link.Writes(), (std::vector<tagWrite>{{Service(1), -1, 0x0C32, 0}}));
  EXPECT_EQ(pane->StartedNodes(), QStringList{"QS7_1"}) << "a refused stop keeps the record";

  link.failing.clear();
  EXPECT_EQ(pane->StopStarted([&] { ++done; }), 1);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(done, 2);
  EXPECT_TRUE(pane->StartedNodes().isEmpty());
  // With nothing recorded the result is 0 and the callback is not called, so a caller must carry
  // on by itself on 0 and not wait.
  EXPECT_EQ(pane->StopStarted([&] { ++done; }), 0) << "nothing left to stop";
  ASSERT_TRUE(Idle());
  EXPECT_EQ(done, 2);
}

TEST_F(MonitorCommands, TheStopButtonStopsAndItsPicturesFollowTheLanguage) {
  QTest::mouseClick(pane->StopButton(), Qt::LeftButton);
  ASSERT_TRUE(Idle());
  // Four nodes less the rectifier leave three stops.
  EXPECT_EQ(link.Writes().size(), 3u);
  for (int language : {0, 1, 2}) {
    const QStringList files = CRealMonitorWnd::StopBitmaps(language);
    ASSERT_EQ(files.size(), 4);
    for (int i = 0; i < 4; ++i) {
      // Language 0 uses the plain name, and 1 and 2 share the suffixed one: allstop1.bmp against
      // allstop1_LanEng.bmp.
      const QString name = QStringLiteral("allstop%1%2.bmp").arg(i + 1).arg(language < 1 ? "" : "_LanEng");
      EXPECT_TRUE(files[i].endsWith("icon/470/" + name)) << files[i].toStdString();
      EXPECT_TRUE(QFileInfo::exists(files[i])) << files[i].toStdString();
      // Every picture carries its word under the sign (STOP, 停止): the band
      // below the sign holds strokes in the sign's colour, not the background alone.
      const QImage picture(files[i]);
      // This has to come before any pixel is read, because a null image has no valid coordinates.
      ASSERT_FALSE(picture.isNull()) << files[i].toStdString();
      // A pixel near the lower left corner stands for the background. Each pixel in the band from
      // y = 66 down that differs from it counts as part of a stroke.
      const QRgb back = picture.pixel(1, picture.height() - 2);
      int strokes = 0;
      for (int y = 66; y < picture.height() - 2; ++y)
        for (int x = 0; x < picture.width(); ++x) strokes += picture.pixel(x, y) != back;
      EXPECT_GT(strokes, 40) << files[i].toStdString();
    }
  }
}

// ---- state rows and buttons -----------------------------------------------------------------

TEST_F(MonitorCommands, StateRowsShowOnlineStateInItsColour) {
  // Module 21 is Rack_M1 on row 2. Row 1 stays online and serves as the counterpart in the checks
  // below.
  link.offline.insert({Service(2), 21});
  pane->RefreshStatus();
  CZelkListCtrl* list = pane->StatePanel()->List();
  EXPECT_EQ(list->GetItemText(1, 2), LanText(116));
  EXPECT_EQ(list->GetItemText(2, 2), LanText(113));
  EXPECT_EQ(list->CellTextColor(1, 2, false), monitor::kColourGood);
  EXPECT_EQ(list->CellTextColor(2, 2, false), monitor::kColourBad);
}

// The state list shows every text whole, whatever its length: a fault text
// cut off at both ends reads as another ("No Error (paused)" as "o Error
// (pause"), and the icon column shows the node's picture, not its file name.
TEST_F(MonitorCommands, TheStateListShowsEveryTextWholeAndEachNodesPicture) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString picture = dir.filePath("node.bmp");
  QImage drawn(32, 32, QImage::Format_RGB32);
  drawn.fill(Qt::darkBlue);
  // The icon is read from a file, so a real picture has to exist at that path before the rows are
  // refreshed.
  ASSERT_TRUE(drawn.save(picture));
  const QString texts[] = {"No Error (sampling)", "No Error (paused)", "Undervoltage during deceleration (E 09)"};
  int i = 0;
  for (monitor::tagMonitorDevice& d : pane->Model())
    for (monitor::tagMonitorModule& m : d.modules) {
      m.iconPath = picture;
      // Four rows share three texts, so the last row gets the first text again.
      m.faultText = texts[i++ % 3];
      m.versionText = "u01.23";
    }
  CRealMonitorState* state = pane->StatePanel();
  state->RefreshRows();
  CZelkListCtrl* list = state->List();
  const QFontMetrics cells(list->RowFont());
  for (int r = 0; r < list->GetItemCount(); ++r) {
    // Column 0 must carry the picture and no text. The width check below therefore begins at
    // column 1.
    EXPECT_TRUE(list->GetItemText(r, 0).isEmpty()) << "row " << r;
    EXPECT_FALSE(list->GetItemImage(r).isNull()) << "row " << r;
    for (int c = 1; c < CRealMonitorState::kColumns; ++c) {
      const QString text = list->GetItemText(r, c);
      // The text is measured in the list's own row font. A measure in another font could pass
      // while the cell still cuts the text.
      EXPECT_LE(cells.horizontalAdvance(text), list->columnWidth(c))
          << "row " << r << " column " << c << ": " << text.toStdString();
    }
  }
  // The header draws with a font of its own, so its titles are measured separately against the
  // same column widths.
  const QFontMetrics titles(list->GetHeaderCtrl()->TitleFont());
  for (int c = 0; c < CRealMonitorState::kColumns; ++c)
    EXPECT_LE(titles.horizontalAdvance(list->GetHeaderCtrl()->m_arTitles.value(c)), list->columnWidth(c)) << c;
}

TEST(MonitorButton, GradientEdgesAndCachedPens) {
  // The first two specs are equal and must share one pen, while the third differs only in width
  // and must get another. GetPen also stores the pen it found in the spec it was given.
  CGdiCache::PenSpec a{3, RGB(1, 2, 3)}, b{3, RGB(1, 2, 3)}, c{2, RGB(1, 2, 3)};
  const QPen* pa = CGdiCache::Instance()->GetPen(a);
  EXPECT_EQ(CGdiCache::Instance()->GetPen(b), pa);
  EXPECT_EQ(b.pen, pa);
  EXPECT_NE(CGdiCache::Instance()->GetPen(c), pa);
  EXPECT_EQ(CGdiCache::Instance()->GetBrush(RGB(9, 9, 9)), CGdiCache::Instance()->GetBrush(RGB(9, 9, 9)));
  // Brush 63 is the deepest; hover and emphasis pick their blues.
  EXPECT_EQ(CRealMonitorButton::GradientIndex(0, 20), 0);
  // The position is scaled to the 64 steps, so 0 of 20 gives index 0 and 20 of 20 gives the last,
  // 63.
  EXPECT_EQ(CRealMonitorButton::GradientIndex(20, 20), 63);
  EXPECT_EQ(CRealMonitorButton::GradientColour(60, false, false), RGB(235, 235, 243));
  EXPECT_EQ(CRealMonitorButton::GradientColour(60, true, true), RGB(240, 240, 235));

  QWidget parent;
  parent.resize(200, 60);
  CRealMonitorButton button(&parent, 0x2100, "Run", 96, 24);
  button.setGeometry(10, 10, 96, 24);
  parent.show();
  // grab paints the button at once, so LastEdges tells about the present state without waiting for
  // a paint event.
  button.grab();
  EXPECT_EQ(button.LastEdges(), 0);
  button.setFocus();
  QApplication::processEvents();
  button.grab();
  // Some platforms do not give a test window the focus, so the focused look is checked only where
  // the button really has it.
  if (button.hasFocus()) {
    EXPECT_EQ(button.LastEdges(), 'B');
    EXPECT_TRUE(button.LastFocusRect());
  }
  // The event is sent by hand so that the result does not depend on where the real mouse is. Hover
  // wins over focus: the edges become 'A' and the focus rectangle goes, even if the button still
  // has the focus.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&button, &enter);
  button.grab();
  EXPECT_EQ(button.LastEdges(), 'A');
  EXPECT_FALSE(button.LastFocusRect());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&button, &leave);
  EXPECT_FALSE(button.Hover());
}

// ---- registration and taking codes off -----------------------------------------------------

TEST(MonitorRegistration, EachCodeIsCountedOnceAndEveryEntryIsListed) {
  // Declared before the pane so that it is destroyed after it, since the pane holds a pointer to
  // the link.
  monitortest::RecordingLink link;
  CRealMonitorWnd pane;
  pane.SetLink(&link);
  CFunCode shown = Code("H0B-00", 0x0B00), hidden = Code("H0B-01", 0x0B01), fault = Code("H0B-51", 0x0B33);
  std::vector<_GlobalsVariable_> list{{1, 0, 0, {}, &shown}, {0, 0, 0, {}, &hidden}};
  monitor::tagMonitorDevice d;
  d.name = "Rack";
  d.moduleCount = 1;
  d.srv = Service(5);
  d.modules.resize(1);
  d.modules[0].srvModule = 3;
  d.modules[0].monitorList = &list;
  // The fault code is not in the monitor list, yet it has to be registered and read as well.
  d.modules[0].faultCode = &fault;
  pane.Model().push_back(d);
  pane.RegisterMonitorCodes();
  pane.RegisterMonitorCodes();  // a refill after a connect
  // Still 1 after two registrations. If a refill counted again, one removal would no longer bring
  // the code to zero and it would go on being read.
  EXPECT_EQ(shown.GetMonitorVarValue(), 1);
  EXPECT_EQ(hidden.GetMonitorVarValue(), 0) << "listed, but not read";
  EXPECT_EQ(fault.GetMonitorVarValue(), 1);
  // A set, because registering twice may list an address twice. What matters is that all three
  // addresses appear.
  std::set<unsigned> listed;
  for (const tagWrite& w : link.watched) {
    EXPECT_EQ(w.srv, Service(5));
    EXPECT_EQ(w.module, 3);
    listed.insert(w.address);
  }
  EXPECT_EQ(listed, (std::set<unsigned>{0x0B00, 0x0B01, 0x0B33}));
  pane.UnregisterMonitorCodes();
  // The second call must not take the counts below zero.
  pane.UnregisterMonitorCodes();
  EXPECT_EQ(shown.GetMonitorVarValue(), 0);
  EXPECT_EQ(fault.GetMonitorVarValue(), 0);
}

TEST_F(MonitorCommands, TakingACodeOffNeedsAnOpenProject) {
  // No project is open in this fixture, so the call is refused with box 337 and returns false.
  EXPECT_FALSE(pane->CodeList()->RemoveFromMonitor(0, 0));
  EXPECT_EQ(Boxes(), std::vector<int>{337});
}

// ---- tuning -----------------------------------------------------------------------------------

class Tuning : public monitortest::MonitorPane {
 protected:
  void SetUp() override {
    MonitorPane::SetUp();
    ASSERT_TRUE(set.InitFunCode(win::ProgramFolder() + drivesim::kTq170Definition, drivesim::kTq170Family, "", 1, 1,
                                FCLimitAll));
  }
  // The dialog initialised, its reads answered.
  std::unique_ptr<CTuneDlg> Open() {
    // Service 3 and module 4 are the target that each expected write below has to carry.
    auto dlg = std::make_unique<CTuneDlg>(nullptr, pane->Runner(), &link, Service(3), 4, &set);
    dlg->Create();
    // The dialog reads its values through the command runner, so its fields are not filled when
    // Create returns. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(shelltest::WaitFor([&] { return !dlg->Busy(); }));
    return dlg;
  }
  CFunCodeInterface set;
  // A servo's codes, kept past the pane's teardown: the pane lets go of its codes when it ends.
  CFunCodeInterface servo;
};

TEST_F(Tuning, TheDialogShowsTheDrivesValuesAndWritesThemAfterYes) {
  // These are raw register values. The first code has one decimal, so 55 shows as 5.5, while 400
  // shows unchanged.
  link.values = {{0xF101, 55}, {0xF102, 400}, {0xF125, 2}};
  std::unique_ptr<CTuneDlg> dlg = Open();
  int result = 0;
  QObject::connect(dlg.get(), &QDialog::finished, [&](int r) { result = r; });
  EXPECT_EQ(dlg->Edit(0)->text(), "5.5");
  EXPECT_EQ(dlg->Edit(1)->text(), "400");
  EXPECT_EQ(dlg->Combo()->currentIndex(), 2) << "value 2 selects the third option";
  EXPECT_EQ(dlg->Edit(5)->text(), "") << "a code the set does not have stays empty";
  EXPECT_TRUE(dlg->Label(0)->text().startsWith("F1-01"));

  // No writes nothing and keeps the dialog open.
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  dlg->OnOK();
  // Waits for the runner as well, so that a write posted in spite of the No would be seen below.
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(link.Writes().empty());
  EXPECT_EQ(result, 0) << "the dialog stays open";
  dlg->Edit(1)->setText("415");
  dlg->Combo()->setCurrentIndex(0);
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  dlg->OnOK();
  // The dialog closes only after its writes have gone through the runner, so the result comes
  // later than OnOK.
  ASSERT_TRUE(shelltest::WaitFor([&] { return result != 0; }));
  EXPECT_EQ(result, IDOK);
  const std::vector<tagWrite> w = link.Writes();
  // All six codes are written although only two fields were changed, and they go in a fixed order
  // with the option code last.
  ASSERT_EQ(w.size(), 6u);
  EXPECT_EQ(w[1], (tagWrite{Service(3), 4, 0xF102, 415}));
  EXPECT_EQ(w[5], (tagWrite{Service(3), 4, 0xF125, 0})) << "the first option writes 0";
}

TEST_F(Tuning, AFailedWriteStopsTheSequenceAndKeepsTheDialogOpen) {
  // F1-03 is third in the order, so two writes succeed, the third fails and the rest must not be
  // tried.
  link.failingAddresses.insert(0xF103);
  std::unique_ptr<CTuneDlg> dlg = Open();
  int result = 0;
  QObject::connect(dlg.get(), &QDialog::finished, [&](int r) { result = r; });
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  dlg->OnOK();
  ASSERT_TRUE(Idle());
  std::vector<unsigned> written;
  for (const tagWrite& w : link.Writes()) written.push_back(w.address);
  EXPECT_EQ(written, (std::vector<unsigned>{0xF101, 0xF102, 0xF103}));
  ASSERT_FALSE(CMessageBoxService::Instance()->Shown().empty());
  EXPECT_EQ(CMessageBoxService::Instance()->Shown().back().text, LanText(940) + "F1-03" + LanText(941));
  EXPECT_EQ(result, 0) << "the dialog stays open";
}

TEST_F(Tuning, TheResultShowsOncePerRunAndAFaultOnce) {
  ASSERT_TRUE(servo.InitFunCode(win::ProgramFolder() + drivesim::kServoDefinition, drivesim::kServoFamily, "", 1, 1,
                                FCLimitAll));
  ASSERT_TRUE(servo.GetStatusTuneToStop());
  std::vector<tagMonitorCommand> commands{MonitorCommand(0x2F21, 1, 4)};
  monitor::tagMonitorDevice& d = AddDevice("QS7_1", 1, 0);
  d.modules[0].funSet = &servo;
  d.modules[0].commands = &commands;
  // Points into the servo's own code set, so setting a value through it acts like a fresh read
  // from the drive.
  tagMonitorControl* mc = servo.GetMonitorParPtr();
  d.modules[0].runStatusCode = mc->runStatus.code;
  d.modules[0].faultCode = mc->fault.code;
  Show();
  std::vector<QString> dialogs;
  std::vector<int> results;
  shell::g_modalHook = [&](CDialog& dlg) {
    if (auto* end = dynamic_cast<CTuneEndDlg*>(&dlg)) {
      // The result dialog is created here so that its list is filled and can be counted, without
      // showing it to anyone.
      dlg.Create();
      results.push_back(end->List()->topLevelItemCount());
      dialogs.push_back("end");
      return IDOK;
    }
    dialogs.push_back("tune");
    // IDOK from the tuning dialog lets the command go on to write the start of the run.
    return IDOK;
  };
  // One round of the pane's status refresh with the given run state, 1 for ready and 2 for
  // running. The wait lets any work it posted finish before the next round.
  const auto tick = [&](unsigned runState) {
    mc->runStatus.code->SetCurValue(runState);
    pane->RefreshStatus();
    ASSERT_TRUE(Idle());
  };
  tick(1);  // ready, nothing started: nothing shows
  tick(2);
  tick(1);
  // The state went from running back to ready, but no run was started from the pane, so no result
  // is shown.
  EXPECT_TRUE(dialogs.empty());
  ASSERT_EQ(pane->OnCommandButton(0x2100, 0), 0);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(link.Writes().back(), (tagWrite{Service(1), -1, 0x2F21, 1})) << "the run starts after the dialog's OK";
  // Ready again before the run was seen running. This must not be taken for its end, because the
  // drive may need a moment to start.
  tick(1);
  tick(2);  // running
  tick(1);  // back: the run ended
  tick(1);
  tick(1);
  EXPECT_EQ(dialogs, (std::vector<QString>{"tune", "end"}));
  ASSERT_EQ(results.size(), 1u);
  // The result dialog has one line for each code in the servo's tuning list.
  EXPECT_EQ(results[0], static_cast<int>(servo.GetTuneFCode()->size()));

  // A fault during a run: the notice once.
  ASSERT_EQ(pane->OnCommandButton(0x2100, 0), 0);
  ASSERT_TRUE(Idle());
  tick(2);
  // The fault appears while the run goes on. It stays set for the next two rounds, and only the
  // first may show notice 969.
  mc->fault.code->SetCurValue(0x101);
  tick(2);
  tick(2);
  const std::vector<int> boxes = Boxes();
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), 969), 1);
}

}  // namespace
