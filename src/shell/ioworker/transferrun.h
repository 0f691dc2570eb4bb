// One upload or download of a device's codes, run on the worker thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "ioworker/readwritethread.h"

// What one transfer was asked to do (copied when it is started, so a later
// start cannot change a running transfer).
struct tagIoJob {
  bool download = false;
  QString device;
  int moduleId = -1;
  QString moduleName;
  CDataSrvBase* srv = nullptr;
  ITransferPort* port = nullptr;  // null: the data service
  FunCodeGroups* groups = nullptr;
  FunCodeGroup* requestedGroup = nullptr;
  HWND resultWnd;
  tagIoTimeouts timeouts;
  tagIoDeviceLayout layout;
};

// How the run reaches the windows: posted messages to the wait dialog and the
// result window, and blocking hand-overs for the wait text, the error list and
// the message boxes.
struct tagIoRunHooks {
  HWND waitWnd;
  HWND resultWnd;
  std::function<bool()> cancelled;
  std::function<void(const QString& name, bool download)> setWaitText;
  std::function<void(const QStringList& rows)> showErrors;
  // The outcome box: a text and a line with the number of codes transferred.
  std::function<void(int textNumber, const QString& text)> messageBox;
};

class CTransferRun {
 public:
  // Results of a group: 0 done, 1 cancelled, below 0 failed.
  static constexpr int kCancelled = 1;

  CTransferRun(const tagIoJob& job, ITransferPort& port, const tagIoRunHooks& hooks, const tagIoTimeouts& timeouts);

  void Upload();
  void Download();
  const QStringList& Rows() const { return rows_; }

 private:
  bool Cascade() const { return job_.layout.type == 1; }
  // Requests for a module (a cascade's, or a drive's own entry on a line's
  // service), else for the device's own service.
  bool ByModule(int module) const { return Cascade() || (module >= 0 && module == job_.layout.lineModule); }
  int ModuleCount() const { return static_cast<int>(job_.layout.moduleIds.size()); }
  FunCodeGroup* GroupAt(int number) const;
  bool Cancelled() const { return hooks_.cancelled && hooks_.cancelled(); }
  void AddHeader(int kind, const QString& name);
  void AddFailed(const CFunCode* code, int result);
  void ShowWait(bool show);
  void Progress(int percent);
  void Notify(WPARAM what, LPARAM how);

  int ReadGroup(FunCodeGroup* group, int module, int* failures);
  int ReadBatch(std::vector<CFunCode*>& batch, int module, int* failures);
  int WriteGroup(FunCodeGroup* group, int module);
  void RefreshLimit(CFunCode* limit, int module, bool maximum, CFunCode* code);

  const tagIoJob& job_;
  ITransferPort& port_;
  const tagIoRunHooks& hooks_;
  const tagIoTimeouts timeouts_;
  QStringList rows_;
  bool refused_ = false;  // a download value was refused by its range
  int transferred_ = 0;   // codes of the groups read, or written, without failure
  QStringList leftOut_;   // command registers a download skipped
};
