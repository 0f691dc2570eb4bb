// ScopeTQ170: the streaming oscilloscope of the TQ170 family (the TQ170L
// and, on the TQ170 oscilloscope service, the TQ210 inverter). The drive
// streams up to four channels; the window configures the TQ170 service,
// starts it and draws what the stream sink pushes into four curves. No
// trigger, no upload. Without a device it draws generated demo curves.
//
//   CScopeTQ170API scope;
//   scope.CreateOscWnd(rect, page, &device, device.name);
//
// The channel panel (CTq170ChnDlg) chooses the variables, the sampling
// coefficient (x 2 ms) and the span, and keeps "OscConfig.ini"; the tool
// strip (CTq170ParamDlg) holds the graph's tools and the wave files.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <vector>

#include "defstore/paramrecords.h"
#include "scopebase/chnunitdlg.h"
#include "scopebase/famscopewnd.h"
#include "scopebase/famtoolstrip.h"
#include "scopebase/oscini.h"
#include "scopebase/scopedevice.h"
#include "scopebase/scopefacade.h"
#include "scopebase/streamsink.h"
#include "scopebase/toolstrip.h"
#include "scopebase/wavefile.h"
#include "waveview/waveviewapi.h"
#include "winui/messages.h"

class CScopeTQ170Wnd;
class CZelkButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class CTq170ChnDlg : public QWidget, public CMsgReceiver {
 public:
  enum : int {
    IDC_STATIC_FIRST = 0x3000,
    IDC_COEF = 9984,
    IDC_SPARE_EDIT = 9985,
    IDC_SPAN = 20012,
    IDC_ROW_BOX = 20023,
    IDC_SAMPLING_BOX = 17019,
  };
  static constexpr int kRows = 4;
  static constexpr int kSpans = 11;
  static constexpr int kStatics = 14;
  static constexpr COLORREF kColours[4] = {0x0000FF, 0x00FFFF, 0xCBC0FF, 0x00FF00};

  explicit CTq170ChnDlg(CScopeTQ170Wnd* wnd);
  ~CTq170ChnDlg() override;
  void Init();
  void SaveSettings();

  int GetSampCoef();
  void SetSampCoef(int coef);
  void LockSettings(int running);
  int NameCurves();
  void FillSpanCombo();
  // The first variable with this id becomes the channel's; 0 when there is none.
  int SelectVariableById(int channel, int id);
  // Selects the channel's variable in its combo (by its name) and applies it.
  void ShowChannelVariable(int channel);
  // Channels whose variable id is not 0 (the ones the drive streams).
  int ActiveChannels() const;

  CChannelSlots& Slots() { return slots_; }
  CChnUnitDlg* Row(int i) const { return i >= 0 && i < kRows ? rows_[i] : nullptr; }
  QComboBox* SpanCombo() const { return span_; }
  QLineEdit* CoefEdit() const { return coef_; }
  QLabel* Static(int id) const;
  int SampNumbId() const { return sampNumbId_; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void LayoutControls();
  void ApplyChannelState(int channel, int index);

  CScopeTQ170Wnd* wnd_;
  CChannelSlots slots_;
  CChnUnitDlg* rows_[kRows] = {};
  QLabel* statics_[kStatics] = {};
  QLineEdit* coef_ = nullptr;
  QLineEdit* spare_ = nullptr;
  QComboBox* span_ = nullptr;
  QGroupBox* rowBox_ = nullptr;
  QGroupBox* samplingBox_ = nullptr;
  int coefValue_ = 3;
  int sampNumbId_ = oscini::kDefaultSpanId;
  int sampNumbers_[kSpans] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
  bool initialised_ = false;
};

class CTq170ParamDlg : public CFamToolStrip {
 public:
  enum : int { IDC_FIRST_TOOL = 8448, IDC_PANEL = 8457 };

  explicit CTq170ParamDlg(CScopeTQ170Wnd* wnd);
  bool OpenWaveFile(const QString& path) override;

 protected:
  bool FillWaveRecords(WAVE_HEADER& header, WAVE_DATA& data, const QString& path) override;

 private:
  CScopeTQ170Wnd* wnd_;
};

struct TQ170_TIMINGS {
  SinkTimings sink;
};

class CScopeTQ170Wnd : public CFamScopeWnd {
 public:
  enum : int {
    IDC_START = 0x2100,
    IDC_STOP = 0x2101,
    IDC_RESTORE = 0x2102,
    IDC_CLEAR = 0x2103,
    IDC_TOGGLE = 0x2104,
  };
  static constexpr const char* kSimProductLine = "TQ";
  static constexpr const char* kSimSeries = "170";

  explicit CScopeTQ170Wnd(QWidget* parent, const TQ170_TIMINGS& timings = TQ170_TIMINGS());
  ~CScopeTQ170Wnd() override;

  bool BindDevice(const SCOPE_DEVICE& device);
  bool BindSimulator(const QString& name);
  bool CreateChildren();

  // 1 when the coefficient suits the link for the chosen channels (else its box).
  int CheckSampling();
  void StartSampling();
  void StopSampling(int deviceStop);
  void UpdateRunControls(int running);
  void TogglePanel();

  CTq170ChnDlg* Channels() const { return chn_; }
  CTq170ParamDlg* Tools() const { return tool_; }
  bool Collapsed() const { return collapsed_; }
  int BaudRate() const;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void LayoutControls();
  void PrepareGraph();
  void EndSampling();
  void Shutdown();

  CTq170ChnDlg* chn_ = nullptr;
  CTq170ParamDlg* tool_ = nullptr;
  CZelkButton* start_ = nullptr;
  CZelkButton* stop_ = nullptr;
  CZelkButton* restore_ = nullptr;
  CZelkButton* toggle_ = nullptr;
  bool collapsed_ = false;
  bool shutDown_ = false;
};

class CScopeTQ170API : public CScopeFacadeAPI<CScopeTQ170Wnd> {
 public:
  void EnableSimulator();
  int CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                   const TQ170_TIMINGS& timings = TQ170_TIMINGS());
};

bool ScopeTQ170DeviceMode();
