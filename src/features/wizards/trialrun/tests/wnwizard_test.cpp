// The WN commissioning wizard on the WNSystem sample against a scripted
// module bus: the binding, the step logic, the pages' thresholds and write
// sequences, and the motion safety of every run on every exit path.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTreeWidget>
#include <algorithm>

#include "textbank/lanservices.h"
#include "wnfixture.h"

using namespace trialrun;
using namespace wntest;

namespace {

// In the runs below, 1 written here starts the motor and 5 stops it. The low byte is the number
// after the dash in hex, so 0xF10B is "F1-11".
constexpr unsigned kRun = 0x2000;    // "20-00"
constexpr unsigned kCheck = 0xAF0F;  // "AF-15"

// ---- the binding ----------------------------------------------------------------------------

// Rewrites the sample project: `edit` changes its text; loads it.
void LoadVariant(projecttest::ProgramFolder& folder, const std::function<void(QString&)>& edit,
                 const QString& sample = QStringLiteral("WNSystem")) {
  // Dropping the manager makes the next Instance() start without a project, and removing the
  // folder discards earlier edits, so each variant starts from the untouched sample.
  CSingleton<CLogicManage>::DeleteSingleton();
  QDir(folder.Path(QStringLiteral("projects/") + sample)).removeRecursively();
  ASSERT_TRUE(folder.CopySample(sample));
  const QString path = folder.Path(QStringLiteral("projects/%1/%1.inx").arg(sample));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(f.readAll());
  f.close();
  // An edit whose pattern matches nothing leaves the text as it was. Cases that expect a refused
  // binding would then fail, because the plain sample binds.
  edit(text);
  // Truncating matters when the edit shortened the text; otherwise the tail of the old project
  // would stay in the file.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.toUtf8());
  f.close();
  ASSERT_EQ(CSingleton<CLogicManage>::Instance()->LoadProjFile(QStringLiteral("./projects/%1/%1.inx").arg(sample)), 1);
}

// One arg() call fills all three %1 places, so the name, id and address agree: ModuleBlock(6)
// gives "WN-M_X6" with id 6 and address 6.
QString ModuleBlock(int id) {
  return QStringLiteral(
             "    <Module name=\"WN-M_X%1\" id=\"%1\" group=\"1\">\n"
             "      <Model flag=\"1\" low=\"0.9\" high=\"1.99\" version=\"1\" equipment=\"VivuZazudu_DEZir\" "
             "model=\"WNModule\" detail=\"WN-M\"\n"
             "             type=\"WNModule\" address=\"%1\" versionText=\"1.0\" funcCode=\"1.0\" funcInfo=\"1.0\"/>\n"
             "    </Module>\n")
      .arg(id);
}

TEST_F(WNTest, BindingTakesOnlyAFiveModuleCascadeDevice) {
  const struct {
    const char* what;
    std::function<void(QString&)> edit;
    const char* device;
    int bound;
    const char* sample = "WNSystem";
  } cases[] = {
      {"five modules", [](QString&) {}, "WN-Sys_A", 1},
      {"four modules",
       [](QString& t) {
         // The lazy match with dot-matches-everything spans the lines of this one block and stops
         // at its first closing tag.
         t.replace(QRegularExpression("    <Module name=\"WN-M_5_Aux\".*?</Module>\n",
                                      QRegularExpression::DotMatchesEverythingOption),
                   "");
       },
       "WN-Sys_A", 0},
      {"six modules", [](QString& t) { t.replace("  </Device>", ModuleBlock(6) + "  </Device>"); }, "WN-Sys_A", 0},
      {"module 3 missing (ids 1, 2, 4, 5, 6)",
       [](QString& t) { t.replace("name=\"WN-M_3_Return\" id=\"3\"", "name=\"WN-M_3_Return\" id=\"6\""); }, "WN-Sys_A",
       0},
      {"an integration device", [](QString&) {}, "QS7_1", 0, "ServoBench"},
      {"no such device", [](QString&) {}, "WN-Sys_B", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadVariant(*folder, c.edit, QLatin1String(c.sample));  // the sample afresh
    // A new object per case, so a binding left from the case before cannot hide a failed one.
    CWNModules modules;
    EXPECT_EQ(modules.Bind(QLatin1String(c.device)), c.bound);
    EXPECT_EQ(modules.Bound(), c.bound == 1);
    if (c.bound) {
      for (int m = 1; m <= 5; ++m) EXPECT_NE(modules.Set(m), nullptr) << m;
      EXPECT_NE(modules.Set(5), modules.Set(1)) << "module 5 has its own codes";
    } else {
      EXPECT_EQ(modules.Find(1, QStringLiteral("F0-08")), nullptr) << "nothing stays bound";
    }
  }
}

TEST_F(WNTest, ARefusedBindingShowsText649AndNoSteps) {
  // A sixth module makes Bind() return 0. The wizard then has to stay empty: no steps and no next
  // button, besides the message.
  LoadVariant(*folder, [](QString& t) { t.replace("  </Device>", ModuleBlock(6) + "  </Device>"); });
  CWNFastDebug* w = Open();
  EXPECT_EQ(Boxes(), std::vector<int>{649});
  EXPECT_EQ(w->StepCount(), 0);
  EXPECT_EQ(w->SwitchButton(CTrialRunBase::kNextButton), nullptr);
}

TEST_F(WNTest, TwoWizardsEachWriteTheirOwnBinding) {
  CWNFastDebug* first = Open();
  CWNModules& a = first->Modules();
  CWNModules b;
  auto other = std::make_shared<FakeBus>();
  b.UseLink(other);
  ASSERT_EQ(b.Bind(kDevice), 1);
  // The arguments are code, value and module: 700 goes to F0-08 of module 2. It has to land on
  // `other` and leave no trace on the first wizard's bus.
  EXPECT_EQ(b.WriteValue(QStringLiteral("F0-08"), 700, 2), 0);
  EXPECT_TRUE(bus->Log().empty()) << "the second binding writes through its own link";
  EXPECT_TRUE(a.Bound());
  host->Close();
  EXPECT_EQ(b.WriteValue(QStringLiteral("F0-08"), 800, 2), 0) << "closing one wizard leaves the other bound";
}

TEST_F(WNTest, TheFunctionCodeNamesAreWholeTexts) {
  const char* names[] = {"A0-00", "AF-15", "F0-02", "F0-08", "F0-17", "F0-18", "F1-01", "F1-02", "F1-03", "F1-04",
                         "F1-05", "F1-22", "F1-25", "F1-44", "F1-45", "F1-08", "F1-09", "F1-10", "F1-11", "F1-12",
                         "F2-00", "F2-01", "F2-02", "F2-03", "F2-04", "F2-09", "F2-10", "F3-00", "F3-01", "F3-02",
                         "F3-03", "F3-04", "F3-14", "FA-06", "FA-07", "FA-11", "FA-08", "FA-09", "FA-10", "U0-00",
                         "U0-01", "U0-24", "U0-04", "U0-22", "U0-12", "U0-13", "U0-14", "U0-15"};
  CWNModules m;
  ASSERT_EQ(m.Bind(kDevice), 1);
  int found = 0;
  for (int module = 1; module <= 5; ++module) {
    for (const char* n : names) found += m.Find(module, QLatin1String(n)) != nullptr;
    for (int i = 31; i <= 46; ++i) found += m.Find(module, QStringLiteral("F2-%1").arg(i)) != nullptr;
    for (int i = 20; i <= 39; ++i) found += m.Find(module, QStringLiteral("FA-%1").arg(i)) != nullptr;
  }
  // 48 names in the array, 16 from F2-31 to F2-46 and 20 from FA-20 to FA-39 make 84 per module,
  // so 420 lookups must succeed.
  EXPECT_EQ(found, 84 * 5);
  // Near misses: a number without its zero, lower case, a trailing space, a bare group and cut-off
  // numbers. A lookup by prefix or without regard to case would accept some of them.
  for (const char* near : {"F0-8", "f0-08", "F0-08 ", "F0", "U0-0", "20-0"})
    EXPECT_EQ(m.Find(1, QLatin1String(near)), nullptr) << near;
  // For an unknown code, reading gives the text "0" and writing gives -1, so only the write
  // reports the miss.
  EXPECT_EQ(m.ShowValue(QStringLiteral("F9-99"), 1), QStringLiteral("0"));
  EXPECT_EQ(m.WriteValue(QStringLiteral("F9-99"), 1, 1), -1);
}

// ---- next, skip, the wrap and text 662 ------------------------------------------------------

TEST_F(WNTest, NextSkipWrapAndTheStepIndex) {
  CWNFastDebug* w = Open();
  ASSERT_EQ(w->StepCount(), 12);
  EXPECT_EQ(w->CurrentStep(), 0);
  Next();  // nothing loaded yet
  EXPECT_EQ(Boxes(), std::vector<int>{614});
  EXPECT_EQ(w->CurrentStep(), 0);
  // A refused step-button click: next and skip go on from the step shown.
  StepButton(4);
  EXPECT_EQ(w->CurrentStep(), 0);
  // Both values have to stay at 0. Had the index moved to 4 with the refused click, the skip below
  // would land on step 5 instead of step 1.
  EXPECT_EQ(w->StepIndex(), 0);
  Skip();
  EXPECT_EQ(w->CurrentStep(), 1);
  // Skip asks nothing, so it walks on to step 11 although nothing was loaded; one more skip wraps
  // to step 0.
  for (int s = 2; s < 12; ++s) {
    Skip();
    EXPECT_EQ(w->CurrentStep(), s);
  }
  Skip();  // the wrap
  EXPECT_EQ(w->CurrentStep(), 0);
  for (int s = 0; s < 12; ++s) EXPECT_NE(w->StepPage(s), nullptr) << "visited pages stay: " << s;
  // Steps 4, 5 and 7 use the same page class but must be separate objects, or what is entered on
  // one step would show up on another.
  EXPECT_NE(Page<CWNBasePage>(4), Page<CWNBasePage>(5));
  EXPECT_NE(Page<CWNBasePage>(5), Page<CWNBasePage>(7));
  EXPECT_EQ(Page<CWNVFRunDlg>(6)->Module(), 5);
}

TEST_F(WNTest, NextOnAStepWithoutPageShows662) {
  CWNFastDebug* w = Open();
  // Operation 16 changes the current step but not the page, unlike operation 18 used by Go(). Next
  // then has no page to ask and must stay where it is.
  SendMessage(HWND(w), WM_FASTDEBUG_OPER, 16, 5);  // makes step 5 current without its page
  Pump();
  ClearBoxes();
  Next();
  EXPECT_EQ(Boxes(), std::vector<int>{662});
  EXPECT_EQ(w->CurrentStep(), 5);
}

// ---- step 0 ----------------------------------------------------------------------------------

TEST_F(WNTest, StepZeroLoadsAndGuardsItsSwitch) {
  CWNFastDebug* w = Open();
  auto* src = Page<CWNParamSrc>(0);
  ASSERT_NE(src, nullptr);
  // These values exist only on the bus, so finding them in the codes afterwards proves that the
  // load read them from the modules.
  bus->Set(1, 0xF008, 1234);
  bus->Set(4, 0x7001, 5400);
  // One refused register must not end the load: the values of module 4 still arrive and only this
  // code is listed as not read.
  bus->Refuse(2, 0xF10B);  // F1-11 of module 2
  src->SelectSource(1);
  Press(src, CWNParamSrc::kLoad);
  // The load runs on a worker, so its results may be checked only once the page is no longer busy.
  ASSERT_TRUE(WaitFor([&] { return !src->Busy(); }));
  EXPECT_EQ(Code(1, "F0-08")->GetCurValue(), 1234u);
  EXPECT_EQ(Code(4, "U0-01")->GetCurValue(), 5400u);
  EXPECT_EQ(src->NotRead(), QStringList{QStringLiteral("2:F1-11")}) << "the codes not read are named";
  EXPECT_EQ(Boxes().back(), 43001);
  // The source changed after the load: asked; no keeps the step.
  src->SelectSource(2);
  ClearBoxes();
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  Next();
  EXPECT_EQ(Boxes(), std::vector<int>{615});
  EXPECT_EQ(w->CurrentStep(), 0);
  // Yes goes on with the data already loaded, so the selection has to return to source 1, which
  // that data came from.
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  Next();
  EXPECT_EQ(w->CurrentStep(), 1);
  EXPECT_TRUE(src->Radio(CWNParamSrc::kFromDrive)->isChecked()) << "the loaded source is selected again";
}

TEST_F(WNTest, ClosingDuringALoadJoinsTheWorker) {
  Open();
  auto* src = Page<CWNParamSrc>(0);
  src->SelectSource(2);
  // The close follows the click without waiting, so the worker may still be running. The test
  // passes if closing neither hangs nor crashes and the later Pump() finds nothing addressed to
  // the deleted page.
  Press(src, CWNParamSrc::kLoad);
  host->Close();  // cancels and joins; nothing left to post to a page that is gone
  Pump();
  SUCCEED();
}

// ---- thresholds ---------------------------------------------------------------------------------

TEST_F(WNTest, Thresholds) {
  // Each pair lies on both sides of a limit: 20043 brings up the question of step 8 and 20044 does
  // not; for step 3 the change falls between 10087 and 10088.
  const struct {
    int step;
    const char* code;
    int module;
    unsigned value;
    int box;  // -1: none
  } cases[] = {
      {8, "U0-00", 4, 20043, 590},
      {8, "U0-00", 4, 20044, -1},
      {3, "U0-00", 4, 10087, 634},
      {3, "U0-00", 4, 10088, -1},
  };
  CWNFastDebug* w = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("step %1 value %2").arg(c.step).arg(c.value).toStdString());
    Go(c.step);
    SetCur(c.module, c.code, c.value);
    ClearBoxes();
    // Yes is queued for the silent cases too; the empty box list then shows that nothing was
    // asked. Either way the wizard moves one step on.
    CMessageBoxService::Instance()->PushAnswer(IDYES);
    Next();
    EXPECT_EQ(Boxes(), c.box < 0 ? std::vector<int>{} : std::vector<int>{c.box});
    EXPECT_EQ(w->CurrentStep(), c.step + 1);
  }
  // Step 8, answered no: stays.
  Go(8);
  // 100 is far below the limit of step 8, so the question appears, and No must hold the step.
  SetCur(4, "U0-00", 100);
  ClearBoxes();
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  Next();
  EXPECT_EQ(w->CurrentStep(), 8);
  // The identification asks while "30-00" reads 5.
  Go(4);
  auto* id = static_cast<CWNParamDlg*>(Page<CWNBasePage>(4)->Sub(1));
  // CanSwitch() is called directly, so that only this sub-page's answer counts. Value 5 with No
  // gives 0; with value 4 no question comes and it gives 1.
  w->Modules().Find(1, QStringLiteral("30-00"))->SetCurValue(5);
  ClearBoxes();
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  EXPECT_EQ(id->CanSwitch(), 0);
  EXPECT_EQ(Boxes(), std::vector<int>{609});
  w->Modules().Find(1, QStringLiteral("30-00"))->SetCurValue(4);
  EXPECT_EQ(id->CanSwitch(), 1);
}

