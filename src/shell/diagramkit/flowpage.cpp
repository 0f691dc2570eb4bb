/*
 * Builds the elements of a flow page from the records of its description, owns them together with
 * the page's variables, and draws them and passes clicks on to them. Loading copies the variables
 * first, then checks and builds the elements one by one, and computes the ends of join lines last,
 * because a line may name an element that is built after it. A record that fails its check is
 * logged and left out while the rest of the page still loads. Elements sit in a map ordered by id,
 * so drawing and clicks also run in id order.
 */
#include "diagramkit/flowpage.h"

#include "defstore/funpagequeryer.h"
#include "drawnelems.h"
#include "flowcontrols.h"
#include "lampcoord.h"
#include "log/log.h"
#include "win/codepage.h"

namespace {

constexpr int kRowShift = 30;             // page rows are drawn this much higher than the description says
constexpr unsigned kMaxPositions = 1000;  // contacts of one multi-way switch
constexpr int kMaxLogLineBytes = 255;

// Element types of the description.
enum : int {
  kTypeLine = 1,
  kTypeSwitch = 2,
  kTypeContactor = 3,
  kTypeLamp = 4,
  kTypeFrame = 5,
  kTypeJoint = 6,
  kTypeProcess = 7,
  kTypeSample = 8,
  kTypeButton = 20,
  kTypeEdit = 21,
  kTypeCombo = 22,
  kTypeTextFrame = 23,
  kTypeStatic = 24,
  kTypeCoordinate = 40,
};

// The caller owns the new variable. The id is set here because the variable maps take it as the
// key when the variable is added.
CFunVar* MakeVar(const tagFlowVarRec& r) {
  auto* v = new CFunVar;
  v->SetFunCodeVarID(r.id);
  v->SetFunCodeAddr(r.funCodeAddr);
  v->SetDataType(r.dataType);
  v->SetValuePlace(r.valuePlace);
  v->SetAutoRead(r.autoRead != 0);
  v->SetFunCodePtr(r.funCodePtr);
  return v;
}

// Why a record cannot become an element; empty when it can.
QString Refusal(const tagFlowElemRec& r) {
  if (r.geoms.empty()) return "无几何描述";
  // The first geometry decides everything; AddElement reads the same one and ignores further
  // entries.
  const tagFlowGeomRec& g = r.geoms.front();
  if (g.right < g.left || g.bottom < g.top)
    return QString("几何描述越界(%1,%2,%3,%4)").arg(g.left).arg(g.top).arg(g.right).arg(g.bottom);
  for (const tagFlowTextRec& f : r.fields)
    if (f.kind == 3) return QString("文本域%1的类型3不可用").arg(f.fieldId);
  if (r.type == kTypeSwitch && r.param != 0 && r.param != 100) {
    // Two ranges of the parameter carry a position count: 1 to 99 gives param + 1, above 100 gives
    // param - 99. So 7 means 8 positions, 109 means 10, and 1099 is the last value accepted, with
    // 1000. The values 0 and 100 are single switches and have no count.
    const unsigned n = r.param < 100 ? r.param + 1 : r.param - 99;
    if (n > kMaxPositions) return QString("开关位置数%1超出%2").arg(n).arg(kMaxPositions);
  }
  // Only limits written as literal numbers (kind 0) can be compared while loading; limits of kind
  // 1 come from bindings and are read at each drawing.
  if (r.type == kTypeCoordinate && r.xAxis.minKind == 0 && r.xAxis.maxKind == 0) {
    float hi = CConvert::StrToFloat(r.xAxis.maxText);
    // Mirrors CCoordinate::Draw, which replaces a maximum near zero by 1. Limits 0 and 0 therefore
    // pass as 0 to 1, while a minimum of 1 with a maximum of 0 is refused.
    if (hi > -0.00001f && hi < 0.00001f) hi = 1;
    if (CConvert::StrToFloat(r.xAxis.minText) == hi) return "坐标x最大值等于最小值";
  }
  return {};
}

// Expects a record that Refusal has accepted, since the position counts are not checked again
// here. The caller owns the result; null means an unknown type, or a combo parameter other than 0
// and 1.
CFlowElem* Build(const tagFlowElemRec& r, const QRect& rc, const FlowBlinkClockFactory& clocks) {
  const int id = static_cast<int>(r.id);
  const unsigned p = r.param;
  switch (r.type) {
    case kTypeLine: return new CJoinLine(rc, id, static_cast<int>(p));
    case kTypeSwitch:
      if (p == 0) return new CSingleSwitch(rc, id, false);
      if (p < 100) return new CMutiSwitch(rc, id, false, static_cast<int>(p + 1));
      if (p == 100) return new CSingleSwitch(rc, id, true);
      // The same mapping as in Refusal, and the two must stay in step: 101 gives 2 positions here,
      // just as 1 does in the range below 100.
      return new CMutiSwitch(rc, id, true, static_cast<int>(p - 99));
    case kTypeContactor: return new CContactor(rc, id, static_cast<int>(p));
    case kTypeLamp: return new CLamp(rc, id, static_cast<int>(p), clocks);
    case kTypeFrame: return new CRectFra(rc, id, static_cast<int>(p));
    case kTypeJoint: return new CJoint(rc, id, static_cast<int>(p));
    case kTypeProcess: return new CProcess(rc, id, static_cast<int>(p));
    case kTypeSample: return new CSample(rc, id, static_cast<int>(p));
    case kTypeButton: return new CFlowButton(rc, id, p);
    case kTypeEdit: return new CFlowEdit(rc, id);
    case kTypeCombo:
      if (p == 0) return new CFlowComboBox(rc, id);
      if (p == 1) return new CFlowComboBoxCheckValue(rc, id);
      return nullptr;
    case kTypeTextFrame: return new CRectFra(rc, id, 0);
    case kTypeStatic: return new CStaticText(rc, id);
    case kTypeCoordinate: return new CCoordinate(rc, id);
    default: return nullptr;
  }
}

// Window elements are drawn in every pass 3, shown or not: their drawing shows or hides their window.
bool IsWindowKind(int kind) {
  return kind == kKindButton || kind == kKindEdit || kind == kKindCombo || kind == kKindStatic;
}

}  // namespace

