// The TQ210 oscilloscope without a drive (the simulator of the whole test
// program): its demo variables and model, the demo curves, the layout of its
// parts, its run states, the facade's rules, its wave file byte for byte,
// a refused wave file changing nothing, and the trigger dialog's picture.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "eventwait.h"
#include "scopebase/famtrigdlg.h"
#include "scopebase/oscini.h"
#include "scopebase/scopesupport.h"
#include "scopebase/tq210chndlg.h"
#include "scopebase/tq210paramdlg.h"
#include "scopetq210/scopetq210api.h"
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

QString Output(const QString& name) {
  // The folder has to exist before a picture is saved or a file is copied into it.
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QDir(ZELK_TEST_OUTPUT_DIR).filePath(name);
}

// Gives each test its own simulator window of 850 x 600 on a shown page. The layout test relies on
// this size, and message boxes are recorded from a clean state so that tests can check which texts
// appeared.
class Tq210Sim : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    // This must precede CreateOscWnd, which reads the flag. The flag belongs to the process and
    // TearDown does not set it back, so it stays cleared for the tests that run afterwards.
    api.EnableSimulator();
    page.resize(850, 600);
    TQ210_TIMINGS t;
    // Short intervals let the streaming test collect its more than 400 samples well before WaitFor
    // gives up.
    t.sink.demoMs = 1;
    t.sink.redrawMs = 10;
    ASSERT_EQ(api.CreateOscWnd(QRect(0, 0, 850, 600), &page, nullptr, "Demo", t), 1);
    wnd = api.Window();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  void TearDown() override { CMessageBoxService::Instance()->Reset(); }
  bool WaitFor(const std::function<bool()>& done) { return zelktest::WaitUntil(done, 10000); }

  QWidget page;
  // Declared after the page and so destroyed before it, while the window's parent still exists.
  CScopeTQ210API api;
  CScopeTQ210Wnd* wnd = nullptr;
};

}  // namespace

TEST(Tq210Facade, NothingHappensBeforeAWindowExists) {
  CScopeTQ210API api;
  EXPECT_EQ(api.IsCreate(), 0);
  api.ShowWnd(1);
  api.UpdateWnd();
  api.UpdateWndSize(QRect(0, 0, 10, 10));
  EXPECT_EQ(api.Window(), nullptr);
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  // Without a parent the call returns 0 and shows exactly one box, text 404. Recording is switched
  // on just before, so the list holds nothing older.
  EXPECT_EQ(api.CreateOscWnd(QRect(), nullptr, nullptr, "x"), 0) << "no parent";
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{404});
  CMessageBoxService::Instance()->Reset();
}

TEST_F(Tq210Sim, TheSimulatorHasItsDemoDeviceAndFolders) {
  // SetUp passes a null device, so the product line, series and variables checked here are the
  // ones the simulator supplies.
  EXPECT_TRUE(wnd->IsSimulator());
  EXPECT_EQ(wnd->Device().productLine, "TQ");
  EXPECT_EQ(wnd->Device().series, "210");
  EXPECT_EQ(wnd->WaveFolder(), GetAppDirectory());
  ASSERT_EQ(wnd->Variables().size(), 10u);
  EXPECT_EQ(wnd->Variables()[3].name, LanText(409));
  ASSERT_EQ(wnd->TriggerObjects().size(), 10u);
  EXPECT_EQ(wnd->TriggerObjects()[0].name, QString::fromUtf8("No trigger"));
  EXPECT_EQ(wnd->TriggerObjects()[0].enabled, 0);
  EXPECT_EQ(wnd->TriggerObjects()[1].id, 1);
  // The facade keeps its one window: a second create makes none.
  QWidget other;
  // The second call also returns 1, so the result does not tell whether a window was made; the
  // unchanged pointer and parent do.
  EXPECT_EQ(api.CreateOscWnd(QRect(0, 0, 10, 10), &other, nullptr, "Again"), 1);
  EXPECT_EQ(api.Window(), wnd);
  EXPECT_EQ(wnd->parentWidget(), &page);
}