// ---- golden write sequences ----------------------------------------------------------------

TEST_F(WNTest, VfRunWritesTheShownValuesThenRuns) {
  Open();
  Go(6);  // module 5
  auto* vf = Page<CWNVFRunDlg>(6);
  // Kept for the check after the run: both modules have an F0-08, and the run of module 5 must not
  // change the one of module 1.
  const unsigned f008of1 = Code(1, "F0-08")->GetCurValue();
  // The texts go out as whole numbers without the decimal point: "5.00" becomes 500 in F0-08,
  // "200.0" becomes 2000 in F1-01 and "50.00" becomes 5000 in F1-04.
  SetText(vf, 2420, QStringLiteral("5.00"));
  SetText(vf, 2640, QStringLiteral("10"));
  SetText(vf, 2633, QStringLiteral("200.0"));
  SetText(vf, 2634, QStringLiteral("370.0"));
  SetText(vf, 2635, QStringLiteral("1460"));
  SetText(vf, 2636, QStringLiteral("380"));
  SetText(vf, 2638, QStringLiteral("50.00"));
  SetText(vf, 2637, QStringLiteral("1024"));
  Press(vf, CWNVFRunDlg::kNegative);
  Press(vf, CWNVFRunDlg::kSuppressOn);
  Press(vf, CWNVFRunDlg::kRun);
  // The order is part of the check: the run command comes last, so the motor never starts on
  // values that have not been written yet.
  const std::vector<std::string> expected = {"5:f101=2000", "5:f103=3700", "5:f105=1460", "5:f102=380",
                                             "5:f104=5000", "5:f116=1024", "5:f119=1",    "5:f12c=1",
                                             "5:f12d=10",   "5:f008=500",  "5:2000=1"};
  EXPECT_EQ(bus->Lines(), expected);
  EXPECT_EQ(Code(1, "F0-08")->GetCurValue(), f008of1) << "module 5's values never land in module 1's codes";
  Press(vf, CWNVFRunDlg::kRun);  // running: a second press writes nothing
  EXPECT_EQ(bus->Log().size(), expected.size());
}

