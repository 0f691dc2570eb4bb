#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>

#include "qstringprint.h"
#include "winui/colors.h"
#include "winui/dialog.h"
#include "winui/fonts.h"
#include "winui/messagerecorder.h"
#include "winui/messages.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

class Parent : public QWidget, public CMsgReceiver {
 public:
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    got.push_back(msg);
    return msg == WM_CLOSE ? 0 : DefWindowProc(this, msg, w, l);
  }
  std::vector<UINT> got;
};

COLORREF Pixel(const QImage& img, int x, int y) { return win::ToColorRef(img.pixel(x, y)); }

TEST(ZelkButtonNotify, PostedSequenceByIdRange) {
  struct Case {
    int id;
    std::vector<UINT> posted;
  } cases[] = {
      {0x2010, {WM_ZELK_BUTTON_UP, WM_ZELK_CAPTION_BUTTON}},
      {0x2013, {WM_ZELK_BUTTON_UP, WM_ZELK_CAPTION_BUTTON}},
      {0x2000, {WM_ZELK_BUTTON_UP, WM_CLOSE}},
      {0x3C05, {WM_ZELK_BUTTON_UP, WM_ZELK_NOTIFY}},
      {0x2150, {WM_ZELK_BUTTON_UP, WM_ZELK_NOTIFY}},
      {0x2014, {WM_ZELK_BUTTON_UP}},
      {0x1234, {WM_ZELK_BUTTON_UP}},
  };
  for (const Case& c : cases) {
    Parent parent;
    parent.resize(200, 100);
    auto* b = new CZelkButton(&parent, c.id, "OK");
    b->setGeometry(10, 10, 80, 30);
    parent.show();
    CMessageRecorder rec;
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(rec.PostedTo(&parent), c.posted) << std::hex << c.id;
    const auto all = rec.To(&parent);
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(all.front().sent);  // the ordinary click (WM_COMMAND) comes first
    EXPECT_EQ(all.front().msg, WM_COMMAND);
    EXPECT_EQ(all.front().wParam, MAKEWPARAM(static_cast<WORD>(c.id), BN_CLICKED));
    for (const auto& m : all)
      if (!m.sent && m.msg != WM_CLOSE) {
        EXPECT_EQ(m.wParam, static_cast<WPARAM>(c.id));
      }
    QCoreApplication::processEvents();
    EXPECT_EQ(std::vector<UINT>(parent.got.begin() + 1, parent.got.end()), c.posted);
  }
}

// A skinned button tells its clicks as commands itself; a dialog that routes
// it again (as it routes its plain buttons) must not make one click two
// commands: a press and a release through Qt's event system, each path once.
TEST(ZelkButtonNotify, OneClickIsOneCommandHoweverOftenTheButtonIsRouted) {
  for (int routedAgain : {0, 1, 2}) {
    Parent parent;
    parent.resize(200, 100);
    auto* b = new CZelkButton(&parent, 0x2166, "Next");
    b->setGeometry(10, 10, 80, 30);
    for (int i = 0; i < routedAgain; ++i) win::RouteClicksAsCommands(b);
    parent.show();
    CMessageRecorder rec;
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(40, 15));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(40, 15));
    QCoreApplication::processEvents();
    const auto count = [&](UINT msg) { return std::count(parent.got.begin(), parent.got.end(), msg); };
    EXPECT_EQ(count(WM_COMMAND), 1) << "routed again " << routedAgain << " times";
    EXPECT_EQ(count(WM_ZELK_BUTTON_UP), 1) << routedAgain;
    EXPECT_EQ(count(WM_ZELK_NOTIFY), 1) << routedAgain;
  }
}

TEST(ZelkButtonNotify, ReleaseOutsideStillPosts) {
  Parent parent;
  parent.resize(200, 100);
  auto* b = new CZelkButton(&parent, 0x2100, "x");
  b->setGeometry(10, 10, 80, 30);
  parent.show();
  CMessageRecorder rec;
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(150, 80));  // off the button: no click
  EXPECT_EQ(rec.PostedTo(&parent), (std::vector<UINT>{WM_ZELK_BUTTON_UP, WM_ZELK_NOTIFY}));
  EXPECT_TRUE(rec.To(&parent).front().sent == false);  // no WM_COMMAND
}

