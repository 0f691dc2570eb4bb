/*
 * Draws the symbols of a flow page through a CFlowDC. Each constructor stores the style of its
 * symbol and then computes the points where join lines can attach. InitPen and InitBrush describe
 * the pen and brush of a class. Each Draw starts with BeginElement, calls SelectObjects, and
 * derives its geometry in whole pixels from the element's rectangle. The switches also read their
 * bound value while drawing, so the position of the blade follows the data at each repaint.
 */
#include "drawnelems.h"

#include <cmath>
#include <cstdlib>

#include "log/log.h"
#include "winui/bitmap.h"
#include "winui/drawtext.h"
#include "winui/msgbox.h"

namespace {

constexpr int kArrowLength = 8;
constexpr int kArrowHalfWidth = 3;
constexpr int kContactRadius = 3;
constexpr int kSwitchGap = 20;     // switch blade length across the gap
constexpr int kContactorGap = 35;  // contactor bar length
constexpr double kJointCross = 0.698934;

// Each entry is a sum of the line flags in CJoinLine: style 4 gives 13 = 1 + 4 + 8, a solid line
// with arrows at both ends, and style 7 gives 14 = 2 + 4 + 8, the same but dashed. A style outside
// 0 to 7 becomes a plain solid line.
int FlagsOfStyle(int style) {
  static const int kFlags[] = {1, 2, 9, 5, 13, 10, 6, 14};
  return style >= 0 && style <= 7 ? kFlags[style] : 1;
}

QRect Circle(QPoint c, int r) { return win::RectLTRB(c.x() - r, c.y() - r, c.x() + r, c.y() + r); }

void SolidBrush(LOGBRUSH& brush, COLORREF color) {
  brush.lbStyle = BS_SOLID;
  brush.lbColor = color;
  brush.lbHatch = 0;
}

}  // namespace

// Appends left before right. The height is rounded down, so top 10 and bottom 31 give y = 20. The
// symbols that use this draw their leads at the same y, so a joined line meets them exactly.
void AddSideLinkPoints(CFlowElem& e, std::vector<QPoint>& out) {
  const int y = e.T() + (e.B() - e.T()) / 2;
  out.push_back({e.L(), y});
  out.push_back({e.R(), y});
}

// ---- join line ---------------------------------------------------------------------------------

CJoinLine::CJoinLine(const QRect& rc, int id, int style)
    : CFlowElem(rc, id, kKindJoinLine), style_(style), flags_(FlagsOfStyle(style)) {
  CalcLinkPoints();
}

void CJoinLine::InitPen() {
  pen_.style = (flags_ & kDashed) ? PS_DASH : PS_SOLID;
  pen_.width = 1;
  pen_.color = lineColor_;
}

void CJoinLine::InitBrush() { SolidBrush(brush_, 0); }

// Draws a head along the stronger axis of the direction from ref to tip, never at a slant; a tie
// counts as vertical. Tip (100,50) with ref (100,90) points up and has its base corners at
// (103,58) and (97,58). If both points are the same, the head points up.
void CJoinLine::Arrow(CFlowDC* dc, QPoint tip, QPoint ref) {
  const int dx = tip.x() - ref.x();
  const int dy = tip.y() - ref.y();
  const int x = tip.x(), y = tip.y();
  std::vector<QPoint> pts;
  if (std::abs(dx) <= std::abs(dy)) {
    const int s = dy <= 0 ? 1 : -1;  // up: the base lies below the tip
    pts = {{x, y}, {x + kArrowHalfWidth, y + s * kArrowLength}, {x - kArrowHalfWidth, y + s * kArrowLength}};
  } else {
    const int s = dx <= 0 ? 1 : -1;  // left: the base lies right of the tip
    pts = {{x, y}, {x + s * kArrowLength, y + kArrowHalfWidth}, {x + s * kArrowLength, y - kArrowHalfWidth}};
  }
  dc->Polygon(pts);
}

