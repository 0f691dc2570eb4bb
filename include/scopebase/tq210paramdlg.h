// CTq210ParamDlg: the tool strip above the TQ210 oscilloscope's graph (open
// and save a wave file, the bitmap, zoom, move, tips, marks, cursors,
// points, the whole record in view, and the toggle of the lower part), with
// the window's wave-file logic: what a recording writes into the family wave
// file (the channels, the sampling and the eleven trigger lines) and how a
// file read back is applied to the graph, the channel panel and the window.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

#include "scopebase/streamsink.h"
#include "scopebase/toolstrip.h"
#include "scopebase/wavefile.h"

class CScopeTQ210Wnd;

class CTq210ParamDlg : public CScopeToolStrip {
 public:
  enum : int { IDC_FIRST_TOOL = 0x2100, IDC_PANEL = 0x210A };
  // Lines of the trigger block in a wave file.
  static constexpr int kTrigLines = 11;

  explicit CTq210ParamDlg(CScopeTQ210Wnd* wnd);

  // While sampling: open, cursor, point and whole-record locked, marks and
  // the whole-record view switched off.
  void LockForSampling(int running);
  // The records of the current recording (UI thread).
  bool FillWaveRecords(WAVE_HEADER& header, WAVE_DATA& data, const QString& path);
  // Writes the graph's recording; its error text is shown on failure.
  bool WriteWaveFile(const QString& path);
  // Reads a wave file into the graph and applies it; its error is shown.
  bool OpenWaveFile(const QString& path);
  // The automatic save of a full store, made on the UI thread when a stream
  // starts: it keeps the values of that moment and writes, on the sink's
  // save thread, a file named by the local time into the wave folder.
  CStreamSink::SaveFn PrepareAutoSave();
  // The eleven trigger lines of the window's block.
  std::vector<tagTrigParam> BuildTrigParams() const;
  // Files saved automatically so far (and the last one's path).
  int AutoSaves() const { return autoSaves_.load(); }

 private:
  void OnFileTool(int kind);
  bool ApplyTrigParams(const std::vector<tagTrigParam>& lines);

  CScopeTQ210Wnd* wnd_;
  std::atomic<int> autoSaves_{0};
};
