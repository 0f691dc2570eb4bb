// CECamCurveWnd: one of the cam page's three curve windows (slave position,
// speed or acceleration against the master), with its balloon read-out
// CSpecToolTip.
//
// The window draws the generated curve as a polyline over a dotted 10 × 10
// grid with master labels below, value labels at the left and a vertical
// title, and marks the key points with red dots. The plot runs from x = 120
// to W − 20 and from y = 20 to H − 20; masters from 0 to the last curve
// point's, values from the minimum to the maximum of the vertical range.
// A click into the box at the top left (or bottom left) of the value labels
// opens an edit for the maximum (minimum); the typed limit is taken when it
// is a number ("-", "." and digits) that keeps the maximum above the
// minimum. In the position window key points are dragged to new masters
// (between their neighbours) and slaves, in the speed window to new speeds;
// the release changes the page's key points and sends 0x496 (wParam = kind)
// to the parent. Resting the mouse on a curve point shows its exact values.
//
// A flat curve, an empty one or a window too small to plot never divide by
// zero: the ranges then count as one unit.
#pragma once

#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "motionkit/ecampointset.h"
#include "win/msgids.h"
#include "win/types.h"
#include "winui/messages.h"

class CSpecEdit;

namespace kinemap {

// The balloon read-out: a pop-up shaped as a rounded rectangle with a tail
// pointing down-right to the anchor.
class CSpecToolTip : public QWidget {
 public:
  static constexpr int kDelayMs = 500;
  explicit CSpecToolTip(QWidget* owner);
  // Shows `text` with the tail at `anchor` (screen) after the delay; the
  // tip hides itself when the cursor moves away.
  void ShowTip(const QString& text, const QPoint& anchor);
  void HideTip();
  QString Text() const { return text_; }
  QPoint Anchor() const { return anchor_; }
  // The balloon's size and shape for a text (w × h the enlarged text rectangle).
  QSize BalloonSize() const { return balloon_; }
  void SetDelayMs(int ms) { delayMs_ = ms; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void Pop();
  QString Shown() const;       // the text as drawn (line breaks without CR)
  QPainterPath Shape() const;  // the balloon with its tail
  QString text_;
  QPoint anchor_;
  QPoint cursorAtShow_;
  QSize balloon_;
  int delayMs_ = kDelayMs;
  QTimer showTimer_;
  QTimer watchTimer_;
};

class CECamCurveWnd : public QWidget, public CMsgReceiver {
 public:
  enum Kind { kPosition = 0, kSpeed = 1, kAcceleration = 2 };
  static constexpr int kLeft = 120;   // px left of the plot
  static constexpr int kMargin = 20;  // px right, above and below the plot
  static constexpr int kHit = 5;      // px around a key point that finds it
  static constexpr int kMarker = 10;  // px diameter of a key point's dot
  static constexpr int kTipBox = 4;   // px of a curve point's read-out area
  static constexpr int kAxisEditId = 1;

  explicit CECamCurveWnd(QWidget* parent = nullptr, int id = 0);
  ~CECamCurveWnd() override;

  // ---- what the page sets ----
  void SetPointSet(CECamPointSet* set) { set_ = set; }
  void SetKind(int kind) { kind_ = kind; }
  int Kind() const { return kind_; }
  void SetTitle(const QString& title);
  void SetColor(COLORREF colour);
  void SetRange(double maximum, double minimum);
  double Maximum() const { return ymax_; }
  double Minimum() const { return ymin_; }
  // Replaces both lists (the key pairs only for position and speed).
  void SetCurves(std::vector<QPointF> keys, std::vector<QPointF> curve, int kind);
  // Takes this window's pairs from the point set's curve.
  void RefreshFromSet();
  // Centres the vertical range on the curve: 0 when its values lie about
  // symmetric around 0 (−1.2 < max / min < −0.8), else their middle;
  // centre ± 0.6 · (max − min).
  void FitAxes();
  void SetMarkers(bool on);
  bool Markers() const { return markers_; }

  // ---- geometry ----
  double XMax() const;
  QPoint ValueToPixel(double x, double y) const;
  QPointF PixelToValue(QPoint p) const;
  QRect PlotRect() const;
  // The key pair (index) within ±5 px of the point; -1 when none.
  int FindKeyPoint(QPoint p) const;
  const std::vector<QPointF>& KeyPairs() const { return keys_; }
  const std::vector<QPointF>& CurvePairs() const { return curve_; }
  bool Dragging() const { return dragging_; }
  CSpecEdit* AxisEdit() const { return axisEdit_; }
  CSpecToolTip* Tip() const { return tip_; }
  // The read-out text of the curve point under p (empty when none).
  QString TipTextAt(QPoint p) const;

  // Called on a right press inside the plot (the page's curve menu).
  std::function<void(QPoint)> OnContextMenu;

  // Draws the window as it paints itself (benchmarks and pictures).
  void Render(QPainter& p);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void OpenAxisEdit(int which);
  void CommitAxisEdit();
  QPoint ClampDrag(QPoint p) const;
  void Invalidate();
  void EnsurePixels() const;

  CECamPointSet* set_ = nullptr;
  std::vector<QPointF> keys_;
  std::vector<QPointF> curve_;
  int kind_ = kPosition;
  double ymax_ = 100.0;
  double ymin_ = -100.0;
  QString title_ = QStringLiteral("Position");
  COLORREF colour_ = 0xFF0000;  // blue (0x00BBGGRR)
  QPointF dragStart_;
  int dragIndex_ = -1;
  bool dragging_ = false;
  CSpecEdit* axisEdit_ = nullptr;
  int axisWhich_ = 0;  // 0 maximum, 1 minimum
  CSpecToolTip* tip_ = nullptr;
  bool markers_ = true;
  QPoint lastMouse_;
  // Pixel positions of the curve and key pairs, made when first needed after a change.
  mutable std::vector<QPoint> curvePx_;
  mutable std::vector<QPoint> keyPx_;
  mutable bool pixelsValid_ = false;
  QPixmap dot_;
};

}  // namespace kinemap