TEST_F(WNTest, AFailedParameterWriteKeepsTheMotorStill) {
  Open();
  Go(4);
  auto* vf = static_cast<CWNVFRunDlg*>(Page<CWNBasePage>(4)->Sub(0));
  // Only the frequency write fails; the run register itself would accept a command. Its absence
  // from the log therefore shows that the page held the start back.
  bus->Refuse(1, 0xF008);
  Press(vf, CWNVFRunDlg::kRun);
  for (const auto& wr : bus->Log()) EXPECT_NE(wr.address, kRun);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), 43003);
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().back().text.contains("F0-08"));
  EXPECT_FALSE(vf->Running());
}

TEST_F(WNTest, AiCurveWriteFollowsTheDisplayFormat) {
  CWNFastDebug* w = Open();
  Go(9);
  auto* ai = Page<CWNAnalogDlg>(9);
  auto* sub = ai->Sub(2);
  // Set before ShowCurve(), which fills the fields from the codes. This field is not edited, so
  // writing the curve must give 250 back unchanged, without a rounding loss.
  Code(2, "F2-33")->SetCurValue(250);
  sub->ShowCurve(0);
  SetText(sub, 2632, QStringLiteral("2.50"));  // the minimum input, two decimals
  (void)w;
  const QStringList failed = sub->WriteCurve();
  EXPECT_TRUE(failed.isEmpty());
  const std::vector<std::string> lines = bus->Lines();
  // Each input has a curve of eight codes: AI1 starts at F2-31 (0x1f), AI2 eight further on at
  // F2-39 (0x27).
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "2:f21f=250");  // F2-31 := "2.50"
  EXPECT_EQ(lines[2], "2:f221=250");  // F2-33 unchanged text, unchanged value
  // AI2 takes its own codes.
  bus->ClearLog();
  // Changing the input must also change the codes behind the fields; otherwise the second write
  // would go to the curve of AI1 again.
  dynamic_cast<QComboBox*>(GetDlgItem(sub, CWNAnalogSub::kAiCombo))->setCurrentIndex(1);
  sub->WriteCurve();
  EXPECT_EQ(bus->Lines().front().substr(0, 6), "2:f227");  // F2-39
}

