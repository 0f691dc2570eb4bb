/*
 * Holds what flow elements have in common: geometry, drawing objects, links, events, text fields
 * and bindings to function codes. A binding is followed through the page's variables to a code, or
 * to a code group whose matching member supplies an on/off state. Reads start from the first
 * binding or a given key, while writes go to the first single-code binding that has a variable.
 * Drawing code rebuilds pen, brush and font before use, so that they follow the current enabled
 * state, colours and language.
 */
#include "flowelem.h"

#include <cstdlib>

#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "textbank/lanservices.h"
#include "win/cnumber.h"
#include "win/codepage.h"

namespace {

constexpr int kFontFaceText = 817;  // the flow page's font face
constexpr int kUnboundCodeText = 342;
const char* const kUnboundCode = "图形引擎功能码指针未赋值!\n";

ISysLanServices* Lan() { return CSingleton<ISysLanServices>::Instance(); }

}  // namespace

float CConvert::StrToFloat(const QString& text) {
  return static_cast<float>(win::CAtof(win::UnicodeToAnsi(text).constData()));
}

int CConvert::StrToInt(const QString& text) { return win::CAtoi(win::UnicodeToAnsi(text).constData()); }

// The right and bottom edges come from the win helpers because QRect::right() and QRect::bottom()
// are one less than left plus width and top plus height.
CFlowElem::CFlowElem(const QRect& rc, int id, int kind)
    : rect_(rc),
      left_(rc.left()),
      top_(rc.top()),
      right_(win::Right(rc)),
      bottom_(win::Bottom(rc)),
      kind_(kind),
      id_(id) {
  pen_.style = PS_SOLID;
  pen_.width = 1;
  pen_.color = 0xFF0000;
  // UpdateBrushColor tests this marker together with fillColor_, so it must be in place before the
  // first RecreateBrush.
  brush_.lbColor = kFlowNoFill;
}

CFlowElem::~CFlowElem() = default;

// Points on the edge do not hit: with left 10 and right 20, x has to be 11 to 19.
int CFlowElem::HitTest(const QPoint& pt) const {
  return left_ < pt.x() && pt.x() < right_ && top_ < pt.y() && pt.y() < bottom_ ? 1 : 0;
}

void CFlowElem::Draw(CFlowDC*, QWidget*) {}

void CFlowElem::OnClick(QWidget*) {}

// The order left, top, right, bottom fixes the indexes 0 to 3 that GetLinkPoint takes. Points are
// appended, so a second call would double them.
void CFlowElem::CalcLinkPoints() {
  const int mx = left_ + (right_ - left_) / 2;
  const int my = top_ + (bottom_ - top_) / 2;
  linkPoints_.push_back({left_, my});
  linkPoints_.push_back({mx, top_});
  linkPoints_.push_back({right_, my});
  linkPoints_.push_back({mx, bottom_});
}

void CFlowElem::InitPen() {
  pen_.style = PS_SOLID;
  pen_.width = 1;
  pen_.color = 0xFF0000;
}

// Leaves lbColor alone on purpose, since UpdateBrushColor reads it next to decide between hollow
// and solid.
void CFlowElem::InitBrush() {
  brush_.lbStyle = BS_HOLLOW;
  brush_.lbHatch = 0;
}

void CFlowElem::InitFont() {
  font_ = LOGFONT();
  // Languages numbered above 0 get a font one unit taller: a height of 12 becomes 13.
  font_.lfHeight = fontHeight_ + (Lan()->GetCurLanguage() > 0 ? 1 : 0);
  font_.lfWidth = 0;
  font_.lfFaceName = Lan()->GetLanText(kFontFaceText).left(win::kFaceNameMax);
}

void CFlowElem::UpdatePenColor() { pen_.color = enabled_ ? lineColor_ : kFlowDisabledColor; }

void CFlowElem::UpdateBrushColor() {
  // An element without a fill stays hollow even when disabled; one with a fill turns to the
  // disabled colour.
  if (fillColor_ == kFlowNoFill && brush_.lbColor == kFlowNoFill) {
    brush_.lbStyle = BS_HOLLOW;
    return;
  }
  brush_.lbStyle = BS_SOLID;
  brush_.lbColor = enabled_ ? fillColor_ : kFlowDisabledColor;
}

void CFlowElem::SetDevice(IFlowDeviceInfo* device, const QString& name, int module) {
  // A null device changes nothing, so an earlier device, name and module remain in use.
  if (!device) {
    CLog::Instance()->Error("设备指针为空\n");
    return;
  }
  device_ = device;
  deviceName_ = name;
  module_ = module;
}

void CFlowElem::SetStartLink(int connected, unsigned elem, int point) {
  start_.connected = connected;
  start_.elemId = elem;
  start_.point = point;
}

