/*
 * Passes a caller's requests for curves, samples, ranges, display switches and axes on to one
 * graph window, with hardly any logic of its own. CreateWaveWnd with kind 0 has to come first,
 * because that call constructs the window the forwarding methods work on. The state used here is
 * the window pointer, the result of the last creation and the auto-range choice; everything else
 * is asked of the window on each call.
 */
#include "waveview/waveviewapi.h"

#include "graphwnd.h"

CWaveViewAPI::CWaveViewAPI() = default;

// The window is deleted here even when it has a parent widget: a deleted child leaves its parent's
// list, so Qt does not delete it again. Deleting null does nothing.
CWaveViewAPI::~CWaveViewAPI() { delete wnd_.data(); }

// Kind 0 builds a new window, while any other kind runs Create again on the existing one with the
// new parent, rectangle and visibility. A null parent is refused before anything changes, so an
// existing window and the IsCreated result stay as they were.
int CWaveViewAPI::CreateWaveWnd(unsigned int kind, QWidget* parent, const QRect& rect, bool visible) {
  if (!parent) return 0;
  if (kind == 0) {
    // Pointers that callers took from GetWaveWnd earlier refer to a deleted widget after this and
    // must be fetched again.
    delete wnd_.data();  // a second creation replaces the first window
    wnd_ = new CGraphWnd;
  } else if (!wnd_) {
    created_ = 0;
    return 0;
  }
  // The window stays in wnd_ even when Create returns 0, so a later call with another kind can try
  // again on the same object.
  created_ = wnd_->Create(parent, rect, visible);
  return created_;
}

QWidget* CWaveViewAPI::GetWaveWnd() { return wnd_; }
int CWaveViewAPI::IsCreated() { return created_; }

// setGeometry takes the rectangle in the parent's coordinates. update() only schedules a repaint,
// and asks for one even when the rectangle has not changed.
void CWaveViewAPI::UpdateWndSize(const QRect& rect) {
  wnd_->setGeometry(rect);
  wnd_->update();
}

void CWaveViewAPI::UpdateWnd() { wnd_->UpdateWnd(); }

int CWaveViewAPI::GetCurveCount() { return wnd_->GetCurveCount(); }
// The name goes on by non-const reference, so callers need a QString variable and must allow for
// its value being changed.
CCurveBase* CWaveViewAPI::CreateNewCurve(QString& name, int reserved) { return wnd_->CreateNewCurve(name, reserved); }
CCurveBase* CWaveViewAPI::CreateCmpCurve(int index) { return wnd_->CreateCmpCurve(index); }
// A negative int converts to a large unsigned value, -1 to 4294967295 with 32-bit integers, so the
// window sees an index that is too high and not one below zero.
CCurveBase* CWaveViewAPI::GetCurve(unsigned int index) { return wnd_->GetCurve(index); }
CCurveBase* CWaveViewAPI::GetCurve(const QString& name) { return wnd_->GetCurve(name); }
int CWaveViewAPI::GetIndex(const CCurveBase* curve) { return wnd_->GetIndex(curve); }
int CWaveViewAPI::Remove(unsigned int index) { return wnd_->Remove(index); }
int CWaveViewAPI::Remove(const QString& name) { return wnd_->Remove(name); }
void CWaveViewAPI::RemoveAll() { wnd_->RemoveAll(); }
int CWaveViewAPI::AddCurve(const QString& a, const QString& b, const QString& c, COLORREF d, int e, int f, float g,
                           float h, float i, float j) {
  return wnd_->AddCurve(a, b, c, d, e, f, g, h, i, j);
}
int CWaveViewAPI::AddData(CCurveBase* curve, float a, float b) { return wnd_->AddDataToCurve(curve, a, b); }
int CWaveViewAPI::AddData(const QString& name, float a, float b) { return wnd_->AddDataByName(name, a, b); }