CFlowPage::CFlowPage() = default;

CFlowPage::~CFlowPage() {
  // Elements go first because they hold a pointer to vars_.
  UnLoadPage();
  DeleteVariables();
}

void CFlowPage::DeleteVariables() {
  // The maps hold plain pointers and free nothing themselves, so single variables, the members of
  // the groups and the groups are deleted here by hand.
  for (auto& [id, v] : *vars_.GetFunVarMap()) delete v;
  for (auto& [id, g] : *vars_.GetFunGroupMap()) {
    for (auto& [vid, v] : *g->GetFunVarMap()) delete v;
    delete g;
  }
  // Emptying the maps drops the pointers just deleted, while the address of vars_ that elements
  // were given stays the same.
  vars_ = CFlowVar();
}

void CFlowPage::SetBlinkClockFactory(FlowBlinkClockFactory factory) { clockFactory_ = std::move(factory); }

// Returns 0 without a queryer or when one of the record queries fails, before anything is built.
// Refused elements do not change the result, which is then still 1. Nothing is unloaded first: new
// records join what the page already holds and replace entries with the same id.
int CFlowPage::LoadPage(IFunPageQueryer* queryer, IFlowDeviceInfo* device, const QString& deviceName, int moduleId) {
  if (!queryer) return 0;
  fileName_ = queryer->GetXmlFileName();
  OutCurXmlFile();
  std::map<unsigned, tagFlowElemRec*> elems;
  std::map<unsigned, tagFlowVarRec*> vars;
  std::map<unsigned, tagFlowGroupRec*> groups;
  if (!queryer->GetElemRecords(&elems)) return 0;
  if (!queryer->GetFunVarRecords(&vars, &groups)) return 0;

  for (const auto& [id, r] : vars) {
    CFunVar* v = MakeVar(*r);
    // Must come before the add, which overwrites the pointer in the map and would leak the old
    // variable. For a new id this deletes null, which does nothing.
    delete vars_.GetFunVar(v->GetFunCodeVarID());  // a later record of an id replaces the earlier one
    vars_.AddFunVar(v);
  }
  for (const auto& [id, r] : groups) {
    auto* g = new CFunGroupVar;
    g->SetGroupFunCodeID(r->id);
    g->SetGroupVarTp(r->type);
    for (const tagFlowVarRec& vr : r->vars) {
      CFunVar* v = MakeVar(vr);
      // Two records of one group may carry the same id; the later one wins here too.
      delete g->GetFunVar(v->GetFunCodeVarID());
      g->AddFunVar(v);
    }
    // A replaced group takes its member variables with it, because the group does not delete them
    // itself.
    if (CFunGroupVar* old = vars_.GetFunGroupVar(g->GetGroupFunCodeID())) {
      for (auto& [vid, v] : *old->GetFunVarMap()) delete v;
      delete old;
    }
    vars_.AddFunGroupVar(g);
  }

  for (const auto& [id, r] : elems)
    if (CFlowElem* e = AddElement(*r)) e->SetDevice(device, deviceName, moduleId);
  // The record pointers collected above were last used in the loop before this, so the records may
  // be cleared only now.
  queryer->ClearRecords();
  CalcLineOutPoint();
  return 1;
}

