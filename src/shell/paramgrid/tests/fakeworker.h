// A transfer worker that records what it was asked to do.
#pragma once

#include <memory>
#include <vector>

#include "paramgrid/paramtransfer.h"

namespace paramtest {

// One recorded request. The lists are copied, so later changes to the caller's vectors do not
// show, but the code pointers are shared: a value read through them is the one at the time of
// reading.
struct TransferCall {
  bool upload = false;
  QString device;
  int module = 0;
  int tag = 0;
  std::vector<std::vector<CFunCode*>> jobs;  // copies of the lists at the call
};

class CFakeTransfer : public IParamTransfer {
 public:
  // The call list is borrowed and must outlive the worker.
  explicit CFakeTransfer(std::vector<TransferCall>* calls) : calls_(calls) {}
  void SetMainHwnd(HWND window) override { window_ = window; }
  // Remembered for the next request, so it has to be set before a Create call for the record to
  // carry it.
  void SetTagForCallerprocess(int tag) override { tag_ = tag; }
  void SetScreenHookEffect(bool) override {}
  int CreateRecFCodeThread_Device(const QString& device, CDataSrvBase*, std::vector<std::vector<CFunCode*>*>* jobs,
                                  int module) override {
    return Record(true, device, jobs, module);
  }
  int CreateDownFCodeThread_Device(const QString& device, CDataSrvBase*, std::vector<std::vector<CFunCode*>*>* jobs,
                                   int module) override {
    return Record(false, device, jobs, module);
  }

 private:
  // Both directions end here and differ only in the upload flag. No thread is started and no
  // message is posted; a test that needs a completion must supply it itself.
  int Record(bool upload, const QString& device, std::vector<std::vector<CFunCode*>*>* jobs, int module) {
    TransferCall call{upload, device, module, tag_, {}};
    for (auto* j : *jobs) call.jobs.push_back(*j);
    calls_->push_back(call);
    return 0;
  }
  std::vector<TransferCall>* calls_;
  HWND window_;
  int tag_ = 0;
};

// Installs the recording worker for the life of the object.
class ScopedFakeTransfer {
 public:
  ScopedFakeTransfer() {
    // The factory captures this object's address, so the object must stay where it is while
    // installed. All workers it makes append to the same list, in call order.
    SetParamTransferFactory([this] { return std::make_unique<CFakeTransfer>(&calls); });
  }
  // Removes the factory before its captured pointer goes stale.
  ~ScopedFakeTransfer() { SetParamTransferFactory(nullptr); }
  std::vector<TransferCall> calls;
};

}  // namespace paramtest
