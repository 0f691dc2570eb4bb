// CFamScopeWnd: what the windows of the family oscilloscopes share: the
// device they are bound to (or the simulator's demo device), the graph in
// its frame below the tool strip, the command buttons, the stream sink that
// observes the device's data service, the run flag, and the teardown that
// stops a running sampling and joins every thread before the panels go.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "defstore/paramrecords.h"
#include "scopebase/scopedevice.h"
#include "scopebase/streamsink.h"
#include "waveview/waveviewapi.h"
#include "winui/messages.h"

class CZelkButton;

class CFamScopeWnd : public QWidget, public CMsgReceiver {
 public:
  enum : int { IDC_GRAPH_FRAME = 17001 };
  static constexpr int kToolHeight = 30;
  // The simulator's variables: ten, named by texts 406 .. 415.
  static constexpr int kDemoVariables = 10;
  static constexpr int kTextDemoFirst = 406;

  bool IsSimulator() const { return simulator_; }
  const SCOPE_DEVICE& Device() const { return device_; }
  QString WaveFolder() const { return device_.dataFolder; }
  CWaveViewAPI* Graph() { return &graph_; }
  CStreamSink& Sink() { return *sink_; }
  bool IsRunning() const { return running_; }
  const std::vector<tagChannelPar>& Variables() const { return variables_; }
  CZelkButton* Button(int id) const;

 protected:
  CFamScopeWnd(QWidget* parent, const SinkTimings& timings);
  ~CFamScopeWnd() override;

  // No device: the demo variables (signed), the program folder, the model texts.
  void BindDemoDevice(const QString& name, const char* productLine, const char* series);
  // The graph inside its frame; false when it cannot be made.
  bool CreateGraph();
  // A command button in the panel look.
  CZelkButton* AddButton(int id, const QString& text);
  // The sink observes the device's data service (not in the simulator).
  void AttachSink();
  // Stops a sampling that runs on the drive, detaches the sink and joins its
  // threads. Safe to call more than once.
  void StopThreads();
  // The strip along the top and the graph below it, down to the bottom of
  // the window when collapsed, else `lowerHeight` above it; the graph's bottom.
  int LayoutGraph(QWidget* strip, int lowerHeight, bool collapsed);
  // The simulator's stream: the demo curves on the sink's demo thread.
  void StartDemo();
  // A continuous sampling on the drive: `configure` writes the sampling to
  // it (false: message `configFailedText`); then the sink starts on `sinkSlots`,
  // handing full stores to `save`, before the drive is told to stream, so
  // that no record is missed (refused: the sink stops, text 429). True, and
  // the run flag set, when the drive streams.
  bool StartStream(const std::function<bool()>& configure, int configFailedText, std::vector<SINK_SLOT> sinkSlots,
                   CStreamSink::SaveFn save);
  void paintEvent(QPaintEvent* e) override;

  SCOPE_DEVICE device_;
  bool simulator_ = false;
  std::vector<tagChannelPar> variables_;
  CWaveViewAPI graph_;
  QWidget* graphHost_ = nullptr;
  std::vector<CZelkButton*> buttons_;
  std::unique_ptr<CStreamSink> sink_;
  bool running_ = false;
  bool attached_ = false;
  bool created_ = false;

 private:
  float sawtooth_ = 0.f;
  float angle_ = 0.f;
};

// The simulator's demo value of a curve: 0 a sawtooth -20..20, 1 a sine of
// amplitude 40 and 360 samples, others index x 10. `saw` and `angle` carry
// the generator's state.
float GenerateDemoSample(int channel, float& saw, float& angle);