void CWaveViewAPI::AddDataLen() { wnd_->AddDataLen(); }
int CWaveViewAPI::GetCurDataLen() { return wnd_->GetCurDataLen(); }
void CWaveViewAPI::SetCurDataLen(int n) { wnd_->SetCurDataLen(n); }
float* CWaveViewAPI::GetTimeData() { return wnd_->GetTimeData(); }
void CWaveViewAPI::ClearAllData() { wnd_->ClearAllData(); }
void CWaveViewAPI::SetSampInterval(float ms) { wnd_->SetSampInterval(ms); }
float CWaveViewAPI::GetSampInterVal() { return wnd_->GetSampInterVal(); }
void CWaveViewAPI::SetXSampNumb(int samples) { wnd_->SetXSampNumb(samples); }
void CWaveViewAPI::GetSampNumbArray(int* sizes) { wnd_->GetSampNumbArray(sizes); }

// Can be called before a window exists: it then returns 0 and leaves max and min untouched.
// Otherwise the result is 1 or 0 as ViewExtremes succeeds or not.
int CWaveViewAPI::GetViewExtremes(int index, float& max, float& min) {
  return wnd_ && wnd_->ViewExtremes(index, max, min) ? 1 : 0;
}

// The type is read on each call, so changing it affects the next call and does not rescale
// anything by itself. Values other than 1 all take the plain AutoRange.
void CWaveViewAPI::AutoRange(int index) {
  if (autoRangeType_ == 1) wnd_->AutoRangeSym(index, 1);
  else wnd_->AutoRange(index);
}
void CWaveViewAPI::AutoXRange() { wnd_->AutoXRange(); }
void CWaveViewAPI::SetYRange(int index, float step) { wnd_->SetYRange(index, step); }
void CWaveViewAPI::GetGridArray(QStringList& texts, int reserved) { wnd_->GetGridArray(texts, reserved); }
int CWaveViewAPI::GetYGridIndex(int index, int& gridIndex) { return wnd_->GetYGridIndex(index, gridIndex); }
int CWaveViewAPI::OffsetY(int pixels, int index) { return wnd_->OffsetY(pixels, index); }
void CWaveViewAPI::Restore() { wnd_->Restore(); }

// The display switches live in the window and are not copied here. After a kind 0 call replaces
// the window, callers have to set the ones they want again.
void CWaveViewAPI::ShowTip(int show) { wnd_->ShowTip(show); }
int CWaveViewAPI::IsShowTip() { return wnd_->IsShowTip(); }
void CWaveViewAPI::SetTipStyle(int style) { wnd_->SetTipStyle(style); }
void CWaveViewAPI::SetTipBkMode(int mode) { wnd_->SetTipBkMode(mode); }
void CWaveViewAPI::ShowMark(int show) { wnd_->ShowMark(show); }
int CWaveViewAPI::IsShowMark() { return wnd_->IsShowMark(); }
void CWaveViewAPI::ShowName(int show) { wnd_->ShowName(show); }
int CWaveViewAPI::IsShowName() { return wnd_->IsShowName(); }
void CWaveViewAPI::ShowPoint(int show) { wnd_->ShowPoint(show); }
int CWaveViewAPI::IsShowPoint() { return wnd_->IsShowPoint(); }
void CWaveViewAPI::ShowAll(int show) { wnd_->ShowAll(show); }
int CWaveViewAPI::IsShowAll() { return wnd_->IsShowAll(); }
void CWaveViewAPI::ShowTrigInfo(int show) { wnd_->ShowTrigInfo(show); }
int CWaveViewAPI::IsShowTrigInfo() { return wnd_->IsShowTrigInfo(); }
// COLORREF keeps red in the low byte: 0x0000FF is red and 0xFF0000 is blue.
void CWaveViewAPI::SetBKColor(COLORREF colour) { wnd_->SetBKColor(colour); }
void CWaveViewAPI::SetXScaleText(const QString& text) { wnd_->SetXScaleText(text); }
void CWaveViewAPI::SetYScaleText(const QString& text) { wnd_->SetYScaleText(text); }
QString CWaveViewAPI::GetXScaleText() { return wnd_->GetXScaleText(); }
QString CWaveViewAPI::GetYScaleText() { return wnd_->GetYScaleText(); }
void CWaveViewAPI::SetTrigIndex(int index) { wnd_->SetTrigIndex(index); }
void CWaveViewAPI::SetTrigTime(int a, int b, int c, int d, int e, int f) { wnd_->SetTrigTime(a, b, c, d, e, f); }
void CWaveViewAPI::SetTrigSource(const QString& text) { wnd_->SetTrigSource(text); }
void CWaveViewAPI::SetTrigFaultCode(const QString& text) { wnd_->SetTrigFaultCode(text); }

