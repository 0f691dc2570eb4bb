/*
 * Checks the edit, static and combo controls: which input they accept, how their skin state
 * follows focus, mouse and enabling, and which colours end up on screen. Painting is tested by
 * grabbing a control into an image and reading pixels on its border or away from its text. The
 * state is kept in m_skin.m_nState and picks the colours, but the controls differ in when they
 * update it, so the order of enabling, grabbing and checking matters. Combo notices are read
 * through a message recorder set up before the input.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "qstringprint.h"
#include "winui/colors.h"
#include "winui/fonts.h"
#include "winui/gdi.h"
#include "winui/messagerecorder.h"
#include "winui/messages.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/skinfont.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

COLORREF Pixel(const QImage& img, int x, int y) { return win::ToColorRef(img.pixel(x, y)); }

// A parent whose whole surface is one colour.
class Backdrop : public QWidget {
 public:
  COLORREF colour = RGB(10, 120, 30);

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), win::ToQColor(colour));
  }
};

TEST(ZelkEdit, ReadOnlyDropsKeysPasteAndRightClickButSelects) {
  QWidget window;
  auto* edit = new CZelkEdit(&window, 0x3001);
  edit->setGeometry(5, 5, 150, 24);
  edit->SetWindowText("fixed value");
  edit->SetEditable(FALSE);
  window.show();
  // Focus reaches a widget only in the active window, so this has to come before setFocus.
  QApplication::setActiveWindow(&window);
  edit->setFocus();
  // Gives Ctrl+V something to insert, so a paste that got through would change the text.
  QApplication::clipboard()->setText("pasted");
  // The edit wraps a QLineEdit that does the actual typing, so simulated keys and clicks go to
  // that inner widget.
  QTest::keyClicks(edit->lineEdit(), "abc");
  QTest::keyClick(edit->lineEdit(), Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(edit->lineEdit(), Qt::Key_Backspace);
  EXPECT_EQ(edit->GetWindowText(), "fixed value");
  // A double click selects a word, which shows that the mouse still works for selecting while the
  // text is fixed.
  QTest::mouseDClick(edit->lineEdit(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(edit->lineEdit()->selectedText().isEmpty());

  edit->SetEditable(TRUE);
  // Moves the cursor to the end and drops the selection left by the double click. Otherwise the
  // typed character would replace the selected word.
  edit->lineEdit()->end(false);
  QTest::keyClicks(edit->lineEdit(), "!");
  EXPECT_EQ(edit->GetWindowText(), "fixed value!");
}

TEST(ZelkEdit, StateFollowsFocusPressAndEnabling) {
  QWidget window;
  auto* edit = new CZelkEdit(&window, 1);
  auto* other = new QLineEdit(&window);
  edit->setGeometry(5, 5, 150, 24);
  other->setGeometry(5, 40, 150, 24);
  window.show();
  QApplication::setActiveWindow(&window);
  edit->setFocus();
  EXPECT_EQ(edit->m_skin.m_nState, SKIN_FOCUS);
  // The second edit exists to take the focus away from the first.
  other->setFocus();
  EXPECT_EQ(edit->m_skin.m_nState, SKIN_NORMAL);
  QTest::mousePress(edit->lineEdit(), Qt::LeftButton);
  EXPECT_EQ(edit->m_skin.m_nState, SKIN_PRESSED);
  QTest::mouseRelease(edit->lineEdit(), Qt::LeftButton);
  edit->setEnabled(false);
  EXPECT_EQ(edit->m_skin.m_nState, SKIN_DISABLED);
  const QImage off = edit->grab().toImage();
  // Column 0 is the border.
  EXPECT_EQ(Pixel(off, 0, 10), 0xC0C0C0u);    // disabled border
  EXPECT_EQ(Pixel(off, 100, 12), 0xDEDEDEu);  // disabled background (right of the text)
  edit->setEnabled(true);
  EXPECT_EQ(edit->m_skin.m_nState, SKIN_NORMAL);
  const QImage on = edit->grab().toImage();
  // After enabling, the border is back in its normal colour, RGB(46, 115, 212).
  EXPECT_EQ(Pixel(on, 0, 10), 0xD4732Eu);
}

TEST(ZelkEdit, MultiLineFillLeavesRoomForTheScrollBar) {
  Backdrop back;
  back.resize(200, 80);
  auto* edit = new CZelkEdit(&back, 1, true);
  edit->setGeometry(0, 0, 150, 60);
  // The disabled state fills with a grey that differs from the parent's green, so the edge of the
  // fill can be found.
  edit->setEnabled(false);
  const QImage img = edit->grab().toImage();
  EXPECT_EQ(Pixel(img, 0, 30), 0xC0C0C0u);  // the frame in the disabled border colour
  EXPECT_EQ(Pixel(img, 149, 30), 0xC0C0C0u);
  EXPECT_EQ(Pixel(img, 60, 50), 0xDEDEDEu);   // the disabled background ...
  // 150 - 20 = 130, so column 129 is the last one filled and 131 lies in the strip that is left
  // free.
  EXPECT_EQ(Pixel(img, 129, 50), 0xDEDEDEu);  // ... up to 20 px from the right edge
  EXPECT_NE(Pixel(img, 131, 50), 0xDEDEDEu);
}

TEST(ZelkEdit, TransparentEditKeepsTheBackgroundOfItsFirstDrawing) {
  Backdrop back;
  back.resize(200, 60);
  auto* edit = new CZelkEdit(&back, 1);
  edit->setGeometry(10, 10, 120, 30);
  edit->m_skin.m_bTransparent = TRUE;
  const QImage first = edit->grab().toImage();
  EXPECT_EQ(Pixel(first, 60, 15), RGB(10, 120, 30));
  // The first grab has already stored the parent's green. The later change to purple must not show
  // through, even after a repaint.
  back.colour = RGB(200, 0, 200);
  back.update();
  const QImage later = edit->grab().toImage();
  EXPECT_EQ(Pixel(later, 60, 15), RGB(10, 120, 30));
}

TEST(ZelkEdit, ToolTipTwiceKeepsTheSecondText) {
  CZelkEdit edit;
  EXPECT_EQ(edit.EnsureToolTip(), TRUE);
  edit.SetToolTipText("first");
  edit.SetToolTipText("second");
  EXPECT_EQ(edit.toolTip(), "second");
  EXPECT_EQ(edit.lineEdit()->toolTip(), "second");
}

TEST(ZelkStatic, DisabledColoursStayUntilTheOwnerResetsThem) {
  CZelkStatic s(nullptr, 0x3000, "Label");
  s.resize(80, 20);
  // The bottom right pixel is far from the text and shows plain background.
  EXPECT_EQ(Pixel(s.grab().toImage(), 79, 19), 0xFFFFFFu);
  s.setEnabled(false);
  EXPECT_EQ(Pixel(s.grab().toImage(), 79, 19), 0xDEDEDEu);
  s.setEnabled(true);
  // Enabling alone does not touch the state, so the grey stays; the white returns only with the
  // write to m_nState below.
  EXPECT_EQ(Pixel(s.grab().toImage(), 79, 19), 0xDEDEDEu);
  s.m_skin.m_nState = SKIN_NORMAL;
  EXPECT_EQ(Pixel(s.grab().toImage(), 79, 19), 0xFFFFFFu);

  QImage blue(80, 20, QImage::Format_RGB32);
  blue.fill(QColor(0, 0, 255));
  // Three fields work together: the slot holds the picture, m_nBackBitmap chooses the slot, and
  // m_bUseBackBitmap switches pictures on.
  s.m_pBackBitmap[3] = blue;
  s.m_nBackBitmap = 3;
  s.m_bUseBackBitmap = TRUE;
  EXPECT_EQ(Pixel(s.grab().toImage(), 79, 19), RGB(0, 0, 255));
  // With nothing in the chosen slot, the normal background colour shows again.
  s.m_nBackBitmap = 4;  // an empty slot draws nothing
  EXPECT_EQ(Pixel(s.grab().toImage(), 79, 19), 0xFFFFFFu);
  s.SetTextFont(13, "");
  EXPECT_EQ(s.font(), win::MakeFont(13, FW_THIN, GetDefaultFontFace()));
}

class Recorder : public QWidget, public CMsgReceiver {
 public:
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override { return DefWindowProc(this, msg, w, l); }
};

TEST(ZelkComboBox, SelectionAndClickNotifications) {
  Recorder parent;
  parent.resize(200, 60);
  auto* combo = new CZelkComboBox(&parent, 0x3005);
  combo->setGeometry(5, 5, 120, 22);
  combo->addItems({"A", "B", "C"});
  parent.show();
  QApplication::setActiveWindow(&parent);
  combo->setFocus();
  CMessageRecorder rec;
  combo->setCurrentIndex(2);  // programmatic: nothing
  EXPECT_TRUE(rec.PostedTo(&parent).empty());
  // Goes back to A, so that a single Down lands on B. This change is programmatic too and adds no
  // notice to the list checked below.
  combo->setCurrentIndex(0);
  QTest::keyClick(combo, Qt::Key_Down);  // the user picks B
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(rec.PostedTo(&parent), std::vector<UINT>{WM_ZELK_COMBO_SELCHANGE});
  EXPECT_EQ(rec.To(&parent).front().wParam, 0x3005u);
  // Empties the record, so the next check sees the notices of the click alone.
  rec.Clear();
  QTest::mouseClick(combo, Qt::LeftButton);
  EXPECT_EQ(rec.PostedTo(&parent), std::vector<UINT>{WM_ZELK_COMBO_CLICK});
  // The click has opened the drop-down list, which is closed again before the window goes away.
  combo->hidePopup();
}

TEST(ZelkComboBox, ArrowStylesStatesAndFeatureLibraryFonts) {
  CZelkComboBox combo;
  combo.resize(120, 22);
  combo.addItem("Item");
  // Without the picture the next pixel check would fail for a reason unrelated to drawing.
  ASSERT_FALSE(combo.m_pArrowBitmap[0].isNull()) << "skin\\combo_button_1.bmp is installed";
  const QImage withArrow = combo.grab().toImage();
  // With a width of 120 the arrow covers about 100 to 118, and 110 is in its middle.
  EXPECT_NE(Pixel(withArrow, 110, 11), 0xFFFFFFu);  // the arrow at (R - 20 .. R - 2)
  // Style 2 draws no arrow, so the same pixel now shows the background.
  combo.m_nArrowStyle = 2;
  const QImage noArrow = combo.grab().toImage();
  EXPECT_EQ(Pixel(noArrow, 110, 11), 0xFFFFFFu);
  EXPECT_EQ(Pixel(noArrow, 0, 11), 0xD4732Eu);  // frame in the border colour
  combo.setEnabled(false);
  EXPECT_EQ(Pixel(combo.grab().toImage(), 110, 11), 0xDEDEDEu);
  EXPECT_EQ(combo.m_skin.m_nState, SKIN_DISABLED);
  combo.setEnabled(true);
  (void)combo.grab();
  // Unlike the static control, the combo returns to the normal state by itself once it is enabled
  // and drawn again.
  EXPECT_EQ(combo.m_skin.m_nState, SKIN_NORMAL);

  // A hollow brush and a null pointer both leave the stored background alone: it stays white
  // although this brush carries RGB(1, 2, 3).
  LOGBRUSH hollow;
  hollow.lbStyle = BS_HOLLOW;
  hollow.lbColor = RGB(1, 2, 3);
  combo.SetBackBrush(&hollow);
  combo.SetBackBrush(nullptr);
  EXPECT_EQ(combo.m_skin.m_clrBack[SKIN_NORMAL], 0xFFFFFFu);
  LOGBRUSH solid;
  solid.lbColor = RGB(1, 2, 3);
  combo.SetBackBrush(&solid);
  EXPECT_EQ(combo.m_skin.m_clrBack[SKIN_NORMAL], RGB(1, 2, 3));
  combo.SetTextFont("");
  EXPECT_EQ(combo.font(), win::MakeFont(14, FW_THIN, "Microsoft Sans Serif"));

  // A missing arrow picture leaves its place empty.
  combo.m_pArrowBitmap.fill(QImage());
  combo.m_nArrowStyle = 1;
  // The background is RGB(1, 2, 3) here, set by the solid brush above.
  EXPECT_EQ(Pixel(combo.grab().toImage(), 110, 11), RGB(1, 2, 3));
}

}  // namespace
