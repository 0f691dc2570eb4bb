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
#include <map>
#include <memory>
#include <string>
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
constexpr int kLeastCodes = 200;  // of the 221 the file holds: fewer means the read or the import failed

struct Bench : trialrunbench::SampleHost {
  std::unique_ptr<CTabContainer> tables;
  std::unique_ptr<CSiFuTiaoShiStep_1> step1;
  std::vector<CFunCode*> tableCodes;
  std::vector<QLineEdit*> edits;
  QTemporaryDir dir;
  QString csv;
  _DeviceModel model;

  int importable = 0;  // the codes written to the file

  Bench() {
    CLogicManage* logic = trialrunbench::LoadSample(folder, QStringLiteral("ServoBench"));
    if (!Check(logic != nullptr, "the ServoBench sample could not be loaded")) return;
    IDeviceManage* devices = logic->GetIDeviceInterface();
    IGetDeviceInfo* info = devices ? devices->CreateIGetDeviceInfo(kServo) : nullptr;
    CFunCodeInterface* set = info ? info->GetFunCodeInterface(kServo, -1) : nullptr;
    if (!Check(set != nullptr, "the sample's servo QS7_1 has no parameter set")) return;
    host.resize(1300, 700);
    tables = std::make_unique<CTabContainer>(PositionTables());
    tables->m_strDevice = kServo;
    tables->CreatePage(2013, &host);
    tables->setGeometry(0, 0, 1200, 420);
    // The reference: 64 line edits on the same codes.
    for (const CTabContainer::Table& t : PositionTables().tables) {
      for (int s = 1; s <= CTabContainer::kSegments; ++s) {
        CFunCode* code = set->GetFunCodePtrByNum(CTabContainer::SegmentNumber(t, s));
        if (!Check(code != nullptr, "a position table code is missing from the servo's set")) return;
        tableCodes.push_back(code);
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
    std::vector<CFunCode*> importCodes;
    for (const QString& number : trialrun::ImportCodeSet())
      if (CFunCode* c = set->GetFunCodePtrByNum(number)) importCodes.push_back(c);
    importable = static_cast<int>(importCodes.size());
    if (!Check(dir.isValid(), "no temporary folder for the parameter file")) return;
    csv = dir.filePath("servo.csv");
    CMSExcelHelper().WriteIntegrationDataToCSV(csv, kServo, model, &importCodes);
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
  if (!trialrunbench::Ready(state, b)) return;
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

// The import and the bare read of the same file take turns (the read first
// in every other turn); a turn counts only when the read found the file's
// codes and the import took them (-1: it failed).
void BM_Import(benchmark::State& state) {
  Bench& b = Fix();
  if (!trialrunbench::Ready(state, b)) return;
  CMSExcelHelper excel;
  PairedTimes times;
  bool plainFirst = false;
  for (auto _ : state) {
    double ours = 0, plain = 0;
    int imported = -1;
    std::map<QString, QString> values;
    for (int k = 0; k < 2; ++k) {
      if ((k == 0) == plainFirst) {
        values.clear();
        plain = Seconds([&] { excel.ReadIntegrationDataFromCSV(b.csv, b.model, values); });
      } else {
        ours = Seconds([&] { imported = b.step1->ImportFile(b.csv); });
      }
    }
    plainFirst = !plainFirst;
    if (static_cast<int>(values.size()) < kLeastCodes) {
      state.SkipWithError("the file holds too few codes");
      break;
    }
    if (imported < kLeastCodes) {
      const std::string why =
          "the import took " + std::to_string(imported) + " of the file's " + std::to_string(b.importable) + " codes";
      state.SkipWithError(why.c_str());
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