TEST(ZelkButtonShape, RegionsAndArrowTail) {
  QWidget parent;
  auto* b = new CZelkButton(&parent, 1);
  b->setGeometry(0, 0, 100, 40);
  b->m_nBrushMode = 1;
  b->m_skin.m_clrBack[SKIN_NORMAL] = RGB(0, 200, 0);
  b->m_skin.m_clrBorder[SKIN_NORMAL] = RGB(200, 0, 0);
  b->SetShape(2);
  const QRegion r = b->ShapeRegion();
  EXPECT_TRUE(r.contains(QPoint(2, 20)));
  EXPECT_TRUE(r.contains(QPoint(98, 1)));
  EXPECT_FALSE(r.contains(QPoint(10, 3)));
  EXPECT_EQ(b->mask(), r);
  const QImage img = b->grab().toImage();
  // The tail (54, 14, 96, 26): outlined in the border colour, filled with the brush.
  EXPECT_EQ(Pixel(img, 70, 14), RGB(200, 0, 0));
  EXPECT_EQ(Pixel(img, 70, 25), RGB(200, 0, 0));
  EXPECT_EQ(Pixel(img, 54, 20), RGB(200, 0, 0));
  EXPECT_EQ(Pixel(img, 95, 20), RGB(200, 0, 0));
  EXPECT_EQ(Pixel(img, 70, 20), RGB(0, 200, 0));
  EXPECT_EQ(Pixel(img, 70, 10), RGB(0, 200, 0));  // the arrow's body around it

  auto* round = new CZelkButton(&parent, 2);
  round->setGeometry(0, 0, 60, 40);
  round->SetShape(8);
  EXPECT_EQ(round->ShapeRegion().boundingRect(), QRect(10, 0, 40, 40));
  round->SetShape(10);  // forgets its region, the window keeps it
  EXPECT_TRUE(round->ShapeRegion().isEmpty());
  EXPECT_EQ(round->mask().boundingRect(), QRect(10, 0, 40, 40));
}

TEST(ZelkButtonLook, BlueStyleInItsFourStates) {
  QWidget window;
  window.resize(200, 100);
  auto* b = new CZelkButton(&window, 0x2100, "Go");
  b->setGeometry(10, 10, 100, 30);
  b->SetBlueStyle();
  EXPECT_EQ(b->m_skin.m_clrText[SKIN_NORMAL], 0xFFFFFFu);
  EXPECT_EQ(b->m_skin.m_clrText[SKIN_FOCUS], 0xFFFFFFu);
  EXPECT_EQ(b->m_skin.m_clrText[SKIN_PRESSED], 0xB7512Cu);
  EXPECT_EQ(b->m_clrRegular, 0xFFFFFFu);
  window.show();
  QApplication::setActiveWindow(&window);
  b->clearFocus();

  const QImage normal = b->grab().toImage();
  EXPECT_EQ(Pixel(normal, 50, 0), 0xD4892Eu);                                // gradient starts at the top
  EXPECT_EQ(Pixel(normal, 50, 29), BlendColor(0xD4892E, 0xC56B1F, 29, 30));  // and runs down
  b->setDown(true);
  const QImage pressed = b->grab().toImage();
  b->setDown(false);
  EXPECT_EQ(Pixel(pressed, 50, 0), 0xC56B1Fu);  // reversed
  b->setFocus();
  ASSERT_TRUE(b->hasFocus());
  const QImage focused = b->grab().toImage();
  EXPECT_EQ(Pixel(focused, 50, 5), Pixel(normal, 50, 5));
  EXPECT_NE(focused.copy(0, 1, 100, 1), normal.copy(0, 1, 100, 1));  // focus rectangle inset 1 px
  b->setEnabled(false);
  const QImage disabled = b->grab().toImage();
  EXPECT_EQ(Pixel(disabled, 50, 0), 0xDEDEDEu);
  EXPECT_EQ(Pixel(disabled, 50, 29), 0xDEDEDEu);
}

