// The drawn symbols, checked call by call.
#include "drawnelems.h"
#include "flowtestsupport.h"
#include "winui/msgbox.h"

using namespace flowtest;

namespace {

using Pts = std::vector<QPoint>;

// Loads pages of made-up records, draws them into a list of recorded calls, and compares exact
// points, rectangles, pens and brushes of single elements. A test fills q.elems and the bound
// codes before Load, then draws. Shapes and Rects keep the drawing order, so an index in a check
// is a place in that order. Tests that run a table of cases build a queryer and page per case, so
// no case sees the elements of another.
class DrawnElems : public PageFixture {
 protected:
  // Draws the whole page anew on each use; to compare elements within a single drawing, split one
  // Draw() with Of() instead.
  std::vector<tagDrawCall> CallsOf(int id) { return Of(Draw(), id); }
  static std::vector<Pts> Shapes(const std::vector<tagDrawCall>& calls, tagDrawCall::Op op) {
    std::vector<Pts> out;
    for (const tagDrawCall& c : calls)
      if (c.op == op) out.push_back(c.pts);
    return out;
  }
  static std::vector<QRect> Rects(const std::vector<tagDrawCall>& calls, tagDrawCall::Op op) {
    std::vector<QRect> out;
    for (const tagDrawCall& c : calls)
      if (c.op == op) out.push_back(c.rect);
    return out;
  }
};

TEST_F(DrawnElems, JoinLineArrowsAndPensByStyle) {
  q.elems[1] = Elem(1, 6, 0, 90, 90, 100, 110);   // right edge middle (100, 100)
  q.elems[2] = Elem(2, 6, 0, 200, 90, 210, 110);  // left edge middle (200, 100)
  // The rectangle stays zero because the ends come from the link points. These are numbered left
  // 0, top 1, right 2, bottom 3, so the line leaves element 1 at its right and meets element 2 at
  // its left.
  auto line = [](unsigned id, unsigned style) {
    tagFlowElemRec e = Elem(id, 1, style, 0, 0, 0, 0);
    e.geoms[0].startConnected = e.geoms[0].endConnected = 1;
    e.geoms[0].startElemId = 1;
    e.geoms[0].startPoint = 2;
    e.geoms[0].endElemId = 2;
    e.geoms[0].endPoint = 0;
    return e;
  };
  // Style 4 is a solid line with an arrow at both ends, 9 a solid line without arrows, 5 a dashed
  // line whose first arrow is the one at the end.
  q.elems[3] = line(3, 4);
  q.elems[4] = line(4, 9);
  q.elems[5] = line(5, 5);
  q.elems[5].geoms[0].endChain = {{0, 50}};  // end (200,100) -> (200,150); the arrow at E points up
  Load();
  const auto calls = Draw();
  const auto l3 = Of(calls, 3);
  // drawn twice (passes 3 and 4): take the first drawing
  const std::vector<Pts> arrows = Shapes(l3, tagDrawCall::Polygon);
  ASSERT_EQ(arrows.size(), 4u);
  // An arrow is its tip, then two corners 8 behind it and 3 to either side: tip (100, 100) gives x
  // 108 with y 103 and 97.
  EXPECT_EQ(arrows[0], Pts({{100, 100}, {108, 103}, {108, 97}}));  // left-pointing at the start
  EXPECT_EQ(arrows[1], Pts({{200, 100}, {192, 103}, {192, 97}}));  // right-pointing at the end
  EXPECT_EQ(l3.front().pen.style, PS_SOLID);
  const auto l4 = Of(calls, 4);
  EXPECT_TRUE(Shapes(l4, tagDrawCall::Polygon).empty());
  EXPECT_EQ(l4.front().pen.style, PS_SOLID);
  const auto l5 = Of(calls, 5);
  EXPECT_EQ(l5.front().pen.style, PS_DASH);
  const auto a5 = Shapes(l5, tagDrawCall::Polygon);
  ASSERT_FALSE(a5.empty());
  EXPECT_EQ(a5[0], Pts({{200, 100}, {203, 108}, {197, 108}}));
  // The long stretch runs to the last point of the end's chain, not to the link point, so it
  // slants from y 100 to y 150.
  EXPECT_EQ(Shapes(l5, tagDrawCall::Line)[0], Pts({{100, 100}, {200, 150}}));  // A to Z
}

TEST_F(DrawnElems, SingleSwitchBladeFollowsTheValue) {
  const struct {
    unsigned param;
    unsigned value;
    int decimals;
    Pts blade;
  } cases[] = {
      {0, 0, 0, {{70, 50}, {50, 30}}},    // open: lifted by 20
      {0, 1, 0, {{70, 50}, {50, 50}}},    // closed
      {0, 15, 1, {{70, 50}, {50, 30}}},   // a value with decimals counts as off
      {100, 1, 0, {{50, 50}, {70, 50}}},  // mirrored
  };
  for (const auto& c : cases) {
    FakeQueryer fq;
    fq.elems[1] = Elem(1, 2, c.param, 20, 40, 100, 60);  // a = 30: x1 50, x2 70, y 50
    fq.elems[1].binds.push_back(Bind(1));
    CFunCode code;
    code.decimals = c.decimals;
    code.amendValue = c.value;
    fq.vars[1].id = 1;
    CFlowPage p;
    ASSERT_EQ(p.LoadPage(&fq, nullptr, "dev", -1), 1);
    // The code is attached after the load, once the page has its variable 1. It is declared before
    // the page and so outlives it.
    p.GetFunPageVar()->GetFunVar(1)->SetFunCodePtr(&code);
    std::vector<tagDrawCall> calls;
    CFlowDC dc(nullptr, &calls);
    p.ShowPage(&dc, &host);
    const auto lines = Shapes(Of(calls, 1), tagDrawCall::Line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], Pts({{20, 50}, {50, 50}}));
    EXPECT_EQ(lines[2], c.blade) << c.param << " " << c.value;
    const QRect circle = Rects(Of(calls, 1), tagDrawCall::Ellipse).at(0);
    // QRect::center() falls one short on an even side: left 47 and width 6 give right() 52 and
    // centre 49, hence the added point. The circle sits at the contact that the closed blade
    // reaches, x 50, or x 70 when mirrored.
    EXPECT_EQ(circle.center() + QPoint(1, 1), c.param == 100 ? QPoint(70, 50) : QPoint(50, 50));
  }
}

