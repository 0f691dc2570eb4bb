/*
 * Reads, writes and checks the mapping entries of one drive, or reads all online drives in turn,
 * over the device's data service. The Start methods prepare the wait dialog and its texts on the
 * user-interface thread, then give the work to the one worker, which refuses a second job while
 * busy. ReadDrive, WriteDrive and CheckDrive do the work and each begin with PrepareDrive, so
 * SetDevice has to come first. Progress and completion return as posted messages, while results
 * stay under logMutex_ until fetched. The flags continue_ and stop_ end a job early.
 */
#include "mappingdesk/pdocommproc.h"

#include <algorithm>
#include <utility>

#include "log/log.h"
#include "mappingdesk/pdomodel.h"
#include "mappingdesk/pdowaitdlg.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "paramcatalog/pdomapping.h"
#include "textbank/lanservices.h"
#include "winui/messages.h"

namespace {
constexpr int kProgressStep = 100;  // of the counter per slot
}  // namespace

CPDOCommProc::CPDOCommProc(CPDOModel* model) : model_(model) {}

// The job uses wait_, so it is told to stop before the dialog is destroyed.
CPDOCommProc::~CPDOCommProc() {
  StopReadAll();
  wait_.reset();
}

// Without device information srv_ becomes null, and PrepareDrive then refuses every slot.
void CPDOCommProc::SetDevice(const QString& device) {
  device_ = device;
  info_ = model_->info;
  srv_ = info_ ? info_->GetDataSrv(device) : nullptr;
}

// Gathers what a request to one drive needs and fetches the module's own receive and transmit code
// lists. False means the slot is invalid, offline or without a module, or the service or code set
// is absent; the outputs must then not be used. The lists themselves may be null, which callers
// test.
bool CPDOCommProc::PrepareDrive(int slot, pdokit::tagDriveAccess* drive, const std::vector<CFunCode*>** moduleReceive,
                                const std::vector<CFunCode*>** moduleTransmit) {
  if (!model_->ValidSlot(slot) || !info_ || !srv_) return false;
  const PDODriveSlot& s = model_->drives[static_cast<std::size_t>(slot)];
  if (!s.online || s.moduleId < 0) return false;
  CFunCodeInterface* set = info_->GetFunCodeInterface(device_, s.moduleId);
  if (!set) return false;
  drive->srv = srv_;
  drive->timeoutMs = requestTimeoutMs_;
  drive->module = info_->GetSrvModuleId(device_, s.moduleId);
  drive->set = set;
  *moduleReceive = set->GetRPParamGrid();
  *moduleTransmit = set->GetTPParamGrid();
  return drive->Usable();
}

// The flags bind only the worker thread. A direct call from another thread goes on even if an
// earlier Cancel left them set to stop.
bool CPDOCommProc::MayContinue() const {
  if (!worker_.IsCurrent()) return true;
  return continue_.load() && !stop_.load();
}

// Decodes the two words with the module's list, then looks up the same code number in the list of
// the drive's kind, where the first match wins. The entry is changed only after a successful read,
// so a failed or stopped one keeps its old mapping.
int CPDOCommProc::ReadEntry(_PeerFun& entry, const std::vector<CFunCode*>* kindList,
                            const std::vector<CFunCode*>* moduleList, const pdokit::tagDriveAccess& drive) {
  unsigned word1 = 0, word2 = 0;
  const int r = pdokit::ReadEntryWords(drive, entry, &word1, &word2, [this] { return MayContinue(); });
  if (r != pdokit::kReadDone) return r;
  const CFunCode* found = moduleList ? pdokit::DecodedCode(word1, word2, *moduleList) : nullptr;
  CFunCode* chosen = nullptr;
  int index = 0;
  if (found && kindList) {
    for (std::size_t k = 0; k < kindList->size(); ++k) {
      if ((*kindList)[k]->number == found->number) {
        chosen = (*kindList)[k];
        index = static_cast<int>(k);
        break;
      }
    }
  }
  entry.mapped = chosen;
  // Index 0 is also that of the first code in the list, so only a null mapped tells that no code
  // was found.
  entry.selIndex = chosen ? index : 0;
  // The words are encoded again from the kind's code instead of kept as read, so they agree with
  // mapped; with no match they are those of address 0.
  const pdo::tagEntryWords w = pdo::EncodeEntry(chosen ? chosen->regAddr : 0);
  entry.word1 = static_cast<int>(w.word1);
  entry.word2 = static_cast<int>(w.word2);
  return pdokit::kReadDone;
}

