/*
 * Fills the model's job lists with the codes to transfer and hands them to a worker that carries
 * out the upload or download. Each start method builds the job first, prepares the worker only if
 * there is something to send, and then starts it; a result of 1 means started, not finished.
 * Building a download job also sets the rows' written marks, which the list's written filter reads
 * later. The worker comes from a replaceable factory, is made at first use and is then kept.
 */
#include "funclistrw.h"

#include "paramgrid/ioworkertransfer.h"

#include <algorithm>
#include <mutex>

#include "log/log.h"
#include "paramcatalog/commandregisters.h"
#include "paramcatalog/funcode.h"

namespace {
// Held both when the factory is replaced and when it is called.
std::mutex g_factoryMutex;
// A static inside a function is built at the first call, so the factory can be set even while
// other files' globals are still being initialised.
ParamTransferFactory& Factory() {
  static ParamTransferFactory factory;
  return factory;
}
}  // namespace

// Affects only workers made afterwards; an object that already has its worker keeps it.
void SetParamTransferFactory(ParamTransferFactory factory) {
  std::lock_guard<std::mutex> lock(g_factoryMutex);
  Factory() = std::move(factory);
}

std::unique_ptr<IParamTransfer> MakeParamTransfer() {
  std::lock_guard<std::mutex> lock(g_factoryMutex);
  // The factory runs with the lock held and the mutex is not recursive, so a factory must not call
  // this function or SetParamTransferFactory.
  if (Factory()) return Factory()();
  return std::make_unique<CIoWorkerTransfer>();
}

CFuncListRW::CFuncListRW(CParamListModel* model) : model_(model) {}
CFuncListRW::~CFuncListRW() = default;

IParamTransfer* CFuncListRW::Worker() {
  // A factory that gave null is asked again at the next call.
  if (!worker_) worker_ = MakeParamTransfer();
  return worker_.get();
}

QStringList CFuncListRW::SplitGroupNumbers(const QString& option) {
  // As long as the text holds a blank at a position other than its first,
  // the part before the first blank is one group number and the text goes on
  // after that blank; the rest, when not empty, is the last group number
  // (taken whole, so a rest that starts with a blank matches no group).
  QStringList groups;
  QString text = option;
  // "A1 B2" gives "A1" and "B2". With two blanks between them the rest is " B2"; the search from
  // position 1 finds no further blank, so it is kept with its leading blank. "A1 " gives just
  // "A1".
  while (text.indexOf(QLatin1Char(' '), 1) > 0) {
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    groups << text.left(blank);
    text = text.mid(blank + 1);
  }
  if (!text.isEmpty()) groups << text;
  return groups;
}

void CFuncListRW::BuildJob(int kind, int module) {
  CodeList* job = model_->Job(module);
  CodeList* codes = model_->ListedCodes(module);
  std::vector<tagRowMark>* marks = model_->Marks(module);
  if (!job || !codes || !marks) return;
  // Emptied first so that codes of an earlier transfer are not sent again.
  job->clear();
  for (size_t i = 0; i < codes->size() && i < marks->size(); ++i) {
    CFunCode* code = (*codes)[i];
    tagRowMark& mark = (*marks)[i];
    switch (kind) {
      case kUploadTicked:
        if (mark.ticked) job->push_back(code);
        break;
      case kUploadExport:
      case kUploadModule: job->push_back(code); break;
      // A command register is never downloaded: its value would make the
      // drive act (a run command, a strobe) without anyone's press.
      case kDownloadModule:
        if (code->changeAttr != 2 && !cmdreg::IsCommandRegister(*code)) {
          job->push_back(code);
          // Every writable code is sent, but only those whose value differs are marked as written.
          mark.written = code->ValueIsChanged(0, 0) ? 1 : 0;
        } else if (cmdreg::IsCommandRegister(*code)) {
          mark.written = 0;
        }
        break;
      // Here a sent code is marked as written whether or not its value differs, and every other
      // row loses its mark, so the marks show this download alone.
      case kTickedDownload:
        if (mark.ticked && code->changeAttr != 2 && !cmdreg::IsCommandRegister(*code)) {
          job->push_back(code);
          mark.written = 1;
        } else {
          mark.written = 0;
        }
        break;
      default: break;
    }
  }
  // Runs after the loop because it removes codes from the finished job. Ticked downloads skip it:
  // codes picked by hand go out whatever the exclusion choices say.
  if (kind == kDownloadModule) ApplyWriteExclusion(module);
}

