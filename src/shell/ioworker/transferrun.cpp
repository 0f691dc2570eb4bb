#include "transferrun.h"

#include <algorithm>

#include "linkhub/datasrvtypes.h"
#include "log/log.h"
#include "paramcatalog/commandregisters.h"
#include "paramcatalog/funcode.h"
#include "textbank/lanservices.h"

namespace {

constexpr int kTextDevice = 521;
constexpr int kTextModule = 972;
constexpr int kTextUploadFailed = 458;
constexpr int kTextDownloadFailed = 459;
constexpr int kTextUploadDone = 388;
constexpr int kTextDownloadDone = 462;
constexpr int kTextCodesRead = 41101;        // "Parameters read: %1"
constexpr int kTextCodesWritten = 41102;     // "Parameters written: %1"
constexpr int kTextCommandsLeftOut = 41110;  // "Command registers are never downloaded ...: %1"
constexpr int kKindModule = 2;
// A pending value outside its range (download only).
constexpr int kOutOfRange = -7;

// The reason text of a failed request; empty for results without one.
QString ReasonText(int result, bool download) {
  switch (result) {
    case kSrvOffline: return LanText(973);
    case kSrvNoReply: return LanText(974);
    case kSrvBadReply: return LanText(975);
    case kSrvBusy: return LanText(387);
    case kSrvNoContiguous: return LanText(976);
    case kOutOfRange: return download ? LanText(360) : QString();
    default: return QString();
  }
}

}  // namespace

CTransferRun::CTransferRun(const tagIoJob& job, ITransferPort& port, const tagIoRunHooks& hooks,
                           const tagIoTimeouts& timeouts)
    : job_(job), port_(port), hooks_(hooks), timeouts_(timeouts) {}

FunCodeGroup* CTransferRun::GroupAt(int number) const {
  if (!job_.groups || number < 0 || number >= static_cast<int>(job_.groups->size())) return nullptr;
  return (*job_.groups)[number];
}

void CTransferRun::AddHeader(int kind, const QString& name) {
  if (!rows_.isEmpty()) rows_ << QString() << QString() << QString();
  rows_ << LanText(kind == kKindModule ? kTextModule : kTextDevice) << name << QString();
}

void CTransferRun::AddFailed(const CFunCode* code, int result) {
  const bool download = job_.download;
  QString message = LanText(download ? kTextDownloadFailed : kTextUploadFailed) + " -- " + ReasonText(result, download);
  rows_ << code->number << code->name << message;
}

void CTransferRun::ShowWait(bool show) { PostMessage(hooks_.waitWnd, WM_ZELK_WAIT_SHOW, show ? 1 : 0, show ? 1 : 0); }

void CTransferRun::Progress(int percent) { PostMessage(hooks_.waitWnd, WM_ZELK_WAIT_PROGRESS, 1, percent); }

void CTransferRun::Notify(WPARAM what, LPARAM how) {
  if (hooks_.resultWnd) PostMessage(hooks_.resultWnd, WM_ZELK_RW_NOTIFY, what, how);
}

// ---- upload -------------------------------------------------------------------