TEST_F(WNTest, TerminalWordsAndStepTenApply) {
  Open();
  Go(10);
  auto* dig = Page<CWNDigitDlg>(10);
  auto* sub = dig->Sub(1);
  // The decimal digits serve as bits, lowest digit first: 10101 lights lamps 0, 2 and 4. The
  // outputs follow from lamp 5, so 10 in U0-15 lights lamp 6 and leaves 5 dark.
  SetCur(1, "U0-14", 10101);
  SetCur(1, "U0-15", 10);
  // The lamps follow the codes only at the next poll, hence the wait; the dark lamps are checked
  // after it, when the words have been shown.
  ASSERT_TRUE(WaitFor([&] { return sub->Lit(0) && sub->Lit(2) && sub->Lit(4); }));
  EXPECT_FALSE(sub->Lit(1));
  EXPECT_FALSE(sub->Lit(3));
  EXPECT_TRUE(sub->Lit(6)) << "DO2";
  EXPECT_FALSE(sub->Lit(5));
  // DI2 and DI4 on their second valid mode.
  for (int i : {1, 3}) {
    // The list is opened before an entry is picked, as a user would do it.
    sub->DropDown(CWNDigitSub::kDiMode[i]);
    dynamic_cast<QComboBox*>(GetDlgItem(sub, CWNDigitSub::kDiMode[i]))->setCurrentIndex(1);
  }
  // DI3's function: the third option (value 2) after the list was opened.
  sub->DropDown(CWNDigitSub::kDiFunc[2]);
  dynamic_cast<QComboBox*>(GetDlgItem(sub, CWNDigitSub::kDiFunc[2]))->setCurrentIndex(2);
  bus->ClearLog();
  EXPECT_TRUE(sub->Apply().isEmpty());
  // F2-10 packs the input modes into decimal digits, DI1 in the ones: DI2 and DI4 on mode 1 give
  // 1010. F2-02 carries the 2 chosen for DI3.
  const std::vector<std::string> expected = {"1:f20a=1010", "1:f200=0", "1:f201=0",    "1:f202=2", "1:f203=0",
                                             "1:f204=0",    "1:f30e=0", "1:f300=0",    "1:f301=0", "1:f302=0",
                                             "1:f303=0",    "1:f304=0", "1:f209=1000", "1:f002=1"};
  EXPECT_EQ(bus->Lines(), expected);
}

