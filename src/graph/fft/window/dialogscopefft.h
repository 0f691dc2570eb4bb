// CDialogScopeFft: the FFT window: a skinned borderless dialog of 800 x 600
// pixels with the caption "FFT", a close button, four tool buttons (zoom,
// move, value tip, restore), a text line and the spectrum graph.
//
// The channels handed over are split, padded with zeros to a power of two N
// and kept as they are (one float array per channel, nothing more); when the
// window is built each channel is transformed with one radix-2 transform of
// N points and the first N / 2 magnitudes are given to the graph.
#pragma once

#include <QString>
#include <array>
#include <vector>

#include "win/types.h"
#include "zelkcontrols/zelkdialog.h"

class CFFTGraph;
class CZelkButton;
class CZelkStatic;

class CDialogScopeFft : public CZelkDialog {
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  static constexpr int kCloseButtonId = 0x2000;
  static constexpr int kFirstToolId = 0x2100;  // zoom, move, tip, restore
  static constexpr int kToolCount = 4;
  static constexpr int kTextLineId = 0x3000;
  static constexpr int kGraphId = 0xBBBB;
  static constexpr COLORREF kGraphBackground = 0x87909D;
  static constexpr COLORREF kTextColour = 0xCB7825;

  explicit CDialogScopeFft(QWidget* parent = nullptr);
  ~CDialogScopeFft() override;

  // The channels (C = names.size() of them, one after another in `samples`);
  // no names: the window opens with an empty graph.
  void SetChannelData(const std::vector<float>& samples, const std::vector<QString>& names);
  void SetInterval(float ms) { interval_ = ms; }

  void CreateControls() override;
  void ResizeControls() override;
  void FreeControls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The colour of channel c (twelve, then again from the first).
  static COLORREF ChannelColour(std::size_t c);

  // For tests.
  CFFTGraph* Graph() const { return graph_; }
  int PaddedLength() const { return n_; }
  int SelectedTool() const { return selected_; }
  CZelkButton* ToolButton(int index) const;
  CZelkButton* CloseButton() const { return close_; }

 private:
  struct Channel {
    QString name;
    QString label;
    COLORREF colour;
    std::vector<float> values;  // N samples; the N magnitudes once transformed
  };

  void CreateCloseButton();
  void CreateToolButtons();
  void InitGraph();
  void TransformChannels();
  void ShowSpectra();
  void AddSpectrumCurve(const Channel& channel, int count);
  void OnToolButton(int id);
  void SetToolImages(int index, int select);

  std::vector<Channel> channels_;
  int selected_ = -1;
  std::array<CZelkButton*, kToolCount> tools_{};
  CZelkButton* close_ = nullptr;
  CZelkStatic* text_ = nullptr;
  CFFTGraph* graph_ = nullptr;  // child window
  float interval_ = 1.0f;
  int n_ = 128;
};
