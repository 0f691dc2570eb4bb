// Loading a parameter set against a bare pugixml parse of the same files, and
// lookups by number and by register address.
//
// The definition is generated: 5,000 codes in 50 groups, every other code with
// an option list of 4 to 8 options, names and option texts in the language
// file. The program prints the ratio of the load to the bare parse, and the
// lookup rates, each against its target, at the end.
//
// The speed of a shared machine changes from one second to the next, often by
// half, so the ratio that is held against the target comes from turns in
// which the load and the bare parse follow each other closely
// (BM_LoadAgainstParse); the ratio of the fastest runs of the separate
// benchmarks is printed beside it.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "log/log.h"
#include "paramcatalog/funcodeinterface.h"
#include "ratioreporter.h"

namespace {

constexpr int kGroups = 50;
constexpr int kCodesPerGroup = 100;  // 5,000 codes
constexpr int kLookups = 4096;       // distinct keys cycled through by the lookup benchmarks

struct Definition {
  QTemporaryDir dir;
  std::string main;
  std::string language;
  std::vector<QString> numbers;
  std::vector<unsigned> addresses;

  Definition() {
    QByteArray m = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FunCodeInf device=\"Bench\" version=\"1.0\">\n";
    QByteArray t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FunCodeText language=\"English\">\n";
    for (int g = 0; g < kGroups; ++g) {
      const QByteArray group = QString("B%1").arg(g, 2, 16, QChar('0')).toUpper().toUtf8();
      m += "  <Group number=\"" + group + "\">\n";
      t += "  <Group number=\"" + group + "\" name=\"Benchmark group " + QByteArray::number(g) + "\">\n";
      for (int i = 0; i < kCodesPerGroup; ++i) {
        const QByteArray number = group + "-" + QString("%1").arg(i, 2, 10, QChar('0')).toUtf8();
        const unsigned address = static_cast<unsigned>(g * 256 + i);
        numbers.push_back(QString::fromUtf8(number));
        addresses.push_back(address);
        const int options = i % 2 ? 4 + i % 5 : 0;
        QByteArray attrs = "number=\"" + number + "\" address=\"0x" + QByteArray::number(address, 16) + "\" change=\"" +
                           QByteArray::number(i % 3) + "\" attribute=\"" + QByteArray::number(1 + i % 3) +
                           "\" min=\"0\" max=\"" + QByteArray::number(options ? options - 1 : 30000) +
                           "\" default=\"0\"";
        if (!options) attrs += " decimals=\"" + QByteArray::number(i % 3) + "\" unit=\"rpm\"";
        else attrs += " display=\"1\" parse=\"1\"";
        QByteArray texts = "number=\"" + number + "\" name=\"Benchmark parameter " + number + "\"";
        if (!options) {
          m += "    <Code " + attrs + "/>\n";
          t += "    <Code " + texts + "/>\n";
          continue;
        }
        m += "    <Code " + attrs + ">\n";
        t += "    <Code " + texts + ">\n";
        for (int o = 0; o < options; ++o) {
          m += "      <Option value=\"" + QByteArray::number(o) + "\"/>\n";
          t +=
              "      <Option value=\"" + QByteArray::number(o) + "\" text=\"Choice " + QByteArray::number(o) + "\"/>\n";
        }
        m += "    </Code>\n";
        t += "    </Code>\n";
      }
      m += "  </Group>\n";
      t += "  </Group>\n";
    }
    m += "</FunCodeInf>\n";
    t += "</FunCodeText>\n";
    main = Write("FuncCodeInf 1.0/FunCodeInf.xml", m);
    language = Write("FuncCodeInf 1.0/FunCodeInf_LanEng.xml", t);
  }

  std::string Write(const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) std::abort();
    return path.toStdString();
  }
};

Definition& Def() {
  static Definition d;
  return d;
}

void InstallLanguage() {
  std::vector<tagLanInfo> table(1);
  table[0].fileName = "LanEng.xml";
  CFunCodeInterface::SetLanInfoForFCode(&table);
}

