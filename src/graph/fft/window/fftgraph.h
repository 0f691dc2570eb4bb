// CFFTGraph: the spectrum graph of the FFT window: curves over a shared
// frequency axis, one Y scale per curve for up to four curves, a dotted
// 10 x 10 grid, a legend, sample markers, a tip box, rubber-band zoom,
// horizontal panning and restore (right click or Restore). Long spectra are
// drawn as their envelope per pixel column, so no peak is skipped.
#pragma once

#include <QFont>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "fft/columnenvelope.h"
#include "fftcurve.h"

class CFFTGraph : public QWidget {
 public:
  static constexpr int kMaxScales = 4;
  static constexpr int kBottomBand = 40;  // X labels and caption below the plot
  static constexpr int kBottomGap = 4;    // the client area ends 4 pixels above the window's bottom
  static constexpr int kDefaultWindow = 1000;
  static constexpr int kScaleWidth = 65;  // one Y scale's column; its texts get 2 pixels less
  // The font of the scales' and the X axis's value texts.
  static QFont LabelFont();

  CFFTGraph();
  ~CFFTGraph() override;

  // Creates the window as a child of `parent` in `rect`, with control id `id`.
  bool Create(QWidget* parent, const QRect& rect, int id);

  // A new curve named `name` ("无" when empty; the caller's text changes too).
  CFFTCurve* CreateNewCurve(QString& name);
  int GetCurveCount() const { return static_cast<int>(curves_.size()); }
  CFFTCurve* GetCurve(int index) const;

  void SetXScaleText(const QString& text) { xCaption_ = text; }
  void SetYScaleText(const QString& text) { yCaption_ = text; }
  QString GetXScaleText() const { return xCaption_; }
  QString GetYScaleText() const { return yCaption_; }
  // X data count n (0 above 600000): X value i = i x X step; then AutoXRange.
  void SetCurDataLen(int n);
  int GetCurDataLen() const { return xCount_; }
  // The view ends at the last X value and is X window samples wide; home too.
  void AutoXRange();
  // The centred automatic range of curve `index` (view and home).
  void AutoRange(int index);
  void Restore();

  // Modes and looks, set directly by the FFT window.
  int zoomMode = 0;
  int moveType = 0;  // 1 pans the X axis
  int tipMode = 0;
  int showPoint = 0;
  int showLegend = 1;
  COLORREF backgroundColour = 0x000000;
  int xWindow = kDefaultWindow;  // X window width in samples
  float xStep = 1.0f;            // X units per sample

  // State for tests.
  float XViewMin() const { return xViewMin_; }
  float XViewMax() const { return xViewMax_; }
  int LeftMargin() const { return lm_; }
  int RightMargin() const { return rm_; }
  int TopMargin() const { return tm_; }
  bool Zoomed() const { return zoomed_; }
  const QImage& Picture() const { return picture_; }
  // The value texts of each shown Y scale as last painted, top to bottom.
  const std::vector<QStringList>& ScaleLabels() const { return scaleLabels_; }
  // The margins for the curves and switches (the first step of painting).
  void Layout();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  int PlotWidth() const { return width_ - rm_ - lm_; }
  int PlotHeight() const { return height_ - tm_ - kBottomBand; }
  bool InPlot(const QPoint& p) const;
  bool InClient(const QPoint& p, int shrink = 0) const;
  float XUnitsPerPixel() const;
  int XPixel(float x) const;
  int YPixel(const CFFTCurve& c, float v) const;
  int NearestIndex(float x) const;
  std::vector<const CFFTCurve*> ScaleCurves() const;
  std::vector<const CFFTCurve*> LegendCurves() const;

  void PaintBackground(QPainter& p);
  void PaintPlot(QPainter& p);
  void DrawCurves(QPainter& p);
  void DrawTip(QPainter& p);
  void PanX(int dx);
  void ZoomToRect(QPoint p1, QPoint p2);

  std::vector<std::unique_ptr<CFFTCurve>> curves_;
  QString xCaption_ = "[ms]";
  QString yCaption_;
  std::vector<float> xValues_;
  int xCount_ = 0;
  float xViewMin_ = 0.0f, xViewMax_ = 0.0f;
  float xHomeMin_ = 0.0f, xHomeMax_ = 0.0f;
  bool zoomed_ = false;
  int width_ = 0, height_ = 0;  // the client rectangle from (0, 0)
  int lm_ = 50, rm_ = 50, tm_ = 20;
  QPoint mouse_{-1, -1};
  QPoint dragStart_;
  bool dragging_ = false;
  int dragKind_ = 0;  // 0 none, 5 a plot drag
  QImage background_, plot_, picture_;
  std::vector<QStringList> scaleLabels_;
  std::vector<plot::ColumnRun> runs_;
  std::vector<plot::Vertex> vertices_;
};