TEST(ZelkButtonLook, TextModesAndBitmaps) {
  QWidget window;
  auto* withText = new CZelkButton(&window, 1, "Text");
  auto* noText = new CZelkButton(&window, 2, "");
  QImage red(10, 10, QImage::Format_RGB32);
  red.fill(Qt::red);
  for (CZelkButton* b : {withText, noText}) {
    b->resize(60, 30);
    b->SetShape(1);
    b->m_nTextMode = 3;  // bitmaps only, and bitmaps are off
  }
  EXPECT_EQ(withText->grab().toImage(), noText->grab().toImage());

  // Shape 0, borderless base and state bitmaps: the bitmap inset by 2 px.
  auto* flat = new CZelkButton(&window, 3, "");
  flat->resize(40, 30);
  flat->m_nFlatStyle = CZelkButton::BUTTONSTYLE_NOBORDERS;
  flat->m_bUseBitmaps = TRUE;
  flat->SetStateBitmap(red, SKIN_NORMAL);
  const QImage img = flat->grab().toImage();
  EXPECT_EQ(Pixel(img, 2, 2), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(img, 11, 11), RGB(255, 0, 0));
  EXPECT_NE(Pixel(img, 1, 1), RGB(255, 0, 0));
  EXPECT_NE(Pixel(img, 12, 12), RGB(255, 0, 0));

  // A missing file leaves the slot empty.
  flat->LoadStateBitmap("skin\\no_such_picture.bmp", SKIN_NORMAL);
  EXPECT_TRUE(flat->m_stateBitmap[SKIN_NORMAL].isNull());
  flat->LoadStateBitmap("skin\\combo_button_1.bmp", 7);  // outside 0..3: ignored
  (void)flat->grab();
}

// A button drawn in a fixed owner-draw state.
class FixedState : public CZelkButton {
 public:
  FixedState(QWidget* parent, UINT state) : CZelkButton(parent, 0, QString()), state(state) {}
  UINT ItemState() const override { return state; }
  UINT state;
};

TEST(ZelkButtonLook, RectangleBrushModesByState) {
  struct Case {
    int brushMode;
    UINT state;
    COLORREF top;  // mode 3: the first row of the vertical gradient
  } cases[] = {
      // Mode 2: horizontal gradient from the state's background, white and black 3-D frame.
      {2, 0, 0},
      {2, ODS_DISABLED, 0},
      // Mode 3: the blue vertical gradient, its pressed and disabled looks, 3-px black edges.
      {3, 0, 0xE68548},
      {3, ODS_FOCUS, 0xE68548},
      {3, ODS_SELECTED | ODS_FOCUS, 0xC99B83},
      {3, ODS_DISABLED, 0xDEDEDE},
  };
  QWidget window;
  for (const Case& c : cases) {
    auto* b = new FixedState(&window, c.state);
    b->resize(60, 30);
    b->m_nBrushMode = c.brushMode;
    b->SetShape(6);
    const QImage img = b->grab().toImage();
    const std::string name = std::to_string(c.brushMode) + "/" + std::to_string(c.state);
    EXPECT_EQ(Pixel(img, 59, 10), 0u) << name;  // black right edge
    EXPECT_EQ(Pixel(img, 30, 29), 0u) << name;  // black bottom edge
    if (c.brushMode == 2) {
      const COLORREF from = b->m_skin.m_clrBack[CZelkButton::DrawingState(c.state)];
      const COLORREF to = AdjustColor(from, -20, -30, -40);
      EXPECT_EQ(Pixel(img, 0, 10), 0xFFFFFFu) << name;  // the frame's light edge
      EXPECT_EQ(Pixel(img, 10, 0), 0xFFFFFFu) << name;
      EXPECT_EQ(Pixel(img, 1, 10), BlendColor(from, to, 1, 60)) << name;
      EXPECT_EQ(Pixel(img, 57, 10), BlendColor(from, to, 57, 60)) << name;
    } else {
      EXPECT_EQ(Pixel(img, 2, 0), c.top) << name;
      // Mode 3 turns the normal and focus texts white; the pressed text keeps its colour.
      EXPECT_EQ(b->m_skin.m_clrText[SKIN_NORMAL], 0xFFFFFFu);
      EXPECT_EQ(b->m_skin.m_clrText[SKIN_FOCUS], 0xFFFFFFu);
      EXPECT_EQ(b->m_skin.m_clrText[SKIN_PRESSED], 0xB7512Cu);
      EXPECT_EQ(b->m_clrRegular, 0xFFFFFFu);
    }
  }
}