// The timings compared are the fastest of the repetitions (nine unless
// --benchmark_repetitions says otherwise): on a shared machine the other
// processes only ever make a run slower. The repetitions of all benchmarks
// run in random turns (--benchmark_enable_random_interleaving, on unless
// given), so that a spell in which the machine is slow or fast falls on the
// load and on the parse alike.
constexpr const char* kDefaultFlags[] = {"--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true"};
void Repeated(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->ComputeStatistics("min", [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  });
}

// Reads a file into memory and parses it in place: the fastest way pugixml offers.
bool Parse(pugi::xml_document& doc, const std::string& path, std::string& buffer) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  buffer.resize(static_cast<size_t>(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  const bool read = std::fread(buffer.data(), 1, buffer.size(), f) == buffer.size();
  std::fclose(f);
  return read && doc.load_buffer_inplace(buffer.data(), buffer.size());
}

// The reference: pugixml reading and parsing the same two files, nothing
// else, one after the other as the load reads them.
bool ParseBoth(const Definition& d, std::string& a, std::string& b) {
  bool ok = true;
  for (const std::string* path : {&d.main, &d.language}) {
    pugi::xml_document doc;
    ok = Parse(doc, *path, path == &d.main ? a : b) && ok;
    benchmark::DoNotOptimize(doc.first_child());
  }
  return ok;
}

void BM_BarePugixmlParse(benchmark::State& state) {
  const Definition& d = Def();
  std::string a, b;
  for (auto _ : state)
    if (!ParseBoth(d, a, b)) state.SkipWithError("parse failed");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(a.size() + b.size()));
}
BENCHMARK(BM_BarePugixmlParse)->Apply(Repeated);

