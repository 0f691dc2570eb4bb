// The oscilloscope without a drive: the simulator's demo generator, its
// channel set, and the window that feeds the demo curves through the same
// frame list, decoder and threads as a drive's stream.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "defstore/paramrecords.h"
#include "scopeaxis/chndlg.h"
#include "scopeaxis/paramdlg.h"
#include "scopeaxis/scopeaxisapi.h"
#include "scopeaxis/scopeaxiswnd.h"
#include "scopeaxis/scopedecode.h"
#include "scopeaxis/scopedemo.h"
#include "scopeaxis/scopesettings.h"
#include "scopeaxis/triggerrules.h"
#include "scopebase/colourpicker.h"
#include "scopebase/scopesupport.h"
#include "scopebase/wavefile.h"
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"
#include "win/paths.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"

namespace {

constexpr int kWaitMs = 8000;

QString OutputPath(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QDir(ZELK_TEST_OUTPUT_DIR).filePath(name);
}

// The sine the generator draws at `angle` degrees, as a variable with one
// decimal carries it.
float SineTenths(int angle) {
  return static_cast<float>(std::lround(std::sin(angle * 3.1415925 / 180.0) * 40.0 * 10.0)) / 10.0f;
}

TEST(ScopeDemoGen, GeneratesTheFourDemoCurves) {
  CScopeDemoGen gen;
  // The sawtooth from where a start puts it: above 20 it falls to -20.
  struct SawCase {
    float phase;
    std::vector<float> values;
  };
  const SawCase saws[] = {{18, {18, 19, 20, -20, -19}}, {99, {-20, -19, -18}}, {-20, {-20, -19}}, {21, {-20, -19}}};
  for (const SawCase& c : saws) {
    gen.SetSawPhase(c.phase);
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(gen.Value(0), c.values[i]) << c.phase << " #" << i;
  }
  // The sine: amplitude 40, one period in 360 samples, again from 0 after 359.
  CScopeDemoGen sine;
  float first[361];
  for (float& v : first) v = sine.Value(1);
  EXPECT_FLOAT_EQ(first[0], 0.f);
  EXPECT_NEAR(first[90], 40.f, 1e-4);
  EXPECT_NEAR(first[270], -40.f, 1e-4);
  EXPECT_FLOAT_EQ(first[360], first[0]);
  // Slot 2 advances the counter, slot 3 reads it.
  CScopeDemoGen counters;
  const float slot2[] = {21, 22, 23, 24, 25, 26, 27, 20, 21};
  for (float want : slot2) {
    EXPECT_EQ(counters.Value(2), want);
    EXPECT_EQ(counters.Value(3), want + 10);
  }
  EXPECT_EQ(counters.Value(7), 0.f);
}

TEST(ScopeDemoGen, RawSamplesAreWhatADriveSendsForTheChannel) {
  SCOPE_CHANNEL analog;
  analog.kind = scope::CHN_VARIABLE;
  analog.isSigned = true;
  analog.decimals = 1;
  SCOPE_CHANNEL bits = analog;
  bits.kind = scope::CHN_BITS;
  SCOPE_CHANNEL none = analog;
  none.kind = scope::CHN_NONE;
  struct Case {
    float value;
    const SCOPE_CHANNEL* channel;
    int slot;
    std::int32_t raw;
  };
  const Case cases[] = {
      {-20.f, &analog, 0, -200}, {39.99f, &analog, 1, 400}, {-12.34f, &analog, 2, -123},
      {27.f, &bits, 3, 27},      {27.9f, &bits, 2, 27},     {27.f, &bits, 0, 270},  // slots 0 and 1 are always analog
      {33.f, &none, 3, 33},
  };
  for (const Case& c : cases) EXPECT_EQ(CScopeDemoGen::ToRaw(c.value, *c.channel, c.slot), c.raw) << c.value;
  // The decoder turns them back into the values (to a tenth).
  EXPECT_FLOAT_EQ(scope::RawToValue(5, 0, -200, true, 1), -20.f);
}

class ScopeSimulator : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The simulator keeps its files in the program folder: a folder of its
    // own for the tests, with the texts and pictures of the real one.
    realFolder_ = new QString(win::ProgramFolder());
    CSingleton<ISysLanServices>::Instance()->SetLanguageFolder(*realFolder_ + "language/");
    CScopeAxisAPI().EnableSimulator();
  }
  static void TearDownTestSuite() {
    win::SetProgramFolder(QString());
    CSingleton<ISysLanServices>::Instance()->SetLanguageFolder(QString());
    delete realFolder_;
    realFolder_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    QDir().mkpath(folder.filePath("icon"));
    for (const QString& name : QDir(*realFolder_ + "icon").entryList({"osc_*.bmp"})) {
      QFile::copy(*realFolder_ + "icon/" + name, folder.filePath("icon/" + name));
    }
    win::SetProgramFolder(folder.path());
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    page.resize(1000, 640);
    SamplerTimings timings;
    timings.idleWaitMs = 2;
    timings.redrawMs = 20;
    timings.demoMs = 1;
    api = std::make_unique<CScopeAxisAPI>();
    ASSERT_EQ(api->CreateOscWnd(QRect(0, 0, 1000, 640), &page, nullptr, "RZ210_1", timings), 1);
    wnd = api->Window();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }

  void TearDown() override {
    api.reset();
    CMessageBoxService::Instance()->Reset();
  }

  // Selects combo item `index` of channel `ch`.
  void Select(int ch, int index) {
    wnd->Channels()->ChannelCombo(ch)->setCurrentIndex(index);
    wnd->Channels()->OnChannelChanged(ch);
  }

  // Sets check box `id` of the channel panel as a click does.
  void ToggleBox(int id, bool on) {
    for (QCheckBox* box : wnd->Channels()->findChildren<QCheckBox*>()) {
      if (GetDlgCtrlID(box) == id && box->isChecked() != on) box->click();
    }
  }

  void Press(int id) {
    PostMessage(HWND(wnd), WM_ZELK_NOTIFY, static_cast<WPARAM>(id), 0);
    QApplication::processEvents();
  }

  static QString* realFolder_;
  QTemporaryDir folder;
  QWidget page;
  std::unique_ptr<CScopeAxisAPI> api;
  CScopeAxisWnd* wnd = nullptr;
};
QString* ScopeSimulator::realFolder_ = nullptr;

