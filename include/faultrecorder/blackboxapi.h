// The fault-recorder (black-box) page: a graph of up to four recorded
// channels, its tool bar, and the channel panel with the drive's fault state
// and the recorder's settings.
//
//   CBlackBoxAPI recorder;
//   recorder.CreateBlackBoxWnd(rect, page, deviceName);   // binds through CLogicManage
//   recorder.UpdateBlackBoxWndSize(rect);
//   recorder.DestroyBlackBoxWnd();
//
// The window belongs to its facade (a second page has its own).
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

#include "faultrecorder/blackboxchannels.h"
#include "faultrecorder/blackboxdevice.h"
#include "waveview/waveviewapi.h"

class CScopeToolStrip;

class CBlackBoxDlg : public QWidget {
 public:
  enum : int { IDC_GRAPH_FRAME = 5000 };
  static constexpr int kToolHeight = 30;

  CBlackBoxDlg(QWidget* parent, const BlackBoxDevice& device, const BLACKBOX_TIMINGS& timings = BLACKBOX_TIMINGS());
  ~CBlackBoxDlg() override;
  // The binding through the project: its device database, the device's
  // accessor and parameter set. 1 when all three were found.
  static int BindDevice(BlackBoxDevice& device);
  // The graph, the tool bar and the channel panel (reading the definitions
  // of `definitionPath`); false when the graph cannot be made.
  bool CreateChildren(const QString& definitionPath);

  CWaveViewAPI* Graph() { return &graph_; }
  CScopeToolStrip* ToolBar() const { return tools_; }
  CBlackBoxChannelDlg* Channels() const { return chn_; }
  BlackBoxDevice& Device() { return device_; }
  bool Ready() const { return ready_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void LayoutChildren();

  BlackBoxDevice device_;
  const BLACKBOX_TIMINGS timings_;
  CWaveViewAPI graph_;
  QWidget* frame_ = nullptr;
  CScopeToolStrip* tools_ = nullptr;
  CBlackBoxChannelDlg* chn_ = nullptr;
  bool ready_ = false;
};

class CBlackBoxAPI {
 public:
  CBlackBoxAPI() = default;
  ~CBlackBoxAPI();
  CBlackBoxAPI(const CBlackBoxAPI&) = delete;
  CBlackBoxAPI& operator=(const CBlackBoxAPI&) = delete;

  // Binds the device named through the project (CLogicManage) and makes the
  // page window; 1, or 0 when the window cannot be made.
  int CreateBlackBoxWnd(const QRect& rect, QWidget* parent, const QString& device,
                        const BLACKBOX_TIMINGS& timings = BLACKBOX_TIMINGS());
  // The same with a binding the caller made.
  int CreateBlackBoxWnd(const QRect& rect, QWidget* parent, const BlackBoxDevice& device, const QString& definitionPath,
                        const BLACKBOX_TIMINGS& timings = BLACKBOX_TIMINGS());
  int FaultRecorderCreate() const { return created_; }
  void ShowBlackBoxWnd(int show);
  // The page window's client rectangle (empty without a window).
  void GetClientBlackBoxWndRect(QRect& rect) const;
  void UpdateBlackBoxWnd();
  void UpdateBlackBoxWndSize(const QRect& rect);
  void DestroyBlackBoxWnd();
  CBlackBoxDlg* Window() const { return wnd_; }

 private:
  int created_ = 0;
  CBlackBoxDlg* wnd_ = nullptr;
};