// Any number other than 1 builds nothing and still reports success. The demo elements get no
// device, bindings or texts.
int CFlowPage::LoadPage(unsigned demo) {
  if (demo != 1) return 1;
  // One element of every kind, in description coordinates (rows 30 lower).
  static const struct {
    unsigned id;
    int type;
    unsigned param;
    int l, t, r, b;
  } kDemo[] = {
      {13, kTypeFrame, 0, 20, 35, 600, 65},      {8, kTypeJoint, 0, 20, 100, 40, 120},
      {2, kTypeSwitch, 0, 60, 90, 140, 130},     {3, kTypeSwitch, 100, 160, 90, 240, 130},
      {7, kTypeContactor, 1, 260, 90, 395, 130}, {25, kTypeContactor, 0, 410, 90, 545, 130},
      {1, kTypeProcess, 0, 560, 85, 640, 135},   {4, kTypeLamp, 1, 670, 90, 710, 130},
      {5, kTypeLamp, 2, 730, 90, 770, 130},      {19, kTypeSwitch, 109, 20, 160, 120, 280},
      {20, kTypeSwitch, 7, 140, 160, 240, 280},  {26, kTypeJoint, 1, 260, 170, 340, 200},
      {27, kTypeJoint, 2, 360, 170, 440, 200},   {28, kTypeJoint, 4, 460, 160, 520, 220},
      {29, kTypeJoint, 3, 540, 170, 600, 200},   {30, kTypeJoint, 5, 620, 175, 640, 195},
      {9, kTypeSample, 0, 260, 230, 360, 290},   {10, kTypeSample, 1, 380, 220, 460, 330},
      {11, kTypeSample, 2, 480, 230, 580, 290},  {12, kTypeSample, 3, 600, 220, 680, 330},
      {14, kTypeFrame, 1, 20, 370, 140, 420},    {31, kTypeFrame, 2, 160, 370, 280, 420},
      {32, kTypeFrame, 3, 300, 370, 420, 420},   {33, kTypeFrame, 4, 440, 370, 560, 420},
      {34, kTypeFrame, 5, 580, 370, 700, 420},   {6, kTypeButton, 0, 20, 440, 120, 470},
      {36, kTypeButton, 1, 140, 440, 240, 470},  {37, kTypeButton, 2, 260, 440, 360, 470},
      {38, kTypeButton, 3, 380, 435, 420, 475},  {15, kTypeEdit, 0, 440, 442, 520, 468},
      {16, kTypeEdit, 0, 540, 442, 620, 468},    {17, kTypeStatic, 0, 640, 442, 760, 468},
      {18, kTypeCombo, 0, 780, 442, 880, 468},
  };
  for (const auto& d : kDemo) {
    tagFlowElemRec r;
    r.id = d.id;
    r.type = d.type;
    r.param = d.param;
    tagFlowGeomRec g;
    g.left = d.l, g.top = d.t, g.right = d.r, g.bottom = d.b;
    g.lineColor = 0x000000;
    r.geoms.push_back(g);
    AddElement(r);
  }
  // The dashed return line from the first joint's left round to the last lamp's right.
  tagFlowElemRec line;
  // Id 0 is an ordinary key in the element map and collides with no id of the table.
  line.id = 0;
  line.type = kTypeLine;
  line.param = 5;
  tagFlowGeomRec g;
  g.lineColor = 0x000000;
  // Chain offsets add up from the link point: from (20, 80) the start runs to (10, 80) and then
  // down to (10, 320).
  g.startConnected = 1, g.startElemId = 8, g.startPoint = 0, g.startChain = {{-10, 0}, {0, 240}};
  g.endConnected = 1, g.endElemId = 5, g.endPoint = 2, g.endChain = {{20, 0}, {0, 240}};
  line.geoms.push_back(g);
  AddElement(line);
  CalcLineOutPoint();
  return 1;
}