TEST_F(Tq210Sim, TheLowerPartLaysOutByTheWidthAndCollapses) {
  CWaveViewAPI* g = wnd->Graph();
  const QWidget* frame = g->GetWaveWnd()->parentWidget();
  // The frame starts at 30 and is 410 high, so it ends at 440 and leaves 160 for the lower part.
  // The channel panel fills 452 to 598 there and ends at x = 748, left of the buttons, which run
  // from 755 to 845.
  EXPECT_EQ(frame->geometry(), QRect(0, 30, 850, 600 - 190));
  EXPECT_EQ(wnd->Channels()->geometry(), QRect(2, 600 - 148, 746, 146));
  CZelkButton* cont = wnd->Button(CScopeTQ210Wnd::IDC_CONTINUOUS);
  EXPECT_EQ(cont->geometry(), QRect(755, 452, 90, 30));
  EXPECT_EQ(wnd->Button(CScopeTQ210Wnd::IDC_TRIG_SETTINGS)->y(), 600 - 101);
  EXPECT_EQ(wnd->Button(CScopeTQ210Wnd::IDC_READ_DATA)->y(), 600 - 31);
  wnd->TogglePanel();
  EXPECT_EQ(frame->geometry(), QRect(0, 30, 850, 570)) << "collapsed, the graph reaches the bottom";
  EXPECT_FALSE(wnd->Channels()->isVisible());
  EXPECT_FALSE(cont->isVisible());
  wnd->TogglePanel();
  // QRect::bottom() is top + height - 1, here 30 + 410 - 1 = 439, so adding 1 gives the edge at
  // 440.
  EXPECT_EQ(frame->geometry().bottom() + 1, 600 - 160);
}

TEST_F(Tq210Sim, TheDemoCurvesAndTheRunStates) {
  // The same command starts and stops the run. The state is checked right after the message
  // without waiting, so the handler has to finish the change before SendMessage returns.
  SendMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeTQ210Wnd::IDC_CONTINUOUS, 0);
  ASSERT_TRUE(wnd->IsRunning());
  EXPECT_EQ(wnd->Button(CScopeTQ210Wnd::IDC_CONTINUOUS)->text(), LanText(419));
  EXPECT_FALSE(wnd->Button(CScopeTQ210Wnd::IDC_TRIG_CAPTURE)->isEnabled());
  EXPECT_FALSE(wnd->Channels()->CoefEdit(CScopeTQ210Wnd::MODE_CONTINUOUS)->isEnabled());
  EXPECT_FALSE(wnd->Tools()->Tool(TOOL_OPEN)->isEnabled());
  // More than 400 samples are needed because the sine check below compares points 360 apart. With
  // 401 samples it still makes one comparison, at i = 0.
  ASSERT_TRUE(WaitFor([&] { return wnd->Graph()->GetCurDataLen() > 400; }));
  // The run is stopped before the curves are read, so the length and the data pointers are not
  // taken from a growing graph.
  SendMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeTQ210Wnd::IDC_CONTINUOUS, 0);
  ASSERT_FALSE(wnd->IsRunning());
  EXPECT_EQ(wnd->Button(CScopeTQ210Wnd::IDC_CONTINUOUS)->text(), LanText(474));
  EXPECT_TRUE(wnd->Tools()->Tool(TOOL_OPEN)->isEnabled());
  const int n = wnd->Graph()->GetCurDataLen();
  const float* saw = wnd->Graph()->GetCurve(0)->GetData();
  const float* sine = wnd->Graph()->GetCurve(1)->GetData();
  for (int i = 1; i < n; ++i) {
    ASSERT_GE(saw[i], -20.f);
    ASSERT_LE(saw[i], 20.f);
    // The saw climbs by 1 from -20 to 20 and then drops back to -20, which makes 41 samples a
    // period. The loop starts at 1 because each sample is compared with the one before it.
    ASSERT_TRUE(saw[i] == saw[i - 1] + 1 || (saw[i] == -20.f && saw[i - 1] >= 20.f)) << i;
    ASSERT_LE(std::fabs(sine[i]), 40.f);
  }
  for (int i = 0; i + 360 < n; i += 97) ASSERT_NEAR(sine[i], sine[i + 360], 1e-4) << "a period of 360 samples";
  EXPECT_EQ(wnd->Graph()->GetCurve(2)->GetData()[5], 20.f);
  EXPECT_EQ(wnd->Graph()->GetCurve(3)->GetData()[5], 30.f);
  // The simulator records no captures.
  SendMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeTQ210Wnd::IDC_TRIG_CAPTURE, 0);
  EXPECT_FALSE(wnd->IsRunning());
}