TEST_F(ScopeSimulator, BindsItsOwnDemoDevice) {
  EXPECT_TRUE(wnd->IsSimulator());
  EXPECT_EQ(wnd->Device().productLine, "RZ");
  EXPECT_EQ(wnd->Device().series, "210");
  EXPECT_EQ(wnd->WaveFolder(), GetAppDirectory());
  const tagOscParInfo* info = wnd->ChannelInfo();
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->channels.size(), 12u);
  const int ids[12] = {0, 1, 2, 128, 129, 130, 131, 132, 133, 134, 135, 136};
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(info->channels[i].id, ids[i]) << i;
    EXPECT_EQ(info->channels[i].signedFlag, 1);
    EXPECT_EQ(info->channels[i].decimals, 1);
    EXPECT_EQ(info->channels[i].minimum, -1000);
    EXPECT_EQ(info->channels[i].maximum, 1000);
  }
  EXPECT_EQ(info->channels[0].name, "NULL");
  EXPECT_TRUE(info->channels[5].name.endsWith("(p)"));
  EXPECT_TRUE(info->channels[8].name.endsWith("(rpm)"));
  EXPECT_TRUE(info->channels[11].name.endsWith("(V)"));
  ASSERT_EQ(info->bitChannels.size(), 5u);
  EXPECT_EQ(info->bitChannels[4].id, 7);
  EXPECT_EQ(info->bitChannels[4].bits[15], info->bitChannels[4].name + ":Bit16");
  ASSERT_EQ(info->triggers.size(), 10u);
  EXPECT_EQ(info->triggers[0].id, 80);
  EXPECT_EQ(info->triggers[9].id, 89);
  EXPECT_TRUE(info->triggers[9].name.startsWith("DI10"));
  // CH1 and CH2 lack the DI and DO entries; CH3 and CH4 offer the bit channels too.
  EXPECT_EQ(wnd->Channels()->ChannelCombo(0)->count(), 10);
  EXPECT_EQ(wnd->Channels()->ChannelCombo(3)->count(), 17);
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());
  // Every tool and row button found its pictures (it shows letters without them).
  for (int id = CParamDlg::IDC_OPEN; id < CParamDlg::IDC_OPEN + CParamDlg::kToolButtons; ++id) {
    EXPECT_TRUE(wnd->Tools()->ToolButton(id)->text().isEmpty()) << id;
  }
  for (int id = CChnDlg::IDC_AUTO_CH1; id < CChnDlg::IDC_AUTO_CH1 + 12; ++id) {
    EXPECT_TRUE(wnd->Channels()->RowButton(id)->text().isEmpty()) << id;
  }

  // Without a parent the simulator is refused too; a device is not needed.
  CScopeAxisAPI other;
  EXPECT_EQ(other.CreateOscWnd(QRect(0, 0, 10, 10), nullptr, nullptr, "x"), 0);
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{404});
}

