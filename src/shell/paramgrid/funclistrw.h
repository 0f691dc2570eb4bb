// CFuncListRW: turns a parameter-list operation into a transfer.
//
// It fills the job list of one module (or of every module) from the listed
// codes and their marks, applies the write exclusion of the module's chosen
// write option to downloads, records which codes a download writes, and
// hands the lists to the transfer worker, which reports back to the page
// with kMsgRwNotify.
//
// An integration device is one module (position 0): its per-module
// operations transfer that module.
#pragma once

#include <QStringList>
#include <memory>

#include "paramgrid/paramtransfer.h"
#include "paramlistmodel.h"

class CFuncListRW {
 public:
  // Job kinds (the numbers the controller passes).
  enum JobKind : int {
    kTickedDownload = 0,  // ticked codes that may be written
    kUploadTicked = 1,
    kUploadExport = 2,
    kDownloadModule = 3,
    kUploadModule = 4,
  };
  // Tags handed to the worker.
  enum : int { kTagPlain = 0, kTagUploadExport = 1, kTagUploadExportAll = 2 };

  explicit CFuncListRW(CParamListModel* model);
  ~CFuncListRW();

  // 1 when a worker started the transfer.
  int UploadModule(int kind, int module, int tag);
  int DownloadModule(int kind, int module, int tag);
  int DownloadTicked(int kind, int module, int tag);
  int UploadAll(int kind, int tag);

  // Builds the job of `module` (the exclusion applies to kind 3).
  void BuildJob(int kind, int module);
  // The group numbers an exclusion option names (see the .cpp).
  static QStringList SplitGroupNumbers(const QString& option);

  IParamTransfer* Worker();

 private:
  void ApplyWriteExclusion(int module);
  bool PrepareWorker(int tag);
  int WorkerModule(int module) const;

  CParamListModel* model_;
  std::unique_ptr<IParamTransfer> worker_;
};
