// The RZ330 pages: basic information (page kind 90), fault records (91) and
// motor parameters (54), with the three motor calibration dialogs of the
// motor page, and the two facades through which the workbench's page hosts
// make, size and destroy them (each facade owns the page it made).
//
// A page button acts on its button-up notice only (one click, one run).
// The motor page's transfers run on a worker; the calibration dialogs run
// on timers and stop the shaft (the command := 0, then H0D-05 := 0) on
// every ending that is not the drive's own: the close box, Escape, the
// page's close, a failed request.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "portlayer/workerthread.h"
#include "rz330panel/rz330device.h"
#include "rz330panel/rz330logic.h"
#include "win/msgids.h"
#include "winui/dialog.h"
#include "winui/messages.h"
#include "winui/timers.h"

class CFunCode;
class CWaitDlg;
class CZelkButton;
class CZelkListCtrl;
class CEditListCtrl;
class QCheckBox;
class QLabel;
class QProgressBar;

// A box of language text `text` (recorded by number), with `extra` on a line of its own.
int RZ330Box(QWidget* owner, int text, const QString& caption, UINT type, const QString& extra = QString());

// Opens a fault's help page (a local file); tests replace it.
using RZ330HelpOpener = std::function<bool(const QString& path)>;
void SetRZ330HelpOpener(RZ330HelpOpener opener);

// ---- basic information --------------------------------------------------------

class CRZBaseParaDlg : public QWidget, public CMsgReceiver {
 public:
  enum : int { IDC_REFRESH = 4010, IDC_VALUE_FIRST = 4000, IDC_LABEL_FIRST = 4011 };
  static constexpr int kRows = 8;

  CRZBaseParaDlg(QWidget* parent, const RZ330Device& device, const RZ330_TIMINGS& timings = RZ330_TIMINGS());
  bool Init();
  void Refresh();
  QString ValueText(int row) const;
  CZelkButton* RefreshButton() const { return refresh_; }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void ShowCode(int row, bool read);
  RZ330Device device_;
  RZ330_TIMINGS timings_;
  QLabel* labels_[kRows] = {};
  QLabel* values_[kRows] = {};
  CZelkButton* refresh_ = nullptr;
};

// ---- fault records ---------------------------------------------------------------

class CRZBaseErrorDlg : public QWidget, public CMsgReceiver {
 public:
  enum : int { IDC_REFRESH = 4008, IDC_LIST = 4009, IDC_CLEAR = 4010, IDC_RESET = 4011 };
  static constexpr int kRecords = 10;
  static constexpr int kColumns = 8;

  CRZBaseErrorDlg(QWidget* parent, const RZ330Device& device, const RZ330_TIMINGS& timings = RZ330_TIMINGS());
  bool Init();
  // Reads the ten records; false when a selection or read failed (its
  // records show "-", and the page says so).
  bool Refresh();
  void ClearRecords();
  void ResetFault();
  // Opens the help of the record in `row`; false when there is none.
  bool OpenHelp(int row);
  QString Cell(int record, int column) const { return cells_[record][column]; }
  CZelkListCtrl* List() const { return list_; }
  CZelkButton* Button(int id) const;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool WriteCode(const char* number, unsigned value);
  bool ReadCode(CFunCode* code);
  void FillList();
  RZ330Device device_;
  RZ330_TIMINGS timings_;
  CZelkListCtrl* list_ = nullptr;
  CZelkButton* refresh_ = nullptr;
  CZelkButton* clear_ = nullptr;
  CZelkButton* reset_ = nullptr;
  QLabel* status_ = nullptr;
  QString cells_[kRecords][kColumns];
};

// ---- calibration dialogs -------------------------------------------------------------

class CMtCalibDlg : public CDialog {
 public:
  enum class Kind { Init, Correct, UvBalance };
  enum class Result { None, Running, Succeeded, Failed, Stopped };
  static constexpr UINT_PTR kStepTimer = 1;

  CMtCalibDlg(QWidget* parent, Kind kind, CDataSrvBase* srv, CFunCodeInterface* set,
              const RZ330_TIMINGS& timings = RZ330_TIMINGS());
  ~CMtCalibDlg() override;  // stops a run
  BOOL OnInitDialog() override;
  void OnOK() override;      // Start (button 1)
  void OnCancel() override;  // Escape and the close box: a run is stopped first