TEST_F(WNTest, StepElevenAppliesInBothModes) {
  Open();
  Go(11);
  auto* busPage = Page<CWNBusSetDlg>(11);
  ASSERT_EQ(busPage->Mode(), 1);
  // Profibus-DP: PZD3 <- F0-08 on module 1.
  busPage->Profibus(1)->m_WriteList[0] = Code(1, "F0-08");
  SetText(busPage->Profibus(1), 2627, QStringLiteral("7"));
  SetText(busPage->Profibus(1), 2629, QStringLiteral("1.5"));
  // On this page CanSwitch() does the writing itself, so leaving the step is what applies the
  // settings.
  EXPECT_EQ(busPage->CanSwitch(), 1);
  std::vector<std::string> lines = bus->Lines();
  // One mode write for each of the five modules comes first, then 22 writes per module: 5 + 110 =
  // 115. The 22 fit FA-08, FA-10 and the twenty codes FA-20 to FA-39.
  ASSERT_EQ(lines.size(), 5u + 5u * 22u);  // every module of the device, the auxiliary drive too
  for (int m = 0; m < 5; ++m)
    EXPECT_EQ(lines[static_cast<size_t>(m)], QStringLiteral("%1:fa0b=0").arg(m + 1).toStdString());
  EXPECT_EQ(lines[5], "1:fa08=7");
  EXPECT_EQ(lines[6], "1:fa0a=15");
  // F0-08 has the address 0xF008, which is 61440 + 8 = 61448 in decimal.
  EXPECT_EQ(lines[7], "1:fa14=61448") << "FA-20 := the address of F0-08";
  EXPECT_EQ(lines[8], "1:fa15=0");
  // Modbus.
  bus->ClearLog();
  busPage->SetMode(0);
  SetText(busPage->Modbus(1), 2627, QStringLiteral("9"));
  SetText(busPage->Modbus(1), 2628, QStringLiteral("3"));
  SetText(busPage->Modbus(1), 2629, QStringLiteral("2.0"));
  EXPECT_EQ(busPage->CanSwitch(), 1);
  lines = bus->Lines();
  // Two writes per module come first (FA-06 and FA-07), then three per module (FA-08 to FA-10): 10
  // + 15 = 25, with no PZD entries in this mode.
  ASSERT_EQ(lines.size(), 10u + 15u);
  EXPECT_EQ(lines[0], "1:fa06=0");
  EXPECT_EQ(lines[1], "1:fa07=0");
  EXPECT_EQ(lines[10], "1:fa08=9");
  EXPECT_EQ(lines[11], "1:fa09=3");
  EXPECT_EQ(lines[12], "1:fa0a=20");
}

