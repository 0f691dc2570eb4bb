// CFlowElem: the base of every element of a flow page. It holds what the
// page description gives an element (rectangle, colours, links, texts,
// bindings, events), the pen, brush and font of its drawing, and the
// services through which elements read and write the codes bound to them,
// resolve their texts and collect their actions.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "defstore/funpagequeryer.h"
#include "defstore/paramrecords.h"
#include "diagramkit/flowdc.h"
#include "diagramkit/flowpage.h"
#include "diagramkit/flowvar.h"

class CFunCode;

// Text to number conversions as the C library reads them (leading number only).
class CConvert {
 public:
  static float StrToFloat(const QString& text);
  static int StrToInt(const QString& text);
};

struct tagFlowChainPt {
  int kind = 0;  // 1 start chain, 2 end chain
  int dx = 0, dy = 0;
  int x = 0, y = 0;  // absolute, computed by the page
};

struct tagFlowLink {
  int connected = 0;
  unsigned elemId = 0;
  int point = 0;
  int x = 0, y = 0;
};

// Internal kinds of the elements.
enum FlowElemKind {
  kKindStatic = 0,
  kKindJoinLine = 1,
  kKindSwitch = 2,
  kKindContactor = 4,
  kKindLamp = 5,
  kKindProcess = 6,
  kKindSample = 7,
  kKindFrame = 8,
  kKindJoint = 9,
  kKindButton = 20,
  kKindEdit = 21,
  kKindCombo = 22,
  kKindCoordinate = 40,
};

constexpr int kFlowWindowIdBase = 0xFF00;  // window id of an element = element id + this
constexpr COLORREF kFlowNoFill = 0xFFFFFFFF;
constexpr COLORREF kFlowDisabledColor = 0x808080;
constexpr COLORREF kFlowChangedTextColor = 0x00C800;

class CFlowElem : public CConvert {
 public:
  CFlowElem(const QRect& rc, int id, int kind);
  virtual ~CFlowElem();
  CFlowElem(const CFlowElem&) = delete;
  CFlowElem& operator=(const CFlowElem&) = delete;

  // ---- virtual operations --------------------------------------------------
  // 1 when strictly inside the rectangle.
  virtual int HitTest(const QPoint& pt) const;
  virtual void Draw(CFlowDC* dc, QWidget* parent);
  virtual void OnClick(QWidget* wnd);
  virtual void OnDbClick(QWidget*) {}
  virtual int GetStyle() const { return 0; }
  virtual void CalcLinkPoints();
  virtual void InitPen();
  virtual void InitBrush();
  virtual void InitFont();
  virtual void UpdatePenColor();
  virtual void UpdateBrushColor();

  // ---- description (set by the page) ----------------------------------------
  void SetPageVars(CFlowVar* vars) { pageVars_ = vars; }
  void SetPage(CFlowPage* page) { page_ = page; }
  void SetDevice(IFlowDeviceInfo* device, const QString& name, int module);
  void SetLineColor(COLORREF c) { lineColor_ = c; }
  void SetFillColor(COLORREF c) { fillColor_ = c; }
  COLORREF FillColor() const { return fillColor_; }
  void SetStartLink(int connected, unsigned elem, int point);
  void SetEndLink(int connected, unsigned elem, int point);
  void AddChainPoint(int kind, int dx, int dy);
  void SetAxes(const tagFlowAxisSpec& x, const tagFlowAxisSpec& y) { xAxis_ = x, yAxis_ = y; }
  void AddCurvePoint(const tagFunElemPt& pt) { points_.push_back(pt); }
  void SetBinding(const tagFlowBindRec& rec) { binds_[rec.id] = rec; }
  void SetTextField(const tagFlowTextRec& rec) { fields_[rec.fieldId] = rec; }
  void SetTextLook(int format, COLORREF color, int height) {
    textFormat_ = format, textColor_ = color, fontHeight_ = height;
  }
  void AddEvent(const tagFlowEventRec& rec) { events_.push_back(rec); }
  void AddText(const QString& text) { texts_.push_back(text); }