TEST_F(ScopeSimulator, TheContinuousButtonRunsTheDemoCurvesThroughTheDecoder) {
  Select(0, 1);   // CH1: variable 3 (the sawtooth)
  Select(1, 2);   // CH2: variable 4 (the sine)
  Select(2, 5);   // CH3: variable 5 (20 + the counter)
  Select(3, 16);  // CH4: bit channel 5 (the bits of 30 + the counter)
  CChnDlg* chn = wnd->Channels();
  chn->SetBitSet(7, 0xFFFF);
  Press(CScopeAxisWnd::IDC_CONTINUOUS);
  ASSERT_TRUE(wnd->IsRunning());
  EXPECT_EQ(wnd->RunState(), CScopeAxisWnd::RUN_CONTINUOUS);
  EXPECT_EQ(wnd->LayoutCode(), 5);
  EXPECT_FLOAT_EQ(wnd->Graph()->GetSampInterVal(), 1.0f);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 400; }, kWaitMs));
  Press(CScopeAxisWnd::IDC_CONTINUOUS);  // the same button stops
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_FALSE(wnd->Demo().Running());
  EXPECT_FALSE(wnd->Sampler().Running());
  EXPECT_EQ(wnd->RunState(), CScopeAxisWnd::RUN_IDLE);
  // The curves ranged automatically once the demo stopped.
  QApplication::processEvents();
  EXPECT_TRUE(page.grab().save(OutputPath("scope-simulator.png")));

  // Every sample fed was decoded and drawn, none dropped.
  const int n = wnd->Graph()->GetCurDataLen();
  EXPECT_EQ(static_cast<std::uint64_t>(n), wnd->Demo().Cycles());
  EXPECT_EQ(wnd->Sampler().RecordsDropped(), 0u);
  const float* saw = chn->Entry(0).curve->GetData();
  const float* sine = chn->Entry(1).curve->GetData();
  const float* count = chn->Entry(2).curve->GetData();
  ASSERT_TRUE(saw && sine && count);
  // The sawtooth climbs by 1 and falls from 20 to -20 (after its random start).
  int k = 0;
  while (k < n && saw[k] != -20.f) ++k;
  ASSERT_LT(k, 100);
  for (int i = k + 1; i < n; ++i) {
    ASSERT_EQ(saw[i], saw[i - 1] == 20.f ? -20.f : saw[i - 1] + 1.f) << i;
  }
  // The sine at one degree a sample, to a tenth.
  for (int i = 0; i < n; ++i) ASSERT_FLOAT_EQ(sine[i], SineTenths(i % 360)) << i;
  for (int i = 0; i < n; ++i) {
    ASSERT_FLOAT_EQ(count[i], static_cast<float>((i + 1) % 8 + 20)) << i;
    // CH4's sixteen bits spell 30 + the same count.
    int value = 0;
    for (int b = 0; b < 16; ++b) {
      const float* bit = chn->Entry(3).bits[b]->GetData();
      ASSERT_NE(bit, nullptr);
      if (bit[i] == 1.f) value |= 1 << b;
    }
    ASSERT_EQ(value, (i + 1) % 8 + 30) << i;
  }
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());
}

