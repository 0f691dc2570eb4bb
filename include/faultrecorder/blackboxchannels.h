// CBlackBoxChannelDlg: the bottom strip of the fault-recorder page: the
// fault state the drive holds (its fault code H0B-34, read every two
// seconds on a reader thread), the four channel rows of the recordable
// variables, the recorder's settings (button 5001) and the fault records
// (button 5002, which shows the channels of a record).
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "faultrecorder/blackboxdevice.h"
#include "faultrecorder/blackboxinfo.h"
#include "scopebase/chnunitdlg.h"
#include "win/msgids.h"
#include "win/types.h"
#include "winui/messages.h"
#include "winui/timers.h"

class CWaveViewAPI;
class CZelkButton;
class QGroupBox;
class QLabel;

class CBlackBoxChannelDlg : public QWidget, public CMsgReceiver {
 public:
  enum : int {
    IDC_SETTINGS = 5001,
    IDC_SHOW_RECORD = 5002,
    IDC_STATUS_VALUE = 5006,
    IDC_STATUS_LABEL = 5007,
    IDC_ROW_BOX = 20023,
    IDC_STATUS_BOX = 20024,
    IDC_BUTTON_BOX = 20034,
  };
  enum : int { STATE_NONE = 0, STATE_NO_FAULT = 1, STATE_FAULT = 2 };
  static constexpr int kRows = 4;
  static constexpr UINT_PTR kStatusTimer = 1;
  static constexpr COLORREF kColours[4] = {0x0000FF, 0x00FFFF, 0xCBC0FF, 0x00FF00};
  static constexpr const char* kFaultCodeNumber = "H0B-34";
  // WM_FAULT_STATE_READ is posted to the panel by its reader thread: lParam 1
  // with a value text, 0 without.

  CBlackBoxChannelDlg(QWidget* parent, CWaveViewAPI* graph, BlackBoxDevice* device,
                      const BLACKBOX_TIMINGS& timings = BLACKBOX_TIMINGS());
  ~CBlackBoxChannelDlg() override;
  // Reads the definitions, makes the curves, rows and buttons and starts the
  // status timer. An incomplete binding disables the panel (with its message).
  void Init(const QString& definitionPath);

  int LoadDefinitions(const QString& path);
  // The channel shows entry `index` of its combo (0 "NULL": nothing).
  void ApplyChannel(int channel);
  void ShowVariableOnChannel(const QString& name, int channel);
  // One status update: starts a read of the fault code on the reader thread
  // (none while one is on its way); the answer comes as WM_FAULT_STATE_READ.
  void UpdateStatus();
  // The status of a value text read from the drive.
  void ApplyFaultValue(const QString& valueText);
  void OnSettings();
  // Shows the channels of the record of the drive's fault (of "200" when
  // the drive holds none) and says that no recorded data were transferred.
  void OnShowRecord();
  void ShowRecord(const BlackBoxRecord& record);

  int FaultState() const { return faultState_; }
  QString CurrentCode() const { return currentCode_; }
  QString StatusText() const;
  QColor StatusColour() const;
  const std::vector<BlackBoxVar>& Variables() const { return variables_; }
  const std::vector<BlackBoxRecord>& Records() const { return records_; }
  CChnUnitDlg* Row(int i) const { return i >= 0 && i < kRows ? rows_[i] : nullptr; }
  CZelkButton* Button(int id) const;
  win::CTimerSet& Timers() { return timers_; }
  // Reads of the fault code started so far.
  int ReadsStarted() const { return readsStarted_; }
  bool Reading() const { return reading_.load(); }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void LayoutControls();
  void OnTimer(UINT_PTR id);
  void SetStatus(int state, const QString& code, const QString& text);
  void FitStatusFont();
  void JoinReader();

  CWaveViewAPI* graph_;
  BlackBoxDevice* device_;
  const BLACKBOX_TIMINGS timings_;
  std::vector<BlackBoxVar> variables_;
  std::vector<BlackBoxRecord> records_;
  CChnUnitDlg* rows_[kRows] = {};
  CCurveBase* curves_[kRows] = {};
  QGroupBox* boxes_[3] = {};
  QLabel* statusLabel_ = nullptr;
  QLabel* statusValue_ = nullptr;
  CZelkButton* settings_ = nullptr;
  CZelkButton* showRecord_ = nullptr;
  int faultState_ = STATE_NONE;
  QString currentCode_;
  QString statusText_;
  bool ready_ = false;
  bool offlineShown_ = false;  // the missing-service box is shown once per loss
  bool boxOpen_ = false;
  int readsStarted_ = 0;
  std::atomic<bool> reading_{false};
  std::thread reader_;
  win::CTimerSet timers_{this, [this](UINT_PTR id) { OnTimer(id); }};
};
