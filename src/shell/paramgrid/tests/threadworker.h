// A transfer worker for the end-to-end tests: reads or writes every code of
// the job lists through the data service on a thread of its own, then posts
// the list notice and the end notice to the page as the workbench's worker does,
// with the workbench worker's time-outs (a loaded machine must not turn a slow
// reply into a failed transfer).
#pragma once

#include <thread>

#include "ioworker/readwritethread.h"
#include "linkhub/datasrvbase.h"
#include "paramcatalog/funcode.h"
#include "paramgrid/paramtransfer.h"

namespace paramtest {

class CThreadTransfer : public IParamTransfer {
 public:
  static inline const tagIoTimeouts kTimeouts{};
  ~CThreadTransfer() override {
    if (thread_.joinable()) thread_.join();
  }
  void SetMainHwnd(HWND window) override { window_ = window; }
  void SetTagForCallerprocess(int) override {}
  void SetScreenHookEffect(bool) override {}
  int CreateRecFCodeThread_Device(const QString&, CDataSrvBase* service, std::vector<std::vector<CFunCode*>*>* jobs,
                                  int module) override {
    return Start(true, service, jobs, module);
  }
  int CreateDownFCodeThread_Device(const QString&, CDataSrvBase* service, std::vector<std::vector<CFunCode*>*>* jobs,
                                   int module) override {
    return Start(false, service, jobs, module);
  }

 private:
  int Start(bool upload, CDataSrvBase* service, std::vector<std::vector<CFunCode*>*>* jobs, int module) {
    if (!service || !jobs) return -1;
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread([=, this] {
      bool failed = false;
      for (size_t i = 0; i < jobs->size(); ++i) {
        if (module >= 0 && static_cast<int>(i) != module) continue;
        for (CFunCode* code : *(*jobs)[i]) {
          const int r = upload ? service->ReadFunCode(code, kTimeouts.readMs, true)
                               : service->WriteFunCode(code, kTimeouts.writeMs, true, true);
          failed = failed || r != 0;
        }
        PostMessage(window_, kMsgRwNotify, kRwListTransferred, reinterpret_cast<LPARAM>((*jobs)[i]));
      }
      PostMessage(window_, kMsgRwNotify, upload ? kRwUploadEnded : kRwDownloadEnded, failed ? kRwFailure : kRwSuccess);
    });
    return 0;
  }
  HWND window_;
  std::thread thread_;
};

}  // namespace paramtest
