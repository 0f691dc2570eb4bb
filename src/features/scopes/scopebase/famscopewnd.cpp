/*
 * Base of a scope window that owns the graph, the sink feeding it and the tool buttons, and runs
 * either on a device or on generated demo curves. A live run needs AttachSink to register the sink
 * with the data service, then StartStream to configure and start both. BindDemoDevice sets
 * simulator_, after which AttachSink does nothing and StartDemo supplies the samples. StopThreads
 * ends either kind of run.
 */
#include "scopebase/famscopewnd.h"

#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "linkhub/datasrvbase.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "zelkcontrols/zelkbutton.h"

namespace {
constexpr int kGraphId = 0xFFFD;
constexpr int kSawStartRange = 100;
constexpr int kDemoMaximum = 0xFFFF;
}  // namespace

// Returns one sample and moves the state on through the references. Channel 0 climbs by 1 from -20
// to 20 and starts over, so a saw of 57 gives -20 first; channel 1 is a sine of amplitude 40, one
// degree a call; other channels are flat, channel 3 at 30.
float GenerateDemoSample(int channel, float& saw, float& angle) {
  if (channel == 0) {
    float v = saw;
    if (v > 20.0f) {
      saw = -20.0f;
      v = -20.0f;
    }
    saw = v + 1.0f;
    return v;
  }
  if (channel == 1) {
    if (angle > 359.0f) angle = 0.0f;
    const float v = static_cast<float>(40.0 * std::sin(angle * 3.1415925 / 180.0));
    angle += 1.0f;
    return v;
  }
  return static_cast<float>(channel) * 10.0f;
}

CFamScopeWnd::CFamScopeWnd(QWidget* parent, const SinkTimings& timings)
    : QWidget(parent), sink_(std::make_unique<CStreamSink>(&graph_, HWND(this), timings)) {}

// The sink was given a pointer to graph_ and the demo function captures this, so the threads must
// end before the members go.
CFamScopeWnd::~CFamScopeWnd() { StopThreads(); }

void CFamScopeWnd::BindDemoDevice(const QString& name, const char* productLine, const char* series) {
  simulator_ = true;
  device_ = SCOPE_DEVICE();
  device_.name = name;
  device_.dataFolder = GetAppDirectory();
  device_.productLine = QString::fromLatin1(productLine);
  device_.series = QString::fromLatin1(series);
  variables_.clear();
  for (int i = 0; i < kDemoVariables; ++i) {
    tagChannelPar v;
    v.id = i;
    v.name = LanText(kTextDemoFirst + i);
    v.signedFlag = 1;
    v.maximum = kDemoMaximum;
    v.oscFlag = 1;
    variables_.push_back(v);
  }
}

bool CFamScopeWnd::CreateGraph() {
  graphHost_ = new QWidget(this);
  SetDlgCtrlID(graphHost_, IDC_GRAPH_FRAME);
  if (!graph_.CreateWaveWnd(0, graphHost_, QRect(0, 0, 100, 100))) return false;
  SetDlgCtrlID(graph_.GetWaveWnd(), kGraphId);
  return true;
}

CZelkButton* CFamScopeWnd::AddButton(int id, const QString& text) {
  auto* b = new CZelkButton(this, id);
  ApplyOscButtonStyle(b);
  b->setText(text);
  buttons_.push_back(b);
  return b;
}

CZelkButton* CFamScopeWnd::Button(int id) const {
  for (CZelkButton* b : buttons_) {
    if (GetDlgCtrlID(b) == id) return b;
  }
  return nullptr;
}

void CFamScopeWnd::AttachSink() {
  if (simulator_ || !device_.dataSrv) return;
  device_.dataSrv->AttachObServer(sink_.get());
  attached_ = true;
}

void CFamScopeWnd::StopThreads() {
  if (!simulator_ && running_ && device_.dataSrv) device_.dataSrv->StopOsc(true);
  running_ = false;
  if (attached_ && device_.dataSrv) {
    device_.dataSrv->DetachObServer(sink_.get());
    attached_ = false;
  }
  // Detached first: no record reaches the sink while its threads end.
  sink_->Stop();
}

// Returns the y at which the graph area ends: a height of 600 with a lowerHeight of 200 gives 400,
// or 600 when collapsed.
int CFamScopeWnd::LayoutGraph(QWidget* strip, int lowerHeight, bool collapsed) {
  const int w = width();
  const int h = height();
  strip->setGeometry(0, 0, w, kToolHeight);
  const int bottom = collapsed ? h : h - lowerHeight;
  const int gh = std::max(0, bottom - kToolHeight);
  graphHost_->setGeometry(0, kToolHeight, w, gh);
  graph_.UpdateWndSize(QRect(0, 0, w, gh));
  return bottom;
}

void CFamScopeWnd::StartDemo() {
  sawtooth_ = static_cast<float>(std::rand() % kSawStartRange);
  sink_->StartDemo([this](int curve) { return GenerateDemoSample(curve, sawtooth_, angle_); });
}

bool CFamScopeWnd::StartStream(const std::function<bool()>& configure, int configFailedText,
                               std::vector<SINK_SLOT> sinkSlots, CStreamSink::SaveFn save) {
  constexpr int kTextStartFailed = 429;
  if (!configure()) {
    ShowOscMessageLan(configFailedText, OSC_MSG_ERROR);
    return false;
  }
  // Slots and save function are set before the sink starts, and the sink starts before the device,
  // so it is ready for the first record. device_.dataSrv must not be null here.
  sink_->SetSlots(std::move(sinkSlots));
  sink_->SetSaveFunction(std::move(save));
  sink_->Start();
  if (device_.dataSrv->StartOsc() == -1) {
    sink_->Stop();
    ShowOscMessageLan(kTextStartFailed, OSC_MSG_ERROR);
    return false;
  }
  running_ = true;
  return true;
}

void CFamScopeWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}
