// CChnDlg: the channel panel of the servo oscilloscope: what the drive
// samples on CH1..CH4 (a variable, the DI or DO terminals, a bit channel),
// the channel layout, the bits shown of DI, DO and bit channels, each
// channel's colour, visibility, own Y scale, scale per division, automatic
// range and vertical shift, the sampling coefficient, the drive's base
// period and the time windows. It owns the graph's channel and bit curves and keeps the
// channel entries that the decoder reads while sampling (stable then: the
// selections are disabled for the time of a sampling).
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>
#include <vector>

#include "defstore/paramrecords.h"
#include "scopeaxis/scopesampler.h"
#include "scopeaxis/scopesettings.h"
#include "scopeaxis/triggerrules.h"
#include "winui/messages.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class CColourPicker;
class CIconButton;
class QLineEdit;
class QLabel;
class CWaveViewAPI;
class CCurveBase;
class CDataSrvBase;
class CZelkButton;

struct CHN_ENTRY {
  int kind = 1;  // scope::CHN_*
  const tagBitChannel* bitChannel = nullptr;
  const tagChannelPar* variable = nullptr;
  CCurveBase* curve = nullptr;
  CCurveBase* bits[16] = {};
};

// What the panel needs of its window.
struct CHN_CONTEXT {
  CWaveViewAPI* graph = nullptr;
  CDataSrvBase* dataSrv = nullptr;  // null in simulator mode
  const std::vector<tagChannelPar>* variables = nullptr;
  const std::vector<tagBitChannel>* bitChannels = nullptr;
  const std::vector<tagTriger>* triggers = nullptr;
  const std::vector<CFunCode*>* diTerms = nullptr;
  const std::vector<CFunCode*>* doTerms = nullptr;
  QString settingsFolder;
};

class CChnDlg : public QWidget, public CMsgReceiver {
 public:
  // Control ids.
  enum : int {
    IDC_PRESET0 = 0x2100,
    IDC_BIT_CH3 = 0x2103,
    IDC_BIT_CH4 = 0x2104,
    IDC_AUTO_CH1 = 0x2105,
    IDC_UP_CH1 = 0x2109,
    IDC_DOWN_CH1 = 0x210D,
    IDC_STATIC_FIRST = 0x3000,
    IDC_CHANNEL_CH1 = 20003,
    IDC_LAYOUT = 20012,
    IDC_TIME_WINDOW = 20001,
    IDC_SAMP_COEF = 0x2700,
  };
  static constexpr int kWindowLengths = 11;
  static constexpr int kStatics = 14;
  // The colour pickers of CH1..CH4.
  static constexpr int kColourIds[4] = {1038, 1039, 1058, 1065};

  CChnDlg(QWidget* parent, const CHN_CONTEXT& context);
  ~CChnDlg() override;

  // ---- what the window asks -------------------------------------------------------
  // 1 when no channel is selected, else 0; out[0] = count, out[1..] channel indexes.
  int GetActiveChannels(int* out) const;
  int GetDataFormat(bool triggered) const;  // -1 without a layout
  int GetSampCoef();
  void SetSampCoef(int coef);
  bool ReadBaseFrequency(float* hz);
  bool GetSampInterval(float* ms);
  bool FillTimeWindows();
  void RefreshChannelNames();
  void HideCompareCurves();
  bool ShowCompareCurves(const QStringList& names);
  void EnableForSampling(bool sampling);
  void AutoRangeChannels();
  void BuildTriggerSources(std::vector<TRIG_VAR>& list);
  int GetTriggerDepth() const;
  void SetDataFormat(int code);
  void SetBasePeriod(float us);
  float BasePeriod() const { return basePeriodUs_; }
  bool FindChannelName(int channel, int id, QString& name) const;
  void SelectChannelByName(int channel, const QString& name);
  const CHN_ENTRY& Entry(int channel) const { return entries_[channel]; }
  // The decoder's view of the four channels.
  void FillSamplerChannels(SCOPE_CHANNEL out[4]) const;
  // The channel combo of `channel` (for the window's tests and presets).
  QComboBox* ChannelCombo(int channel) const { return channelCombo_[channel]; }
  QComboBox* LayoutCombo() const { return layoutCombo_; }
  QComboBox* ScaleCombo(int channel) const { return scaleCombo_[channel]; }
  QComboBox* TimeCombo() const { return timeCombo_; }
  CColourPicker* ColourPicker(int channel) const { return colourPicker_[channel]; }
  // The auto, up or down button of a channel (by control id), null for another id.
  CIconButton* RowButton(int id) const;
  QWidget* Static(int id) const;

  // ---- a channel's Y axis --------------------------------------------------------------
  // The graph's automatic range for the channel, then its scale combo in step.
  void AutoRangeChannel(int channel);
  // While a stream runs: ranges each variable channel whose shown samples
  // leave its Y range, so that its curve stays in sight.
  void KeepChannelsInView();
  // Moves the channel's trace one division (its scale) up or down.
  void ShiftChannel(int channel, bool up);
  // Selects the scale combo item the graph uses for the channel, if any.
  void SyncScaleCombo(int channel);
  // The pickers' colours to the channel curves.
  void ApplyColours();

  // ---- bits -----------------------------------------------------------------------------
  unsigned FindBitSet(int id);
  void SetBitSet(int id, unsigned mask);
  void EditChannelBits(int channel);
  void ShowSelectedBits(int channel, bool hideAll = false);
  void StackBitCurves();
  QStringList DINames() const;
  QStringList DONames() const;

  void SaveSettings();
  void OnChannelChanged(int channel);
  void ApplyDataFormat();
  void ApplyPreset(int preset);

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void CreateCurves();
  void LoadSettings();
  // H32-09 without a box when it cannot be read.
  bool ReadBaseFrequencyQuietly(float* hz) const;
  // The coefficient of a device whose file holds none: the least one the
  // link carries a stream of the first layout with (at least 3; 3 offline).
  int LinkSampCoef() const;
  void InitControls();
  void ApplyChannelDisplay(int channel);
  void EnableChannelRow(int channel);
  void EnableRowControls(int channel, bool enable);
  bool IsCarried(int channel) const;
  int BitKey(int channel) const;
  bool UpdateBasePeriod(float* ms);
  QString TerminalName(const std::vector<CFunCode*>* list, int index, const char* prefix) const;
  void LayoutControls();

  CHN_CONTEXT ctx_;
  CHN_ENTRY entries_[4];
  std::map<int, unsigned> bitSets_;
  SCOPE_SETTINGS settings_;
  float basePeriodUs_ = 125.0f;
  int windowLengths_[kWindowLengths] = {};
  bool initialised_ = false;

  QLabel* statics_[kStatics] = {};
  QGroupBox* groups_[3] = {};
  QComboBox* channelCombo_[4] = {};
  CColourPicker* colourPicker_[4] = {};
  CIconButton* autoButton_[4] = {};
  CIconButton* upButton_[4] = {};
  CIconButton* downButton_[4] = {};
  QCheckBox* showBox_[4] = {};
  QCheckBox* ownScaleBox_[4] = {};
  QComboBox* scaleCombo_[4] = {};
  CZelkButton* bitButton_[2] = {};
  CZelkButton* presetButton_[3] = {};
  QComboBox* layoutCombo_ = nullptr;
  QLineEdit* coefEdit_ = nullptr;
  QComboBox* timeCombo_ = nullptr;
};