// What the pages call a module is what the project calls it, and the
// fieldbus step has a button for each of the device's modules.
TEST_F(WNTest, PagesNameTheProjectsModules) {
  const QStringList names = {"WN-M_1_Hoist", "WN-M_2_Crowd", "WN-M_3_Return", "WN-M_4_Rectifier", "WN-M_5_Aux"};
  Open();
  // Step 12: one button per module, labelled with its name; a click shows
  // that module's settings, and Next writes what was entered there.
  Go(11);
  // The comments in this test count steps from one, as the user does, while the code counts from
  // zero: step 12 is index 11.
  auto* busPage = Page<CWNBusSetDlg>(11);
  ASSERT_NE(busPage, nullptr);
  for (int m = 1; m <= 5; ++m) {
    auto* b = dynamic_cast<CZelkButton*>(GetDlgItem(busPage, ModuleButton(m)));
    ASSERT_NE(b, nullptr) << "module " << m << " has no button";
    EXPECT_EQ(b->text(), names[m - 1]);
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << "the name fits its button";
  }
  // The settings of only one module are visible at a time, so showing module 5 must hide those of
  // module 1.
  Press(busPage, ModuleButton(5));
  ASSERT_NE(busPage->Profibus(5), nullptr);
  EXPECT_TRUE(busPage->Profibus(5)->isVisible());
  EXPECT_FALSE(busPage->Profibus(1)->isVisible());
  SetText(busPage->Profibus(5), 2627, QStringLiteral("12"));
  bus->ClearLog();
  Next();
  const std::vector<std::string> lines = bus->Lines();
  // Searched for rather than indexed, because the order of the writes is covered by the test above
  // and does not matter here.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "5:fa08=12"), lines.end()) << "the auxiliary drive's station";

  // Step 4: the rectifier's frequency read-out says it is a frequency.
  Go(3);
  auto* noLoad = Page<WNVoidTest_Step3>(3);
  ASSERT_NE(noLoad, nullptr);
  EXPECT_EQ(noLoad->Text(0x3104), LanText(630) + QStringLiteral(" (Hz):"));
  EXPECT_EQ(LanText(630), QStringLiteral("Running frequency"));

  // Step 5 names the module its runs start, and its run starts that module.
  Go(4);
  auto* motor = Page<CWNBasePage>(4);
  ASSERT_NE(motor, nullptr);
  EXPECT_TRUE(motor->Text(CWNBasePage::kModuleName).contains(names[CWNBasePage::kModule - 1]));
  bus->ClearLog();
  Press(motor->Sub(0), CWNVFRunDlg::kRun);
  ASSERT_FALSE(bus->Log().empty());
  // The run command is the last write, so the final log entry tells which module was really
  // started; it must be the one named on the page.
  EXPECT_EQ(bus->Log().back().module, CWNBasePage::kModule);
  EXPECT_EQ(bus->Log().back().address, kRun);
}

TEST_F(WNTest, PzdDialogAndParameterTree) {
  CWNFastDebug* w = Open();
  // The dialog works on the caller's array of ten pointers and may change it only on Ok(); a null
  // entry means nothing is assigned.
  CFunCode* list[10] = {};
  {
    CWNPzdSet dlg(&w->Modules(), list, 1, host.get());
    dlg.Create();
    dlg.Choose(0, QStringLiteral("F0-08"));
    // A bare group name is not a code, so this entry stays empty instead of taking the first code
    // of the group.
    dlg.Choose(1, QStringLiteral("F0"));  // no such parameter: empty
    dlg.Cancel();
  }
  EXPECT_EQ(list[0], nullptr) << "cancel leaves the list";
  {
    CWNPzdSet dlg(&w->Modules(), list, 1, host.get());
    dlg.Create();
    dlg.Choose(0, QStringLiteral("F0-08"));
    dlg.Ok();
  }
  // The list holds the project's own code object, not a copy, so pointers can be compared.
  EXPECT_EQ(list[0], Code(1, "F0-08"));
  // The tree by user level: FA-38 and FA-39 (level 2) and AF-15 need level 2.
  const int level = CSingleton<CUserInterface>::Instance()->GetCurUserLimit();
  CWNFCodeWnd tree(&w->Modules(), 1, host.get());
  tree.Create();
  QStringList groups;
  int codes = 0;
  for (int i = 0; i < tree.Tree()->topLevelItemCount(); ++i) {
    groups << tree.Tree()->topLevelItem(i)->text(0).section(' ', 0, 0);
    codes += tree.Tree()->topLevelItem(i)->childCount();
  }
  // Access levels of the sample: AF-15, FA-38, FA-39 at 2; F1-08 .. F1-12 at 1; the rest 0.
  // The sample's 85 codes: the 84 the wizard names and the monitor's fault code U0-30.
  constexpr int kCodes = 85;
  // Level 0 hides eight codes and shows 77, level 1 hides three and shows 82, and level 2 or more
  // shows all 85. A negative level shows none.
  const int expected = level < 0 ? 0 : level < 1 ? kCodes - 3 - 5 : level < 2 ? kCodes - 3 : kCodes;
  EXPECT_EQ(codes, expected) << "user level " << level;
  if (level < 2) {
    EXPECT_FALSE(groups.contains("AF")) << "a group whose codes are all hidden is not shown";
  }
  // With a negative level the tree is empty, and the item lookups below would return null.
  if (level < 0) return;
  tree.Select(tree.Tree()->topLevelItem(0));
  EXPECT_TRUE(tree.Chosen().isEmpty()) << "a group is not a parameter";
  ClearBoxes();
  tree.Ok();
  EXPECT_EQ(Boxes(), std::vector<int>{600});
  // The first child of the first group is a real parameter, so now its number is returned.
  tree.Select(tree.Tree()->topLevelItem(0)->child(0));
  EXPECT_EQ(tree.Chosen(), QStringLiteral("A0-00"));
}

// ---- motion safety ----------------------------------------------------------------------------

enum class Exit { StopButton, SubPage, NextStep, SkipStep, StepButton, Op18, Close, LinkLoss, StepEightStop };