TEST_F(DrawnElems, MultiSwitchTakesItsContactsFromTheOptions) {
  q.elems[1] = Elem(1, 2, 3, 0, 0, 60, 100);  // 4 positions by the record
  q.elems[1].binds.push_back(Bind(1));
  CFunCode& code = Code(1, 30);
  for (int v = 0; v < 6; ++v) {
    tagParamOption o;
    o.value = v * 10;
    o.text = QString("opt%1").arg(v);
    code.options.push_back(o);
  }
  code.parseKind = kParseOptionList;
  Load();
  // The number of positions in the record is its style plus one. Link points keep to that, 3 + 1
  // contacts and the common point, while the drawn contacts follow the six options.
  EXPECT_EQ(page.Element(1)->LinkPoints().size(), 5u);  // 4 contacts and the common point
  const auto calls = CallsOf(1);
  EXPECT_EQ(Rects(calls, tagDrawCall::Ellipse).size(), 6u);
  const auto lines = Shapes(calls, tagDrawCall::Line);
  // a = 20, step = 100 / 5 = 20; option index 3 -> contact at y 60
  EXPECT_EQ(lines.front(), Pts({{60, 50}, {40, 50}}));
  // Value 30 equals the fourth option's value, index 3, so the blade ends at y 3 * 20 = 60; the
  // value itself is not taken as a position.
  EXPECT_EQ(lines.back(), Pts({{40, 50}, {20, 60}}));
}