// Returns the new element, which the page owns, or null after logging the reason. A refused record
// leaves an earlier element of the same id in place.
CFlowElem* CFlowPage::AddElement(const tagFlowElemRec& r) {
  QString why = Refusal(r);
  // Null only when there is no geometry, a case Refusal has already turned down, so the uses of g
  // below are reached with a valid pointer.
  const tagFlowGeomRec* g = r.geoms.empty() ? nullptr : &r.geoms.front();
  CFlowElem* e = nullptr;
  if (why.isEmpty()) {
    // Top and bottom move by the same amount, so the height is kept: rows 90 to 130 of the
    // description become 60 to 100.
    const QRect rc = win::RectLTRB(g->left, g->top - kRowShift, g->right, g->bottom - kRowShift);
    e = Build(r, rc, clockFactory_);
    if (!e) why = QString("类型%1(参数%2)未知").arg(r.type).arg(r.param);
  }
  if (!e) {
    OutCurXmlFile();
    CLog::Instance()->Error(QString("图元%1%2,不建立\n").arg(r.id).arg(why));
    return nullptr;
  }
  e->SetAxes(r.xAxis, r.yAxis);
  for (const tagFunElemPt& p : r.points) e->AddCurvePoint(p);
  if (g->startConnected) e->SetStartLink(1, g->startElemId, g->startPoint);
  if (g->endConnected) e->SetEndLink(1, g->endElemId, g->endPoint);
  for (const tagFlowChainOffset& o : g->startChain) e->AddChainPoint(1, o.dx, o.dy);
  for (const tagFlowChainOffset& o : g->endChain) e->AddChainPoint(2, o.dx, o.dy);
  e->SetLineColor(g->lineColor);
  e->SetFillColor(g->fillColor);
  for (const tagFlowBindRec& b : r.binds) e->SetBinding(b);
  for (const tagFlowTextRec& f : r.fields) e->SetTextField(f);
  // An element has one text look, and the last field of the record decides it. Without fields the
  // element keeps its defaults.
  if (!r.fields.empty()) {
    const tagFlowTextRec& last = r.fields.back();
    e->SetTextLook(last.format, last.color, last.fontHeight);
  }
  for (const tagFlowEventRec& ev : r.events) e->AddEvent(ev);
  // The element gets the address of the page's own variables, not a copy, so it must not outlive
  // the page.
  e->SetPageVars(&vars_);
  e->SetPage(this);
  for (const QString& t : r.texts) e->AddText(t);
  e->SetShown(r.shown != 0);
  // The old element of this id is deleted only after the new one is complete, and before its map
  // entry is overwritten.
  delete Element(r.id);
  elems_[r.id] = e;
  return e;
}

// Variables stay; they go only with the page or when a later load replaces them.
void CFlowPage::UnLoadPage() {
  for (auto& [id, e] : elems_) delete e;
  elems_.clear();
  CFlowComboBoxCheckValue::ForgetPage(this);
}

CFlowElem* CFlowPage::Element(unsigned id) const {
  // find is used instead of the index operator, which would insert a null element for an unknown
  // id.
  const auto it = elems_.find(id);
  return it == elems_.end() ? nullptr : it->second;
}

void CFlowPage::CalcLineOutPoint() {
  if (elems_.empty()) return;
  // The map is ordered, so its first and last keys are the smallest and largest ids of the page.
  const unsigned lo = elems_.begin()->first, hi = elems_.rbegin()->first;
  for (auto& [id, e] : elems_) {
    if (e->Kind() != kKindJoinLine) continue;
    // The members are references, so the loop below writes straight into the line element and
    // serves both ends with the same code.
    struct End {
      tagFlowLink& link;
      std::vector<tagFlowChainPt>& chain;
      const char* name;
    } ends[] = {{e->StartLink(), e->StartChain(), "起点"}, {e->EndLink(), e->EndChain(), "终点"}};
    for (End& end : ends) {
      if (!end.link.connected) continue;
      // (-1, -1) stands for an end that was not found. It is also what remains, without a log
      // line, when the id lies within the range but names no element.
      QPoint p(-1, -1);
      const unsigned target = end.link.elemId;
      if (target < lo || target > hi) {
        OutCurXmlFile();
        CLog::Instance()->Error("元素ID:%d:　外接图元ID:%d 外接点%d,%s外接点指定越界\n", static_cast<int>(id),
                                static_cast<int>(target), end.link.point, end.name);
      } else if (CFlowElem* t = Element(target)) {
        p = t->GetLinkPoint(end.link.point);
        if (p == QPoint(-1, -1)) {
          OutCurXmlFile();
          CLog::Instance()->Error("元素ID:%d:　外接图元ID:%d 外接点%d,%s指定图元外接点为空\n", static_cast<int>(id),
                                  static_cast<int>(target), end.link.point, end.name);
        }
      }
      end.link.x = p.x();
      end.link.y = p.y();
      // Each offset starts from the previous chain point, not from the link point. The offsets
      // themselves are not changed, so the calculation can be repeated with the same result.
      for (tagFlowChainPt& c : end.chain) {
        p += QPoint(c.dx, c.dy);
        c.x = p.x();
        c.y = p.y();
      }
    }
  }
}