// Applies the same conditions as ReadDrive and WriteDrive, without sending an entry request
// itself.
bool CPDOCommProc::DriveUsable(int slot) {
  pdokit::tagDriveAccess drive;
  const std::vector<CFunCode*>* moduleRx = nullptr;
  const std::vector<CFunCode*>* moduleTx = nullptr;
  if (!PrepareDrive(slot, &drive, &moduleRx, &moduleTx)) return false;
  const PDODriveSlot& s = model_->drives[static_cast<std::size_t>(slot)];
  return s.receiveList && s.transmitList;
}

// Goes row by row across the groups, so row 0 of each group is read before any row 1. The first
// entry that fails or is stopped ends the read; entries read before it keep their new values.
int CPDOCommProc::ReadDrive(int slot, const std::function<void(int done, int total)>& progress) {
  pdokit::tagDriveAccess drive;
  const std::vector<CFunCode*>* moduleRx = nullptr;
  const std::vector<CFunCode*>* moduleTx = nullptr;
  if (!PrepareDrive(slot, &drive, &moduleRx, &moduleTx)) return pdokit::kReadUnusable;
  PDODriveSlot& s = model_->drives[static_cast<std::size_t>(slot)];
  if (!s.receiveList || !s.transmitList) return pdokit::kReadUnusable;  // no kind: nothing to show a code with
  // Rows beyond kRows are not read, so they are left out of the total and progress can reach it.
  int total = 0;
  for (const std::vector<_PeerFun>& group : s.groups)
    total += static_cast<int>(std::min<std::size_t>(group.size(), pdokit::kRows));
  int done = 0;
  int result = pdokit::kReadDone;
  for (int i = 0; i < pdokit::kRows && result == pdokit::kReadDone; ++i) {
    for (int g = 0; g < pdokit::kGroups; ++g) {
      std::vector<_PeerFun>& group = s.groups[static_cast<std::size_t>(g)];
      if (i >= static_cast<int>(group.size())) continue;
      // Groups 0 and 1 are receive groups and use that list; the later ones use the transmit list.
      result = ReadEntry(group[static_cast<std::size_t>(i)], s.List(g), g < 2 ? moduleRx : moduleTx, drive);
      if (result != pdokit::kReadDone) break;
      if (progress) progress(++done, total);
    }
  }
  // Done after a broken-off read too, since some entries may already have changed.
  for (int g = 0; g < pdokit::kGroups; ++g) model_->RecomputeBits(slot, g);
  return result;
}

QString CPDOCommProc::EntryLabel(int group, int row) const {
  const PDOLabels& l = model_->labels;
  return l.titles[static_cast<std::size_t>(group)] + QLatin1Char(' ') +
         l.rows[static_cast<std::size_t>(group)][static_cast<std::size_t>(row)];
}

