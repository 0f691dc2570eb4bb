// The parameter list's transfers through the workbench's upload and download
// worker (IReadWriteThread); the worker a page gets unless another factory is
// installed.
#pragma once

#include "ioworker/readwritethread.h"
#include "paramgrid/paramtransfer.h"

class CIoWorkerTransfer : public IParamTransfer {
 public:
  void SetMainHwnd(HWND window) override { worker_.SetMainHwnd(window); }
  void SetTagForCallerprocess(int tag) override { worker_.SetTagForCallerprocess(tag); }
  void SetScreenHookEffect(bool on) override { worker_.SetScreenHookEffect(on); }
  int CreateRecFCodeThread_Device(const QString& device, CDataSrvBase* service,
                                  std::vector<std::vector<CFunCode*>*>* jobs, int module) override {
    return worker_.CreateRecFCodeThread_Device(device, service, jobs, module);
  }
  int CreateDownFCodeThread_Device(const QString& device, CDataSrvBase* service,
                                   std::vector<std::vector<CFunCode*>*>* jobs, int module) override {
    return worker_.CreateDownFCodeThread_Device(device, service, jobs, module);
  }
  IReadWriteThread& Worker() { return worker_; }

 private:
  IReadWriteThread worker_;
};
