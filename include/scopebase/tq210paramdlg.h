// CTq210ParamDlg: the tool strip above the TQ210 oscilloscope's graph (open
// and save a wave file, the bitmap, zoom, move, tips, marks, cursors,
// points, the whole record in view, and the toggle of the lower part), with
// the window's wave-file logic: what a recording writes into the family wave
// file (the channels, the sampling and the eleven trigger lines) and how a
// file read back is applied to the graph, the channel panel and the window.
#pragma once

#include <QString>
#include <vector>

#include "scopebase/famtoolstrip.h"

class CScopeTQ210Wnd;

class CTq210ParamDlg : public CFamToolStrip {
 public:
  enum : int { IDC_FIRST_TOOL = 0x2100, IDC_PANEL = 0x210A };
  // Lines of the trigger block in a wave file.
  static constexpr int kTrigLines = 11;

  explicit CTq210ParamDlg(CScopeTQ210Wnd* wnd);

  // While sampling: open, cursor, point and whole-record locked, marks and
  // the whole-record view switched off.
  void LockForSampling(int running);
  bool OpenWaveFile(const QString& path) override;
  // The eleven trigger lines of the window's block.
  std::vector<tagTrigParam> BuildTrigParams() const;

 protected:
  bool FillWaveRecords(WAVE_HEADER& header, WAVE_DATA& data, const QString& path) override;

 private:
  bool ApplyTrigParams(const std::vector<tagTrigParam>& lines);

  CScopeTQ210Wnd* wnd_;
};