TEST_F(Tq210Sim, TheWaveFileOfACaptureIsExactlyItsLayout) {
  // A capture of three rows, its settings and trigger block.
  CWaveViewAPI* g = wnd->Graph();
  g->ClearAllData();
  g->SetSampInterval(0.5f);
  for (int ch = 0; ch < 4; ++ch) wnd->Channels()->SelectChannelVar(ch, ch + 2);
  wnd->Channels()->NameCurves();
  // Values are quarters, which a float holds exactly: channel 2, row 1 is (20 + 1) / 4 = 5.25. The
  // text in the file therefore does not depend on rounding of the input.
  for (int r = 0; r < 3; ++r) {
    for (int ch = 0; ch < 4; ++ch)
      g->GetCurve(static_cast<unsigned>(ch))->PushData(static_cast<float>(ch * 10 + r) / 4, 1);
  }
  g->SetCurDataLen(3);
  wnd->Mode() = CScopeTQ210Wnd::MODE_TRIGGER;
  wnd->Channels()->SetSampCoef(CScopeTQ210Wnd::MODE_TRIGGER, 4);
  wnd->Channels()->CarrierPeriodUs() = 125.f;
  TRIG_SETTINGS& t = wnd->Trig();
  t[TRIG_SETTINGS::OBJECT_A] = 1;
  t[TRIG_SETTINGS::LEVEL_A] = -5;
  t[TRIG_SETTINGS::CARRIER_HZ] = 8000;
  t[TRIG_SETTINGS::TIME_BASE] = 1;
  t[TRIG_SETTINGS::FAULT_CODE] = 673;
  QTemporaryDir dir;
  const QString path = dir.filePath("capture.CSV");  // the extension in capitals saves as well
  ASSERT_TRUE(wnd->Tools()->WriteWaveFile(path));
  // QFile::copy does not overwrite an existing file, so the copy left by an earlier run is removed
  // first.
  QFile::remove(Output("famscope-tq210-layout.csv"));
  QFile::copy(path, Output("famscope-tq210-layout.csv"));  // beside the pictures, to compare by eye
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  QFile golden(ZELK_TEST_GOLDEN_DIR "/tq210-capture.csv");
  ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "kept as " << written.fileName().toStdString();
  // The comparison covers separators, line ends and number formats too, so a deliberate change of
  // the file layout also needs a new golden file.
  EXPECT_EQ(written.readAll(), golden.readAll());
  // Read back into the window.
  EXPECT_TRUE(wnd->Tools()->OpenWaveFile(path));
  EXPECT_EQ(wnd->Trig()[TRIG_SETTINGS::FAULT_CODE], 673);
  EXPECT_EQ(wnd->Trig()[TRIG_SETTINGS::TIME_BASE], 1);
  EXPECT_EQ(wnd->Channels()->GetSampCoef(CScopeTQ210Wnd::MODE_TRIGGER), 4) << "the file's own multiple";
  EXPECT_FLOAT_EQ(g->GetSampInterVal(), 0.5f);
  // The trigger of a fault capture lies 101 rows before the end. With 3 rows that would be 3 - 101
  // = -98, and the expected index is 0 instead.
  EXPECT_EQ(wnd->TriggerIndex(), 0) << "a fault trigger in a file of 3 rows";
}

TEST_F(Tq210Sim, TheTriggerDialogLooksAsItShould) {
  // The dialog gets pointers to the window's own trigger settings and to the trigger memory shared
  // across the process, not to test copies.
  CFamTrigSetDlg dlg(wnd->TriggerObjects(), &wnd->Trig(), &ScopeTQ210TrigMemory(), wnd);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.objectA->setCurrentIndex(2);
  // The handler is called directly after the selection, so the range text checked below belongs to
  // the object at index 2.
  dlg.OnObjectA();
  dlg.grab().save(Output("famscope-trigger-dialog.png"));
  EXPECT_EQ(dlg.rangeA->text(), "0~65535");
  dlg.EndDialog(IDCANCEL);
}