void CFlowElem::SetEndLink(int connected, unsigned elem, int point) {
  end_.connected = connected;
  end_.elemId = elem;
  end_.point = point;
}

void CFlowElem::AddChainPoint(int kind, int dx, int dy) {
  tagFlowChainPt p;
  p.kind = kind;
  p.dx = dx;
  p.dy = dy;
  // Kind 1 extends the chain at the start and kind 2 the one at the end; a point of another kind
  // is dropped.
  if (kind == 1) startChain_.push_back(p);
  else if (kind == 2) endChain_.push_back(p);
}

void CFlowElem::RecreatePen() {
  InitPen();
  UpdatePenColor();
}

void CFlowElem::RecreateBrush() {
  InitBrush();
  UpdateBrushColor();
}

void CFlowElem::RecreateFont() { InitFont(); }

void CFlowElem::SelectObjects(CFlowDC* dc, bool font) {
  RecreatePen();
  RecreateBrush();
  dc->SelectPen(pen_);
  dc->SelectBrush(brush_);
  if (font) {
    RecreateFont();
    dc->SelectFont(font_);
    dc->SetTextColor(GetTextColor());
  }
}

void CFlowElem::LogPage() const {
  if (page_) page_->OutCurXmlFile();
}

QPoint CFlowElem::GetLinkPoint(int index) const {
  // An empty list sets the error text, then fails the bounds test below like any bad index and
  // returns (-1, -1).
  if (linkPoints_.empty()) CLog::Instance()->SetLastError(LanText(59300));
  if (index < 0 || index >= static_cast<int>(linkPoints_.size())) return {-1, -1};
  return linkPoints_[static_cast<size_t>(index)];
}

const tagFlowBindRec* CFlowElem::FindBinding(int key) const {
  if (binds_.empty()) return nullptr;
  // Key -1 stands for the first entry of the map, which is the element's main binding for reads.
  if (key == -1) return &binds_.begin()->second;
  const auto it = binds_.find(static_cast<unsigned>(key));
  return it == binds_.end() ? nullptr : &it->second;
}

// The result tells which output is valid: 0 means iv, a positive number means fv, and -1 means
// that no code was reached. Text 12.5 with result 1 sets fv to 12.5 and leaves iv alone. A group
// binding sets iv without touching text, so callers initialise all three.
int CFlowElem::GetBindValue(int key, int& iv, float& fv, QString& text) const {
  const tagFlowBindRec* bind = FindBinding(key);
  if (!bind) return -1;
  if (bind->sourceKind == 1) {
    iv = GetGroupTermState(*bind);
    return 0;
  }
  const CFunVar* var = pageVars_ ? pageVars_->GetFunVar(bind->id) : nullptr;
  if (!var) return -1;
  const auto* code = static_cast<const CFunCode*>(var->GetFunCodePtr());
  if (!code) {
    CLog::Instance()->Debug(kUnboundCode);
    return -1;
  }
  const int d = code->GetFunCodeOptionValue(static_cast<int>(var->GetDataType()),
                                            static_cast<int>(var->GetValuePlace()), text, 0);
  if (d == 0) iv = StrToInt(text);
  else if (d > 0) fv = StrToFloat(text);
  return d;
}

// Looks for the member whose current value equals the binding's value and returns 1 if its
// termState is 1. With a binding value of 7 and members reading 3 and 7, the second one decides.
// The first match ends the search, as does a member without a code, which gives 0.
int CFlowElem::GetGroupTermState(const tagFlowBindRec& bind) const {
  CFunGroupVar* group = pageVars_ ? pageVars_->GetFunGroupVar(bind.id) : nullptr;
  if (!group) {
    LogPage();
    CLog::Instance()->Error("图元%d功能码组为空\n", id_);
    return 0;
  }
  for (const auto& [id, var] : *group->GetFunVarMap()) {
    const auto* code = static_cast<const CFunCode*>(var->GetFunCodePtr());
    if (!code) return 0;
    QString text;
    code->GetFunCodeOptionValue(0, 0, text, 0);
    if (StrToInt(text) == bind.value) return code->termState == 1 ? 1 : 0;
  }
  return 0;
}

CFunCode* CFlowElem::FirstBoundCode(const CFunVar** varOut) const {
  for (const auto& [id, bind] : binds_) {
    if (bind.sourceKind != 0) continue;
    const CFunVar* var = pageVars_ ? pageVars_->GetFunVar(bind.id) : nullptr;
    if (!var) continue;
    if (varOut) *varOut = var;
    // The search stops at the first variable found even if its code is null. varOut is then set
    // while the result is null, which lets GetBindRange log an unbound code apart from a missing
    // binding.
    return static_cast<CFunCode*>(var->GetFunCodePtr());
  }
  return nullptr;
}