// Choices are applied one after another to the same job, so a code stays only if none of them
// excludes its group. The job may end up empty, and then DownloadModule starts nothing.
void CFuncListRW::ApplyWriteExclusion(int module) {
  std::vector<tagCExplanFunction*>* choices = model_->ExplanFunctions(module);
  CodeList* job = model_->Job(module);
  if (!choices || !job) return;
  for (const tagCExplanFunction* choice : *choices) {
    if (choice->kind != CParamListModel::kWriteExclusion) continue;
    // Option 0 is "write every group": it excludes nothing.
    if (choice->chosen <= 0 || choice->chosen >= choice->options.size()) continue;
    const QStringList groups = SplitGroupNumbers(choice->options[choice->chosen]);
    // remove_if keeps the remaining codes in their order, so exclusion does not change the order
    // of the download.
    job->erase(std::remove_if(job->begin(), job->end(),
                              [&](const CFunCode* c) { return groups.contains(c->groupNumber, Qt::CaseSensitive); }),
               job->end());
  }
}

int CFuncListRW::WorkerModule(int module) const {
  // The worker knows a cascade device's modules by their ids; an integration
  // device is its group 0.
  const int id = model_->ModuleId(module);
  // A negative id means the module has none, and its index is used instead: index 0 with id -1
  // gives 0.
  return id < 0 ? module : id;
}

// Must succeed before each start, since the start methods use worker_ directly and rely on it
// having been made here.
bool CFuncListRW::PrepareWorker(int tag) {
  IParamTransfer* worker = Worker();
  if (!worker) {
    CLog::Instance()->Error("parameter list: no transfer worker is installed");
    return false;
  }
  worker->SetMainHwnd(model_->PageWindow());
  worker->SetTagForCallerprocess(tag);
  worker->SetScreenHookEffect(true);
  return true;
}

int CFuncListRW::UploadModule(int kind, int module, int tag) {
  if (module < 0 || module >= model_->ModuleCount()) return 0;
  BuildJob(kind, module);
  // The empty test comes first, so a job without codes neither creates nor changes the worker.
  if (model_->Job(module)->empty() || !PrepareWorker(tag)) return 0;
  // The worker reports success as 0, which the comparison turns into this method's 1.
  return worker_->CreateRecFCodeThread_Device(model_->DeviceName(), model_->DataService(), model_->Jobs(),
                                              WorkerModule(module)) == 0;
}

int CFuncListRW::DownloadModule(int kind, int module, int tag) {
  if (module < 0 || module >= model_->ModuleCount()) return 0;
  BuildJob(kind, module);
  if (model_->Job(module)->empty() || !PrepareWorker(tag)) return 0;
  return worker_->CreateDownFCodeThread_Device(model_->DeviceName(), model_->DataService(), model_->Jobs(),
                                               WorkerModule(module)) == 0;
}

// The kind passed in is ignored; the job is always built from the ticked rows.
int CFuncListRW::DownloadTicked(int /*kind*/, int module, int tag) {
  if (module < 0 || module >= model_->ModuleCount()) return 0;
  BuildJob(kTickedDownload, module);
  if (model_->Job(module)->empty() || !PrepareWorker(tag)) return 0;
  return worker_->CreateDownFCodeThread_Device(model_->DeviceName(), model_->DataService(), model_->Jobs(),
                                               WorkerModule(module)) == 0;
}

// An integration device has only job 0, a cascade device one job per module; for a device that is
// neither, nothing is built and the result is 0.
int CFuncListRW::UploadAll(int kind, int tag) {
  bool any = false;
  if (model_->IsIntegration()) {
    BuildJob(kind, 0);
    any = model_->Job(0) && !model_->Job(0)->empty();
  } else if (model_->IsCascade()) {
    for (int m = 0; m < model_->ModuleCount(); ++m) {
      // Called outside the || below, so that every module's job is rebuilt even after one is known
      // to hold codes.
      BuildJob(kind, m);
      any = any || !model_->Job(m)->empty();
    }
  }
  if (!any || !PrepareWorker(tag)) return 0;
  // The -1 stands where a single upload passes its module's id, as this start covers the jobs of
  // the whole device.
  return worker_->CreateRecFCodeThread_Device(model_->DeviceName(), model_->DataService(), model_->Jobs(), -1) == 0;
}