void CFlowPage::ShowPage(CFlowDC* dc, QWidget* wnd) {
  // Later passes paint over earlier ones; within one pass the higher id lies on top.
  auto Pass = [&](auto wanted) {
    for (auto& [id, e] : elems_)
      if (wanted(*e)) e->Draw(dc, wnd);
  };
  auto Frame = [](const CFlowElem& e) { return e.Kind() == kKindFrame && e.Shown(); };
  Pass([&](const CFlowElem& e) { return Frame(e) && e.GetStyle() == 6; });
  // Filled frames come before the other elements, which their fill would otherwise cover.
  Pass([&](const CFlowElem& e) { return Frame(e) && e.FillColor() != kFlowNoFill; });
  Pass([&](const CFlowElem& e) {
    const int k = e.Kind();
    // The frames left over here are those without fill whose style is neither 6, drawn first, nor
    // 0, drawn last.
    if (k == kKindFrame) return Frame(e) && e.GetStyle() != 0 && e.GetStyle() != 6 && e.FillColor() == kFlowNoFill;
    if (IsWindowKind(k)) return true;
    return e.Shown() && (k < kKindButton || k == kKindCoordinate);
  });
  // Join lines already met the test of the pass before; drawing them again puts them above
  // elements with higher ids.
  Pass([&](const CFlowElem& e) { return e.Kind() == kKindJoinLine && e.Shown(); });
  Pass([&](const CFlowElem& e) { return Frame(e) && e.GetStyle() == 0; });
}

void CFlowPage::ShowRealPage(CFlowDC* dc, QWidget* wnd) {
  // A lamp that already has its window only asks for a repaint here; the other elements keep what
  // the last ShowPage drew.
  for (auto& [id, e] : elems_)
    if (e->Kind() == kKindLamp && e->Shown()) e->Draw(dc, wnd);
}

void CFlowPage::OnClick(QWidget* wnd, const QPoint& pt) {
  // Overlapping elements all receive the click, in id order. A handler must not unload the page,
  // because the loop still stands in the element map.
  for (auto& [id, e] : elems_)
    if (e->HitTest(pt)) e->OnClick(wnd);
}

void CFlowPage::OnDbClick(QWidget*, const QPoint&) {}

void CFlowPage::SetElemShow(unsigned id, bool on) {
  if (CFlowElem* e = Element(id)) e->SetShown(on);
}

void CFlowPage::SetElemEnable(unsigned id, bool on) {
  if (CFlowElem* e = Element(id)) e->SetEnabled(on);
}

void CFlowPage::SetElemEventFlg(unsigned id, bool on) {
  if (CFlowElem* e = Element(id)) e->SetEventFlag(on);
}

void CFlowPage::GetElemMaxPos(QPoint& pt) const {
  // The right and bottom maxima are taken separately and may come from different elements; hidden
  // elements count too. An empty page leaves (-1, -1).
  pt = QPoint(-1, -1);
  for (const auto& [id, e] : elems_) {
    pt.setX(std::max(pt.x(), e->R()));
    pt.setY(std::max(pt.y(), e->B()));
  }
}

void CFlowPage::OutCurXmlFile() const {
  // The limit counts UTF-8 bytes, not characters: a name of 100 Chinese characters at 3 bytes each
  // is cut after 85. The line break is added after the cut.
  CLog::Instance()->Debug(QString::fromUtf8(fileName_.toUtf8().left(kMaxLogLineBytes)) + "\n");
}