void CJoinLine::Draw(CFlowDC* dc, QWidget*) {
  dc->BeginElement(id_, kind_);
  SelectObjects(dc, false);
  const QPoint S(start_.x, start_.y), E(end_.x, end_.y);
  std::vector<QPoint> s, e;
  for (const tagFlowChainPt& p : startChain_) s.push_back({p.x, p.y});
  for (const tagFlowChainPt& p : endChain_) e.push_back({p.x, p.y});
  const bool sc = start_.connected != 0, ec = end_.connected != 0;
  // A and Z are the inner ends of the two chains, or the end points themselves where a chain is
  // empty. The straight piece between them closes the line.
  const QPoint A = s.empty() ? S : s.back();
  const QPoint Z = e.empty() ? E : e.back();
  if (sc) {
    std::vector<QPoint> pts{S};
    pts.insert(pts.end(), s.begin(), s.end());
    dc->Polyline(pts);
  }
  if (ec) {
    std::vector<QPoint> pts{E};
    pts.insert(pts.end(), e.begin(), e.end());
    dc->Polyline(pts);
  }
  if (sc && ec) dc->Line(A, Z);
  // With the start connected, the arrow sits on S and is aimed by the first chain point, or by Z
  // if the chain is empty. With only the end connected, the free tip of the end chain takes the
  // arrow instead, and an empty chain is logged because it gives no direction.
  if (flags_ & kStartArrow) {
    if (sc) {
      if (!s.empty()) Arrow(dc, S, s.front());
      else if (ec) Arrow(dc, S, Z);
    } else if (ec) {
      if (e.empty()) {
        LogPage();
        CLog::Instance()->Error("图元%d只有单个尾外接点描述\n", id_);
      } else {
        // For an end chain p1, p2 the tip is p2 and the direction comes from p1. With p1 alone, it
        // comes from E.
        Arrow(dc, e.back(), e.size() >= 2 ? e[e.size() - 2] : E);
      }
    }
  }
  // The mirror of the start arrow, with the two ends exchanged.
  if (flags_ & kEndArrow) {
    if (ec) {
      if (!e.empty()) Arrow(dc, E, e.front());
      else if (sc) Arrow(dc, E, A);
    } else if (sc) {
      if (s.empty()) {
        LogPage();
        CLog::Instance()->Error("图元%d只有单个头外接点描述\n", id_);
      } else {
        Arrow(dc, s.back(), s.size() >= 2 ? s[s.size() - 2] : S);
      }
    }
  }
}

// ---- single switch -----------------------------------------------------------------------------

CSingleSwitch::CSingleSwitch(const QRect& rc, int id, bool mirrored)
    : CFlowElem(rc, id, kKindSwitch), mirrored_(mirrored) {
  CalcLinkPoints();
}

void CSingleSwitch::CalcLinkPoints() { AddSideLinkPoints(*this, linkPoints_); }

// COLORREF keeps blue in its high byte, so this is blue and not red.
void CSingleSwitch::InitBrush() { SolidBrush(brush_, 0xFF0000); }

// The leads take what the gap leaves: a width of 60 gives 20 px on either side with the blade
// between them. The blade turns about the inner end of one lead, and when open its other end is
// lifted by kSwitchGap above the contact.
void CSingleSwitch::Draw(CFlowDC* dc, QWidget*) {
  dc->BeginElement(id_, kind_);
  SelectObjects(dc, false);
  const bool closed = BoundOn();
  const int W = right_ - left_, H = bottom_ - top_;
  const int a = (W - kSwitchGap) / 2;
  const int x1 = left_ + a, x2 = right_ - a, y = top_ + H / 2;
  dc->Line({left_, y}, {x1, y});
  dc->Line({x2, y}, {right_, y});
  if (!mirrored_) {
    dc->Line({x2, y}, closed ? QPoint(x1, y) : QPoint(x1, y - kSwitchGap));
    // Drawn after the blade, so that the filled contact covers the blade's end. Mirroring swaps
    // pivot and contact.
    dc->Ellipse(Circle({x1, y}, kContactRadius));
  } else {
    dc->Line({x1, y}, closed ? QPoint(x2, y) : QPoint(x2, y - kSwitchGap));
    dc->Ellipse(Circle({x2, y}, kContactRadius));
  }
}