// One way of moving a motor or switching an output. The start button must write something other
// than `stopValue` to `address` of `module`, and every stop must write exactly `stopValue` there.
struct RunCase {
  const char* name;
  int step;
  int sub;  // sub-page of a motor step, -1 for none
  int module;
  unsigned address;
  unsigned stopValue;
  int startButton;
  int stopButton;
  bool carried;  // outlives its step
};

// Only the rectifier run is carried, because later steps need it running; the other five have to
// end as soon as their step or sub-page is left.
const RunCase kRuns[] = {
    {"circuit check", 1, -1, 4, kCheck, 0, WNCircleCheck_Step1::kStart, WNCircleCheck_Step1::kStop, false},
    {"rectifier", 3, -1, 4, kRun, 5, WNVoidTest_Step3::kRun, WNVoidTest_Step3::kStop, true},
    {"V/F module 1", 4, 0, 1, kRun, 5, CWNVFRunDlg::kRun, CWNVFRunDlg::kStop, false},
    {"V/F module 5", 6, -1, 5, kRun, 5, CWNVFRunDlg::kRun, CWNVFRunDlg::kStop, false},
    {"identification", 4, 1, 1, kRun, 5, CWNParamDlg::kStart, CWNParamDlg::kStop, false},
    {"FVC", 4, 2, 1, kRun, 5, CWNFVCDlg::kRun, CWNFVCDlg::kStop, false},
};

const char* ExitName(Exit e) {
  switch (e) {
    case Exit::StopButton: return "stop button";
    case Exit::SubPage: return "sub-page";
    case Exit::NextStep: return "next";
    case Exit::SkipStep: return "skip";
    case Exit::StepButton: return "step button";
    case Exit::Op18: return "operation 18";
    case Exit::Close: return "close";
    case Exit::LinkLoss: return "link loss";
    case Exit::StepEightStop: return "step 8 stop";
  }
  return "";
}

class MotionSafety : public WNTest {
 protected:
  // Returns the widget that holds the start and stop buttons. A sub-page is shown first, since
  // Press() accepts only visible buttons.
  QWidget* RunPage(const RunCase& r) {
    if (r.sub < 0) return W()->StepPage(r.step);
    auto* base = Page<CWNBasePage>(r.step);
    base->ShowSub(r.sub);
    Pump();
    return base->Sub(r.sub);
  }
  // Takes the monitor count of each code of all five modules. Equal maps before and after a wizard
  // mean that each monitor it registered was released again.
  std::map<std::pair<int, unsigned>, int> MonitorCounts() {
    std::map<std::pair<int, unsigned>, int> counts;
    for (int m = 1; m <= 5; ++m) {
      for (CFunCode* c : *Set(m)->GetFunCodeVectorPtr()) counts[{m, c->regAddr}] = c->GetMonitorVarValue();
    }
    return counts;
  }
};