// Collects the entries first and sends them together. usable is set once the drive can be reached
// and has both lists; failed then names the entries that were not written.
CPDOCommProc::tagWriteResult CPDOCommProc::WriteDrive(int slot,
                                                      const std::function<void(int done, int total)>& progress) {
  tagWriteResult result;
  pdokit::tagDriveAccess drive;
  const std::vector<CFunCode*>* moduleRx = nullptr;
  const std::vector<CFunCode*>* moduleTx = nullptr;
  if (!PrepareDrive(slot, &drive, &moduleRx, &moduleTx)) return result;
  const PDODriveSlot& s = model_->drives[static_cast<std::size_t>(slot)];
  // A drive of no kind the page knows has no entries to write (as its read
  // has none to show): nothing is written, and it is not reported as written.
  if (!s.receiveList || !s.transmitList) return result;
  result.usable = true;
  // Holds pointers into the slot's groups, which must not be resized until WriteEntries returns.
  std::vector<pdokit::tagEntryWrite> writes;
  for (int i = 0; i < pdokit::kRows; ++i) {
    for (int g = 0; g < pdokit::kGroups; ++g) {
      const std::vector<_PeerFun>& group = s.groups[static_cast<std::size_t>(g)];
      if (i >= static_cast<int>(group.size())) continue;
      const _PeerFun& entry = group[static_cast<std::size_t>(i)];
      const QString label = EntryLabel(g, i);
      // An entry without a code is still written, with address 0, so that the drive's old mapping
      // does not remain.
      if (!entry.mapped) {
        writes.push_back({&entry, 0, label});
        continue;
      }
      // The module's own code of that number (the last one, as its list gives them).
      const std::vector<CFunCode*>* list = g < 2 ? moduleRx : moduleTx;
      unsigned address = 0;
      if (list) {
        for (const CFunCode* c : *list) {
          if (c->number == entry.mapped->number) address = c->regAddr & pdo::kWordMask;
        }
      }
      // Only this entry is given up: it is logged and named in failed, and the others are still
      // written.
      if (!pdo::IsMappableAddress(address)) {
        CLog::Instance()->Error("映射%s: 模块没有可映射的%s\n", label.toUtf8().constData(),
                                entry.mapped->number.toUtf8().constData());
        result.failed << label;
        continue;
      }
      writes.push_back({&entry, address, label});
    }
  }
  for (const QString& label : pdokit::WriteEntries(
           drive, writes, &result.why, [this] { return MayContinue(); }, progress)) {
    if (!result.failed.contains(label)) result.failed << label;
  }
  return result;
}

// Unlike a read or write, this needs no known kind, because the words are decoded with the
// module's lists alone.
CPDOCommProc::tagCheckResult CPDOCommProc::CheckDrive(int slot, const std::vector<pdokit::tagEntryInDoubt>& entries) {
  tagCheckResult result;
  pdokit::tagDriveAccess drive;
  const std::vector<CFunCode*>* moduleRx = nullptr;
  const std::vector<CFunCode*>* moduleTx = nullptr;
  if (!PrepareDrive(slot, &drive, &moduleRx, &moduleTx)) return result;  // offline: asked again later
  result.result = pdokit::CheckEntries(drive, entries, &result.held, [this] { return MayContinue(); });
  // mapped gets one string per held entry in the same order, so both can be walked by one index;
  // the string is empty where neither list knows the code.
  for (const pdokit::tagEntryHeld& h : result.held) {
    const CFunCode* code = nullptr;
    for (const std::vector<CFunCode*>* list : {moduleRx, moduleTx})
      if (!code && list) code = pdokit::DecodedCode(h.word1, h.word2, *list);
    result.mapped << (code ? code->number : QString());
  }
  return result;
}

// ---- read of all drives ----------------------------------------------------------------

void CPDOCommProc::CreateWaitDialog() {
  // The dialog is made once and reused by later jobs.
  if (wait_) return;
  wait_ = std::make_unique<CPDOWaitDlg>(waitParent_);
  if (waitLimitMs_) wait_->SetTimings(waitLimitMs_, waitDotMs_);
  // Cancel ends the whole job. A time-out sets only stop_, which StartReadAll's loop clears before
  // the next drive, so there it gives up just the slow one.
  wait_->onCancel = [this] { Cancel(); };
  wait_->onTimeout = [this] { stop_.store(true); };
  wait_->Create();
  wait_->hide();
  // Its window is made now, so that its first show during a read only shows it.
  wait_->winId();
}