// ---- multi-way switch --------------------------------------------------------------------------

CMutiSwitch::CMutiSwitch(const QRect& rc, int id, bool mirrored, int positions)
    : CFlowElem(rc, id, kKindSwitch), mirrored_(mirrored), positions_(positions) {
  // A virtual call in a constructor reaches the version of the class being built, so each class
  // makes the call itself. mirrored_ and positions_ must be set by then.
  CalcLinkPoints();
}

void CMutiSwitch::InitBrush() { SolidBrush(brush_, 0); }

// Needs at least two positions, because the height is divided by positions_ - 1. A height of 60
// with 4 positions puts the contacts 20 px apart. With 50 the step is 16, so the last contact ends
// 2 px above the bottom. The common point comes after all the contacts.
void CMutiSwitch::CalcLinkPoints() {
  const int H = bottom_ - top_;
  const unsigned step = static_cast<unsigned>(H) / static_cast<unsigned>(positions_ - 1);
  for (int i = 0; i < positions_; ++i)
    linkPoints_.push_back({mirrored_ ? right_ : left_, top_ + i * static_cast<int>(step)});
  linkPoints_.push_back({mirrored_ ? left_ : right_, top_ + H / 2});
}

void CMutiSwitch::Draw(CFlowDC* dc, QWidget*) {
  dc->BeginElement(id_, kind_);
  SelectObjects(dc, false);
  int error = 0;
  // The bound option list decides the number of contacts once it has more than one entry. A
  // shorter list is ignored, which also keeps the divisor below from becoming zero.
  if (const std::vector<tagParamOption>* list = GetBindOptionList(error); list && list->size() > 1)
    positions_ = static_cast<int>(list->size());
  const int W = right_ - left_, H = bottom_ - top_;
  const int a = (W - kSwitchGap) / 2;
  // The same step as in CalcLinkPoints; the two have to stay alike for join lines to end on the
  // contacts.
  const int step = static_cast<int>(static_cast<unsigned>(H) / static_cast<unsigned>(positions_ - 1));
  const int y = top_ + H / 2;
  const int outer = mirrored_ ? right_ : left_;
  const int inner = mirrored_ ? right_ - a : left_ + a;
  const int common = mirrored_ ? left_ : right_;
  const int pivot = mirrored_ ? left_ + a : right_ - a;
  dc->Line({common, y}, {pivot, y});
  for (int i = 0; i < positions_; ++i) {
    const int ti = top_ + i * step;
    dc->Line({outer, ti}, {inner, ti});
    dc->Ellipse(Circle({inner, ti}, kContactRadius));
  }
  const int k = GetBindOptionIndex();
  if (k >= 0 && k < positions_) {
    // Forgetting the bad index after a good one lets the same bad value be logged again later.
    // With 4 positions, the values 5, 5, 2, 5 log the first and the last 5. At the start, or after
    // a valid value, an index of -1 equals badIndex_, so it draws no blade and logs nothing.
    badIndex_ = -1;
    dc->Line({pivot, y}, {inner, top_ + k * step});
  } else if (k != badIndex_) {
    // A value beyond the contacts: the blade is left off rather than pointing nowhere.
    badIndex_ = k;
    LogPage();
    CLog::Instance()->Error("图元%d 开关位置%d不在0..%d之内\n", id_, k, positions_ - 1);
  }
}

// ---- contactor ---------------------------------------------------------------------------------

CContactor::CContactor(const QRect& rc, int id, int style) : CFlowElem(rc, id, kKindContactor), style_(style) {
  CalcLinkPoints();
}

