// IReadWriteThread: moves the parameter values of one device between the
// workbench and the drive on a worker thread, with the wait dialog shown
// meanwhile and the error list afterwards.
//
//   IReadWriteThread rw;                       // lives while a transfer runs
//   rw.SetMainHwnd(this);                      // receives WM_ZELK_RW_NOTIFY
//   rw.CreateRecFCodeThread_Device("QS7_1", srv, &groups, -1);    // upload
//   rw.CreateDownFCodeThread_Device("QS7_1", srv, &groups, -1);   // download
//
// groups[i] is the code group of module number i (an integration device uses
// groups[0] only); null codes inside a group are skipped. The caller keeps the
// groups and their codes alive until the end notice arrives: WM_ZELK_RW_NOTIFY
// (wParam 1 upload / 3 download, lParam 0 without failure or 2 with failures
// or, for a download, cancelled), and next to it (4, requested group).
//
// Upload: every code of the chosen groups with its limit codes, read in
// batches of RW_READ_BATCH. Download: each code's pending value checked
// against its limits (refreshed from the drive), then written one by one.
//
// Threads: the create calls and the setters run on the UI thread. The worker
// reaches windows only through posted messages and blocking hand-overs to the
// UI thread (wait text, message boxes, the error list); it never touches a
// widget itself. A create call while a transfer runs queues the new transfer:
// it runs with its own arguments after the running one has ended. The
// destructor cancels what runs or waits and joins the worker.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "win/msgids.h"
#include "winui/messages.h"

class CDataSrvBase;
class CFunCode;

// WM_ZELK_RW_NOTIFY (win/msgids.h) is posted to the result window at the end
// of a transfer (see above); WM_ZELK_WAIT_PROGRESS and WM_ZELK_WAIT_SHOW by
// the worker to the wait dialog.

// wParam and lParam values of WM_ZELK_RW_NOTIFY.
constexpr WPARAM RW_NOTIFY_UPLOAD = 1;
constexpr WPARAM RW_NOTIFY_DOWNLOAD = 3;
constexpr WPARAM RW_NOTIFY_GROUP = 4;  // lParam: the requested group (null when none)
constexpr LPARAM RW_NOTIFY_OK = 0;
constexpr LPARAM RW_NOTIFY_FAILED = 2;

// Codes per upload batch.
constexpr int RW_READ_BATCH = 6;

using FunCodeGroup = std::vector<CFunCode*>;
using FunCodeGroups = std::vector<FunCodeGroup*>;

// The requests a transfer makes. The default one goes to the device's data
// service; tests and other transports hand in their own. Results are the
// data service's (0, or kSrv* codes below 0). `module` is the module id of a
// cascade device's module, and ignored for an integration device.
class ITransferPort {
 public:
  virtual ~ITransferPort() = default;
  virtual int ReadCodes(bool cascade, int module, std::vector<CFunCode*> codes, unsigned timeoutMs) = 0;
  virtual int WriteCode(bool cascade, int module, CFunCode* code, unsigned timeoutMs) = 0;
};

// What a transfer needs to know of the device: its kind (0 integration,
// 1 cascade) and its modules in module order.
struct tagIoDeviceLayout {
  int type = 0;
  std::vector<int> moduleIds;
  QStringList moduleNames;
  // A drive without modules on a line's service: its own entry there (its
  // requests go to its bus address); -1 when the device has a service of its own.
  int lineModule = -1;
};

// Time-outs of the requests (ms); tests shorten them.
struct tagIoTimeouts {
  unsigned readMs = 500;         // an integration device's batch
  unsigned moduleReadMs = 1000;  // a module's batch and a limit refresh
  unsigned writeMs = 300;        // one write
};

class CWaitDlg;
struct tagIoTransferInfo;

class IReadWriteThread {
 public:
  IReadWriteThread();
  ~IReadWriteThread();
  IReadWriteThread(const IReadWriteThread&) = delete;
  IReadWriteThread& operator=(const IReadWriteThread&) = delete;

  void SetMainHwnd(HWND hwnd);
  void SetTagForCallerprocess(int tag);
  void SetScreenHookEffect(bool on);
  // Kept for callers of the input hooks; the hooks pass every event on
  // unchanged, so they change nothing here.
  void StartScreenHook(HWND mainWnd, HWND waitWnd);
  void EndScreenHook();

  // Start an upload / a download: 0 when the transfer was started (or queued
  // behind the running one), -1 when not (empty device name, no service or
  // no groups; nothing is posted then). A module below 0 means every module
  // of a cascade device.
  int CreateRecFCodeThread_Device(const QString& device, CDataSrvBase* srv, FunCodeGroups* groups, int module);
  int CreateDownFCodeThread_Device(const QString& device, CDataSrvBase* srv, FunCodeGroups* groups, int module);

  // ---- for tests and other transports ------------------------------------
  // The requests go to `port` instead of the data service (null: the data
  // service). The port must outlive the transfers.
  void SetTransferPort(ITransferPort* port);
  // Where the device's kind and modules come from (default: the project's
  // device database). False: the device is unknown (taken as an integration
  // device without modules).
  void SetDeviceLayoutSource(std::function<bool(const QString& device, tagIoDeviceLayout* out)> source);
  void SetTimeouts(const tagIoTimeouts& timeouts);
  // Shows the error rows (three strings a row) on the UI thread instead of
  // the modal error list.
  void SetErrorListShower(std::function<void(const QStringList& rows)> shower);

  // True while a transfer runs or waits.
  bool IsBusy() const;
  // The error rows of the last transfer that ended.
  QStringList LastErrorRows() const;
  CWaitDlg* WaitDialog() const;

 private:
  int Create(bool download, const QString& device, CDataSrvBase* srv, FunCodeGroups* groups, int module);

  std::unique_ptr<tagIoTransferInfo> m_pInfo;
};
