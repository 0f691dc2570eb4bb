// Pictures of the servo wizard for a person to look at:
// build/test-output/wizard-servo-*.png (every step, the position tables'
// tabs, the control mode in both languages, the summary).
#include <QDir>

#include "wizardfixture.h"

using namespace wizardtest;

namespace {

class Screenshots : public WizardTest {
 protected:
  void Save(QWidget* w, const QString& name) {
    Pump();
    QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
    const QString path = QStringLiteral(ZELK_TEST_OUTPUT_DIR "/wizard-servo-%1.png").arg(name);
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
  }
};

TEST_F(Screenshots, EveryStep) {
  CSiFuTiaoShi* w = OpenServo();
  Save(w, "step1");
  ClickStep(1);
  Save(w, "step2");
  ClickStep(2);
  for (int code : {21, 211, 213, 2131, 22, 226, 2231, 22311, 23, 232}) {
    Shared()->ShowCode(code);
    Save(w, QStringLiteral("step3-%1").arg(code));
  }
  Shared()->ShowCode(21311);
  auto* tables = dynamic_cast<CTabContainer*>(ModePage());
  ASSERT_NE(tables, nullptr);
  for (int k = 0; k < tables->Group().Count(); ++k) {
    Click(tables->Group().m_Pages[static_cast<std::size_t>(k)].m_pTab);
    Save(w, QStringLiteral("pos7-tab%1").arg(k + 1));
  }
  for (int step = 3; step < 6; ++step) {
    ClickStep(step);
    Save(w, QStringLiteral("step%1").arg(step + 1));
  }
  auto* step6 = StepPage<CSiFuTiaoShiStep_6>(5);
  Click(step6->PageButton(CFastDebugPageBase::kNextButton));
  Save(w, "step6-page2");
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  Click(Item(step6, CSiFuTiaoShiStep_6::kSummaryButton));
  ASSERT_NE(step6->SummaryWindow(), nullptr);
  Save(step6->SummaryWindow(), "summary");
}

// The control mode in both languages (Chinese first).
TEST_F(Screenshots, TheControlModeInBothLanguages) {
  ISysLanServices* lan = CSingleton<ISysLanServices>::Instance();
  const int before = lan->GetCurLanguage();
  for (int language : {0, 1}) {
    ASSERT_NE(lan->SetCurLanguage(language), 0);
    Set()->ChangeLanguage(language);  // the codes' names in that language too
    host = std::make_unique<Host>();
    CSiFuTiaoShi* w = OpenServo();
    ClickStep(1);
    Save(w, language ? "step2-eng" : "step2-chs");
    host.reset();
  }
  lan->SetCurLanguage(before);
  Set()->ChangeLanguage(before);
}

}  // namespace