TEST_F(DrawnElems, MultiSwitchBeyondItsContactsDrawsNoBlade) {
  LogCapture log;
  q.elems[1] = Elem(1, 2, 1, 0, 0, 60, 100);  // 2 positions, code without options
  q.elems[1].binds.push_back(Bind(1));
  Code(1, 7);
  Load();
  const auto lines = Shapes(CallsOf(1), tagDrawCall::Line);
  EXPECT_EQ(lines.size(), 3u);  // common lead and two contact leads
  // A second drawing with the value unchanged; without it the check below could not show that the
  // error is held back on repeats.
  Draw();
  EXPECT_EQ(log.Errors().filter("开关位置7").size(), 1);  // logged once while it stays so
}

TEST_F(DrawnElems, ContactorJointAndFrameShapes) {
  q.elems[1] = Elem(1, 3, 1, 0, 0, 135, 40);  // contactor with box
  q.elems[2] = Elem(2, 6, 0, 0, 0, 40, 30);   // joint: circle and cross
  q.elems[3] = Elem(3, 5, 6, 0, 0, 80, 40);   // picture frame whose file is missing
  q.elems[3].texts = {"/nowhere/missing.bmp"};
  q.elems[3].fields.push_back(Field(0, 6, "Motor"));
  q.elems[4] = Elem(4, 5, 6, 0, 0, 80, 40);  // picture frame without texts
  q.elems[5] = Elem(5, 5, 2, 0, 0, 80, 40);  // round rectangle
  Load();
  const auto calls = Draw();
  const auto c = Of(calls, 1);
  // 135 - 35 leaves 100, half on each side, so the bar runs from x 50 to 85. The box, 61 to 74,
  // has the same middle, 67.5.
  EXPECT_EQ(Shapes(c, tagDrawCall::Line)[2], Pts({{50, 10}, {85, 10}}));  // the bar: 35 long, centred
  EXPECT_EQ(Rects(c, tagDrawCall::Rectangle).at(0), win::RectLTRB(61, 4, 74, 11));
  const auto j = Of(calls, 2);
  // In a 40 x 30 rectangle the circle takes the shorter side as its diameter and stays at the left
  // instead of being centred.
  EXPECT_EQ(Rects(j, tagDrawCall::Ellipse).at(0), win::RectLTRB(0, 0, 30, 30));
  // k is 10.48 about the middle (15, 15); 4.52 and 25.48 lose their fractions.
  EXPECT_EQ(Shapes(j, tagDrawCall::Line)[0], Pts({{4, 4}, {25, 25}}));  // k = 0.698934 * 15
  const auto f = Of(calls, 3);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].op, tagDrawCall::Text);
  EXPECT_EQ(f[0].text, "Motor");
  EXPECT_TRUE(Of(calls, 4).empty());
  EXPECT_EQ(Rects(Of(calls, 5), tagDrawCall::RoundRect).size(), 1u);
}

TEST_F(DrawnElems, PenAndBrushFollowColoursAndTheEnabledFlag) {
  q.elems[1] = Elem(1, 5, 1, 0, 0, 20, 20);
  q.elems[1].geoms[0].lineColor = 0x0000FF;
  q.elems[1].geoms[0].fillColor = 0x00FF00;
  q.elems[2] = Elem(2, 5, 1, 0, 0, 20, 20);  // no fill: hollow
  Load();
  // Draws afresh on each use, so the flag changed further down shows without another load.
  auto first = [&](int id) { return Of(Draw(), id).at(0); };
  EXPECT_EQ(first(1).pen.color, 0x0000FFu);
  EXPECT_EQ(first(1).brush.lbStyle, BS_SOLID);
  EXPECT_EQ(first(1).brush.lbColor, 0x00FF00u);
  EXPECT_EQ(first(2).brush.lbStyle, BS_HOLLOW);
  page.SetElemEnable(1, false);
  EXPECT_EQ(first(1).pen.color, kFlowDisabledColor);
  EXPECT_EQ(first(1).brush.lbColor, kFlowDisabledColor);
}