// A waveform file the reader refuses leaves the waveform on the screen: it is
// read and checked whole before the graph is cleared.
TEST_F(ScopeSimulator, ARefusedWaveFileLeavesTheShownWaveform) {
  Select(0, 1);
  Select(1, 2);
  Press(CScopeAxisWnd::IDC_CONTINUOUS);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 100; }, kWaitMs));
  Press(CScopeAxisWnd::IDC_CONTINUOUS);
  ASSERT_FALSE(wnd->IsRunning());
  const int shown = wnd->Graph()->GetCurDataLen();
  const float* saw = wnd->Channels()->Entry(0).curve->GetData();
  const std::vector<float> before(saw, saw + shown);
  const QString good = folder.filePath("good.csv");
  ASSERT_TRUE(wnd->Tools()->SaveWaveFile(good));
  QFile in(good);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();

  // A sample row cut short, a file of another device, a legacy file that
  // announces a flood of parameters.
  QByteArray damaged = bytes;
  damaged.chop(damaged.size() - damaged.lastIndexOf(',', damaged.size() - 4));
  QByteArray otherDevice = bytes;
  otherDevice.replace(",RZ,", ",TQ,");
  const QByteArray legacy =
      "Legacy oscilloscope file\r\nTrigger,0\r\nFormat,1,20,33154,33930,4736,65436,261,0,1,50\r\n"
      "Interval,2.5\r\nPeriod,0.125\r\nParameters\r\nCount,17500000\r\nH0506,Gain,12\r\n";
  // A file cut inside its header (after its fifth line), and one announcing
  // a million rows: each message names its real cause.
  QList<QByteArray> lines = bytes.split('\n');
  const QByteArray cut = lines.mid(0, 5).join('\n') + '\n';
  lines[7] = lines[7].left(lines[7].indexOf(',')) + ",1000000,\r";  // the sample count
  const QByteArray million = lines.join('\n');
  const struct {
    const char* name;
    QByteArray content;
    QString message;  // empty: any message
  } refused[] = {
      {"damaged.csv", damaged, {}},
      {"other.csv", otherDevice, LanText(wavetext::kOtherDevice)},
      {"flood.csv", legacy, {}},
      {"cut.csv", cut, LanText(wavetext::kHeaderCut).arg(6)},
      {"million.csv", million, LanText(wavetext::kTooManyRows).arg(1000000).arg(600000)},
  };
  for (const auto& [name, content, message] : refused) {
    QFile out(folder.filePath(name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    EXPECT_FALSE(wnd->Tools()->OpenWaveFile(folder.filePath(name))) << name;
    EXPECT_EQ(wnd->Graph()->GetCurDataLen(), shown) << name;
    const float* now = wnd->Channels()->Entry(0).curve->GetData();
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), now)) << name;
    const auto shown = CMessageBoxService::Instance()->Shown();
    ASSERT_EQ(shown.size(), 1u) << name;
    if (!message.isEmpty()) EXPECT_EQ(shown[0].text.trimmed(), message) << name;
  }
  // The good file opens and shows what was saved.
  wnd->Graph()->ClearAllData();
  ASSERT_TRUE(wnd->Tools()->OpenWaveFile(good));
  EXPECT_EQ(wnd->Graph()->GetCurDataLen(), shown);
  const float* reopened = wnd->Channels()->Entry(0).curve->GetData();
  for (int i = 0; i < shown; ++i) ASSERT_NEAR(reopened[i], before[static_cast<std::size_t>(i)], 1e-3f) << i;

  // The save command with a name lacking ".csv" writes the name with it.
  CMessageBoxService::Instance()->Reset();
  wnd->Tools()->askSavePath = [&] { return folder.filePath("named"); };
  wnd->Tools()->RunCommand(CParamDlg::IDC_SAVE);
  EXPECT_TRUE(QFile::exists(folder.filePath("named.csv")));
  wnd->Tools()->askSavePath = [&] { return folder.filePath("named.txt"); };
  wnd->Tools()->RunCommand(CParamDlg::IDC_SAVE);
  EXPECT_TRUE(QFile::exists(folder.filePath("named.txt.csv")));
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());
}

TEST_F(ScopeSimulator, TheTriggeredButtonRecordsNothingAndTheTriggerDialogOffersTheDemoObjects) {
  Press(CScopeAxisWnd::IDC_TRIGGERED);
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_EQ(wnd->RunState(), CScopeAxisWnd::RUN_IDLE);
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());

  // A trigger on the sawtooth of CH1: a level object of the demo variable's range.
  Select(0, 1);
  std::vector<TRIG_VAR> list;
  wnd->Channels()->BuildTriggerSources(list);
  ASSERT_GE(list.size(), 2u + 10 + 8 + 10);
  EXPECT_EQ(list[1].id, 1);
  EXPECT_EQ(list[1].levelFlag, 1);
  EXPECT_EQ(list[1].minimum, -1000);
  EXPECT_EQ(list[1].maximum, 1000);
  EXPECT_FLOAT_EQ(list[1].factor, 0.1f);
  const auto di = std::find_if(list.begin(), list.end(), [](const TRIG_VAR& v) { return v.id == 16; });
  ASSERT_NE(di, list.end());
  EXPECT_EQ(di->name, "DI1: Demo data");
  EXPECT_EQ(list.back().id, 89);
  TRIG_CHOICE choice;
  choice.objectA = 1;
  choice.conditionA = 0;
  choice.levelA = "5";
  choice.preTrigger = "50";
  ASSERT_EQ(trigrule::Apply(list, wnd->Channels()->GetTriggerDepth(), choice, wnd->TriggerBlock()), 0);
  EXPECT_EQ(wnd->TriggerBlock().byASource[0], 1);
  EXPECT_EQ(wnd->TriggerBlock().wALevel, 5);
  EXPECT_EQ(wnd->TriggerBlock().wPosition, 512);
}

