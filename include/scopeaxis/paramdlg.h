// CParamDlg: the tool strip above the oscilloscope's graph: open, save and
// compare waveform files, save the graph as a bitmap, the graph's display
// modes (zoom, move, FFT, tips, marks, sample points, cursor), the parameter
// list, the display options and the settings-panel toggle. It keeps the two
// display settings of the settings file and saves a full buffer.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "scopeaxis/scopesampler.h"
#include "winui/messages.h"

class CScopeAxisWnd;
class CIconButton;
class CZelkButton;
class CFunCode;
struct WAVE_DATA;

class CParamDlg : public QWidget, public CMsgReceiver {
 public:
  enum : int {
    IDC_OPEN = 8448,
    IDC_SAVE,
    IDC_BITMAP,
    IDC_ZOOM,
    IDC_MOVE,
    IDC_TIP,
    IDC_MARK,
    IDC_CURSOR,
    IDC_COMPARE,
    IDC_NO_COMPARE,
    IDC_POINT,
    IDC_FCODE,
    IDC_OPTIONS,
    IDC_FFT,
    IDC_PANELS,
  };
  static constexpr int kToolButtons = 14;

  explicit CParamDlg(CScopeAxisWnd* wnd);
  ~CParamDlg() override;

  void ResetCursorButton();
  void EnableForSampling(bool sampling);
  // Saves the window's waveform into `path` (a ".csv" path in any case); its
  // error text is shown on failure. True when written.
  bool SaveWaveFile(const QString& path);
  // Takes the records of the automatic saves of the sampling that starts
  // (channels, sampling, trigger, parameters): they stay as they are while
  // it runs. On the user-interface thread.
  void PrepareAutoSave();
  // Writes a full buffer copied by the sampler (on the sampler's save thread)
  // to a file named by the local time; a failure is logged, not shown.
  bool SaveSnapshot(const SCOPE_SNAPSHOT& snapshot);
  // Opens a waveform file (own or legacy) into the window's curves. True when read.
  bool OpenWaveFile(const QString& path);
  // Compares the shown waveform with a file (own or legacy).
  bool CompareWaveFile(const QString& path);
  void RunCommand(int id);
  // The name the save command asks for (a file dialog unless replaced); a
  // name without ".csv" gets it.
  std::function<QString()> askSavePath;
  int AutoRange() const { return autoRange_; }
  int DiscretePoint() const { return discretePoint_; }
  CIconButton* ToolButton(int id) const;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void FillWaveRecords(WAVE_DATA& data, std::vector<float>* bitColumns);
  void ApplyTrigParams(const WAVE_DATA& data);
  void ApplyFCodeInfos(const WAVE_DATA& data);
  bool ApplySampling(const WAVE_DATA& data);
  void SplitToBitCurves(int channel, const float* values, int count);
  void Look(int id, bool pressed);
  void LayoutControls();

  CScopeAxisWnd* wnd_;
  CIconButton* tools_[kToolButtons] = {};
  CZelkButton* panels_ = nullptr;
  std::vector<CFunCode*> scopeCodes_;
  std::unique_ptr<WAVE_DATA> autoSave_;
  int autoRange_ = 1;
  int discretePoint_ = 1;
  bool created_ = false;
};
