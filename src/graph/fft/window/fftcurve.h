// CFFTCurve: one curve of the spectrum graph: its values (bins), name,
// label, colour, line width, decimals, flags and two Y ranges (home and
// view). The store grows with the values pushed, up to kCapacity, after
// which pushing restarts at index 0.
#pragma once

#include <QString>
#include <vector>

#include "win/types.h"

struct FFT_RANGE {
  float max;
  float min;
};

class CFFTCurve {
 public:
  // The largest padded length of a graph span (2^20 for 600000 samples).
  static constexpr int kCapacity = 1 << 20;
  static constexpr COLORREF kDefaultColour = 0x0000FF;
  static constexpr float kDefaultRange = 200.0f;

  void Show(int show) { shown_ = show; }
  int IsShow() const { return shown_; }
  void SetName(const QString& name) { name_ = name; }
  QString GetName() const { return name_; }
  void SetLabel(const QString& label) { label_ = label; }
  QString GetLabel() const { return label_; }
  void SetColor(COLORREF colour) { colour_ = colour; }
  COLORREF GetColor() const { return colour_; }
  void SetLineWidth(int width) { lineWidth_ = width; }
  int GetLineWidth() const { return lineWidth_; }
  void SetDecimals(int decimals) { decimals_ = decimals; }
  int GetDecimals() const { return decimals_; }
  void SetShowValue(int show) { showValue_ = show; }
  int IsShowValue() const { return showValue_; }
  void SetShowLegend(int legend) { legend_ = legend; }
  int GetShowLegend() const { return legend_; }
  void SetShowYScale(int show) { ownScale_ = show; }
  int IsShowYScale() const { return ownScale_; }
  void SetRange(float max, float min) { home_ = {max, min}; }
  FFT_RANGE GetRange() const { return home_; }
  void SetViewRange(float max, float min) { view_ = {max, min}; }
  FFT_RANGE GetViewRange() const { return view_; }
  void RestoreViewRange() { view_ = home_; }

  // Appends a value (at kCapacity the count restarts at 0).
  void PushData(float value);
  int GetDataCount() const { return count_; }
  const float* GetData() const { return values_.data(); }
  // Makes the store hold at least n values; the ones beyond the count read 0.
  void PadTo(int n);
  void ClearData();

 private:
  std::vector<float> values_;
  int count_ = 0;
  QString name_;
  QString label_;
  int shown_ = 1;
  int showValue_ = 1;
  int lineWidth_ = 1;
  int decimals_ = 2;
  int legend_ = 1;
  COLORREF colour_ = kDefaultColour;
  FFT_RANGE home_{kDefaultRange, -kDefaultRange};
  FFT_RANGE view_{kDefaultRange, -kDefaultRange};
  int ownScale_ = 0;
};