// Returns 0 when no code is bound; otherwise the code's own result is passed on, and CFlowEdit
// takes non-zero as accepted.
int CFlowElem::SetBindValueText(const QString& text) {
  const CFunVar* var = nullptr;
  CFunCode* code = FirstBoundCode(&var);
  if (!code) return 0;
  return code->SetFunCodeOptionValue(static_cast<int>(var->GetDataType()), static_cast<int>(var->GetValuePlace()),
                                     text);
}

int CFlowElem::SetBindValue(int value) { return SetBindValueText(QString::number(value)); }

int CFlowElem::GetBindRange(float& minimum, float& maximum, QString& name, int& decimals) const {
  const tagFlowBindRec* first = FindBinding(-1);
  if (first && first->sourceKind == 1) {
    minimum = maximum = 0;
    return -1;
  }
  const CFunVar* var = nullptr;
  const CFunCode* code = FirstBoundCode(&var);
  if (!code) {
    if (var) CLog::Instance()->Debug(kUnboundCode);
    return -1;
  }
  name = code->GetFunCodeName();
  decimals = code->decimals;
  float lo = static_cast<float>(code->minimum);
  float hi = static_cast<float>(code->maximum);
  // The limits are stored as whole numbers without their decimal point: -50 and 1000 with two
  // decimals become -0.5 and 10.
  for (int i = 0; i < code->decimals; ++i) lo /= 10, hi /= 10;
  minimum = lo;
  maximum = hi;
  return 0;
}

int CFlowElem::GetBindNameArea(QString& name, QString& range) const {
  const tagFlowBindRec* first = FindBinding(-1);
  // A group binding counts as success but leaves both strings as the caller passed them.
  if (first && first->sourceKind == 1) return 0;
  const CFunCode* code = FirstBoundCode();
  if (!code) return -1;
  name = code->GetFunCodeName();
  range = code->GetFunCodeArea();
  return 0;
}

// error is left untouched when there is no binding, so callers set it to 0 beforehand. A null
// result with error 0 means that the variable or its code is absent, or that the code returned no
// list.
std::vector<tagParamOption>* CFlowElem::GetBindOptionList(int& error) const {
  const tagFlowBindRec* bind = FindBinding(-1);
  if (!bind) return nullptr;
  if (bind->sourceKind == 1) {
    error = 1;
    return nullptr;
  }
  error = 0;
  const CFunVar* var = pageVars_ ? pageVars_->GetFunVar(bind->id) : nullptr;
  if (!var || !var->GetFunCodePtr()) return nullptr;
  auto* code = static_cast<CFunCode*>(var->GetFunCodePtr());
  return code->GetFunCodeOptionList(static_cast<int>(var->GetDataType()), static_cast<int>(var->GetValuePlace()));
}

// Turns the bound value into its position in the option list: with option values 0, 2 and 5, a
// value of 5 gives index 2. A failed read, a fractional value and a value not in the list all give
// 0.
int CFlowElem::GetBindOptionIndex() const {
  int v = 0;
  float f = 0;
  QString text;
  if (GetBindValue(-1, v, f, text) != 0) return 0;
  int error = 0;
  const std::vector<tagParamOption>* list = GetBindOptionList(error);
  if (!list || error || list->empty()) return v;  // a code without options: the value itself
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].value == v) return static_cast<int>(i);
  return 0;
}

// The reverse step: index 2 in the list 0, 2, 5 gives 5. An index outside the list is logged and
// gives 0, as does a missing list.
int CFlowElem::GetBindOptionValue(int index) const {
  int error = 0;
  const std::vector<tagParamOption>* list = GetBindOptionList(error);
  if (!list) return 0;
  if (index < 0 || index >= static_cast<int>(list->size())) {
    LogPage();
    CLog::Instance()->Error("图元 %d 参数%d选择的值不存在\n", id_, index);
    return 0;
  }
  return (*list)[static_cast<size_t>(index)].value;
}

// The result points to a member that the next call clears and refills, so it describes the latest
// trigger. A match of -1 takes every event of the trigger; another number takes those with exactly
// that match value.
FlowActionList* CFlowElem::CollectActions(int trigger, int match) {
  actions_.clear();
  for (const tagFlowEventRec& e : events_) {
    if (e.trigger != trigger) continue;
    if (match != -1 && e.match != match) continue;
    actions_.push_back({0, e.action, e.argument});
  }
  return actions_.empty() ? nullptr : &actions_;
}

const tagFlowTextRec* CFlowElem::Field(unsigned id) const {
  const auto it = fields_.find(id);
  return it == fields_.end() ? nullptr : &it->second;
}

