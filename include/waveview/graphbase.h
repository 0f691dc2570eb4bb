// CGraphBase: the window interface behind CWaveViewAPI. The facade owns one
// graph window (CGraphWnd, the only implementation) and reaches it only
// through these operations; every facade member of the same name forwards to
// one of them. The operations marked "placeholder" keep their empty default
// (no effect; 0, an empty text or an empty rectangle).
//
// Threads: AddDataLen, GetCurDataLen, SetCurDataLen and UpdateWnd may be
// called from a host's sampling thread (with CCurveBase::PushData); they take
// the graph's data lock and leave the painting and the scroll bar to the
// user-interface thread (a repaint or a WM_GRAPH_SCROLL_UPDATE is posted).
// Everything else belongs to the user-interface thread; clearing data,
// removing curves and destroying the window require that nothing pushes.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "waveview/curvebase.h"
#include "winui/messages.h"

// The 40-byte BITMAPINFOHEADER of a Windows bitmap.
struct BITMAPINFOHEADER {
  DWORD biSize = 0;
  LONG biWidth = 0;
  LONG biHeight = 0;
  WORD biPlanes = 0;
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the Windows layout");

class CGraphBase : public QWidget, public CMsgReceiver {
 public:
  explicit CGraphBase(QWidget* parent = nullptr) : QWidget(parent) {}
  ~CGraphBase() override = default;

  // Creates the window as a child of `parent` in `rect` (shown unless
  // `visible` is false). 1 created, 0 failed.
  virtual int Create(QWidget* parent, const QRect& rect, bool visible) = 0;

  virtual int GetCurveCount() = 0;
  virtual int Remove(const QString& name) = 0;
  virtual int Remove(unsigned int index) = 0;
  virtual void RemoveAll() = 0;
  virtual CCurveBase* GetCurve(const QString& name) = 0;
  virtual CCurveBase* GetCurve(unsigned int index) = 0;
  virtual int GetIndex(const CCurveBase* curve) = 0;
  virtual void SetZoomType(int type) = 0;
  virtual void SetMoveType(int type) = 0;
  virtual void SetZoomRate(float rate) = 0;
  virtual void Restore() = 0;
  virtual void UpdateWnd() = 0;

  virtual CCurveBase* CreateNewCurve(QString& name, int) {
    (void)name;
    return nullptr;
  }
  virtual CCurveBase* CreateCmpCurve(int index) {
    (void)index;
    return nullptr;
  }
  virtual void AddDataLen() {}
  virtual int GetCurDataLen() { return 0; }
  virtual void SetCurDataLen(int n) { (void)n; }
  virtual int OffsetY(int pixels, int index) {
    (void)pixels, (void)index;
    return 0;
  }
  virtual void ShowTrigInfo(int show) { (void)show; }
  virtual int IsShowTrigInfo() { return 0; }
  virtual void ShowTip(int show) { (void)show; }
  virtual int IsShowTip() { return 0; }
  virtual void SetTipStyle(int style) { (void)style; }
  virtual void SetBKColor(COLORREF colour) { (void)colour; }
  virtual void SetTipBkMode(int mode) { (void)mode; }
  virtual void ShowMark(int show) { (void)show; }
  virtual int IsShowMark() { return 0; }
  virtual void ShowName(int show) { (void)show; }
  virtual int IsShowName() { return 0; }
  virtual void ShowPoint(int show) { (void)show; }
  virtual int IsShowPoint() { return 0; }
  virtual void SetDragZoom(int on) { (void)on; }
  virtual int IsDragZoomEnable() { return 0; }
  virtual void SetFFT(int on) { (void)on; }
  virtual int IsFFTEnable() { return 0; }
  virtual int IsMoveEnable() { return 0; }
  virtual void ShowCursor(int show) { (void)show; }
  virtual int IsShowCursor() { return 0; }
  virtual void ShowCursorY(int) {}
  virtual int IsYCursorShow() { return 0; }  // placeholder
  virtual void SetXSampNumb(int samples) { (void)samples; }
  virtual void SetSampInterval(float ms) { (void)ms; }
  virtual float GetSampInterVal() { return 0.0f; }
  virtual void ClearAllData() {}
  virtual void SetTrigIndex(int index) { (void)index; }
  virtual void SetTrigTime(int, int, int, int, int, int) {}
  virtual void SetTrigSource(const QString&) {}
  virtual void SetTrigFaultCode(const QString&) {}
  virtual float* GetTimeData() { return nullptr; }
  virtual void SetWndHandle(HWND host) { (void)host; }
  virtual void AutoRangeSym(int index, int) { (void)index; }
  virtual void AutoRange(int index) { (void)index; }
  // The largest and smallest sample of curve `index` in the shown time span;
  // false without samples there.
  virtual bool ViewExtremes(int index, float& max, float& min) {
    (void)index, (void)max, (void)min;
    return false;
  }
  virtual void AutoXRange() {}
  virtual void SetYRange(int index, float step) { (void)index, (void)step; }
  virtual void GetGridArray(QStringList& texts, int) { (void)texts; }
  virtual void GetSampNumbArray(int* sizes) { (void)sizes; }
  virtual int GetYGridIndex(int index, int& gridIndex) {
    (void)index, (void)gridIndex;
    return 0;
  }
  virtual void SaveAsBmpFile(const QString& path) { (void)path; }
  virtual int AddCurve(const QString&, const QString&, const QString&, COLORREF, int, int, float, float, float, float) {
    return 0;  // placeholder
  }
  virtual int AddDataToCurve(CCurveBase*, float, float) { return 0; }    // placeholder
  virtual int AddDataByName(const QString&, float, float) { return 0; }  // placeholder
  virtual void Pan(const QPoint&, const QPoint&) {}                      // placeholder
  virtual void panLength(int, int) {}                                    // placeholder
  virtual void ShowAxes(bool) {}                                         // placeholder
  virtual void ShowGird(bool) {}                                         // placeholder
  virtual void UpdateAxes() {}                                           // placeholder
  virtual void SaveAsBMP(const QString&) {}                              // placeholder
  // The BITMAPINFO block of a picture (header and colour table, zeroed
  // colours); empty when the picture has no pixels.
  virtual std::vector<std::uint8_t> CreateBitmapInfoStruct(const QImage& picture) {
    (void)picture;
    return {};
  }
  virtual void SetMargin(const QRect&) {}                  // placeholder
  virtual QRect GetMargin() { return QRect(0, 0, 0, 0); }  // placeholder
  virtual void SetXAxisStyle(int) {}                       // placeholder
  virtual int GetXAxisStyle() { return 0; }                // placeholder
  virtual void SetXSegCount(int) {}                        // placeholder
  virtual void SetYSegCount(int) {}                        // placeholder
  virtual int GetYSegCount() { return 0; }                 // placeholder
  virtual void ShowAll(int show) { (void)show; }
  virtual int IsShowAll() { return 0; }
  virtual void SetXScaleText(const QString&) {}
  virtual void SetYScaleText(const QString&) {}
  virtual QString GetXScaleText() { return QString(); }
  virtual QString GetYScaleText() { return QString(); }
};
