// The TQ170 oscilloscope without a drive (the simulator of the whole test
// program): its demo device, the settings it keeps, the tips and marks a
// start switches off, its wave file byte for byte, and its picture.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "eventwait.h"
#include "scopebase/oscini.h"
#include "scopebase/scopesupport.h"
#include "scopetq170/scopetq170wnd.h"
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"
#include "win/profile.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

QString Output(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QDir(ZELK_TEST_OUTPUT_DIR).filePath(name);
}

// Opens the window on its demo device, with short demo and redraw times so that samples arrive
// quickly.
class Tq170Sim : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    // Has to come before CreateOscWnd, which reads the mode once. TearDown does not undo it, so it
    // holds for the rest of the process.
    api.EnableSimulator();
    page.resize(850, 600);
    TQ170_TIMINGS t;
    t.sink.demoMs = 1;
    t.sink.redrawMs = 10;
    // The device pointer may be null here because the simulator fills in its own device from the
    // name.
    ASSERT_EQ(api.CreateOscWnd(QRect(0, 0, 850, 600), &page, nullptr, "Demo", t), 1);
    wnd = api.Window();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  void TearDown() override { CMessageBoxService::Instance()->Reset(); }

  // Members are destroyed in reverse order, so api goes before page, the parent of the window it
  // created.
  QWidget page;
  CScopeTQ170API api;
  CScopeTQ170Wnd* wnd = nullptr;
};

}  // namespace

TEST_F(Tq170Sim, TheDemoDeviceStreamsWithTipsAndMarksOff) {
  EXPECT_EQ(wnd->Device().productLine, "TQ");
  EXPECT_EQ(wnd->Device().series, "170");
  EXPECT_TRUE(wnd->Device().model.isEmpty());
  ASSERT_EQ(wnd->Variables().size(), 10u);
  EXPECT_FALSE(wnd->Button(CScopeTQ170Wnd::IDC_RESTORE)->isVisible());
  EXPECT_FALSE(wnd->Tools()->Tool(TOOL_POINT)->isVisible()) << "the point button is hidden";
  EXPECT_EQ(wnd->Tools()->Tool(TOOL_WHOLE), nullptr);
  // Tip and button are switched on first, so the checks after the start prove that starting turned
  // them off.
  wnd->Graph()->ShowTip(1);
  wnd->Tools()->Look(TOOL_TIP, true);
  SendMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeTQ170Wnd::IDC_START, 0);
  ASSERT_TRUE(wnd->IsRunning());
  EXPECT_EQ(wnd->Graph()->IsShowTip(), 0);
  EXPECT_EQ(wnd->Graph()->IsShowMark(), 0);
  EXPECT_FALSE(wnd->Tools()->Tool(TOOL_TIP)->PressedLook());
  EXPECT_FALSE(wnd->Button(CScopeTQ170Wnd::IDC_START)->isEnabled());
  EXPECT_FALSE(wnd->Tools()->Tool(TOOL_OPEN)->isEnabled());
  // WaitUntil is given a limit of 10000, and the assertion after it reports a demo that was too
  // slow.
  zelktest::WaitUntil([&] { return wnd->Graph()->GetCurDataLen() >= 300; }, 10000);
  ASSERT_GE(wnd->Graph()->GetCurDataLen(), 300);
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  page.grab().save(QDir(ZELK_TEST_OUTPUT_DIR).filePath("famscope-tq170-demo.png"));
  SendMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeTQ170Wnd::IDC_STOP, 0);
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_TRUE(wnd->Tools()->Tool(TOOL_OPEN)->isEnabled());
  // The toggle collapses the channel panel and says so.
  SendMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeTQ170Wnd::IDC_TOGGLE, 0);
  EXPECT_TRUE(wnd->Collapsed());
  EXPECT_EQ(wnd->Button(CScopeTQ170Wnd::IDC_TOGGLE)->text(), QString(QChar(0xFE3D)));
}

TEST_F(Tq170Sim, TheWaveFileOfAStreamIsExactlyItsLayout) {
  CWaveViewAPI* g = wnd->Graph();
  g->ClearAllData();
  for (int ch = 0; ch < 4; ++ch) wnd->Channels()->Row(ch)->ChooseItem(ch + 1);
  wnd->Channels()->SetSampCoef(3);
  // No start runs here, so the steps of PrepareGraph are done by hand: coefficient 3 x 2 ms is an
  // interval of 6.
  g->SetSampInterval(6.0f);
  wnd->Channels()->NameCurves();
  // Each value is (r - ch) x 1.5, from -4.5 (row 0, channel 4) to 3 (row 2, channel 1), so
  // negatives, zero and fractions all reach the file and swapped rows or columns would show.
  for (int r = 0; r < 3; ++r) {
    for (int ch = 0; ch < 4; ++ch)
      g->GetCurve(static_cast<unsigned>(ch))->PushData(static_cast<float>(r - ch) * 1.5f, 1);
  }
  // The length is set by hand to the three rows just pushed into each curve.
  g->SetCurDataLen(3);
  QTemporaryDir dir;
  const QString path = dir.filePath("stream.csv");
  ASSERT_TRUE(wnd->Tools()->WriteWaveFile(path));
  // QFile::copy does not overwrite, so a copy from an earlier run has to go first.
  QFile::remove(Output("famscope-tq170-layout.csv"));
  QFile::copy(path, Output("famscope-tq170-layout.csv"));  // beside the pictures, to compare by eye
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  QFile golden(ZELK_TEST_GOLDEN_DIR "/tq170-stream.csv");
  ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "kept as " << written.fileName().toStdString();
  EXPECT_EQ(written.readAll(), golden.readAll());
  // A variable the device lacks: the channels before it are set, the rest stay.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  f.close();
  const QString name3 = wnd->Channels()->Slots()[2].var->name;
  // Changes channel 3's id from 3 to 77, which none of the ten demo variables has, and leaves the
  // name alone.
  bytes.replace((name3 + ",3,").toUtf8(), (name3 + ",77,").toUtf8());
  const QString bad = dir.filePath("bad.csv");
  QFile out(bad);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();
  // Entry 9 on every channel makes visible which ones the failed opening touched: 1 and 2 take the
  // file's ids, 4 still has 9.
  for (int ch = 0; ch < 4; ++ch) wnd->Channels()->Row(ch)->ChooseItem(9);
  EXPECT_FALSE(wnd->Tools()->OpenWaveFile(bad));
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers().back(), 441);
  EXPECT_EQ(wnd->Channels()->Slots()[0].var->id, 1);
  EXPECT_EQ(wnd->Channels()->Slots()[1].var->id, 2);
  EXPECT_EQ(wnd->Channels()->Slots()[3].var->id, 9) << "channel 4 is left as it was";
}