QString CFlowElem::GetFieldText(int key) const {
  if (fields_.empty()) return {};
  const tagFlowTextRec* f = Field(key == -1 ? 0u : static_cast<unsigned>(key));
  return f ? ResolveText(f->kind, f->spec) : QString();
}

// For kind 0 the spec is an index into the device's texts and for kind 6 the text itself; for 1 to
// 5 it is the id of a page variable. A missing variable or code yields a visible marker text, so
// the page still draws.
QString CFlowElem::ResolveText(int kind, const QString& spec) const {
  if (kind == 0) return GetDeviceText(StrToInt(spec));
  if (kind == 6) return spec;
  if (kind < 1 || kind > 5) return {};
  const CFunVar* var = pageVars_ ? pageVars_->GetFunVar(static_cast<unsigned>(StrToInt(spec))) : nullptr;
  if (!var) {
    LogPage();
    CLog::Instance()->Error("图元%d 文本描述错误\n", id_);
    return "ID error";
  }
  auto* code = static_cast<CFunCode*>(var->GetFunCodePtr());
  if (!code) return QString("ID:%1-").arg(spec) + Lan()->GetLanText(kUnboundCodeText);
  switch (kind) {
    case 1: {
      QString text;
      code->GetFunCodeOptionValue(static_cast<int>(var->GetDataType()), static_cast<int>(var->GetValuePlace()), text,
                                  0);
      return text;
    }
    // The register address is shown in hexadecimal without a prefix: 26 becomes 1a.
    case 2: return QString::number(code->regAddr, 16);
    case 3:
      // A number text is no number: the page loader refuses fields of this kind.
      return {};
    case 4: {
      int error = 0;
      // The options come from the element's first binding, while the spec's variable merely has to
      // exist and have a code. They are joined as in 0:Off$1:On, the form that the combo's
      // BuildOptionTexts splits again.
      const std::vector<tagParamOption>* list = GetBindOptionList(error);
      if (!list || list->empty()) {
        LogPage();
        CLog::Instance()->Error("功能码参数选择项列表为空\n");
        return {};
      }
      QStringList parts;
      for (const tagParamOption& o : *list) parts.push_back(QString::number(o.value) + ":" + o.text);
      return parts.join("$");
    }
    default: {
      // Number P01, name Speed and unit rpm give P01, a line break, then Speed(rpm); an empty
      // number or unit drops out with its punctuation.
      QString text;
      if (!code->number.isEmpty()) text = code->number + "\r\n";
      text += code->name;
      if (!code->unit.isEmpty()) text += "(" + code->unit + ")";
      return text;
    }
  }
}

QString CFlowElem::GetDeviceText(int id) const {
  std::vector<QString> texts;
  // The texts are fetched anew on each call, so a change of language shows at the next draw.
  if (!device_ || !device_->GetNodeTexts(deviceName_, module_, Lan()->GetCurLanguage(), &texts)) {
    CLog::Instance()->Error("设备功能点语言指针为空\n");
    return {};
  }
  if (id < 0 || id >= static_cast<int>(texts.size())) {
    LogPage();
    CLog::Instance()->Error("图元%d,文本域字符ID=%d起出范围\n", id_, id);
    return {};
  }
  return texts[static_cast<size_t>(id)];
}

COLORREF CFlowElem::GetTextColor() const {
  const tagFlowBindRec* first = FindBinding(-1);
  // The first binding alone decides: a group binding, or none, keeps the element's own colour.
  if (!first || first->sourceKind != 0) return textColor_;
  const CFunVar* var = pageVars_ ? pageVars_->GetFunVar(first->id) : nullptr;
  if (!var) return textColor_;
  const auto* code = static_cast<const CFunCode*>(var->GetFunCodePtr());
  if (!code) {
    CLog::Instance()->Debug(kUnboundCode);
    return textColor_;
  }
  return code->ValueIsChanged(static_cast<int>(var->GetDataType()), static_cast<int>(var->GetValuePlace()))
             ? kFlowChangedTextColor
             : textColor_;
}

QRect CFlowElem::EstimateTextRect(const QString& text) const {
  // Each ANSI byte counts as 0.6 of the font height, rounded down, so a double-byte character
  // takes two units. At height 16 that is 9 per byte, and ABC gives 27 by 16.
  const int w = static_cast<int>(fontHeight_ * 0.6) * static_cast<int>(win::UnicodeToAnsi(text).size());
  return QRect(0, 0, w, fontHeight_);
}

bool CFlowElem::BoundOn() const {
  int v = 0;
  float f = 0;
  QString text;
  // Only a whole-number result counts, so a failed read or a fractional value is reported as off.
  return GetBindValue(-1, v, f, text) == 0 && v != 0;
}
