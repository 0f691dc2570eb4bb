// CGraphWnd: the waveform graph window, the only implementation of
// CGraphBase. It keeps the curves and the time axis (CGraphData), paints
// through CGraphPainter, handles the mouse gestures (curve selection, moving
// the span and the Y ranges, rubber-band zoom, FFT selection, cursor
// dragging, right click back to home), the horizontal scroll bar, the cursor
// read-out and the bitmap export.
//
// Threads: see CGraphBase. A host's sampling thread never paints: UpdateWnd
// posts one repaint to the user-interface thread (further calls before it
// ran add nothing), AddDataLen and SetCurDataLen post WM_GRAPH_SCROLL_UPDATE.
#pragma once

#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

#include "graphdata.h"
#include "graphnavigation.h"
#include "graphpainter.h"
#include "waveview/graphbase.h"
#include "waveview/graphmessages.h"

class QScrollBar;
class CCursorDlg;

class CGraphWnd : public CGraphBase {
 public:
  static constexpr int kScrollBarHeight = 20;

  // Shows the spectrum of a span: the samples of every channel one after
  // another, the channels' names and the sampling interval in ms. The
  // default opens the FFT window (modal).
  using FftPresenter = std::function<void(std::vector<float>& samples, std::vector<QString>& names, float ms)>;

  CGraphWnd();
  ~CGraphWnd() override;

  int Create(QWidget* parent, const QRect& rect, bool visible) override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Curve list.
  int GetCurveCount() override { return data_.GetCurveCount(); }
  int Remove(const QString& name) override { return data_.Remove(name); }
  int Remove(unsigned int index) override { return data_.Remove(static_cast<int>(index)); }
  void RemoveAll() override { data_.RemoveAll(); }
  CCurveBase* GetCurve(const QString& name) override { return data_.GetCurve(name); }
  CCurveBase* GetCurve(unsigned int index) override;
  int GetIndex(const CCurveBase* curve) override { return data_.GetIndex(curve); }
  CCurveBase* CreateNewCurve(QString& name, int) override { return data_.CreateNewCurve(name); }
  CCurveBase* CreateCmpCurve(int index) override { return data_.CreateCmpCurve(index); }

  // Data length and time axis.
  void AddDataLen() override;
  int GetCurDataLen() override { return data_.GetCurDataLen(); }
  void SetCurDataLen(int n) override;
  float* GetTimeData() override { return data_.GetTimeData(); }
  void ClearAllData() override;
  void SetSampInterval(float ms) override { data_.SetSampInterval(ms); }
  float GetSampInterVal() override { return data_.GetSampInterval(); }
  void SetXSampNumb(int samples) override;
  void AutoXRange() override;
  void GetSampNumbArray(int* sizes) override;

  // Ranges.
  void SetYRange(int index, float step) override;
  void AutoRange(int index) override;
  bool ViewExtremes(int index, float& max, float& min) override;
  void AutoRangeSym(int index, int) override;
  void GetGridArray(QStringList& texts, int) override;
  int GetYGridIndex(int index, int& gridIndex) override;
  int OffsetY(int pixels, int index) override;
  void Restore() override;

  // Display switches and texts.
  void UpdateWnd() override;
  void ShowTip(int show) override;
  int IsShowTip() override { return settings_.showTip; }
  void SetTipStyle(int style) override { settings_.tipStyle = style; }
  void SetTipBkMode(int mode) override { settings_.tipBoxMode = mode; }
  void ShowMark(int show) override;
  int IsShowMark() override { return settings_.showMark; }
  void ShowName(int show) override;
  int IsShowName() override { return settings_.showName; }
  void ShowPoint(int show) override;
  int IsShowPoint() override { return settings_.showPoint; }
  void ShowAll(int show) override { settings_.showAll = show; }
  int IsShowAll() override { return settings_.showAll; }
  void ShowTrigInfo(int show) override { settings_.showTrigInfo = show; }
  int IsShowTrigInfo() override { return settings_.showTrigInfo; }
  void SetBKColor(COLORREF colour) override { settings_.backgroundColour = colour; }
  void SetTrigIndex(int index) override { settings_.trigIndex = index; }
  void SetTrigTime(int a, int b, int c, int d, int e, int f) override;
  void SetTrigSource(const QString& text) override { settings_.trigSource = text; }
  void SetTrigFaultCode(const QString& text) override { settings_.trigFaultCode = text; }
  void SetXScaleText(const QString& text) override { settings_.xCaption = text; }
  void SetYScaleText(const QString& text) override { settings_.yCaption = text; }
  QString GetXScaleText() override { return settings_.xCaption; }
  QString GetYScaleText() override { return settings_.yCaption; }

  // Mouse modes, cursors and host.
  void SetZoomType(int type) override { settings_.zoomType = type; }
  void SetMoveType(int type) override { settings_.moveType = type; }
  int IsMoveEnable() override { return settings_.moveType != 0 ? 1 : 0; }
  void SetZoomRate(float rate) override;
  void SetDragZoom(int on) override { settings_.dragZoom = on; }
  int IsDragZoomEnable() override { return settings_.dragZoom; }
  void SetFFT(int on) override { settings_.fft = on; }
  int IsFFTEnable() override { return settings_.fft; }
  void ShowCursor(int show) override;
  int IsShowCursor() override { return cursors_.show; }
  void ShowCursorY(int) override { update(); }
  void SetWndHandle(HWND host) override { host_ = host; }

  // Bitmap export of the last painted picture.
  void SaveAsBmpFile(const QString& path) override;
  std::vector<std::uint8_t> CreateBitmapInfoStruct(const QImage& picture) override;

  // For the FFT hand-over, tests and tools.
  void SetFftPresenter(FftPresenter presenter) { fft_ = std::move(presenter); }
  CGraphData& Data() { return data_; }
  const CGraphGeometry& Geometry() const { return geometry_; }
  const CGraphCursors& Cursors() const { return cursors_; }
  const QImage& Picture() const { return picture_; }
  QScrollBar* ScrollBar() const { return scrollBar_; }
  CCursorDlg* CursorDialog() const { return cursorDlg_.get(); }
  float ZoomRate() const { return settings_.zoomRate; }
  QString TrigTimeText() const { return settings_.trigTime; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void OnLButtonDown(const QPoint& p);
  void OnMouseMove(const QPoint& p);
  void OnLButtonUp(const QPoint& p);
  void OnRButtonDown(const QPoint& p);
  void EndGesture();
  void ZoomSelection(const QPoint& a, const QPoint& b);
  void FftSelection(const QPoint& a, const QPoint& b);

  void UpdateScrollBar();
  void SyncScrollPosition();
  void OnScrollAction(int action);
  void PostScrollUpdate();
  void PostToHost(UINT msg);
  void RefreshCursorDialog(const CGraphPainter::CursorRows& rows);
  void ReportBmpError(const char* text);

  CGraphData data_;
  CGraphSettings settings_;
  CGraphGeometry geometry_;
  GraphPointer pointer_;
  CGraphCursors cursors_;
  CGraphPainter painter_;
  QImage picture_;  // the composed picture of the last painting
  int created_ = 0;
  HWND self_;
  HWND host_;
  QScrollBar* scrollBar_ = nullptr;  // child, deleted with the window
  waveview::ScrollInfo scroll_;
  std::unique_ptr<CCursorDlg> cursorDlg_;
  FftPresenter fft_;
  std::atomic<bool> repaintPosted_{false};
  std::atomic<bool> scrollPosted_{false};
};