  void Start();
  // Ends a run that is not over: the command := 0, then H0D-05 := 0 (both
  // tried); a box names the writes that failed unless `quiet`.
  void StopRun(bool quiet = false);
  Kind GetKind() const { return kind_; }
  Result GetResult() const { return result_; }
  bool Running() const { return result_ == Result::Running; }
  QString HintText() const;
  int Progress() const;
  bool StartEnabled() const;
  // The text number of the last result shown (862, 863, 867 ...); 0 before.
  int ResultText() const { return resultText_; }
  win::CTimerSet& Timers() { return timers_; }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void OnTimer(UINT_PTR id);
  void Step();
  bool WriteCommand(const char* number, unsigned value);
  bool ReadCode(const char* number, unsigned* value);
  void Finish(Result result, int hintText, int boxText, bool stopShaft);
  void Box(int text, UINT type);
  const char* CommandNumber() const;

  Kind kind_;
  CDataSrvBase* srv_;
  CFunCodeInterface* set_;
  RZ330_TIMINGS timings_;
  QLabel* hint_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QAbstractButton* start_ = nullptr;
  Result result_ = Result::None;
  int resultText_ = 0;
  int phase_ = 0;
  int step_ = 0;
  int polls_ = 0;
  win::CTimerSet timers_{this, [this](UINT_PTR id) { OnTimer(id); }};
};

// ---- motor parameters ---------------------------------------------------------------------

class CRZMTDlg : public QWidget, public CMsgReceiver {
 public:
  enum : int {
    IDC_OPEN = 4019,
    IDC_SAVE = 4020,
    IDC_READ = 4021,
    IDC_WRITE = 4022,
    IDC_INIT = 4023,
    IDC_JOG = 4024,
    IDC_UV = 4025,
    IDC_LIST = 4026,
    IDC_ALL = 4027,
    IDC_CORRECT = 4028,
  };
  // Results of a transfer (language texts; 0 none).
  struct tagTransferResult {
    int text = 0;
    bool information = false;
    std::vector<std::pair<int, unsigned>> readValues;  // row, raw
    std::vector<std::pair<int, unsigned>> written;     // row, raw
  };

  CRZMTDlg(QWidget* parent, const RZ330Device& device, const RZ330_TIMINGS& timings = RZ330_TIMINGS());
  ~CRZMTDlg() override;  // stops and joins a transfer, stops a calibration
  bool Init();

  // The actions of the page's buttons.
  void ReadParams();
  void WriteParams();
  bool Transferring() const { return worker_.IsRunning() || busy_; }
  // The wait dialog of a transfer (made with the page, shown while a
  // transfer runs; its cancel button stops the transfer).
  CWaitDlg* WaitDialog() const { return wait_.get(); }
  // Loads a motor file (".txt" or ".csv", any case); false when it is
  // refused (nothing changes) or of another kind.
  bool LoadFile(const QString& path);
  bool SaveFile(const QString& path);
  // Opens a calibration dialog (after the data-service and motor checks).
  CMtCalibDlg* OpenCalibration(CMtCalibDlg::Kind kind);
  CMtCalibDlg* Calibration() const { return calib_; }
  void Jog();
  void SelectAll(bool on);

  const std::vector<rz330::struMTParamInfo>& Entries() const { return entries_; }
  int MotorNumber() const { return motorNumber_; }
  CEditListCtrl* List() const { return list_; }
  CZelkButton* Button(int id) const;
  QString ValueCell(int row) const;
  int RowOf(const QString& tag) const;
  void SetChecked(int row, bool on);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Where the open and save buttons ask for files (tests replace them).
  std::function<QString()> askOpenPath;
  std::function<QString()> askSavePath;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool ServiceAndMotorCheck();
  bool RunCommand(unsigned command, unsigned settleMs);
  void StartTransfer(bool write);
  void TransferBody(bool write, std::vector<std::pair<int, long long>> rows);
  void OnTransferDone();
  void ShowValueCells();
  void SetBusy(bool busy);
  // A page close or the wait dialog's cancel button.
  bool Stopping() const { return stop_.load() || !go_.load(); }
  void Progress(int done, int total);
  bool SleepUnlessStopped(unsigned ms);