  // ---- state ---------------------------------------------------------------
  int Id() const { return id_; }
  int Kind() const { return kind_; }
  const QRect& Rect() const { return rect_; }  // GDI edges: Rect().right() is not used, see L() R()
  int L() const { return left_; }
  int T() const { return top_; }
  int R() const { return right_; }
  int B() const { return bottom_; }
  bool Shown() const { return shown_; }
  bool Enabled() const { return enabled_; }
  bool EventFlag() const { return eventFlag_; }
  void SetShown(bool on) { shown_ = on; }
  void SetEnabled(bool on) { enabled_ = on; }
  void SetEventFlag(bool on) { eventFlag_ = on; }
  const tagFlowPen& PenDesc() const { return pen_; }
  const LOGBRUSH& BrushDesc() const { return brush_; }
  const LOGFONT& FontDesc() const { return font_; }
  tagFlowLink& StartLink() { return start_; }
  tagFlowLink& EndLink() { return end_; }
  std::vector<tagFlowChainPt>& StartChain() { return startChain_; }
  std::vector<tagFlowChainPt>& EndChain() { return endChain_; }
  const std::vector<QPoint>& LinkPoints() const { return linkPoints_; }
  const QStringList& Texts() const { return texts_; }
  FlowActionList& Actions() { return actions_; }

  // ---- services ------------------------------------------------------------
  void RecreatePen();
  void RecreateBrush();
  void RecreateFont();
  // (-1, -1) when the index names no link point.
  QPoint GetLinkPoint(int index) const;
  // The binding with that id; -1 the one with the smallest id; null when none.
  const tagFlowBindRec* FindBinding(int key) const;
  // -1 when there is no value; else the code's decimals (0: `iv` holds the value).
  int GetBindValue(int key, int& iv, float& fv, QString& text) const;
  int GetGroupTermState(const tagFlowBindRec& bind) const;
  int SetBindValueText(const QString& text);
  int SetBindValue(int value);
  int GetBindRange(float& minimum, float& maximum, QString& name, int& decimals) const;
  int GetBindNameArea(QString& name, QString& range) const;
  std::vector<tagParamOption>* GetBindOptionList(int& error) const;
  int GetBindOptionIndex() const;
  int GetBindOptionValue(int index) const;
  FlowActionList* CollectActions(int trigger, int match);
  QString GetFieldText(int key) const;
  QString ResolveText(int kind, const QString& spec) const;
  QString GetDeviceText(int id) const;
  COLORREF GetTextColor() const;
  QRect EstimateTextRect(const QString& text) const;
  // An integer bound value other than 0.
  bool BoundOn() const;
  // The first binding of source kind 0 and its bound code, when it has one.
  CFunCode* FirstBoundCode(const CFunVar** var = nullptr) const;
  const tagFlowTextRec* Field(unsigned id) const;
  const std::map<unsigned, tagFlowTextRec>& Fields() const { return fields_; }
  const std::vector<tagFlowEventRec>& Events() const { return events_; }
  CFlowPage* Page() const { return page_; }
  CFlowVar* PageVars() const { return pageVars_; }

 protected:
  // Selects the element's pen, brush and font into the DC (after recreating them).
  void SelectObjects(CFlowDC* dc, bool font);
  void LogPage() const;

  CFlowVar* pageVars_ = nullptr;
  tagFlowPen pen_;
  LOGBRUSH brush_;
  LOGFONT font_;
  QRect rect_;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  tagFlowLink start_, end_;
  std::vector<tagFlowChainPt> startChain_, endChain_;
  tagFlowAxisSpec xAxis_, yAxis_;
  std::vector<tagFunElemPt> points_;
  std::vector<QPoint> linkPoints_;
  COLORREF lineColor_ = 0xFF0000;
  COLORREF fillColor_ = 0xFFFFFF;
  std::map<unsigned, tagFlowBindRec> binds_;
  std::vector<tagFlowEventRec> events_;
  std::map<unsigned, tagFlowTextRec> fields_;
  int textFormat_ = 0;
  COLORREF textColor_ = 0;
  int fontHeight_ = 14;
  QStringList texts_;
  int kind_ = 0;
  int id_ = 0;
  bool shown_ = true;
  bool enabled_ = true;
  bool eventFlag_ = false;
  FlowActionList actions_;
  IFlowDeviceInfo* device_ = nullptr;
  int module_ = -1;
  QString deviceName_;
  CFlowPage* page_ = nullptr;
};