void CContactor::CalcLinkPoints() { AddSideLinkPoints(*this, linkPoints_); }

void CContactor::InitBrush() { SolidBrush(brush_, 0xFF0000); }

// The bar has a fixed length and height: a width of 75 leaves leads of 20 px, and the bar lies 10
// px above them. No bound value is read here.
void CContactor::Draw(CFlowDC* dc, QWidget*) {
  dc->BeginElement(id_, kind_);
  SelectObjects(dc, false);
  const int W = right_ - left_, H = bottom_ - top_;
  const int f = (W - kContactorGap) / 2;
  const int x1 = left_ + f, x2 = right_ - f, y = top_ + H / 2, u = y - 10;
  dc->Line({left_, y}, {x1, y});
  dc->Line({x2, y}, {right_, y});
  dc->Line({x1, u}, {x2, u});
  if (style_ == 1) {
    // Style 1 puts an outlined box on the middle third of the bar. For a bar of 35 px, g is 11,
    // and the box reaches from u - 6 to u + 1.
    const int g = (x2 - x1) / 3;
    // The brush is kept and selected again afterwards, because the two contact circles still have
    // to be filled with it.
    const LOGBRUSH fill = dc->Brush();
    LOGBRUSH hollow;
    hollow.lbStyle = BS_HOLLOW;
    dc->SelectBrush(hollow);
    dc->Rectangle(win::RectLTRB(x1 + g, u - (x2 - x1) / 5 + 1, x2 - g, u + 1));
    dc->SelectBrush(fill);
  }
  dc->Ellipse(Circle({x2, y}, kContactRadius));
  dc->Ellipse(Circle({x1, y}, kContactRadius));
}

// ---- frame ---------------------------------------------------------------------------------------

CRectFra::CRectFra(const QRect& rc, int id, int style) : CFlowElem(rc, id, kKindFrame), style_(style) {
  CalcLinkPoints();
}

void CRectFra::InitPen() {
  // Style 0 has no outline, so its Rectangle call can show nothing but the fill. Styles 3 and 4
  // are the dashed forms of 1 and 2.
  pen_.style = style_ == 0 ? PS_NULL : (style_ == 3 || style_ == 4) ? PS_DASH : PS_SOLID;
  pen_.width = 1;
  pen_.color = lineColor_;
}

void CRectFra::InitBrush() {
  // A hollow brush ignores its colour, so storing kFlowNoFill in lbColor does no harm.
  brush_.lbStyle = fillColor_ == kFlowNoFill ? BS_HOLLOW : BS_SOLID;
  brush_.lbColor = fillColor_;
  brush_.lbHatch = 0;
}

void CRectFra::Draw(CFlowDC* dc, QWidget*) {
  dc->BeginElement(id_, kind_);
  SelectObjects(dc, true);
  const QRect rc = win::RectLTRB(left_, top_, right_, bottom_);
  switch (style_) {
    case 2:
    case 4: dc->RoundRect(rc, 10, 10); break;
    case 5: dc->Ellipse(rc); break;
    case 6:
      // A picture frame without a text names no picture: only its text is drawn.
      if (!texts_.isEmpty()) {
        if (!pictureTried_) {
          // Set before loading, so that a file that cannot be read is tried once and not at each
          // repaint. For the same reason, a later change of the text does not load another
          // picture.
          pictureTried_ = true;
          LoadBitmapFile(texts_.front(), &picture_);
        }
        if (!picture_.isNull()) dc->StretchBitmap(picture_, rc, texts_.front());
      }
      break;
    case 0:
    case 1:
    case 3: dc->Rectangle(rc); break;
    default: break;
  }
  const QString text = GetFieldText(0);
  if (text.isEmpty()) return;
  QRect measure = rc;
  dc->DrawText(text, measure, 0x2411);
  // The height left in measure by the call above centres the text: a frame 60 px high with a text
  // of 20 px gives shrink = 20 and a band of 20 px in the middle. A text taller than the frame
  // makes shrink negative, and the band then extends beyond both edges.
  const int shrink = (rc.height() - measure.height()) / 2;
  QRect out = win::RectLTRB(left_, top_ + shrink, right_, bottom_ - shrink);
  // Only style 0 takes its own textFormat_ into account; the other styles use a fixed format.
  const UINT format = style_ == 0 ? (static_cast<UINT>(textFormat_) | 0x2014) : 0x2011;
  dc->DrawText(text, out, format);
}

