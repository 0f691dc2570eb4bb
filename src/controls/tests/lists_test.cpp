/*
 * Checks the list-like controls (report list with its header, list box, link text and tree)
 * through what they paint and what they post to their parent. Most tests set colours or records,
 * grab the viewport into an image and compare single pixels, chosen to lie clear of any text.
 * Notices are tested with a parent that receives messages and a recorder that is created before
 * the action. The report list tests share a fixture that builds a fresh list of two columns and
 * three rows for each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "qstringprint.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/messagerecorder.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkheaderctrl.h"
#include "zelkcontrols/zelklinkctrl.h"
#include "zelkcontrols/zelklistbox.h"
#include "zelkcontrols/zelklistctrl.h"
#include "zelkcontrols/zelktreectrl.h"

namespace {

COLORREF Pixel(const QImage& img, int x, int y) { return win::ToColorRef(img.pixel(x, y)); }

// A list of 2 columns (60 px each) and 3 rows.
class List : public ::testing::Test {
 protected:
  void SetUp() override {
    list = new CZelkListCtrl(&window, 0x3100);
    list->setGeometry(0, 0, 200, 150);
    list->SetHeads({{"Name", LVCFMT_LEFT, 60}, {"Value", LVCFMT_RIGHT, 60}});
    list->SetLines({{{"a", "1"}}, {{"b", "2"}}, {{"c", "3"}}});
    list->SetItemHeight(20);
    window.resize(200, 150);
    window.show();
  }
  // The middle of a cell in viewport coordinates.
  QPoint Cell(int row, int col) { return list->visualRect(list->model()->index(row, col)).center(); }

  QWidget window;
  CZelkListCtrl* list = nullptr;
};

TEST_F(List, HeaderRowsDarkenStepByStep) {
  CZelkHeaderCtrl* h = list->GetHeaderCtrl();
  // The string holds one digit per column in column order: 0 for left and 2 for right.
  EXPECT_EQ(h->m_strAlign, "02");
  const QImage img = h->viewport()->grab().toImage();
  // Each row takes 2 off every channel, so row 5 is RGB(212, 210, 210). Column 57 lies near the
  // right end of the first 60 px column, past its short title.
  for (int k = 0; k < img.height(); ++k) EXPECT_EQ(Pixel(img, 57, k), RGB(222 - 2 * k, 220 - 2 * k, 220 - 2 * k)) << k;
  EXPECT_EQ(Pixel(img, 190, 5), h->RowColor(5));  // right of the last column too
  h->m_nStartR = h->m_nStartG = h->m_nStartB = 255;
  h->m_nGradientStep = 1;
  EXPECT_EQ(h->RowColor(3), RGB(252, 252, 252));
  // Three rows at 100 would take 300 from 255, so the result has to be held at 0.
  h->m_nGradientStep = 100;
  EXPECT_EQ(h->RowColor(3), RGB(0, 0, 0));  // no channel below 0
}

TEST_F(List, HeaderHeightIsScaledAndTheRowsStartBelowIt) {
  CZelkHeaderCtrl* h = list->GetHeaderCtrl();
  // The usual height must be read before the scale is set, since it is the base of the comparison.
  const int usual = h->height();
  ASSERT_GT(usual, 0);
  h->m_fHeightScale = 1.5f;
  // The scale is a plain field and takes effect only at the next layout. The width changes by one
  // pixel because Qt sends no resize event for an unchanged size.
  list->resize(201, 150);  // lays the list out again
  EXPECT_EQ(h->height(), static_cast<int>(usual * 1.5f));
  EXPECT_GE(list->viewport()->y(), h->height());
}

TEST_F(List, ColumnsAlignByFormatAndUnknownFormatsCentre) {
  // 7 is neither the left nor the right format, so the new column gets the digit 1 at the end of
  // the string.
  list->AddColumn(2, "Odd", 7, 40);
  EXPECT_EQ(list->GetHeaderCtrl()->m_strAlign, "021");
  EXPECT_EQ(list->GetHeaderCtrl()->m_arTitles, (QStringList{"Name", "Value", "Odd"}));
  list->ClearAll();
  EXPECT_EQ(list->GetColumnCount(), 0);
  EXPECT_TRUE(list->GetHeaderCtrl()->m_strAlign.isEmpty());
  EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(List, ColourRecordsByColumnAndCell) {
  list->SetColumnBkColor(1, RGB(200, 200, 0));
  list->SetCellBkColor(1, 1, RGB(0, 200, 200));
  list->SetColumnTextColor(1, RGB(1, 1, 1));
  list->SetCellTextColor(1, 1, RGB(2, 2, 2));
  list->SetColumnBkColor(1, RGB(200, 100, 0));  // replaces the record
  // Column 1 was set twice but has a single record, and the record of the single cell is not
  // counted here.
  EXPECT_EQ(list->m_listColBack.size(), 1u);
  const QImage img = list->viewport()->grab().toImage();
  const QPoint r0 = Cell(0, 1), r1 = Cell(1, 1), r2 = Cell(2, 1);
  // Column 1 is right-aligned, so 25 px left of a cell's centre is bare background, 5 px inside
  // its left edge. Column 0 is left-aligned and is probed on the other side.
  EXPECT_EQ(Pixel(img, r0.x() - 25, r0.y()), RGB(200, 100, 0));
  // The record of a single cell wins over the record of its column.
  EXPECT_EQ(Pixel(img, r1.x() - 25, r1.y()), RGB(0, 200, 200));
  EXPECT_EQ(Pixel(img, r2.x() - 25, r2.y()), RGB(200, 100, 0));
  EXPECT_EQ(Pixel(img, Cell(1, 0).x() + 25, r1.y()), 0xFFFFFFu);
  // A selected row takes the highlight but keeps column and cell text colours.
  list->SetItemSelected(1, true);
  const QImage sel = list->viewport()->grab().toImage();
  EXPECT_EQ(Pixel(sel, r1.x() - 25, r1.y()), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(list->CellTextColor(1, 1, true), RGB(2, 2, 2));
  EXPECT_EQ(list->CellTextColor(0, 1, true), RGB(1, 1, 1));
  // Column 0 has no colour records, so its text falls back to white when selected and black when
  // not.
  EXPECT_EQ(list->CellTextColor(1, 0, true), 0xFFFFFFu);
  EXPECT_EQ(list->CellTextColor(1, 0, false), 0u);
}

TEST_F(List, LinesKeepTextsBeyondTheColumns) {
  list->SetLines({{{"x", "y", "z"}}});
  // SetLines replaces the three rows of the fixture instead of adding to them.
  EXPECT_EQ(list->GetItemCount(), 1);
  // The third text has no column to show it, yet it stays readable by its index.
  EXPECT_EQ(list->GetItemText(0, 2), "z");
  EXPECT_EQ(list->model()->columnCount(), 2);
}

TEST_F(List, CheckBoxClicksToggleOnlyTheirRow) {
  list->SetExtendedStyle(LVS_EX_CHECKBOXES);
  const QRect box = list->GetCheckBoxRect(1);
  EXPECT_EQ(box.x(), 2);
  EXPECT_EQ(box.width(), 16);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_TRUE(list->GetCheck(1));
  EXPECT_FALSE(list->GetCheck(0));
  EXPECT_FALSE(list->GetCheck(2));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Cell(2, 1));  // elsewhere on a row: selects only
  EXPECT_FALSE(list->GetCheck(2));
  EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{2});
  const QImage img = list->viewport()->grab().toImage();
  // The left edge of the box is its frame; two pixels further in lies the white inside.
  EXPECT_EQ(Pixel(img, box.x(), box.center().y()), CZelkListCtrl::kCheckFrame);
  EXPECT_EQ(Pixel(img, box.x() + 2, box.y() + 2), 0xFFFFFFu);
  // Stops here if the tick picture was not loaded, as the comparison below could then fail for
  // that reason alone.
  ASSERT_FALSE(list->m_pTickBitmap.isNull());
  // Rows 0 and 1 are both unselected at this point (the last click selected row 2), so the two
  // boxes can differ only by the tick.
  EXPECT_NE(img.copy(box), img.copy(list->GetCheckBoxRect(0)));  // the tick
}

TEST(ZelkListBox, RowColoursAndOwnCopies) {
  CZelkListBox box(nullptr, 0x3200);
  box.resize(150, 120);
  box.show();
  {
    QString temporary = "first";
    box.AddString(temporary);
  }  // the list keeps its own copy
  box.AddString("second");
  box.AddString("third");
  EXPECT_EQ(box.GetText(0), "first");
  box.m_skin.m_clrBack[SKIN_NORMAL] = RGB(100, 100, 100);
  // Row numbers start at 0, so rows 0 and 2 are the shaded ones, here by 10 per channel.
  EXPECT_EQ(box.RowBackColor(0, false), RGB(110, 110, 110));  // even rows shaded
  EXPECT_EQ(box.RowBackColor(1, false), RGB(100, 100, 100));
  EXPECT_EQ(box.RowBackColor(1, true), GetSysColor(COLOR_HIGHLIGHT));
  // Selected rows take their text colour from the pressed entry of the skin.
  EXPECT_EQ(box.RowTextColor(true), box.m_skin.m_clrText[SKIN_PRESSED]);
  box.SetCurSel(1);
  EXPECT_EQ(box.GetCurSel(), 1);
  const QImage img = box.viewport()->grab().toImage();
  const QRect r0 = box.visualItemRect(box.item(0)), r1 = box.visualItemRect(box.item(1)),
              r2 = box.visualItemRect(box.item(2));
  EXPECT_EQ(Pixel(img, r0.right() - 3, r0.center().y()), RGB(110, 110, 110));
  EXPECT_EQ(Pixel(img, r1.right() - 3, r1.center().y()),
            GetSysColor(COLOR_HIGHLIGHT));  // selected, also when redrawn whole
  EXPECT_EQ(Pixel(img, r2.right() - 3, r2.center().y()), RGB(110, 110, 110));
}

class Parent : public QWidget, public CMsgReceiver {
 public:
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override { return DefWindowProc(this, msg, w, l); }
};

TEST(ZelkLinkCtrl, AClickPostsTheLinkNotice) {
  Parent parent;
  auto* link = new CZelkLinkCtrl(&parent, 0x3300, "See <a>the manual</a> & more");
  // The caption's bare tag is given a target, because Qt treats an anchor as a link only when it
  // has an href. The ampersand is escaped, as the text is now rich text.
  EXPECT_TRUE(link->text().contains("<a href=\"#\">the manual</a>"));
  EXPECT_TRUE(link->text().contains("&amp;"));
  CMessageRecorder rec;
  // Raising the label's signal directly replaces a mouse click, which would have to hit the words
  // exactly.
  emit link->linkActivated("#");
  EXPECT_EQ(rec.PostedTo(&parent), std::vector<UINT>{WM_ZELK_LINK_CLICK});
  // The notice names its sender by control id in wParam.
  EXPECT_EQ(rec.All().front().wParam, 0x3300u);
  EXPECT_EQ(rec.All().front().lParam, 0);
}

TEST(ZelkTreeCtrl, RowsInTheSkinsColoursAndItsOwnId) {
  Parent parent;
  auto* tree = new CZelkTreeCtrl(&parent, 0x3400);
  EXPECT_EQ(GetDlgCtrlID(tree), 0x3400);
  tree->resize(160, 120);
  HTREEITEM first = tree->InsertItem("first");
  tree->InsertItem("child", first);
  HTREEITEM second = tree->InsertItem("second");
  tree->m_skin.m_clrBack[SKIN_NORMAL] = RGB(230, 240, 250);
  tree->m_skin.m_clrText[SKIN_PRESSED] = RGB(1, 2, 3);
  tree->ApplySkin();
  EXPECT_EQ(tree->RowBackColor(false), RGB(230, 240, 250));
  EXPECT_EQ(tree->RowBackColor(true), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(tree->RowTextColor(true), RGB(1, 2, 3));
  parent.resize(200, 160);
  parent.show();
  const QImage img = tree->viewport()->grab().toImage();
  const QRect r = tree->visualItemRect(second);
  // The probe is 3 px from the right end of the row, beyond its short label.
  EXPECT_EQ(Pixel(img, r.right() - 3, r.center().y()), RGB(230, 240, 250)) << "an unselected row";
  EXPECT_EQ(Pixel(img, img.width() - 3, img.height() - 3), RGB(230, 240, 250)) << "below the rows";
}

}  // namespace