void CWaveViewAPI::SetMoveType(int type) { wnd_->SetMoveType(type); }
int CWaveViewAPI::IsMoveEnable() { return wnd_->IsMoveEnable(); }
void CWaveViewAPI::SetDragZoom(int on) { wnd_->SetDragZoom(on); }
int CWaveViewAPI::IsDragZoomEnable() { return wnd_->IsDragZoomEnable(); }
void CWaveViewAPI::SetFFT(int on) { wnd_->SetFFT(on); }
int CWaveViewAPI::IsFFTEnable() { return wnd_->IsFFTEnable(); }
void CWaveViewAPI::SetZoomType(int type) { wnd_->SetZoomType(type); }
void CWaveViewAPI::SetZoomRate(float rate) { wnd_->SetZoomRate(rate); }
void CWaveViewAPI::ShowCursor(int show) { wnd_->ShowCursor(show); }
int CWaveViewAPI::IsShowCursor() { return wnd_->IsShowCursor(); }
void CWaveViewAPI::ShowCursorY(int show) { wnd_->ShowCursorY(show); }
int CWaveViewAPI::IsYCursorShow() { return wnd_->IsYCursorShow(); }
void CWaveViewAPI::SetWndHandle(HWND host) { wnd_->SetWndHandle(host); }

void CWaveViewAPI::SaveAsBmpFile(const QString& path) { wnd_->SaveAsBmpFile(path); }
// The bytes are returned by value, so they belong to the caller and outlast both the picture and
// the window.
std::vector<std::uint8_t> CWaveViewAPI::CreateBitmapInfoStruct(const QImage& picture) {
  return wnd_->CreateBitmapInfoStruct(picture);
}
void CWaveViewAPI::SaveAsBMP(const QString& path) { wnd_->SaveAsBMP(path); }

void CWaveViewAPI::Pan(const QPoint& a, const QPoint& b) { wnd_->Pan(a, b); }
void CWaveViewAPI::panLength(int a, int b) { wnd_->panLength(a, b); }
void CWaveViewAPI::ShowAxes(bool on) { wnd_->ShowAxes(on); }
void CWaveViewAPI::ShowGird(bool on) { wnd_->ShowGird(on); }
void CWaveViewAPI::UpdateAxes() { wnd_->UpdateAxes(); }
void CWaveViewAPI::SetMargin(const QRect& r) { wnd_->SetMargin(r); }
// Returns a copy: changing the rectangle has no effect until it is handed to SetMargin.
QRect CWaveViewAPI::GetMargin() { return wnd_->GetMargin(); }
void CWaveViewAPI::SetXAxisStyle(int s) { wnd_->SetXAxisStyle(s); }
int CWaveViewAPI::GetXAxisStyle() { return wnd_->GetXAxisStyle(); }
void CWaveViewAPI::SetXSegCount(int n) { wnd_->SetXSegCount(n); }
void CWaveViewAPI::SetYSegCount(int n) { wnd_->SetYSegCount(n); }
int CWaveViewAPI::GetYSegCount() { return wnd_->GetYSegCount(); }