// ---- joint ---------------------------------------------------------------------------------------

CJoint::CJoint(const QRect& rc, int id, int style) : CFlowElem(rc, id, kKindJoint), style_(style) { CalcLinkPoints(); }

// Styles 1 and 2 are joined at the sides, the dot of style 5 at its centre, and the rest at the
// points the base class gives.
void CJoint::CalcLinkPoints() {
  if (style_ == 1 || style_ == 2) AddSideLinkPoints(*this, linkPoints_);
  else if (style_ == 5) linkPoints_.push_back({left_ + (right_ - left_) / 2, top_ + (bottom_ - top_) / 2});
  else CFlowElem::CalcLinkPoints();
}

void CJoint::Draw(CFlowDC* dc, QWidget*) {
  dc->BeginElement(id_, kind_);
  SelectObjects(dc, true);
  const int W = right_ - left_, H = bottom_ - top_;
  const QRect rc = win::RectLTRB(left_, top_, right_, bottom_);
  const UINT textFormat = static_cast<UINT>(textFormat_) | 0x24;
  switch (style_) {
    case 0: {
      // The circle takes the shorter side as its diameter and stays in the top left corner, so in
      // an oblong rectangle it is not centred.
      const int d = std::min(W, H);
      dc->Ellipse(win::RectLTRB(left_, top_, left_ + d, top_ + d));
      // The arms of the cross run at 45 degrees. For d = 40, k is about 13.98, so each arm ends
      // some 19.8 px from the centre, just inside the radius of 20.
      const double cx = left_ + d / 2, cy = top_ + d / 2, k = kJointCross * (d / 2);
      auto P = [](double x, double y) { return QPoint(static_cast<int>(x), static_cast<int>(y)); };
      dc->Line(P(cx - k, cy - k), P(cx + k, cy + k));
      dc->Line(P(cx - k, cy + k), P(cx + k, cy - k));
      break;
    }
    case 1: {
      // Polyline does not close a figure, so the first point is repeated at the end.
      dc->Polyline({{left_, top_}, {left_, bottom_}, {right_, top_ + H / 2}, {left_, top_}});
      // The right quarter is kept free of text because the triangle narrows to its tip there.
      QRect tr = win::RectLTRB(left_, top_, right_ - W / 4, bottom_);
      dc->DrawText(GetFieldText(0), tr, textFormat);
      break;
    }
    case 2: {
      dc->Rectangle(rc);
      QRect tr = rc;
      dc->DrawText(GetFieldText(0), tr, textFormat);
      break;
    }
    case 3:
      dc->Rectangle(rc);
      dc->Line({left_, top_}, {right_, bottom_});
      dc->Line({left_, bottom_}, {right_, top_});
      break;
    case 4: {
      // Each corner gets two arms along the edges and a diagonal towards the centre. For 100 by
      // 100 the arms are 40 long and the diagonals reach 45 px in each direction, which leaves
      // gaps between opposite corners. sx and sy turn the offsets inwards.
      const int hx = 2 * W / 5, vy = 2 * H / 5, dx = 9 * W / 20, dy = 9 * H / 20;
      const struct {
        int x, y, sx, sy;
      } corners[] = {{left_, top_, 1, 1}, {right_, top_, -1, 1}, {left_, bottom_, 1, -1}, {right_, bottom_, -1, -1}};
      for (const auto& c : corners) {
        dc->Line({c.x, c.y}, {c.x + c.sx * hx, c.y});
        dc->Line({c.x, c.y}, {c.x, c.y + c.sy * vy});
        dc->Line({c.x, c.y}, {c.x + c.sx * dx, c.y + c.sy * dy});
      }
      break;
    }
    case 5: {
      LOGBRUSH blue;
      blue.lbStyle = BS_SOLID;
      blue.lbColor = 0xFF0000;
      dc->SelectBrush(blue);
      dc->Ellipse(rc);
      break;
    }
    default: break;
  }
}

