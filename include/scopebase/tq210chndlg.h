// CTq210ChnDlg: the channel panel below the TQ210 oscilloscope's graph: the
// four channel rows (CChnUnitDlg), the sampling multiples of continuous
// (x 2 ms) and trigger sampling (in the trigger unit), the displayed time
// span, and the device's "OscConfig.ini" (read at creation, written when the
// panel goes). The Kelq build adds its module selector (a subclass).
#pragma once

#include <QString>
#include <QWidget>

#include "scopebase/chnunitdlg.h"
#include "scopebase/oscini.h"
#include "winui/messages.h"

class CScopeTQ210Wnd;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class CTq210ChnDlg : public QWidget, public CMsgReceiver {
 public:
  enum : int {
    IDC_STATIC_FIRST = 0x3000,
    IDC_CONT_COEF = 9984,
    IDC_TRIG_COEF = 9985,
    IDC_SPAN = 20012,
    IDC_ROW_BOX = 20023,
    IDC_PERIOD_BOX = 17019,
  };
  static constexpr int kSpans = 11;
  static constexpr int kRows = 4;
  static constexpr float kDefaultCarrierPeriodUs = 125.0f;
  // Default curve colours of CH1..CH4.
  static constexpr COLORREF kColours[4] = {0x0000FF, 0x00FFFF, 0xCBC0FF, 0x00FF00};

  explicit CTq210ChnDlg(CScopeTQ210Wnd* wnd);
  ~CTq210ChnDlg() override;
  // Makes the curves, reads the settings and makes the rows (once the
  // window's graph exists).
  virtual void Init();
  // The settings file, written at once (the panel writes it when it goes).
  void SaveSettings();

  void AutoRangeAll();
  virtual void LockSettings(int running);
  virtual int NameCurves();
  virtual int GetActiveChannels(int* out) const;
  int GetSampCoef(int mode) const;
  void SetSampCoef(int mode, int coef);
  float GetSampInterval() const;
  void FillSpanCombo();
  int GetChannelVarIndex(int channel) const;
  void SelectChannelVar(int channel, int variableId);
  // The channels that would be active once each channel selected the
  // variable of `ids` (as SelectChannelVar does); nothing changes.
  int ActiveCountFor(const int (&ids)[CChannelSlots::kChannels]) const;
  void UpdateUnitLabel();
  // The span combo's selection became `index` (the user's, or the whole-record view ending).
  void OnSpanSelected(int index);

  float& CarrierPeriodUs() { return carrierPeriodUs_; }
  int SampNumbId() const { return sampNumbId_; }
  int SampleNumber(int index) const { return index >= 0 && index < kSpans ? sampNumbers_[index] : 0; }
  CChannelSlots& Slots() { return slots_; }
  CChnUnitDlg* Row(int i) const { return i >= 0 && i < kRows ? rows_[i] : nullptr; }
  QComboBox* SpanCombo() const { return span_; }
  QLineEdit* CoefEdit(int mode) const;
  QLabel* Static(int id) const;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  // The schema of the settings file (the Kelq build keeps the same keys).
  virtual OSC_INI_SCHEMA Schema() const;
  virtual void LayoutControls();
  // Texts of the labels; the Kelq build names its unit label by the model.
  virtual void SetTexts();
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  // Places the rows in the row box.
  void PlaceRows(int boxX, int boxW);

  CScopeTQ210Wnd* wnd_;
  CChannelSlots slots_;
  CChnUnitDlg* rows_[kRows] = {};
  QLabel* statics_[7] = {};
  QLineEdit* contCoef_ = nullptr;
  QLineEdit* trigCoef_ = nullptr;
  QComboBox* span_ = nullptr;
  QGroupBox* rowBox_ = nullptr;
  QGroupBox* periodBox_ = nullptr;
  float carrierPeriodUs_ = kDefaultCarrierPeriodUs;
  int sampNumbId_ = 6;
  int sampNumbers_[kSpans] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
  bool created_ = false;

 private:
  void CreateCurves();
  void LoadSettings();
  void MakeRows();
};
