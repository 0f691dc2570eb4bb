// CPDOCommProc: the mapping page's bus access. It reads the 16 mapping
// entries of one drive and turns each entry's two words back into the code
// it maps, writes the page's choices (each word one register, every word read
// back), and runs the page's drive work on its worker thread behind the wait
// dialog: the read of all online drives, and the read or the write of one
// drive, so that the window never waits for a drive.
//
// The worker reaches windows only by posted messages (the wait dialog's
// WM_PDO_WAIT and WM_PDO_PROGRESS, the page's WM_PDO_READ_ALL_DONE with the
// job in wParam). The page leaves the drives and the model alone while it
// runs (IsBusy). StopReadAll and the destructor stop the worker at its next
// check (within one request) and join it, so it never outlives the model.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "pdokit/pdoaccess.h"
#include "portlayer/workerthread.h"

class CDataSrvBase;
class CFunCode;
class CPDOModel;
class CPDOWaitDlg;
class IGetDeviceInfo;
class QWidget;

class CPDOCommProc {
 public:
  // Texts of the read-all log and of the wait label.
  static constexpr int kStoppedText = 1276;
  static constexpr int kDoneText = 1277;
  static constexpr int kDriveText = 1278;
  static constexpr int kFailedText = 42203;
  static constexpr int kUnusableText = 42204;
  static constexpr int kWaitUnitText = 972;
  static constexpr int kWaitReadingText = 970;
  static constexpr int kWaitWritingText = 971;
  static constexpr unsigned kJoinBoundMs = 2000;

  // The worker's jobs (wParam of WM_PDO_READ_ALL_DONE).
  enum EJob : int { kJobReadAll = 0, kJobReadDrive = 1, kJobWriteDrive = 2, kJobCheckDrive = 3 };

  explicit CPDOCommProc(CPDOModel* model);
  ~CPDOCommProc();
  CPDOCommProc(const CPDOCommProc&) = delete;
  CPDOCommProc& operator=(const CPDOCommProc&) = delete;

  void SetDevice(const QString& device);
  // The module of the slot, with its own receive and transmit lists; false
  // when the slot is unusable (out of range, offline, no module id or no
  // parameter set).
  bool PrepareDrive(int slot, pdokit::tagDriveAccess* drive, const std::vector<CFunCode*>** moduleReceive,
                    const std::vector<CFunCode*>** moduleTransmit);
  // The slot can be read and written: usable (PrepareDrive) and of a kind
  // whose entries the page knows. No request is made.
  bool DriveUsable(int slot);
  // 1 all 16 entries read; 0 stopped; -1 a word was not read; -2 the slot or a
  // word parameter is not usable. Stops at the first entry not read.
  // `progress` (may be empty) is told the entries read of 16.
  int ReadDrive(int slot, const std::function<void(int done, int total)>& progress = {});
  // One entry: the code its words map, from the kind's list (by number), or none.
  int ReadEntry(_PeerFun& entry, const std::vector<CFunCode*>* kindList, const std::vector<CFunCode*>* moduleList,
                const pdokit::tagDriveAccess& drive);

  struct tagWriteResult {
    bool usable = false;          // the slot could be used
    QStringList failed;           // entries the drive does not hold as chosen
    pdokit::tagWriteOutcome why;  // no answer (the later entries not tried), a refusal
  };
  // Writes all 16 entries of the slot; an entry whose code the module does
  // not have, or cannot map, is not written and is named as failed.
  tagWriteResult WriteDrive(int slot, const std::function<void(int done, int total)>& progress = {});
  // The label of an entry in what WriteDrive reports.
  QString EntryLabel(int group, int row) const;

  // What the drive holds of entries a write left in doubt (pdokit::CheckEntries),
  // each with the code its words map now ("" for none, or for words of no
  // code of the module's lists).
  struct tagCheckResult {
    int result = pdokit::kCheckNoAnswer;
    std::vector<pdokit::tagEntryHeld> held;
    QStringList mapped;  // one per held entry
  };
  tagCheckResult CheckDrive(int slot, const std::vector<pdokit::tagEntryInDoubt>& entries);

  // On the user-interface thread always true; on the worker while neither
  // Cancel nor the drive's time limit stopped it.
  bool MayContinue() const;

  // ---- read of all drives ----------------------------------------------------------
  void SetPageWindow(QWidget* page) { page_ = page; }
  void SetWaitParent(QWidget* parent) { waitParent_ = parent; }
  void CreateWaitDialog();
  CPDOWaitDlg* WaitDialog() const { return wait_.get(); }
  // Shorter periods of the wait dialog (tests).
  void SetWaitTimings(unsigned driveLimitMs, unsigned dotPeriodMs);
  // How long one request waits for the drive's reply (pdokit::kBusTimeoutMs;
  // tests on a loaded machine give their simulated drives longer). Set while
  // no read of all runs.
  void SetRequestTimeoutMs(unsigned ms) { requestTimeoutMs_ = ms; }
  // 1 when the worker started; -1 when it could not (one still runs).
  int StartReadAll();
  // The read or the write of the slot's entries on the worker, the wait
  // dialog showing the drive and the entries done; the page gets
  // WM_PDO_READ_ALL_DONE (kJobReadDrive, kJobWriteDrive) when it has ended,
  // and then DriveReadResult or DriveWriteResult. 1 started; -1 not.
  int StartReadDrive(int slot);
  int StartWriteDrive(int slot);
  // The check of `entries` of the slot (kJobCheckDrive), then DriveCheckResult.
  int StartCheckDrive(int slot, std::vector<pdokit::tagEntryInDoubt> entries);
  int DriveReadResult() const;
  tagWriteResult DriveWriteResult() const;
  tagCheckResult DriveCheckResult() const;
  // True while the worker runs a job of any kind.
  bool IsBusy() const { return worker_.IsRunning(); }
  // Stops the worker and waits for it (the page and its model are going).
  void StopReadAll();
  // The wait dialog's Cancel: the drive being read and all after it stop.
  void Cancel();
  // After a read of all: the log, one line per online drive, and whether a
  // drive failed or was stopped.
  QString ReadAllLog() const;
  bool ReadAllHadProblems() const;
  void ClearLog();

 private:
  void ReadAllDrives();
  QString ResultText(int result) const;
  int StartDriveJob(int slot, EJob job, std::vector<pdokit::tagEntryInDoubt> entries = {});

  CPDOModel* model_;
  QString device_;
  IGetDeviceInfo* info_ = nullptr;
  CDataSrvBase* srv_ = nullptr;
  QPointer<QWidget> page_;
  QPointer<QWidget> waitParent_;
  std::unique_ptr<CPDOWaitDlg> wait_;
  unsigned waitLimitMs_ = 0;
  unsigned waitDotMs_ = 0;
  unsigned requestTimeoutMs_ = pdokit::kBusTimeoutMs;
  CWorkerThread worker_{"pdo-read-all"};
  std::atomic<bool> continue_{true};  // cleared by Cancel and StopReadAll
  std::atomic<bool> stop_{false};     // the drive being read stops (Cancel, the time limit)
  mutable std::mutex logMutex_;
  QString log_;
  bool problems_ = false;
  int driveRead_ = pdokit::kReadStopped;  // the last read of one drive (logMutex_)
  tagWriteResult driveWrite_;             // the last write of one drive (logMutex_)
  tagCheckResult driveCheck_;             // the last check of one drive (logMutex_)
};