// ---- process symbol ------------------------------------------------------------------------------

CProcess::CProcess(const QRect& rc, int id, int style) : CFlowElem(rc, id, kKindProcess), style_(style) {
  CalcLinkPoints();
}

void CProcess::CalcLinkPoints() { AddSideLinkPoints(*this, linkPoints_); }

void CProcess::Draw(CFlowDC* dc, QWidget*) {
  dc->BeginElement(id_, kind_);
  // The element has already been announced to the DC, so other styles still register there but
  // draw nothing.
  if (style_ != 0) return;
  SelectObjects(dc, false);
  const int H = bottom_ - top_;
  dc->Polygon({{left_, top_}, {left_, bottom_}, {right_, top_ + H / 2}});
  // For 80 by 40 the box runs from 5 to 35 px across and from 12 to 28 px down.
  dc->Rectangle(win::RectLTRB(left_ + 5, top_ + H / 4 + 2, left_ + (right_ - left_) / 2 - 5, bottom_ - H / 4 - 2));
}

void CProcess::OnClick(QWidget* wnd) { CMessageBoxService::Instance()->Show(wnd, "dfddf", "df", MB_OK); }

// ---- sample symbol -------------------------------------------------------------------------------

CSample::CSample(const QRect& rc, int id, int style) : CFlowElem(rc, id, kKindSample), style_(style) {
  CalcLinkPoints();
}

void CSample::InitBrush() { SolidBrush(brush_, 0xFF0000); }

void CSample::Draw(CFlowDC* dc, QWidget*) {
  dc->BeginElement(id_, kind_);
  if (style_ < 0 || style_ > 3) return;
  SelectObjects(dc, true);
  const int W = right_ - left_, H = bottom_ - top_;
  const int cx = left_ + W / 2, cy = top_ + H / 2;
  const bool across = style_ == 1 || style_ == 3;  // the texts take the full width
  const int n = static_cast<int>(fields_.size());
  // An element without fields skips the block, since the height is divided by their number.
  if (n > 0) {
    // Styles 1 and 3 share half the height among the texts, the others all of it: with a height of
    // 60 and 3 fields that is 10 px or 20 px each.
    const int step = (across ? H / 2 : H) / n;
    const int x0 = style_ == 2 ? cx : left_;
    const int x1 = style_ == 0 ? cx : right_;
    // Style 3 stacks its texts so that the last one sits on the bottom edge.
    const int y0 = style_ == 3 ? bottom_ - n * step : top_;
    int i = 0;
    for (const auto& [fieldId, field] : fields_) {
      QRect rc = win::RectLTRB(x0, y0 + i * step, x1, y0 + (i + 1) * step);
      // The text is looked up by field id, but its place comes from the counter, so gaps in the
      // ids leave no empty rows.
      dc->DrawText(GetFieldText(static_cast<int>(fieldId)), rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      ++i;
    }
  }
  // The lead line and the circle at its free end.
  QPoint from, to, end;
  // The line joins the centre to one edge, and end marks the edge point that gets the circle. The
  // default case is style 3, as other values have returned above.
  switch (style_) {
    case 0: from = {cx, cy}, to = end = {right_, cy}; break;
    case 2: from = end = {left_, cy}, to = {cx, cy}; break;
    case 1: from = {cx, cy}, to = end = {cx, bottom_}; break;
    default: from = end = {cx, top_}, to = {cx, cy}; break;
  }
  dc->Line(from, to);
  dc->Ellipse(Circle(end, kContactRadius));
}