// pugixml parsing the main file alone.
void BM_BarePugixmlParseMainOnly(benchmark::State& state) {
  const Definition& d = Def();
  std::string a;
  for (auto _ : state) {
    pugi::xml_document main;
    if (!Parse(main, d.main, a)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(main.first_child());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(a.size()));
}
BENCHMARK(BM_BarePugixmlParseMainOnly)->Apply(Repeated);

// The whole load of a parameter set: both files read and checked, 5,000 codes
// built, indexed and linked. Freeing the set afterwards is not part of the
// load and happens outside the timed part.
void BM_LoadParameterSet(benchmark::State& state) {
  const Definition& d = Def();
  InstallLanguage();
  const QString path = QString::fromStdString(d.main);
  for (auto _ : state) {
    auto set = std::make_unique<CFunCodeInterface>();
    if (!set->InitFunCode(path, "Servo", "", 1, 0, FCLimitAll) || set->GetFunCodeCount() != kGroups * kCodesPerGroup)
      state.SkipWithError("load failed");
    benchmark::DoNotOptimize(set->GetFunCodePtrByIndex(0));
    state.PauseTiming();
    set.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadParameterSet)->Apply(Repeated);

// Turns of a bare parse and a load, each timed right after an untimed run of
// its own kind so that both find the state they leave behind (as in the
// separate benchmarks). The counter "ratio" is the median of the turns'
// ratios; "parse" and "load" the medians of their times.
void BM_LoadAgainstParse(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Definition& d = Def();
  InstallLanguage();
  const QString path = QString::fromStdString(d.main);
  std::string a, b;
  auto load = [&] {
    auto set = std::make_unique<CFunCodeInterface>();
    const bool ok = set->InitFunCode(path, "Servo", "", 1, 0, FCLimitAll) != 0;
    return std::pair(std::move(set), ok);
  };
  std::vector<double> ratios, parses, loads;
  for (auto _ : state) {
    bool ok = ParseBoth(d, a, b);
    const Clock::time_point parseStart = Clock::now();
    ok = ParseBoth(d, a, b) && ok;
    const Clock::time_point parseEnd = Clock::now();
    ok = load().second && ok;  // freed again before the timed load, as the timed one is freed after it
    const Clock::time_point loadStart = Clock::now();
    auto [set, loaded] = load();
    const Clock::time_point loadEnd = Clock::now();
    if (!ok || !loaded) state.SkipWithError("parse or load failed");
    state.PauseTiming();
    set.reset();
    state.ResumeTiming();
    const double parse = std::chrono::duration<double>(parseEnd - parseStart).count();
    const double loadTime = std::chrono::duration<double>(loadEnd - loadStart).count();
    parses.push_back(parse);
    loads.push_back(loadTime);
    ratios.push_back(loadTime / parse);
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  if (ratios.empty()) return;
  state.counters["ratio"] = median(ratios);
  state.counters["parse_ms"] = median(parses) * 1e3;
  state.counters["load_ms"] = median(loads) * 1e3;
}
BENCHMARK(BM_LoadAgainstParse)->Unit(benchmark::kMillisecond)->Repetitions(1)->MinTime(3.0);

struct LoadedSet {
  CFunCodeInterface set;
  std::vector<QString> numbers;
  std::vector<unsigned> addresses;
  LoadedSet() {
    InstallLanguage();
    set.InitFunCode(QString::fromStdString(Def().main), "Servo", "", 1, 0, FCLimitAll);
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, Def().numbers.size() - 1);
    for (int i = 0; i < kLookups; ++i) {
      const size_t k = pick(random);
      numbers.push_back(Def().numbers[k]);
      addresses.push_back(Def().addresses[k]);
    }
  }
};

LoadedSet& Loaded() {
  static LoadedSet s;
  return s;
}

// Lookups cycle through kLookups keys picked at random from the set.
template <class Key, class Find>
void Lookups(benchmark::State& state, const std::vector<Key>& keys, Find find) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(find(keys[i]));
    i = (i + 1) % keys.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LookupByNumber(benchmark::State& state) {
  LoadedSet& s = Loaded();
  Lookups(state, s.numbers, [&](const QString& n) { return s.set.GetFunCodePtrByNum(n); });
}
BENCHMARK(BM_LookupByNumber)->Apply(Repeated)->Unit(benchmark::kNanosecond);

void BM_LookupByAddress(benchmark::State& state) {
  LoadedSet& s = Loaded();
  Lookups(state, s.addresses, [&](unsigned a) { return s.set.GetFunCodePtrByAddr(a); });
}
BENCHMARK(BM_LookupByAddress)->Apply(Repeated)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  // Keep freed memory in the process: otherwise every iteration pays the
  // kernel's page faults for fresh pages, which measures the machine, not the parsers.
  constexpr int kKeepBytes = 512 << 20;
  mallopt(M_TRIM_THRESHOLD, kKeepBytes);
  mallopt(M_MMAP_THRESHOLD, kKeepBytes);
  // The default flags go first: the command line's own come later and win.
  std::vector<char*> args(argv, argv + argc);
  for (const char* flag : kDefaultFlags) args.insert(args.begin() + 1, const_cast<char*>(flag));
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  CLog::Instance()->SetLevel(CLog::LevelInfo);  // a load writes debug lines for the suffix files it does not find
  Def();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double load = reporter.FastestNanoseconds("BM_LoadParameterSet");
  const double parse = reporter.FastestNanoseconds("BM_BarePugixmlParse");
  const double mainOnly = reporter.FastestNanoseconds("BM_BarePugixmlParseMainOnly");
  constexpr double kLoadTarget = 3.0;     // the load may cost at most 3x the bare parse
  constexpr double kLookupTarget = 10e6;  // lookups a second, by number and by address
  if (!reporter.Failed()) {
    const std::vector<std::string> turns = reporter.NamesWithPrefix("BM_LoadAgainstParse");
    if (const double r = turns.empty() ? 0.0 : reporter.Counter(turns.front(), "ratio"); r > 0)
      PrintFigure("load / bare pugixml parse of the same two files, median of alternating turns", r, kLoadTarget, true,
                  false, "%.2f");
    if (load > 0 && parse > 0)
      std::printf("fastest load / fastest bare parse of the same two files, separate benchmarks: %.2fx\n",
                  load / parse);
    if (load > 0 && mainOnly > 0)
      std::printf("fastest load / fastest bare parse of the main file alone, separate benchmarks: %.2fx\n",
                  load / mainOnly);
    for (const char* name : {"BM_LookupByNumber", "BM_LookupByAddress"}) {
      const double ns = reporter.FastestNanoseconds(name);
      if (ns <= 0) continue;
      PrintFigure((std::string(name) + ": million lookups a second").c_str(), 1e3 / ns, kLookupTarget / 1e6, false,
                  false, "%.1f");
    }
  }
  // A failed parse or load is named, and the program fails.
  return BenchmarkStatus(reporter);
}