void CTransferRun::Upload() {
  rows_.clear();
  transferred_ = 0;
  AddHeader(job_.layout.type, job_.device);
  int failures = 0;
  int result = 0;
  ShowWait(true);
  if (!Cascade()) {
    hooks_.setWaitText(job_.device, false);
    result = ReadGroup(GroupAt(0), job_.layout.lineModule, &failures);
  } else if (job_.moduleId >= 0) {
    hooks_.setWaitText(job_.moduleName, false);
    result = ReadGroup(job_.requestedGroup, job_.moduleId, &failures);
  } else {
    for (int i = 0; i < ModuleCount(); ++i) {
      const QString name = job_.layout.moduleNames.value(i);
      AddHeader(kKindModule, name);
      hooks_.setWaitText(name, false);
      result = ReadGroup(GroupAt(i), job_.layout.moduleIds[i], &failures);
      if (result > 0) break;  // cancelled
    }
  }
  ShowWait(false);
  const LPARAM group = reinterpret_cast<LPARAM>(job_.requestedGroup);
  // Codes that could not be read are always shown, for an integration device
  // too: a run with failed batches is not a success.
  if (result < 0 || failures > 0) {
    hooks_.showErrors(rows_);
    Notify(RW_NOTIFY_UPLOAD, RW_NOTIFY_FAILED);
    Notify(RW_NOTIFY_GROUP, group);
    return;
  }
  Notify(RW_NOTIFY_UPLOAD, RW_NOTIFY_OK);
  Notify(RW_NOTIFY_GROUP, group);
  // The box says how many codes were read: a ticked upload reads only a few.
  if (result == 0) {
    hooks_.messageBox(kTextUploadDone, LanText(kTextUploadDone) + "\n" + LanText(kTextCodesRead).arg(transferred_));
  }
}

int CTransferRun::ReadGroup(FunCodeGroup* group, int module, int* failures) {
  if (Cancelled()) return kCancelled;
  if (!group) return kSrvOffline;  // no codes for this module: nothing could be read
  // Each code with its limit codes before it; a limit code without a pending
  // change hands its value to the code's range at once.
  std::vector<CFunCode*> list;
  for (CFunCode* code : *group) {
    if (Cancelled()) break;
    if (!code) continue;
    if (CFunCode* limit = code->GetMinFCodePtr()) {
      list.push_back(limit);
      if (limit->GetCurValue() == limit->GetAmendValue()) code->minimum = limit->GetCurrentValue();
    }
    if (CFunCode* limit = code->GetMaxFCodePtr()) {
      list.push_back(limit);
      if (limit->GetCurValue() == limit->GetAmendValue()) code->maximum = limit->GetCurrentValue();
    }
    list.push_back(code);
  }
  const std::size_t entries = group->size();
  std::vector<CFunCode*> batch;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (Cancelled()) return kCancelled;
    batch.push_back(list[i]);
    if (batch.size() < static_cast<std::size_t>(RW_READ_BATCH) && i + 1 < list.size()) continue;
    const int result = ReadBatch(batch, module, failures);
    batch.clear();
    if (result < 0 && result != kSrvBadReply) return result;
    Progress(static_cast<int>(100 * (i + 1) / entries));
  }
  transferred_ += static_cast<int>(std::count_if(group->begin(), group->end(), [](CFunCode* c) { return c; }));
  return 0;
}

int CTransferRun::ReadBatch(std::vector<CFunCode*>& batch, int module, int* failures) {
  // A code counts as read only when this read brought it.
  for (CFunCode* code : batch) code->SetReadOk(false);
  const int result =
      port_.ReadCodes(ByModule(module), module, batch, Cascade() ? timeouts_.moduleReadMs : timeouts_.readMs);
  if (result < 0) {
    ++*failures;
    for (CFunCode* code : batch) {
      if (!code->IsReadOk()) AddFailed(code, result);
    }
  }
  // An upload takes what the drive holds: a pending edit of a code it read
  // is dropped (the list asked before it started), as the read alone keeps it.
  for (CFunCode* code : batch) {
    if (code->IsReadOk()) code->DiscardAmendValue();
  }
  return result;
}

// ---- download -----------------------------------------------------------------

