// The servo wizard's bindings and its parameter import, each against a plain
// reference measured in the same process:
//  - BM_PositionTables: showing and storing the 64 bindings of the position
//    tables (four tables of sixteen segments) against a loop through 64 line
//    edits that sets each from GetFCodeShowValue and stores it back with
//    SetAmendValueByShow. Counter "ratio" (tables / loop, the median of turns
//    that run both), target at most 2.
//  - BM_Import: importing a parameter CSV file of the 221 codes the import
//    takes (read, checked, made pending) against
//    CMSExcelHelper::ReadIntegrationDataFromCSV of the same file alone.
//    Counter "ratio", target at most 1.5.
// Run: scripts/bench trialrun (the ServoBench sample, offscreen windows).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "certificate/userinterface.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modepages.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "projectcore/tests/programfolder.h"
#include "servopages.h"
#include "sheetbridge/msexcelhelper.h"
#include "winui/msgbox.h"

namespace {

const QString kServo = QStringLiteral("QS7_1");
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

struct Bench {
  projecttest::ProgramFolder folder{false, false};
  QWidget host;
  std::unique_ptr<CTabContainer> tables;
  std::unique_ptr<CSiFuTiaoShiStep_1> step1;
  std::vector<CFunCode*> tableCodes;
  std::vector<QLineEdit*> edits;
  QTemporaryDir dir;
  QString csv;
  _DeviceModel model;

  Bench() {
    CMessageBoxService::Instance()->SetScripted(true);
    CSingleton<CUserInterface>::Instance()->InitUserXmlInfo();
    folder.CopySample("ServoBench");
    CLogicManage* logic = CSingleton<CLogicManage>::Instance();
    logic->LoadProjFile("./projects/ServoBench/ServoBench.inx");
    IGetDeviceInfo* info = logic->GetIDeviceInterface()->CreateIGetDeviceInfo(kServo);
    CFunCodeInterface* set = info->GetFunCodeInterface(kServo, -1);
    host.resize(1300, 700);
    tables = std::make_unique<CTabContainer>(PositionTables());
    tables->m_strDevice = kServo;
    tables->CreatePage(2013, &host);
    tables->setGeometry(0, 0, 1200, 420);
    // The reference: 64 line edits on the same codes.
    for (const CTabContainer::Table& t : PositionTables().tables) {
      for (int s = 1; s <= CTabContainer::kSegments; ++s) {
        tableCodes.push_back(set->GetFunCodePtrByNum(CTabContainer::SegmentNumber(t, s)));
        auto* e = new QLineEdit(&host);
        e->setGeometry(20 + 150 * (static_cast<int>(edits.size()) % 8), 450 + 26 * (static_cast<int>(edits.size()) / 8),
                       140, 24);
        edits.push_back(e);
      }
    }
    host.show();
    QApplication::processEvents();
    // A parameter CSV of the import's codes.
    info->GetDeviceModel(model, kServo, -1);
    std::vector<CFunCode*> importable;
    for (const QString& number : trialrun::ImportCodeSet())
      if (CFunCode* c = set->GetFunCodePtrByNum(number)) importable.push_back(c);
    csv = dir.filePath("servo.csv");
    CMSExcelHelper().WriteIntegrationDataToCSV(csv, kServo, model, &importable);
    step1 = std::make_unique<CSiFuTiaoShiStep_1>();
    step1->m_strDevice = kServo;
    step1->CreatePage(CSiFuTiaoShiStep_1::kTemplate, &host);
  }
  // Every table code's pending value moved on, so every turn shows new texts.
  void Change(unsigned turn) {
    for (CFunCode* c : tableCodes) c->SetAmendValue(c->SignToUnsign(static_cast<int>(1 + turn % 100)));
  }
};

// Made after the application and freed before it goes (main).
std::unique_ptr<Bench> g_bench;
Bench& Fix() {
  if (!g_bench) g_bench = std::make_unique<Bench>();
  return *g_bench;
}

void BM_PositionTables(benchmark::State& state) {
  Bench& b = Fix();
  std::vector<double> ratios, ours, plain;
  unsigned turn = 0;
  for (auto _ : state) {
    b.Change(++turn);
    const auto t0 = Clock::now();
    for (CFastDebugPageBase* sub : b.tables->m_SubPages) {
      sub->ShowBindings();
      sub->StoreBindings();
    }
    const auto t1 = Clock::now();
    b.Change(++turn);
    const auto t2 = Clock::now();
    for (std::size_t i = 0; i < b.edits.size(); ++i) {
      b.edits[i]->setText(b.tableCodes[i]->GetFCodeShowValue(0));
      b.tableCodes[i]->SetAmendValueByShow(b.edits[i]->text());
    }
    const auto t3 = Clock::now();
    const double a = std::chrono::duration<double>(t1 - t0).count();
    const double r = std::chrono::duration<double>(t3 - t2).count();
    ours.push_back(a);
    plain.push_back(r);
    ratios.push_back(a / r);
  }
  state.counters["ratio"] = Median(ratios);
  state.counters["tables_us"] = Median(ours) * 1e6;
  state.counters["plain_us"] = Median(plain) * 1e6;
}
BENCHMARK(BM_PositionTables)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_Import(benchmark::State& state) {
  Bench& b = Fix();
  CMSExcelHelper excel;
  std::vector<double> ratios, ours, plain;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    b.step1->ImportFile(b.csv);
    const auto t1 = Clock::now();
    std::map<QString, QString> values;
    excel.ReadIntegrationDataFromCSV(b.csv, b.model, values);
    const auto t2 = Clock::now();
    if (values.size() < 200) state.SkipWithError("the file holds too few codes");
    const double a = std::chrono::duration<double>(t1 - t0).count();
    const double r = std::chrono::duration<double>(t2 - t1).count();
    ours.push_back(a);
    plain.push_back(r);
    ratios.push_back(a / r);
  }
  state.counters["ratio"] = Median(ratios);
  state.counters["import_us"] = Median(ours) * 1e6;
  state.counters["read_us"] = Median(plain) * 1e6;
}
BENCHMARK(BM_Import)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_bench.reset();
  CSingleton<CLogicManage>::DeleteSingleton();
  return 0;
}
