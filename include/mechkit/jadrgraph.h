// CJadrGraph: the curve graph of the mechanism analyses: named curves over a
// logarithmic frequency axis (decades) or a linear one, each with its own
// value range, colour and, if asked, its own Y and X axis beside the plot;
// two title lines, a cursor read-out, stop marks on chosen points, zoom by a
// dragged rectangle and the mouse wheel, scrolling, and the picture saved as
// a bitmap file.
//
//   CJadrGraph* g = new CJadrGraph(dialog);
//   g->Create(placeholderRect, dialog, 0xBBBB);
//   g->AddCurve("gain", "Hz", "dB", 0x00FF00, -60, 10, 0, 1);
//   CJadrCurve* c = g->GetCurve("gain");
//   for (...) g->AddPoint(c, f, gainDb, false);
//   g->FitYOrigin(); g->UpdateLayout();
//
// Geometry is a window's: rectangles have exclusive right and bottom edges
// (tagGraphRect). The graph owns its curves. The points of the curves are
// guarded by the graph's lock (AddPoint may come from another thread);
// everything else belongs to the window's thread.
//
// On the log scale a point's x is its log10 in divisions from the view's
// left edge (x = 1 at the left edge, one decade per division); points with
// x <= 0 (a result array not filled yet) have no place on it and are left
// out of the drawing, as are points whose value is not finite.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <mutex>
#include <vector>

#include "mechkit/jadrcurve.h"
#include "mechkit/tunedc.h"

class CJadrGraph : public QWidget {
 public:
  static constexpr int kDefaultId = 0xBBBB;
  static constexpr int kMarginLeft = 30;
  static constexpr int kMarginTop = 35;
  static constexpr int kMarginRight = 30;
  static constexpr int kMarginBottom = 30;
  static constexpr int kAxisRoom = 30;  // px per shown axis
  static constexpr COLORREF kBackground = 0x000000;
  static constexpr COLORREF kGridColour = 0x373737;
  static constexpr COLORREF kTitle1Colour = 0x5C92C4;
  static constexpr COLORREF kTitle2Colour = 0x9EBA53;
  static constexpr COLORREF kCursorLineColour = 0xC800C8;

  struct tagGridLine {
    int x1, y1, x2, y2;
  };

  explicit CJadrGraph(QWidget* parent = nullptr);
  ~CJadrGraph() override;

  // Places the graph on `parent` at `rect` with control id `id`.
  bool Create(const QRect& rect, QWidget* parent, int id = kDefaultId);

  // ---- curves and points ---------------------------------------------------------
  // -1 (nothing changed) for an empty or used name, else the number of curves.
  int AddCurve(const QString& name, const QString& xName, const QString& yName, COLORREF colour, float yMin,
               float yStep, float xMin, float xStep);
  // 1, or 0 for a null curve. Nothing is redrawn.
  int AddPoint(CJadrCurve* curve, float x, float y, bool stopMark);
  // Adds `n` points (x[i], y[i]) at once, point `markAt` (if any) with the
  // stop mark; the number added. Nothing is redrawn.
  int AddPoints(CJadrCurve* curve, const double* x, const double* y, int n, int markAt = -1);
  CJadrCurve* GetCurve(const QString& name) const;
  int RemoveCurve(const QString& name);  // 1 when one was removed; no relayout
  void RemoveAllCurves();
  int CurveCount() const { return static_cast<int>(m_arrCurves.size()); }

  // ---- view -------------------------------------------------------------------------
  // Plot and view for the shown axes (see the source); redraws when curves exist.
  void UpdateLayout();
  void ResetView();
  void ScrollView(int dy, int dx);
  void SetShowCoordinate(bool flag);
  // Raises the Y origin of each visible curve by whole steps until its
  // points no longer lie above the plot.
  void FitYOrigin();
  void SetTitle1(const QString& text, int para1, int para2);
  void SetTitle2(const QString& text, int para1, int para2);
  // Writes the picture (grid, axes, curves, the read-out boxes of the
  // curves) as an uncompressed 32-bit bitmap file, whole or not at all;
  // a failure is told in a message box. False on failure.
  bool SaveAsBmp(const QString& path);

  // ---- what the mouse does (also called by the mouse events) -----------------------------
  void ZoomToRect(QPoint anchor, QPoint other);
  void WheelZoom(bool in);
  // "%0.0fk" from 1000 on, else "%0.0f": 1, 10, 100, 1k, 10k on four decades.
  static QString FormatLogLabel(double x);
  // The room a curve's Y axis takes left of the plot: its line, the end caps
  // and ticks, and its widest number beside them with a gap before the next
  // axis (or the plot); kAxisRoom at least.
  static int YAxisRoom(const CJadrCurve& c, int divisions);

  // The pixel of a value for a curve in the current view (x: -1 when the
  // log scale has no place for it).
  int PixelX(const CJadrCurve& c, float x) const;
  int PixelY(const CJadrCurve& c, float y) const;

  // Draws what a paint draws into `dc` (tests record it; the window paints it).
  void Draw(CTuneDC& dc);
  // Places the points of the visible curves and draws them (a step of Draw).
  void DrawCurves(CTuneDC& dc);
  // The drawing of the bitmap file.
  void DrawPicture(CTuneDC& dc);

  // ---- members the dialogs read or set directly --------------------------------------
  tagGraphRect m_rcPlot;
  tagGraphRect m_rcView;
  tagGraphRect m_rcSavedView;
  tagGraphRect m_rcBase;
  COLORREF m_crBack = kBackground;
  COLORREF m_crGrid = kGridColour;
  int m_nXScale = 1;  // 1 log10 decades, 0 linear
  int m_nXDivisions = 4;
  int m_nYDivisions = 10;
  std::vector<tagGridLine> m_vGridLines;  // vertical, from the last drawing
  std::vector<tagGridLine> m_hGridLines;  // horizontal
  float m_fWheelStep = 0.02f;
  int m_nZoomAxis = 2;  // 0 X, 1 Y, 2 both
  bool m_bDragging = false;
  QPoint m_ptDragStart;
  QPoint m_ptCursor;
  bool m_bShowAxes = true;
  std::vector<CJadrCurve*> m_arrCurves;
  bool m_bShowGrid = true;
  bool m_bShowCoordinate = false;
  bool m_bShowStopMark = false;
  QString m_strTitle1;
  int m_nTitle1Para1 = 0, m_nTitle1Para2 = 0;
  QString m_strTitle2;
  int m_nTitle2Para1 = 0, m_nTitle2Para2 = 0;
  // While set, every paint also records its draw calls here (tests).
  std::vector<tagTuneDrawCall>* m_pRecording = nullptr;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void DrawGrid(CTuneDC& dc);
  void DrawLogGrid(CTuneDC& dc);
  void DrawTitles(CTuneDC& dc);
  void DrawAxes(CTuneDC& dc);
  void DrawCursorCoordinates(CTuneDC& dc);
  void DrawCurveCoordinates(CTuneDC& dc);
  void DrawCursorLine(CTuneDC& dc);
  void DrawZoomRect(CTuneDC& dc);
  bool InPlot(QPoint p) const;

  mutable std::mutex m_mutex;  // the points of the curves
};