TEST(ZelkButtonLook, TextModesPlaceTheStateBitmap) {
  // An 80 x 40 button (cx 40, cy 20) with a 10 x 10 state bitmap: where its
  // top-left and bottom-right pixels land in each text mode.
  struct Case {
    int mode;
    QPoint first, last;
  } cases[] = {
      {3, {35, 15}, {44, 24}},  // centred, colour-keyed
      {4, {4, 15}, {13, 24}},   // left
      {5, {35, 4}, {44, 13}},   // above the text
      {6, {66, 15}, {75, 24}},  // right
      {7, {35, 26}, {44, 35}},  // below the text
      {8, {35, 15}, {44, 24}},  // under the text
  };
  QImage red(10, 10, QImage::Format_RGB32), blue(10, 10, QImage::Format_RGB32);
  red.fill(Qt::red);
  blue.fill(Qt::blue);
  QWidget window;
  for (const Case& c : cases) {
    auto* b = new FixedState(&window, 0);
    b->resize(80, 40);
    b->SetShape(1);  // a white gradient, nothing over it
    b->m_nTextMode = c.mode;
    b->SetStateBitmap(red, SKIN_NORMAL);
    b->SetStateBitmap(blue, SKIN_PRESSED);
    EXPECT_EQ(Pixel(b->grab().toImage(), c.first.x(), c.first.y()), 0xFFFFFFu) << c.mode << ": bitmaps are off";
    b->m_bUseBitmaps = TRUE;
    QImage img = b->grab().toImage();
    EXPECT_EQ(Pixel(img, c.first.x(), c.first.y()), RGB(255, 0, 0)) << c.mode;
    EXPECT_EQ(Pixel(img, c.last.x(), c.last.y()), RGB(255, 0, 0)) << c.mode;
    EXPECT_EQ(Pixel(img, c.first.x() - 1, c.first.y()), 0xFFFFFFu) << c.mode;
    EXPECT_EQ(Pixel(img, c.first.x(), c.first.y() - 1), 0xFFFFFFu) << c.mode;
    EXPECT_EQ(Pixel(img, c.last.x() + 1, c.last.y()), 0xFFFFFFu) << c.mode;
    EXPECT_EQ(Pixel(img, c.last.x(), c.last.y() + 1), 0xFFFFFFu) << c.mode;
    b->state = ODS_SELECTED;  // the pressed slot
    img = b->grab().toImage();
    EXPECT_EQ(Pixel(img, c.last.x(), c.last.y()), RGB(0, 0, 255)) << c.mode;
  }
}

TEST(ZelkButtonFonts, LogFontGivesHeightAndFaceOnly) {
  CZelkButton b;
  LOGFONT lf;
  lf.lfHeight = 12;
  lf.lfWeight = FW_BOLD;
  lf.lfFaceName = QString::fromUtf8("宋体");
  b.SetLogFont(&lf);
  EXPECT_EQ(b.font().weight(), QFont::Normal);
  EXPECT_EQ(b.font().families().value(0), win::SubstituteFace(QString::fromUtf8("宋体")));
  EXPECT_EQ(b.font(), win::MakeFont(12, FW_THIN, QString::fromUtf8("宋体")));
  b.SetTextFont(14, "");
  EXPECT_EQ(b.font(), win::MakeFont(14, FW_THIN, "Microsoft Sans Serif"));
  b.setText("abc");
  EXPECT_EQ(b.GetTextWidth(), QFontMetrics(b.font()).horizontalAdvance("abc"));
}

}  // namespace