// Kept for a dialog made later and applied at once to one that exists.
void CPDOCommProc::SetWaitTimings(unsigned driveLimitMs, unsigned dotPeriodMs) {
  waitLimitMs_ = driveLimitMs;
  waitDotMs_ = dotPeriodMs;
  if (wait_) wait_->SetTimings(driveLimitMs, dotPeriodMs);
}

QString CPDOCommProc::ResultText(int result) const {
  switch (result) {
    case pdokit::kReadDone: return LanText(kDoneText);
    case pdokit::kReadStopped: return LanText(kStoppedText);
    case pdokit::kReadFailed: return LanText(kFailedText);
    default: return LanText(kUnusableText);
  }
}

// Returns 1 when the worker has started and -1 when it is busy or could not start.
int CPDOCommProc::StartReadAll() {
  if (worker_.IsRunning()) return -1;
  CreateWaitDialog();
  ClearLog();
  continue_.store(true);
  stop_.store(false);
  // Texts are read here, on the user-interface thread.
  const QString driveText = LanText(kDriveText);
  const QString waitHead = LanText(kWaitUnitText) + QStringLiteral(": ");
  const QString waitTail = LanText(kWaitReadingText);
  // Result codes run from -2 to 1 and are shifted by 2 to index this array: -2 is at 0 and 1 at 3.
  std::array<QString, 4> results;
  for (int r : {pdokit::kReadDone, pdokit::kReadStopped, pdokit::kReadFailed, pdokit::kReadUnusable})
    results[static_cast<std::size_t>(r + 2)] = ResultText(r);
  const HWND wait = wait_.get();
  const HWND page = page_.data();
  const bool started = worker_.Start([this, driveText, waitHead, waitTail, results, wait, page] {
    // Divisor for the progress value; the lower bound of 1 prevents a division by zero.
    const int n = std::max(1, model_->CountOnline());
    int counter = 0;
    for (int i = 0; i < pdokit::kSlots; ++i, counter += kProgressStep) {
      if (!model_->drives[static_cast<std::size_t>(i)].online) continue;
      const QString text = driveText + QStringLiteral(" %1  ").arg(i + 1);
      // Stays so for online drives that come after a Cancel: they are not read, but the log still
      // lists them as stopped.
      int r = pdokit::kReadStopped;
      if (continue_.load()) {  // after Cancel the later drives are not announced
        // Drops a time-out of the drive before. A Cancel arriving at this moment is not lost, as
        // continue_ stays false.
        stop_.store(false);
        wait_->SetBaseText(waitHead + text + waitTail);
        PostMessage(wait, WM_PDO_WAIT, 1, 1);
        r = ReadDrive(i);
        PostMessage(wait, WM_PDO_PROGRESS, 1, counter / n);
      }
      // Locked only for the append, so that the user-interface thread never waits for a drive's
      // read to read the log.
      std::lock_guard<std::mutex> lock(logMutex_);
      log_ += text + results[static_cast<std::size_t>(std::clamp(r, -2, 1) + 2)] + QLatin1Char('\n');
      problems_ = problems_ || r != pdokit::kReadDone;
    }
    PostMessage(wait, WM_PDO_WAIT, 0, 0);
    // Posted last, when the log is complete and can be fetched.
    PostMessage(page, WM_PDO_READ_ALL_DONE, kJobReadAll, 0);
  });
  return started ? 1 : -1;
}

int CPDOCommProc::StartReadDrive(int slot) { return StartDriveJob(slot, kJobReadDrive); }
int CPDOCommProc::StartWriteDrive(int slot) { return StartDriveJob(slot, kJobWriteDrive); }
int CPDOCommProc::StartCheckDrive(int slot, std::vector<pdokit::tagEntryInDoubt> entries) {
  return StartDriveJob(slot, kJobCheckDrive, std::move(entries));
}

