// CFamToolStrip: the tool strip of a family oscilloscope with what every one
// does with its wave files: open and save them through the file dialog,
// write the graph's recording (its panel says what goes into the records),
// and prepare the automatic save of a full store.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

#include "scopebase/streamsink.h"
#include "scopebase/toolstrip.h"
#include "scopebase/wavefile.h"

class CFamScopeWnd;

class CFamToolStrip : public CScopeToolStrip {
 public:
  static constexpr int kTextMissingCurveOpen = 440;
  static constexpr int kTextMissingCurveSave = 443;
  static constexpr int kTextSamplesRead = 442;

  // Writes the graph's recording; its error text is shown on failure.
  bool WriteWaveFile(const QString& path);
  // Reads a wave file into the graph and applies it; its error is shown.
  virtual bool OpenWaveFile(const QString& path) = 0;
  // The automatic save of a full store, made on the UI thread when a stream
  // starts: it keeps the values of that moment and writes, on the sink's
  // save thread, a file named by the local time into the wave folder.
  CStreamSink::SaveFn PrepareAutoSave();
  // Files saved automatically so far.
  int AutoSaves() const { return autoSaves_.load(); }

 protected:
  CFamToolStrip(CFamScopeWnd* wnd, const std::vector<TOOL_ENTRY>& tools, const TOOL_STRIP_RULES& rules);
  // The records of the current recording; false when a curve is missing.
  virtual bool FillWaveRecords(WAVE_HEADER& header, WAVE_DATA& data, const QString& path) = 0;
  // Reads the file into the graph's own buffers (the header names this
  // device) when `accept` (if given) takes what was read (famwave::ReadIntoGraph);
  // a refusal with a text is shown as an error.
  bool ReadIntoGraph(const QString& path, WAVE_DATA& data, const std::function<int(const WAVE_DATA&)>& accept = {});
  // The message of a file read: text 442, " = ", the samples.
  static void SayRead(int samples);

 private:
  void OnFileTool(int kind);

  CFamScopeWnd* scope_;
  std::atomic<int> autoSaves_{0};
};