  RZ330Device device_;
  RZ330_TIMINGS timings_;
  std::vector<rz330::struMTParamInfo> entries_;
  int motorNumber_ = rz330::kDefaultMotorNumber;
  CEditListCtrl* list_ = nullptr;
  QCheckBox* all_ = nullptr;
  std::vector<CZelkButton*> buttons_;
  QPointer<CMtCalibDlg> calib_;
  QString jogText_;
  bool busy_ = false;
  CDataSrvBase* transferSrv_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<bool> go_{true};  // the wait dialog's cancel event: false once cancelled
  std::unique_ptr<CWaitDlg> wait_;
  QPointer<QWidget> disabled_;  // the main window, disabled while a transfer runs
  std::mutex resultMutex_;
  tagTransferResult result_;  // guarded by resultMutex_
  CWorkerThread worker_{"rz330-transfer"};
};

// ---- facades --------------------------------------------------------------------------------

// The information page (kind 90) and the fault-record page (kind 91). Each
// facade owns the pages it made: a second facade makes pages of its own.
class CRZDlgAPI {
 public:
  CRZDlgAPI();
  ~CRZDlgAPI();  // destroys what Destroy* left
  CRZDlgAPI(const CRZDlgAPI&) = delete;
  CRZDlgAPI& operator=(const CRZDlgAPI&) = delete;

  int CreateParaWnd(const QRect& rect, QWidget* parent, const QString& device,
                    const RZ330_TIMINGS& timings = RZ330_TIMINGS());
  int CreateParaWnd(const QRect& rect, QWidget* parent, const RZ330Device& binding,
                    const RZ330_TIMINGS& timings = RZ330_TIMINGS());
  int IsParaCreate() const { return paraCreated_; }
  void ShowParaWnd(int show);
  void UpdateParaWnd();
  void UpdateParaWndSize(const QRect& rect);
  // The page's client rectangle; empty without a page.
  void GetClientParaWndRect(QRect& rect) const;
  void DestroyParaWnd();
  CRZBaseParaDlg* ParaWnd() const { return para_; }

  int CreateErrorWnd(const QRect& rect, QWidget* parent, const QString& device,
                     const RZ330_TIMINGS& timings = RZ330_TIMINGS());
  int CreateErrorWnd(const QRect& rect, QWidget* parent, const RZ330Device& binding,
                     const RZ330_TIMINGS& timings = RZ330_TIMINGS());
  int IsErrorCreate() const { return errorCreated_; }
  void ShowErrorWnd(int show);
  void UpdateErrorWnd();
  void UpdateErrorWndSize(const QRect& rect);
  void GetClientErrorWndRect(QRect& rect) const;
  void DestroyErrorWnd();
  CRZBaseErrorDlg* ErrorWnd() const { return error_; }

 private:
  int paraCreated_ = 0;
  int errorCreated_ = 0;
  QPointer<CRZBaseParaDlg> para_;
  QPointer<CRZBaseErrorDlg> error_;
};

// The motor-parameter page (kind 54).
class CRZMtDlgAPI {
 public:
  CRZMtDlgAPI();
  ~CRZMtDlgAPI();
  CRZMtDlgAPI(const CRZMtDlgAPI&) = delete;
  CRZMtDlgAPI& operator=(const CRZMtDlgAPI&) = delete;

  int CreateMtWnd(const QRect& rect, QWidget* parent, const QString& device,
                  const RZ330_TIMINGS& timings = RZ330_TIMINGS());
  int CreateMtWnd(const QRect& rect, QWidget* parent, const RZ330Device& binding,
                  const RZ330_TIMINGS& timings = RZ330_TIMINGS());
  int IsMtCreate() const { return created_; }
  void ShowMtWnd(int show);
  void UpdateMtWnd();
  void UpdateMtWndSize(const QRect& rect);
  void GetClientMtWndRect(QRect& rect) const;
  void DestroyMtWnd();
  CRZMTDlg* MtWnd() const { return page_; }

 private:
  int created_ = 0;
  QPointer<CRZMTDlg> page_;
};