TEST_F(DrawnElems, ProcessSymbolDrawsItsStepAndAnswersAClick) {
  // The box raised by the click is read back from this service, one instance shared by the tests,
  // so it is reset before and after.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  q.elems[1] = Elem(1, 7, 0, 100, 40, 180, 100);  // H 60: the box from y 57 to 83
  q.elems[2] = Elem(2, 7, 1, 200, 40, 280, 100);  // no other style draws
  Load();
  const auto calls = CallsOf(1);
  EXPECT_EQ(Shapes(calls, tagDrawCall::Polygon), std::vector<Pts>({{{100, 40}, {100, 100}, {180, 70}}}));
  EXPECT_EQ(Rects(calls, tagDrawCall::Rectangle), std::vector<QRect>({win::RectLTRB(105, 57, 135, 83)}));
  EXPECT_TRUE(CallsOf(2).empty());
  EXPECT_EQ(page.Element(1)->LinkPoints(), Pts({{100, 70}, {180, 70}}));
  page.OnClick(&host, QPoint(120, 70));
  const auto boxes = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "dfddf");
  EXPECT_EQ(boxes[0].caption, "df");
  CMessageBoxService::Instance()->Reset();
}

TEST_F(DrawnElems, SampleSymbolStacksItsTextsAndLeadsOut) {
  // 100 x 60 at (100, 40): middle (150, 70)
  const struct {
    unsigned style;
    std::vector<QRect> texts;
    Pts lead;
    QPoint circle;
  } cases[] = {
      {0, {win::RectLTRB(100, 40, 150, 70), win::RectLTRB(100, 70, 150, 100)}, {{150, 70}, {200, 70}}, {200, 70}},
      {1, {win::RectLTRB(100, 40, 200, 55), win::RectLTRB(100, 55, 200, 70)}, {{150, 70}, {150, 100}}, {150, 100}},
      {2, {win::RectLTRB(150, 40, 200, 70), win::RectLTRB(150, 70, 200, 100)}, {{100, 70}, {150, 70}}, {100, 70}},
      {3, {win::RectLTRB(100, 70, 200, 85), win::RectLTRB(100, 85, 200, 100)}, {{150, 40}, {150, 70}}, {150, 40}},
  };
  // Styles 0 to 3 send the lead right, down, left and up. The texts share the opposite half in two
  // equal bands: style 1 has y 40 to 70 for them, cut at 55.
  for (const auto& c : cases) {
    FakeQueryer fq;
    fq.elems[1] = Elem(1, 8, c.style, 100, 40, 200, 100);
    fq.elems[1].fields = {Field(0, 6, "P1"), Field(1, 6, "P2")};
    CFlowPage p;
    ASSERT_EQ(p.LoadPage(&fq, nullptr, "dev", -1), 1);
    std::vector<tagDrawCall> calls;
    CFlowDC dc(nullptr, &calls);
    p.ShowPage(&dc, &host);
    calls = Of(calls, 1);
    std::vector<QRect> texts;
    QStringList words;
    for (const tagDrawCall& d : calls)
      if (d.op == tagDrawCall::Text) texts.push_back(d.rect), words << d.text;
    EXPECT_EQ(texts, c.texts) << c.style;
    EXPECT_EQ(words, QStringList({"P1", "P2"})) << c.style;
    EXPECT_EQ(Shapes(calls, tagDrawCall::Line), std::vector<Pts>({c.lead})) << c.style;
    const QRect circle = win::RectLTRB(c.circle.x() - 3, c.circle.y() - 3, c.circle.x() + 3, c.circle.y() + 3);
    EXPECT_EQ(Rects(calls, tagDrawCall::Ellipse), std::vector<QRect>({circle})) << c.style;
    EXPECT_TRUE(p.Element(1)->LinkPoints().empty());
  }
  // Without text fields only the lead is drawn.
  q.elems[1] = Elem(1, 8, 1, 100, 40, 200, 100);
  Load();
  const auto calls = CallsOf(1);
  EXPECT_EQ(Rects(calls, tagDrawCall::Text).size(), 0u);
  EXPECT_EQ(Shapes(calls, tagDrawCall::Line), std::vector<Pts>({{{150, 70}, {150, 100}}}));
}

}  // namespace
