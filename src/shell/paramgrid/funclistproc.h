// CFuncListProc: carries out what the engineer asks of the parameter-list
// page: the nine tool-bar operations, module switches, the five list
// filters, the module tree, the exclude-group choices, refreshing rows after
// a transfer, and the monitor and custom lists.
//
// Operations 6 and 8 (upload and export) export when the upload's end notice
// arrives (OnTransferEnded), so the file holds the values just read; when no
// upload runs they export at once. An upload that failed exports nothing: a
// box names the codes it did not read. Every download checks first that the
// device is online.
#pragma once

#include <QStringList>
#include <functional>

#include "funclistfile.h"
#include "funclistrw.h"
#include "winui/treectrl.h"

class CParamPanel;
class CLogicManage;

class CFuncListProc {
 public:
  enum Operation : int {
    kExpandAll = 0,
    kCollapseAll,
    kUploadTicked,
    kDownloadTicked,
    kUploadModule,
    kDownloadModule,
    kUploadExport,
    kImportDownload,
    kUploadExportAll,
    kOperationCount,
  };
  enum Filter : int { kAllCodes = 0, kNotDefault, kWritten, kPending, kImported };

  explicit CFuncListProc(CParamListModel* model);
  ~CFuncListProc();

  void SetPanel(CParamPanel* panel) { panel_ = panel; }
  void SetLogic(CLogicManage* logic) { logic_ = logic; }
  CFuncListFile& Files() { return file_; }
  CFuncListRW& Jobs() { return rw_; }

  // The operation of tool-bar button `n` (nothing for any other number).
  void RunOperation(int n);
  int ShowModule(const QString& moduleName, int force);
  int ApplyFilter(int filter, int rebuild);
  void SetChoiceOption(int choice, int option);
  void OnTreeSelChanged(HTREEITEM item);
  void OnGroupTransferred(const std::vector<CFunCode*>* list);
  // The worker's end notice (upload: wParam 1, download: wParam 3).
  void OnTransferEnded(WPARAM kind, LPARAM result);
  int AddMonitorCode(CFunCode* code);
  int AddCustomCode(CFunCode* code);
  int DelCustomCode(CFunCode* code);
  void RebuildCustomGroup();
  bool ExportPending() const { return pendingExport_ != kNoExport; }

  // Asks the listed-codes question; IDOK goes on. Tests install their own answer.
  using QuestionRunner = std::function<int(const QStringList& codes)>;
  void SetQuestionRunner(QuestionRunner runner) { ask_ = std::move(runner); }

 private:
  enum PendingExport { kNoExport, kExportModule, kExportAll };
  bool CheckOnline();
  bool ConfirmPendingEdits(bool tickedOnly);
  bool AnyTicked() const;
  // Whether a download of the module would change a code of the drive: a
  // listed code it writes holds a value other than the drive's.
  bool AnyPendingDownload(int module) const;
  // The numbers of the listed (ticked) writable codes of `module` that are
  // command registers: a download leaves them out.
  QStringList CommandRegisters(int module, bool tickedOnly) const;
  void RebuildTree();
  void ApplyFilterMarks(int filter);
  void UploadAndExport(bool all);
  void RunExport(PendingExport which);
  // The box of an upload that failed: nothing exported, the codes not read.
  void TellNotExported(PendingExport which);
  int AmendProject(int kind);
  CLogicManage* Logic() const;

  CFuncListFile file_;
  CFuncListRW rw_;
  CParamPanel* panel_ = nullptr;
  CParamListModel* model_;
  CLogicManage* logic_ = nullptr;
  PendingExport pendingExport_ = kNoExport;
  int pendingModule_ = 0;  // the module a pending module export uploads
  QuestionRunner ask_;
};
