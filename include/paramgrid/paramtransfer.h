// IParamTransfer: what the parameter list asks of the upload and download
// worker. The worker reads or writes the job lists on its own thread and
// posts WM_ZELK_RW_NOTIFY to the window given with SetMainHwnd: wParam 4 with
// the list just transferred, then wParam 1 (upload) or 3 (download) with
// lParam 0 (success) or 2 (failure).
//
// The parameter list makes its worker through the factory installed with
// SetParamTransferFactory; without one it uses the workbench's transfer
// worker (IReadWriteThread). Tests install their own.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "win/msgids.h"
#include "winui/messages.h"

class CFunCode;
class CDataSrvBase;

// The worker's notice (WM_ZELK_RW_NOTIFY).
constexpr UINT kMsgRwNotify = WM_ZELK_RW_NOTIFY;
constexpr WPARAM kRwUploadEnded = 1;
constexpr WPARAM kRwDownloadEnded = 3;
constexpr WPARAM kRwListTransferred = 4;
constexpr LPARAM kRwSuccess = 0;
constexpr LPARAM kRwFailure = 2;

class IParamTransfer {
 public:
  virtual ~IParamTransfer() = default;
  virtual void SetMainHwnd(HWND window) = 0;
  virtual void SetTagForCallerprocess(int tag) = 0;
  virtual void SetScreenHookEffect(bool on) = 0;
  // 0 when the worker started, -1 when not. module < 0: every module.
  virtual int CreateRecFCodeThread_Device(const QString& device, CDataSrvBase* service,
                                          std::vector<std::vector<CFunCode*>*>* jobs, int module) = 0;
  virtual int CreateDownFCodeThread_Device(const QString& device, CDataSrvBase* service,
                                           std::vector<std::vector<CFunCode*>*>* jobs, int module) = 0;
};

using ParamTransferFactory = std::function<std::unique_ptr<IParamTransfer>()>;
// Installs the factory (null: the workbench's transfer worker).
void SetParamTransferFactory(ParamTransferFactory factory);
std::unique_ptr<IParamTransfer> MakeParamTransfer();