TEST_F(MotionSafety, EveryExitPathStopsEveryRun) {
  const Exit exits[] = {Exit::StopButton, Exit::SubPage, Exit::NextStep, Exit::SkipStep,     Exit::StepButton,
                        Exit::Op18,       Exit::Close,   Exit::LinkLoss, Exit::StepEightStop};
  // Taken before the first wizard opens, so it is the state that every close must restore.
  const auto before = MonitorCounts();
  for (const RunCase& r : kRuns) {
    for (Exit e : exits) {
      // Of the 54 pairs, 46 are run: sub-page changes exist for only three runs, and the stop on
      // step 8 concerns only the carried one.
      if (e == Exit::SubPage && r.sub < 0) continue;
      if (e == Exit::StepEightStop && !r.carried) continue;
      SCOPED_TRACE(std::string(r.name) + " / " + ExitName(e));
      // A new bus gives each pair an empty log and clock, and no leftovers of an earlier link
      // loss. It must be made before Open(), which passes it to the wizard.
      bus = std::make_shared<FakeBus>();
      // 20044 is above the limits of both step 3 and step 8, so neither page holds up the exit
      // with a question.
      SetCur(4, "U0-00", 20044);  // no questions on the way
      Open();
      Go(r.step);
      QWidget* page = RunPage(r);
      ClearBoxes();
      Press(page, r.startButton);
      const auto started = bus->Log();
      ASSERT_FALSE(started.empty());
      EXPECT_EQ(started.back().address, r.address);
      EXPECT_NE(started.back().value, r.stopValue);
      // Cleared after the start was checked, so that what is counted below was written by the exit
      // alone.
      bus->ClearLog();
      const qint64 exitAt = bus->Now();
      bool expectStop = true;
      switch (e) {
        case Exit::StopButton: Press(page, r.stopButton); break;
        // Any other sub-page will do: from the first to the second, from the rest back to the
        // first.
        case Exit::SubPage: Page<CWNBasePage>(r.step)->ShowSub(r.sub == 0 ? 1 : 0); break;
        case Exit::NextStep:
          CMessageBoxService::Instance()->PushAnswer(IDYES);
          Next();
          // Leaving the step must not end a carried run, so here no stop is expected; the stop on
          // closing is checked further down.
          expectStop = !r.carried;
          break;
        case Exit::SkipStep:
          Skip();
          expectStop = !r.carried;
          break;
        case Exit::StepButton:
          // The target has to differ from the step of the run, or the click would not leave it.
          StepButton(r.step == 8 ? 9 : 8);
          expectStop = !r.carried;
          break;
        case Exit::Op18:
          Go(r.step == 9 ? 10 : 9);
          expectStop = !r.carried;
          break;
        case Exit::Close: host->Close(); break;
        case Exit::LinkLoss:
          // The link check is called directly instead of waiting for its timer. The first stop
          // attempt fails on the dead link and must be kept for later.
          bus->SetOnline(false);
          W()->WatchLink();
          EXPECT_TRUE(bus->Log().empty()) << "offline: the stop is attempted, nothing reaches the bus";
          EXPECT_FALSE(Boxes().empty()) << "the page says the run stopped";
          bus->SetOnline(true);
          // The first check after the link returns has to deliver the stop. The second proves that
          // it is sent once and not again at each check, since exactly one stop is expected.
          W()->WatchLink();
          W()->WatchLink();
          break;
        case Exit::StepEightStop:
          // Moving to step 8 must leave the run alone and its stop button must end it. A stop on
          // the way as well would make two and fail the count.
          Go(8);
          Press(W()->StepPage(8), CWNConvertDlg::kStop);
          break;
      }
      Pump();
      const auto log = bus->Log();
      int stops = 0, starts = 0;
      for (const auto& w : log) {
        // Any value other than the stop value counts as a start, so a restart during the exit is
        // caught whatever it writes.
        if (w.module == r.module && w.address == r.address) (w.value == r.stopValue ? stops : starts)++;
        // Both times come from the clock of the same bus; a stop may take at most one second from
        // the exit.
        if (w.module == r.module && w.address == r.address && w.value == r.stopValue) {
          EXPECT_LE(w.ms - exitAt, 1000);
        }
      }
      EXPECT_EQ(starts, 0) << "no run without a press";
      EXPECT_EQ(stops, expectStop ? 1 : 0);
      if (!expectStop) {
        // The carried run ends with the wizard.
        host->Close();
        // The log still begins at the exit and held no stop until now, so a count of one means
        // that closing sent exactly one.
        int closing = 0;
        for (const auto& w : bus->Log())
          if (w.module == r.module && w.address == r.address && w.value == r.stopValue) ++closing;
        EXPECT_EQ(closing, 1);
      }
      // For runs already closed above this does nothing. The host itself stays and takes the next
      // wizard.
      host->Close();
      const size_t after = bus->Log().size();
      Pump();
      EXPECT_EQ(bus->Log().size(), after) << "nothing is written after the wizard closed";
      EXPECT_TRUE(MonitorCounts() == before) << "every monitor count is back";
    }
  }
}

TEST_F(MotionSafety, AStartWhoseReplyFailedIsStillStopped) {
  Open();
  Go(4);
  auto* vf = static_cast<CWNVFRunDlg*>(Page<CWNBasePage>(4)->Sub(0));
  // Only the run register is refused, so the parameters go through and the start command itself
  // fails.
  bus->Refuse(1, kRun);
  Press(vf, CWNVFRunDlg::kRun);
  EXPECT_FALSE(vf->Running());
  EXPECT_EQ(Boxes().back(), 623);
  // The reply was lost, the motor may run: leaving the step stops it.
  auto fresh = std::make_shared<FakeBus>();
  // A bus that accepts everything replaces the first one, so the stop can arrive and the log shows
  // only what leaving the step writes.
  W()->Modules().UseLink(fresh);
  Skip();
  // The stop must depend on a start having been tried, not on Running(), which is false here.
  // Nothing but the stop may be written.
  ASSERT_EQ(fresh->Lines(), std::vector<std::string>{"1:2000=5"});
}

}  // namespace

namespace {

// Every step and the PZD dialogs, as a user sees them.
TEST_F(WNTest, Screenshots) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  const auto save = [](QWidget* w, const QString& name) {
    // The output folder macro has to be a string literal, because it is joined to the file name at
    // compile time.
    const QString path = QStringLiteral(ZELK_TEST_OUTPUT_DIR "/wizard-wn-%1.png").arg(name);
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
  };
  CWNFastDebug* w = Open();
  for (int s = 0; s < CWNFastDebug::kSteps; ++s) {
    // Go() asks no page, so all twelve steps can be shown without a load or an answer, and it
    // handles pending events before the picture is taken.
    Go(s);
    // Two digits, so that step02 sorts before step10.
    save(w, QStringLiteral("step%1").arg(s, 2, 10, QLatin1Char('0')));
  }
  // The first entry is filled and the other nine are null, so the picture shows an assigned and an
  // empty PZD row.
  CFunCode* list[10] = {Code(1, "F0-08")};
  // The dialog lives on the stack although it has a parent. It is destroyed before the host and
  // takes itself off the host's child list, so it is not deleted twice.
  CWNPzdSet pzd(&w->Modules(), list, 1, host.get());
  pzd.Create();
  pzd.show();
  Pump();
  save(&pzd, QStringLiteral("pzd"));
  CWNFCodeWnd tree(&w->Modules(), 1, host.get());
  tree.Create();
  tree.show();
  Pump();
  save(&tree, QStringLiteral("pzd-codes"));
}

}  // namespace