TEST_F(ScopeSimulator, ClosingWhileTheDemoRunsJoinsEveryThread) {
  Press(CScopeAxisWnd::IDC_CONTINUOUS);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Sampler().FramesDrawn() >= 20; }, kWaitMs));
  api.reset();  // the demo, consumer and redraw threads end with the window
  EXPECT_EQ(GetScopeAxisWnd(), nullptr);
}

// The layout and time-window boxes show their texts whole
// ("CH1:16 CH2:16 CH3:16 CH4:16", "600000.000"), also on a 1366 x 768 screen.
TEST_F(ScopeSimulator, TheChannelPanelsBoxesShowTheirTextsWhole) {
  CChnDlg* chn = wnd->Channels();
  for (int width : {800, 1130}) {
    chn->resize(width, chn->height());
    QApplication::processEvents();
    for (QComboBox* combo : {chn->LayoutCombo(), chn->TimeCombo()}) {
      const QFontMetrics metrics(combo->font());
      for (int i = 0; i < combo->count(); ++i)
        EXPECT_GT(combo->width() - 20, metrics.horizontalAdvance(combo->itemText(i)))
            << combo->itemText(i).toStdString() << " at " << width;
    }
  }
}

TEST_F(ScopeSimulator, TheChannelPanelRowsActOnTheirChannels) {
  CChnDlg* chn = wnd->Channels();
  Select(0, 1);
  Select(1, 2);
  Select(2, 5);
  Select(3, 6);
  // Some demo data, so that an automatic range has something to measure.
  Press(CScopeAxisWnd::IDC_CONTINUOUS);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 100; }, kWaitMs));
  Press(CScopeAxisWnd::IDC_CONTINUOUS);
  ASSERT_FALSE(wnd->IsRunning());
  CColourPicker::SetChooser([](QWidget*, COLORREF& c) {
    c = 0x123456;
    return true;
  });
  auto curve = [&](int ch) { return chn->Entry(ch).curve; };
  auto send = [&](int id) { SendMessage(HWND(chn), WM_ZELK_NOTIFY, static_cast<WPARAM>(id), 0); };

  struct Op {
    const char* what;
    std::function<void()> run;
    std::function<void()> check;
  };
  CURVE_RANGE before{};
  const Op ops[] = {
      {"auto range CH1", [&] { send(CChnDlg::IDC_AUTO_CH1); },
       [&] {
         const CURVE_RANGE r = curve(0)->GetViewRange();
         EXPECT_GE(r.max, 20.f);
         EXPECT_LE(r.min, -20.f);
         int grid = -1;
         if (wnd->Graph()->GetYGridIndex(0, grid)) {
           EXPECT_EQ(chn->ScaleCombo(0)->currentIndex(), grid);
         }
       }},
      {"CH2 up one division",
       [&] {
         chn->ScaleCombo(1)->setCurrentIndex(2);
         before = curve(1)->GetViewRange();
         send(CChnDlg::IDC_UP_CH1 + 1);
       },
       [&] {
         const float step = chn->ScaleCombo(1)->currentText().toFloat();
         EXPECT_FLOAT_EQ(curve(1)->GetViewRange().max, before.max - step);
         EXPECT_FLOAT_EQ(curve(1)->GetRange().min, before.min - step);
       }},
      {"CH2 down twice",
       [&] {
         before = curve(1)->GetViewRange();
         send(CChnDlg::IDC_DOWN_CH1 + 1);
         send(CChnDlg::IDC_DOWN_CH1 + 1);
       },
       [&] {
         const float step = chn->ScaleCombo(1)->currentText().toFloat();
         EXPECT_FLOAT_EQ(curve(1)->GetViewRange().min, before.min + 2 * step);
       }},
      {"CH3 colour", [&] { chn->ColourPicker(2)->click(); },
       [&] {
         EXPECT_EQ(curve(2)->GetColor(true), 0x123456u);
         EXPECT_EQ(chn->ColourPicker(2)->Colour(), 0x123456u);
       }},
      {"CH4 hidden", [&] { ToggleBox(1117, false); }, [&] { EXPECT_FALSE(curve(3)->IsShow()); }},
      {"CH1 without its own scale", [&] { ToggleBox(1118, false); }, [&] { EXPECT_FALSE(curve(0)->IsShowYScale()); }},
      {"CH3 shows the DI terminals", [&] { Select(2, 1); },
       [&] {
         EXPECT_EQ(chn->Entry(2).kind, scope::CHN_DI);
         EXPECT_FALSE(chn->ColourPicker(2)->isEnabled());
         EXPECT_FALSE(chn->RowButton(CChnDlg::IDC_AUTO_CH1 + 2)->isEnabled());
         EXPECT_FALSE(chn->RowButton(CChnDlg::IDC_UP_CH1 + 2)->isEnabled());
         EXPECT_FALSE(chn->ScaleCombo(2)->isEnabled());
         EXPECT_FALSE(curve(2)->IsShow());
         EXPECT_TRUE(chn->Entry(2).bits[0]->IsShow());  // a bit set shown first shows bit 1 only
         EXPECT_FALSE(chn->Entry(2).bits[1]->IsShow());
       }},
      {"layout 2 drops CH2",
       [&] {
         chn->LayoutCombo()->setCurrentIndex(2);
         chn->ApplyDataFormat();
       },
       [&] {
         EXPECT_EQ(chn->ChannelCombo(1)->currentIndex(), 0);
         EXPECT_EQ(chn->Entry(1).kind, scope::CHN_NONE);
         EXPECT_FALSE(chn->ChannelCombo(1)->isEnabled());
         EXPECT_FALSE(chn->ColourPicker(1)->isEnabled());
         EXPECT_FALSE(chn->RowButton(CChnDlg::IDC_DOWN_CH1 + 1)->isEnabled());
         int active[5] = {};
         EXPECT_EQ(chn->GetActiveChannels(active), 0);
         EXPECT_EQ(active[0], 2);  // CH1 and CH3
       }},
      {"preset 0 on layout 0",
       [&] {
         chn->SetDataFormat(0);
         send(CChnDlg::IDC_PRESET0);
       },
       [&] {
         const int ids[4] = {128, 129, 130, 132};
         for (int ch = 0; ch < 4; ++ch) {
           ASSERT_NE(chn->Entry(ch).variable, nullptr);
           EXPECT_EQ(chn->Entry(ch).variable->id, ids[ch]) << ch;
           EXPECT_TRUE(chn->ColourPicker(ch)->isEnabled()) << ch;
         }
       }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.what);
    op.run();
    op.check();
  }
  CColourPicker::SetChooser(nullptr);

  // A cancelled choice changes nothing.
  CColourPicker::SetChooser([](QWidget*, COLORREF& c) {
    c = 0xABCDEF;
    return false;
  });
  chn->ColourPicker(0)->click();
  EXPECT_NE(curve(0)->GetColor(true), 0xABCDEFu);
  CColourPicker::SetChooser(nullptr);

  // The statics name the columns and rows, the pictures are loaded.
  EXPECT_EQ(static_cast<QLabel*>(chn->Static(CChnDlg::IDC_STATIC_FIRST))->text(), "ID");
  EXPECT_EQ(static_cast<QLabel*>(chn->Static(CChnDlg::IDC_STATIC_FIRST + 9))->text(), "4");
  EXPECT_EQ(static_cast<QLabel*>(chn->Static(CChnDlg::IDC_STATIC_FIRST + 13))->text(), "ms");
  EXPECT_TRUE(static_cast<QLabel*>(chn->Static(CChnDlg::IDC_STATIC_FIRST + 11))->text().startsWith("*"));
  chn->update();
  QApplication::processEvents();
  EXPECT_TRUE(chn->grab().save(OutputPath("scope-channel-panel.png")));
  // The colours go to the settings file with the panel.
  api.reset();
  const SCOPE_SETTINGS saved = scope::LoadScopeSettings(GetAppDirectory());
  EXPECT_EQ(saved.channels[2].color, 0x123456u);
}

}  // namespace
