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
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "benchsupport.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modepages.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "servopages.h"
#include "sheetbridge/msexcelhelper.h"

namespace {

using trialrunbench::PairedTimes;
using trialrunbench::Seconds;

const QString kServo = QStringLiteral("QS7_1");

struct Bench : trialrunbench::SampleHost {
  std::unique_ptr<CTabContainer> tables;
  std::unique_ptr<CSiFuTiaoShiStep_1> step1;
  std::vector<CFunCode*> tableCodes;
  std::vector<QLineEdit*> edits;
  QTemporaryDir dir;
  QString csv;
  _DeviceModel model;

  Bench() {
    CLogicManage* logic = trialrunbench::LoadSample(folder, QStringLiteral("ServoBench"));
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
trialrunbench::LazyFixture<Bench> g_bench;
Bench& Fix() { return g_bench.Get(); }

void BM_PositionTables(benchmark::State& state) {
  Bench& b = Fix();
  trialrunbench::RunPairedTurns(
      state, [&](unsigned turn) { b.Change(turn); },
      [&] {
        for (CFastDebugPageBase* sub : b.tables->m_SubPages) {
          sub->ShowBindings();
          sub->StoreBindings();
        }
      },
      [&] {
        for (std::size_t i = 0; i < b.edits.size(); ++i) {
          b.edits[i]->setText(b.tableCodes[i]->GetFCodeShowValue(0));
          b.tableCodes[i]->SetAmendValueByShow(b.edits[i]->text());
        }
      },
      "tables_us", "plain_us");
}
BENCHMARK(BM_PositionTables)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_Import(benchmark::State& state) {
  Bench& b = Fix();
  CMSExcelHelper excel;
  PairedTimes times;
  for (auto _ : state) {
    const double ours = Seconds([&] { b.step1->ImportFile(b.csv); });
    std::map<QString, QString> values;
    const double plain = Seconds([&] { excel.ReadIntegrationDataFromCSV(b.csv, b.model, values); });
    if (values.size() < 200) {
      state.SkipWithError("the file holds too few codes");
      break;
    }
    times.Add(ours, plain);
  }
  times.Report(state, "import_us", "read_us", 1e6);
}
BENCHMARK(BM_Import)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  return trialrunbench::RunBenchmarks(argc, argv, [] { g_bench.Reset(); },
                                      {{"BM_PositionTables", "tables against a plain loop", 2},
                                       {"BM_Import", "import against the bare CSV read", 1.5}});
}