// Common start of the single-drive jobs; -1 for a busy worker, an invalid slot or a failed start.
int CPDOCommProc::StartDriveJob(int slot, EJob job, std::vector<pdokit::tagEntryInDoubt> entries) {
  if (worker_.IsRunning() || !model_->ValidSlot(slot)) return -1;
  CreateWaitDialog();
  continue_.store(true);
  stop_.store(false);
  {
    // Clears the earlier results, so that a job which ends early cannot pass off its predecessor's
    // as its own.
    std::lock_guard<std::mutex> lock(logMutex_);
    driveRead_ = pdokit::kReadStopped;
    driveWrite_ = tagWriteResult{};
    driveCheck_ = tagCheckResult{};
  }
  // Texts are read here, on the user-interface thread: "Unit: Drive n  - uploading ..."
  wait_->SetBaseText(LanText(kWaitUnitText) + QStringLiteral(": ") + LanText(kDriveText) +
                     QStringLiteral(" %1  ").arg(slot + 1) +
                     LanText(job == kJobWriteDrive ? kWaitWritingText : kWaitReadingText));
  const HWND wait = wait_.get();
  const HWND page = page_.data();
  const bool started = worker_.Start([this, slot, job, wait, page, entries = std::move(entries)] {
    PostMessage(wait, WM_PDO_WAIT, 1, 1);
    // Sends whole percent, rounded down: 3 of 8 entries give 37. A total of 0 gives 0 instead of a
    // division by zero.
    const auto progress = [wait](int done, int total) {
      PostMessage(wait, WM_PDO_PROGRESS, 1, total > 0 ? done * 100 / total : 0);
    };
    if (job == kJobWriteDrive) {
      // The drive is worked on without the lock, which is taken just to store the result and
      // released before the messages below are posted.
      tagWriteResult r = WriteDrive(slot, progress);
      std::lock_guard<std::mutex> lock(logMutex_);
      driveWrite_ = std::move(r);
    } else if (job == kJobCheckDrive) {
      tagCheckResult r = CheckDrive(slot, entries);
      std::lock_guard<std::mutex> lock(logMutex_);
      driveCheck_ = std::move(r);
    } else {
      const int r = ReadDrive(slot, progress);
      std::lock_guard<std::mutex> lock(logMutex_);
      driveRead_ = r;
    }
    PostMessage(wait, WM_PDO_WAIT, 0, 0);
    PostMessage(page, WM_PDO_READ_ALL_DONE, job, 0);
  });
  return started ? 1 : -1;
}

int CPDOCommProc::DriveReadResult() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return driveRead_;
}

// Returns a copy made under the lock, so the caller can use it while a new job resets the
// original.
CPDOCommProc::tagWriteResult CPDOCommProc::DriveWriteResult() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return driveWrite_;
}

CPDOCommProc::tagCheckResult CPDOCommProc::DriveCheckResult() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return driveCheck_;
}

// Ends whichever job is running, not only a read of all drives, and waits up to kJoinBoundMs for
// the worker. Cancel sets the same flags but returns at once, leaving the job to post its
// completion.
void CPDOCommProc::StopReadAll() {
  continue_.store(false);
  stop_.store(true);
  worker_.Join(kJoinBoundMs);
  if (wait_) wait_->hide();
}

void CPDOCommProc::Cancel() {
  continue_.store(false);
  stop_.store(true);
}

QString CPDOCommProc::ReadAllLog() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return log_;
}

// True once an online drive's read ended other than as done, including those skipped after a
// Cancel; offline drives do not count.
bool CPDOCommProc::ReadAllHadProblems() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return problems_;
}

void CPDOCommProc::ClearLog() {
  std::lock_guard<std::mutex> lock(logMutex_);
  log_.clear();
  problems_ = false;
}