void CTransferRun::Download() {
  rows_.clear();
  refused_ = false;
  transferred_ = 0;
  leftOut_.clear();
  AddHeader(job_.layout.type, job_.device);
  int result = 0;
  ShowWait(true);
  if (!Cascade()) {
    hooks_.setWaitText(job_.device, true);
    result = WriteGroup(GroupAt(0), job_.layout.lineModule);
  } else if (job_.moduleId >= 0) {
    hooks_.setWaitText(job_.moduleName, true);
    result = WriteGroup(job_.requestedGroup, job_.moduleId);
  } else {
    for (int i = 0; i < ModuleCount(); ++i) {
      const QString name = job_.layout.moduleNames.value(i);
      AddHeader(kKindModule, name);
      hooks_.setWaitText(name, true);
      result = WriteGroup(GroupAt(i), job_.layout.moduleIds[i]);
      if (result < 0) break;
    }
  }
  ShowWait(false);
  const LPARAM group = reinterpret_cast<LPARAM>(job_.requestedGroup);
  // A value refused by its range was not written: the run is not a success.
  if (result == 0 && !refused_) {
    // The box says how many codes were written: a ticked download writes only a few.
    QString text = LanText(kTextDownloadDone) + "\n" + LanText(kTextCodesWritten).arg(transferred_);
    if (!leftOut_.isEmpty()) text += "\n" + LanText(kTextCommandsLeftOut).arg(leftOut_.join(", "));
    hooks_.messageBox(kTextDownloadDone, text);
    Notify(RW_NOTIFY_GROUP, group);
    Notify(RW_NOTIFY_DOWNLOAD, RW_NOTIFY_OK);
    return;
  }
  hooks_.showErrors(rows_);
  Notify(RW_NOTIFY_GROUP, group);
  Notify(RW_NOTIFY_DOWNLOAD, RW_NOTIFY_FAILED);
}

int CTransferRun::WriteGroup(FunCodeGroup* group, int module) {
  if (!group) return kSrvOffline;  // no codes for this module: nothing could be written
  std::vector<CFunCode*> snapshot;
  QStringList skipped;
  for (CFunCode* code : *group) {
    if (Cancelled()) return kCancelled;
    if (!code) continue;
    // A run command or a strobe is never downloaded: the drive would act on
    // it without anyone's press.
    if (cmdreg::IsCommandRegister(*code)) {
      skipped << code->number;
      continue;
    }
    snapshot.push_back(code);
  }
  if (!skipped.isEmpty())
    CLog::Instance()->Info("transfer: command registers left out of the download: " + skipped.join(", "));
  leftOut_ += skipped;
  int remembered = 0;
  std::size_t attempted = 0;
  for (CFunCode* code : snapshot) {
    if (Cancelled()) return kCancelled;
    const QString value = code->GetFunCodeValue(0);
    if (CFunCode* limit = code->GetMaxFCodePtr()) RefreshLimit(limit, module, true, code);
    if (CFunCode* limit = code->GetMinFCodePtr()) RefreshLimit(limit, module, false, code);
    // A value read from the drive and not changed since is what the drive
    // holds: it is written back as it is, never refused by a range the drive
    // itself does not keep (a threshold whose 0 means the drive's own, below
    // the limit another code sets).
    const bool drivesOwn = code->IsReadOk() && code->GetAmendValue() == code->GetCurValue();
    if (!drivesOwn && !code->CheckValueArea(value)) {
      AddFailed(code, kOutOfRange);
      refused_ = true;
      code->DiscardAmendValue();
      continue;
    }
    const int result = port_.WriteCode(ByModule(module), module, code, timeouts_.writeMs);
    if (result < 0) {
      AddFailed(code, result);
      if (result == kSrvOffline || result == kSrvBusy) return result;
      remembered = result;
    } else {
      ++transferred_;
    }
    ++attempted;
    Progress(static_cast<int>(100 * attempted / snapshot.size()));
  }
  return remembered;
}

// The limit code's read keeps a pending value of its own (a read never
// replaces one), so nothing is put back after it.
void CTransferRun::RefreshLimit(CFunCode* limit, int module, bool maximum, CFunCode* code) {
  port_.ReadCodes(ByModule(module), module, {limit}, timeouts_.moduleReadMs);
  if (maximum) code->maximum = limit->GetCurrentValue();
  else code->minimum = limit->GetCurrentValue();
}
