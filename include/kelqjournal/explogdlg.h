// CExpLogDlg: the fault-log page of a Kelq device (page kind 121): the fault
// records and the fault order of the module chosen in its module box, read
// by a reader thread, listed, and exported to a workbook.
//
// The reader touches no widget: it reads the two blocks (faultlog.h) and
// posts WM_FAULTLOG_READ; the page takes the result on its own thread. A
// second press of the read button stops a read; the page's destruction
// stops and joins it. Buttons act on their button-up notice.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "kelqjournal/faultlog.h"
#include "portlayer/workerthread.h"
#include "win/msgids.h"
#include "winui/messages.h"

class CDataSrvBase;
class CZelkButton;
class CZelkListCtrl;
class IGetDeviceInfo;
class QComboBox;
class QGroupBox;
class QLabel;

class CExpLogDlg : public QWidget, public CMsgReceiver {
 public:
  enum : int {
    IDC_RECORDS = 24001,
    IDC_READ = 24002,
    IDC_EXPORT = 24003,
    IDC_MODULES = 24004,
    IDC_ORDER = 24005,
    IDC_LABEL = 24006,
  };
  static constexpr COLORREF kNormalBack = 0xFAC8C8;  // RGB(200, 200, 250)
  static constexpr COLORREF kMarkedBack = 0xF7F7E6;  // RGB(230, 247, 247)

  explicit CExpLogDlg(QWidget* parent = nullptr);
  ~CExpLogDlg() override;  // stops and joins a read

  // The device before the window is made: its accessor, its data service
  // and every module (id, name) in id order.
  void SetDevPrt(IGetDeviceInfo* device, const QString& name);
  void SetDevice(CDataSrvBase* srv, const std::vector<std::pair<int, QString>>& modules);
  void SetTimings(const kelqlog::tagReadTimings& timings) { timings_ = timings; }
  bool Create();

  // The read button: starts a read of the selected module, or stops one.
  void OnReadButton();
  bool Reading() const { return worker_.IsRunning() || reading_; }
  // The export button: asks for the file (askSavePath) and writes it.
  bool Export(const QString& path);
  std::function<QString()> askSavePath;

  void SelectModule(int entry);
  int ModuleCount() const;
  CZelkListCtrl* Records() const { return records_; }
  CZelkListCtrl* Order() const { return order_; }
  QComboBox* Modules() const { return modules_; }
  CZelkButton* ReadButton() const { return read_; }
  QString SavedPath() const { return savedPath_; }
  // What the last read ended with.
  kelqlog::ReadStatus LastStatus() const { return lastStatus_; }
  QStringList LastLog() const { return lastLog_; }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  struct tagResult {
    kelqlog::tagBlockRead records;
    kelqlog::tagBlockRead order;
    bool orderRead = false;
  };
  void StopReader();
  void OnReadDone();
  void ClearLists();
  std::vector<QStringList> RecordRows() const;

  IGetDeviceInfo* info_ = nullptr;
  CDataSrvBase* srv_ = nullptr;
  QString device_;
  std::vector<std::pair<int, QString>> moduleList_;
  kelqlog::tagReadTimings timings_;
  CZelkListCtrl* records_ = nullptr;
  CZelkListCtrl* order_ = nullptr;
  CZelkButton* read_ = nullptr;
  CZelkButton* export_ = nullptr;
  QComboBox* modules_ = nullptr;
  QLabel* label_ = nullptr;
  QGroupBox* boxes_[2] = {};
  bool reading_ = false;
  std::atomic<bool> stop_{false};
  std::mutex resultMutex_;
  tagResult result_;  // guarded by resultMutex_
  kelqlog::ReadStatus lastStatus_ = kelqlog::ReadStatus::Ok;
  QStringList lastLog_;
  QString savedPath_;
  CWorkerThread worker_{"kelq-faultlog"};
};
