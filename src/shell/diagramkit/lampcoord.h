// The lamp, a window showing one of three pictures by its bound value (and
// blinking through a thread of its own), and the coordinate, an x-y diagram
// with a curve through values.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "flowelem.h"

class CLamp;

class CLampWnd : public QWidget {
 public:
  CLampWnd(QWidget* parent, CLamp* lamp) : QWidget(parent), lamp_(lamp) {}

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  CLamp* lamp_;
};

class CLamp : public CFlowElem {
 public:
  enum Image { kOn = 0, kOn2 = 1, kOff = 2, kNone = 3 };
  CLamp(const QRect& rc, int id, int style, FlowBlinkClockFactory clocks);
  ~CLamp() override;
  void Draw(CFlowDC* dc, QWidget* parent) override;
  void OnClick(QWidget* wnd) override;

  // The picture the lamp shows now (the paint handler's choice); it also
  // pauses or runs the blinking.
  Image ChooseImage();
  const QImage& Picture(Image i) const { return images_[i]; }
  Image BlinkImage() const { return blink_.load(); }
  bool Blinking() const;
  QWidget* Window() const { return wnd_; }
  // Number of completed blink periods (for tests).
  int BlinkCount() const { return blinks_.load(); }

 private:
  void BlinkLoop();
  // Whether the bound value lights the lamp.
  bool LitByValue() const;

  int style_;
  QImage images_[3];
  QPointer<CLampWnd> wnd_;
  FlowBlinkClockFactory clocks_;
  std::unique_ptr<IFlowBlinkClock> clock_;
  QObject notifier_;  // receives the blinking thread's redraw requests
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool running_ = false;
  std::atomic<Image> blink_{kOff};
  std::atomic<int> blinks_{0};
};

struct tagCurvePoint {
  float x = 0, y = 0;
  QString xLabel, yLabel;
  int lineStyle = 0;
  int px = 0, py = 0;
};

class CCoordinate : public CFlowElem {
 public:
  CCoordinate(const QRect& rc, int id);
  void Draw(CFlowDC* dc, QWidget* parent) override;
  void InitBrush() override;
  void InitFont() override;

  float XMin() const { return xMin_; }
  float XMax() const { return xMax_; }
  float YMin() const { return yMin_; }
  float YMax() const { return yMax_; }
  QRect Plot() const { return win::RectLTRB(plotL_, plotT_, plotR_, plotB_); }
  const std::vector<tagCurvePoint>& Curve() const { return curve_; }

 private:
  float Value(const QString& text, int kind) const;

  int plotL_ = 0, plotT_ = 0, plotR_ = 0, plotB_ = 0;
  float xMin_ = 0, xMax_ = 0, yMin_ = 0, yMax_ = 0;
  bool vProject_ = true, hProject_ = true;
  std::vector<tagCurvePoint> curve_;
  bool loggedFlat_ = false;
};