// A file the oscilloscope refuses after reading it (a trigger block of ten
// lines) leaves what the page shows and holds: the graph, the mode, the multiples, the trigger settings, the
// channels, and the settings file the page writes.
TEST_F(Tq210Sim, ARefusedWaveFileLeavesThePageAndItsSettingsAsTheyWere) {
  CWaveViewAPI* g = wnd->Graph();
  // Fills the page with a recognisable capture, sample = base + ch * 10 + r. With base 100,
  // channel 1, row 2 is 112; the two captures below, based on 100 and 300, share no sample value,
  // so a mix of them would show in state().
  const auto capture = [&](int rows, float base, int firstVar, int coef, int level) {
    g->ClearAllData();
    g->SetSampInterval(0.5f);
    for (int ch = 0; ch < 4; ++ch) wnd->Channels()->SelectChannelVar(ch, firstVar + ch);
    wnd->Channels()->NameCurves();
    for (int r = 0; r < rows; ++r) {
      for (int ch = 0; ch < 4; ++ch) g->GetCurve(static_cast<unsigned>(ch))->PushData(base + ch * 10 + r, 1);
    }
    g->SetCurDataLen(rows);
    wnd->Mode() = CScopeTQ210Wnd::MODE_TRIGGER;
    wnd->Channels()->SetSampCoef(CScopeTQ210Wnd::MODE_TRIGGER, coef);
    wnd->Channels()->CarrierPeriodUs() = 125.f;
    wnd->Trig()[TRIG_SETTINGS::OBJECT_A] = 1;
    wnd->Trig()[TRIG_SETTINGS::LEVEL_A] = level;
    wnd->Trig()[TRIG_SETTINGS::CARRIER_HZ] = 8000;
    wnd->Trig()[TRIG_SETTINGS::TIME_BASE] = 1;
  };
  // What the page shows and holds, as one text.
  const auto state = [&] {
    // Both the panel's multiple and the window's TrigCoef() are included, so a change to just one
    // of them is noticed.
    QString out = QString::asprintf("rows %d interval %g mode %d coef %d/%d carrier %g\n", g->GetCurDataLen(),
                                    static_cast<double>(g->GetSampInterVal()), wnd->Mode(),
                                    wnd->Channels()->GetSampCoef(CScopeTQ210Wnd::MODE_TRIGGER), wnd->TrigCoef(),
                                    static_cast<double>(wnd->Channels()->CarrierPeriodUs()));
    for (int k = 0; k < TRIG_SETTINGS::COUNT; ++k) out += QString::asprintf("%d ", wnd->Trig()[k]);
    for (int ch = 0; ch < 4; ++ch) {
      CCurveBase* c = g->GetCurve(static_cast<unsigned>(ch));
      out += QString::asprintf("\nch%d id %d var %d ", ch, wnd->ChannelIds()[ch],
                               wnd->Channels()->GetChannelVarIndex(ch)) +
             c->GetName() + ":";
      for (int r = 0; r < g->GetCurDataLen(); ++r)
        out +=
            QString::asprintf(" %g/%g", static_cast<double>(g->GetTimeData()[r]), static_cast<double>(c->GetData()[r]));
    }
    return out.toStdString();
  };
  const auto settings = [&] {
    // Saving first makes the file reflect what the page holds now, so comparing two results
    // compares the page's settings. The "(none)" text keeps a file that cannot be opened apart
    // from an empty one.
    wnd->Channels()->SaveSettings();
    QFile f(oscini::FilePath(wnd->WaveFolder()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
  };
  QTemporaryDir dir;
  const QString good = dir.filePath("good.csv");
  capture(3, 100.f, 2, 4, -5);
  ASSERT_TRUE(wnd->Tools()->WriteWaveFile(good));
  QFile file(good);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The local QFile closes when the lambda returns, so the bytes are written out before the caller
  // opens the returned path.
  const auto variant = [&](const char* name, QByteArray b) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
    return dir.filePath(name);
  };
  // Ten trigger lines: the count and one line less.
  QByteArray tenLines = bytes;
  const QByteArray count = (LanText(762) + ",11,\r\n").toUtf8();
  const qsizetype at = tenLines.indexOf(count);
  // Without this check a missing count line would give -1, and the edits below would cut the file
  // at a wrong place.
  ASSERT_GE(at, 0) << bytes.toStdString();
  const qsizetype line = at + count.size();
  // Removes the first line after the count, including its line end. If it starts at 50 and its
  // "\r\n" is at 60, 60 + 2 - 50 = 12 bytes go. The count is then lowered to 10, so it agrees with
  // the lines left.
  tenLines.remove(line, tenLines.indexOf("\r\n", line) + 2 - line);
  tenLines.replace(count, (LanText(762) + ",10,\r\n").toUtf8());

  // The page shows another capture, its settings written.
  capture(5, 300.f, 6, 9, 7);
  // Set after capture(), which itself switches to trigger mode.
  wnd->Mode() = CScopeTQ210Wnd::MODE_CONTINUOUS;
  wnd->Channels()->SetSampCoef(CScopeTQ210Wnd::MODE_CONTINUOUS, 3);
  const std::string shown = state();
  const QByteArray written = settings();
  // Clears the boxes shown so far, so the list below holds only what the refused file causes.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  EXPECT_FALSE(wnd->Tools()->OpenWaveFile(variant("ten-lines.csv", tenLines)));
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{486});
  EXPECT_EQ(state(), shown);
  EXPECT_EQ(settings(), written);
  // The file itself is taken.
  EXPECT_TRUE(wnd->Tools()->OpenWaveFile(good));
  EXPECT_EQ(g->GetCurDataLen(), 3);
  EXPECT_EQ(wnd->Trig()[TRIG_SETTINGS::LEVEL_A], -5);
  EXPECT_NE(settings(), written);
}
