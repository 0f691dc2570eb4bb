// CWaveViewAPI: the waveform graph as the oscilloscopes and the fault
// recorder use it. The facade owns one graph window (made by CreateWaveWnd,
// destroyed with the facade) and every member but the lifetime ones,
// UpdateWndSize, SetAutoRangeType and AutoRange forwards unchanged to the
// window's operation of the same name (CGraphBase). Calling a forwarding
// member before a successful CreateWaveWnd is a caller error.
//
// Feeding samples (sample i of every curve belongs to time i x interval):
//
//   CCurveBase* speed = api.CreateNewCurve(name, 0);     // UI thread, once
//   ...
//   speed->PushData(value);          // sampling thread: one sample per curve,
//   current->PushData(value2);
//   api.AddDataLen();                // then the shared length, once
//   ...
//   api.UpdateWnd();                 // now and then: posts one repaint
//
// PushData, AddDataLen, GetCurDataLen, SetCurDataLen and UpdateWnd may be
// called from the sampling thread while the graph paints; nothing paints
// from that thread. A whole recording can also be written straight into the
// curves' stores (GetData) and the time axis (GetTimeData) and then shown
// with SetCurDataLen. Clearing data and removing curves belong to the
// user-interface thread while nothing pushes.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "waveview/curvebase.h"
#include "waveview/graphbase.h"
#include "waveview/graphmessages.h"
#include "winui/messages.h"

class CWaveViewAPI {
 public:
  CWaveViewAPI();
  virtual ~CWaveViewAPI();
  // Not copyable: the facade owns its window, and two owners would destroy it twice.
  CWaveViewAPI(const CWaveViewAPI&) = delete;
  CWaveViewAPI& operator=(const CWaveViewAPI&) = delete;

  // --- lifetime and window ---
  // Kind 0 makes a new graph window, any other kind reuses the one made
  // before (0 when there is none). The window becomes a child of `parent` in
  // `rect`, shown when `visible`. 1 created, 0 not (also for a null parent).
  int CreateWaveWnd(unsigned int kind, QWidget* parent, const QRect& rect, bool visible = true);
  QWidget* GetWaveWnd();
  int IsCreated();
  // Moves the window to `rect` and repaints it.
  void UpdateWndSize(const QRect& rect);
  // Repaints (from any thread: the repaint is posted).
  void UpdateWnd();

  // --- curves (owned by the window) ---
  int GetCurveCount();
  CCurveBase* CreateNewCurve(QString& name, int reserved = 0);
  CCurveBase* CreateCmpCurve(int index);
  CCurveBase* GetCurve(unsigned int index);
  CCurveBase* GetCurve(const QString& name);
  int GetIndex(const CCurveBase* curve);
  int Remove(unsigned int index);
  int Remove(const QString& name);
  void RemoveAll();
  int AddCurve(const QString&, const QString&, const QString&, COLORREF, int, int, float, float, float, float);
  int AddData(CCurveBase* curve, float, float);
  int AddData(const QString& name, float, float);

  // --- shared data length and time axis ---
  void AddDataLen();
  int GetCurDataLen();
  void SetCurDataLen(int n);
  float* GetTimeData();
  void ClearAllData();
  void SetSampInterval(float ms);
  float GetSampInterVal();
  void SetXSampNumb(int samples);
  void GetSampNumbArray(int* sizes);

  // --- ranges ---
  // 1 selects the symmetric automatic range, any other value the centred one.
  void SetAutoRangeType(int type) { autoRangeType_ = type; }
  void AutoRange(int index);
  // The largest and smallest sample of curve `index` in the shown time span
  // (0 when there are none there).
  int GetViewExtremes(int index, float& max, float& min);
  void AutoXRange();
  void SetYRange(int index, float step);
  void GetGridArray(QStringList& texts, int reserved = 0);
  int GetYGridIndex(int index, int& gridIndex);
  int OffsetY(int pixels, int index);
  void Restore();

  // --- display ---
  void ShowTip(int show);
  int IsShowTip();
  void SetTipStyle(int style);
  void SetTipBkMode(int mode);
  void ShowMark(int show);
  int IsShowMark();
  void ShowName(int show);
  int IsShowName();
  void ShowPoint(int show);
  int IsShowPoint();
  void ShowAll(int show);
  int IsShowAll();
  void ShowTrigInfo(int show);
  int IsShowTrigInfo();
  void SetBKColor(COLORREF colour);
  void SetXScaleText(const QString& text);
  void SetYScaleText(const QString& text);
  QString GetXScaleText();
  QString GetYScaleText();
  void SetTrigIndex(int index);
  void SetTrigTime(int a, int b, int c, int d, int e, int f);
  void SetTrigSource(const QString& text);
  void SetTrigFaultCode(const QString& text);

  // --- mouse modes, cursors and host ---
  void SetMoveType(int type);  // 0 off, 1 time span, 2 Y ranges, 3 both
  int IsMoveEnable();
  void SetDragZoom(int on);
  int IsDragZoomEnable();
  void SetFFT(int on);
  int IsFFTEnable();
  void SetZoomType(int type);
  void SetZoomRate(float rate);
  void ShowCursor(int show);
  int IsShowCursor();
  void ShowCursorY(int show);
  int IsYCursorShow();
  // The window that receives WM_GRAPH_YVIEW_CHANGED and WM_GRAPH_CURSOR_CLOSED.
  void SetWndHandle(HWND host);

  // --- bitmap ---
  void SaveAsBmpFile(const QString& path);
  std::vector<std::uint8_t> CreateBitmapInfoStruct(const QImage& picture);
  void SaveAsBMP(const QString& path);

  // --- layout placeholders (no effect) ---
  void Pan(const QPoint&, const QPoint&);
  void panLength(int, int);
  void ShowAxes(bool);
  void ShowGird(bool);
  void UpdateAxes();
  void SetMargin(const QRect&);
  QRect GetMargin();
  void SetXAxisStyle(int);
  int GetXAxisStyle();
  void SetXSegCount(int);
  void SetYSegCount(int);
  int GetYSegCount();

 private:
  int autoRangeType_ = 0;
  // Owned; a guarded pointer, in case the host's widget tree destroyed the
  // window first.
  QPointer<CGraphBase> wnd_;
  int created_ = 0;
};
