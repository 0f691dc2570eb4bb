/*
 * Builds one page that shows the skinned controls next to each other, many of them held in a fixed
 * state so that their looks can be compared. BuildSkinGallery makes the page and calls one Add
 * function per group, each placing its controls by absolute position from its corner x0, y0. The
 * small button classes report a state given at construction, and the pictures are painted in code,
 * so no image files are needed. Controls are created as children of the page or of a container on
 * it, which deletes them with itself.
 */
#include "gallery.h"

#include <QLabel>
#include <QPainter>

#include "winui/colors.h"
#include "winui/drawtext.h"
#include "winui/fonts.h"
#include "winui/keys.h"
#include "zelkcontrols/gradient.h"
#include "zelkcontrols/skinbtn.h"
#include "zelkcontrols/treectrlex.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkdialog.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelkheaderctrl.h"
#include "zelkcontrols/zelklinkctrl.h"
#include "zelkcontrols/zelklistbox.h"
#include "zelkcontrols/zelklistctrl.h"
#include "zelkcontrols/zelkstatic.h"
#include "zelkcontrols/zelktabctrl.h"

namespace {

// There is no layout or scrolling, so the groups have to fit by their own numbers: the tree ends
// at x 560 + 320 + 300 = 1180.
constexpr int kGalleryWidth = 1200;
constexpr int kGalleryHeight = 860;
// A COLORREF holds blue, green, red from the high byte down: 0x674D3B is red 0x3B, green 0x4D,
// blue 0x67. The QColor triples further down are red first.
constexpr COLORREF kHeading = 0x674D3B;
constexpr COLORREF kBandFrom = 0xE5AE85;  // the band under the transparent controls
constexpr COLORREF kBandTo = 0xC56B1F;

// The four owner-draw states the gallery shows side by side.
constexpr UINT kStates[] = {0, ODS_FOCUS, ODS_SELECTED | ODS_FOCUS, ODS_DISABLED};
// Same order as kStates. AddTextControls uses the same index as the skin state number, so the
// three have to stay in step.
const char* const kStateNames[] = {"normal", "focus", "pressed", "disabled"};

// A button drawn in a fixed state.
class StateButton : public CZelkButton {
 public:
  StateButton(QWidget* parent, UINT state, const QString& text) : CZelkButton(parent, 0, text), state_(state) {
    // Disables the widget too, so its enabled flag agrees with the state it reports.
    setEnabled(!(state & ODS_DISABLED));
  }
  // Answers with the fixed state, whatever the mouse and the focus do.
  UINT ItemState() const override { return state_; }

 private:
  UINT state_;
};

// The fixed-state counterpart for CSkinBtn, which needs its hover flag set as well as the reported
// state.
class StateSkinBtn : public CSkinBtn {
 public:
  StateSkinBtn(QWidget* parent, UINT state, const QString& text) : CSkinBtn(parent, 0, text), state_(state) {
    // Set for the focus and the pressed state, since both carry ODS_FOCUS in kStates.
    m_bHover = state & ODS_FOCUS;
    setEnabled(!(state & ODS_DISABLED));
  }
  UINT ItemState() const override { return state_; }

 private:
  UINT state_;
};

// A picture: a rounded face in two colours with a mark in the middle.
QImage Picture(int w, int h, QColor top, QColor bottom, QColor mark, bool keyed = false, bool withMark = true) {
  QImage img(w, h, QImage::Format_RGB32);
  // The fill stays visible in the corners outside the rounded face. With the key colour there, a
  // control that masks this colour can leave the corners out.
  img.fill(keyed ? win::ToQColor(CZelkButton::kBitmapKey) : QColor(Qt::white));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setPen(bottom.darker(130));
  p.setBrush(g);
  // The half-pixel offset puts the one-pixel outline on whole pixels, so antialiasing does not
  // smear its straight sides.
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
  if (!withMark) return img;
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(mark);
  // The mark is a triangle pointing down. A 16 x 16 picture gives s = 5 and the corners (3, 6),
  // (13, 6) and (8, 13).
  const int s = std::min(w, h) / 3;
  p.drawPolygon(
      QPolygon({QPoint(w / 2 - s, h / 2 - s / 2), QPoint(w / 2 + s, h / 2 - s / 2), QPoint(w / 2, h / 2 + s)}));
  return img;
}

// The glyph strip of mode-1 picture buttons: three glyphs across, normal,
// hover and pressed rows 18 px apart.
QImage GlyphStrip() {
  // Three cells of 18 px each way. The glyphs are 15 px wide, which leaves a gap of 3 px between
  // them.
  QImage img(54, 54, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  const QColor rows[] = {QColor(0x2C, 0x51, 0xB7), QColor(0x24, 0x5D, 0xDB), QColor(0x14, 0x32, 0x80)};
  for (int r = 0; r < 3; ++r) {
    const int y = r * 18;
    p.fillRect(QRect(0, y, 15, 14), rows[r].lighter(170));
    p.fillRect(QRect(18, y, 15, 14), rows[r].lighter(170));
    p.fillRect(QRect(36, y, 15, 15), rows[r].lighter(170));
    p.setPen(rows[r]);
    // An outline drawn with a one-pixel pen is one pixel larger than its rectangle, so 14 x 13
    // here exactly frames the 15 x 14 fill above.
    p.drawRect(0, y, 14, 13);
    p.drawRect(18, y, 14, 13);
    p.drawRect(36, y, 14, 14);
    p.fillRect(QRect(4, y + 6, 7, 2), rows[r]);   // minus
    p.fillRect(QRect(22, y + 6, 7, 2), rows[r]);  // plus
    p.fillRect(QRect(24, y + 3, 2, 8), rows[r]);
    p.drawLine(40, y + 4, 46, y + 10);  // cross
    p.drawLine(46, y + 4, 40, y + 10);
  }
  return img;
}

QLabel* Heading(QWidget* parent, const QString& text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->setFont(win::MakeFont(-13, FW_BOLD, "Microsoft Sans Serif"));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, win::ToQColor(kHeading));
  l->setPalette(pal);
  l->move(x, y);
  // The label is in no layout and takes its size from its text, so this has to follow the font.
  l->adjustSize();
  return l;
}

// Returns the label so that a caller can restyle it, as the gradient band does for white text.
QLabel* Caption(QWidget* parent, const QString& text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->setFont(win::MakeFont(-11, FW_NORMAL, "Microsoft Sans Serif"));
  l->move(x, y);
  l->adjustSize();
  return l;
}

// The page background with a gradient band for the transparent controls.
class GalleryPage : public QWidget {
 public:
  using QWidget::QWidget;
  // Filled in by AddTransparentBand; until then it is an empty rectangle.
  QRect band;

 protected:
  // The band goes over the white background and under the child controls, which Qt paints after
  // their parent. That is what the transparent ones let through.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    DrawGradientV(p, band, kBandFrom, kBandTo, 1.0f);
  }
};

void AddButtons(QWidget* page, int x0, int y0) {
  Heading(page, "CZelkButton: blue page style in its four states", x0, y0);
  for (int i = 0; i < 4; ++i) {
    auto* b = new StateButton(page, kStates[i], QString("Upload"));
    b->setGeometry(x0 + i * 100, y0 + 22, 90, 28);
    b->SetBlueStyle();
    Caption(page, kStateNames[i], x0 + i * 100 + 20, y0 + 52);
  }
  Heading(page, "Shapes (2-5 arrows, 6 brush modes 2/3/other, 7 round, 8 circle, 9 ellipse, 0 base)", x0, y0 + 74);
  // Read together with brush: entry i of each describes one button. Shape 6 comes three times,
  // with brush modes 2, 3 and 1, so a shape added here needs its brush at the same place.
  const int shapes[] = {2, 3, 4, 5, 6, 6, 6, 7, 8, 9, 0};
  const int brush[] = {1, 1, 1, 1, 2, 3, 1, 1, 1, 1, 0};
  for (int i = 0; i < 11; ++i) {
    // The arrow shapes and shape 0 go without text.
    auto* b = new StateButton(page, 0, shapes[i] >= 6 ? QString("Btn") : QString());
    // The circle gets equal sides, 44 x 44; the others are 46 x 40.
    b->setGeometry(x0 + i * 52, y0 + 96, shapes[i] == 8 ? 44 : 46, shapes[i] == 8 ? 44 : 40);
    b->m_nBrushMode = brush[i];
    b->m_nTextMode = 2;
    b->m_clrGradientFrom = 0xFFF3EA;
    b->m_clrGradientTo = 0xF0D8C4;
    b->m_skin.m_clrBack[SKIN_NORMAL] = 0xF7E3D2;
    b->SetShape(shapes[i]);
  }
  Heading(page, "Text modes with state bitmaps (4 left, 5 below, 6 right, 7 above, 8 over, 3 colour-keyed)", x0,
          y0 + 146);
  const QImage icon = Picture(16, 16, QColor(0x9F, 0xC5, 0xF0), QColor(0x2E, 0x73, 0xD4), Qt::white);
  const QImage keyed = Picture(20, 20, QColor(0xF6, 0xC3, 0x6B), QColor(0xD9, 0x8A, 0x1C), Qt::white, true);
  // Mode 3 comes last and differs from the rest: it has no text and takes the colour-keyed picture
  // instead of the plain icon.
  const int modes[] = {4, 5, 6, 7, 8, 3};
  for (int i = 0; i < 6; ++i) {
    auto* b = new StateButton(page, 0, modes[i] == 3 ? QString() : QString("Mode %1").arg(modes[i]));
    // Modes 5 and 7 stack text and picture, so they need 46 px in height where 34 px will do for
    // the others.
    b->setGeometry(x0 + i * 92, y0 + 168, 86, modes[i] == 5 || modes[i] == 7 ? 46 : 34);
    b->m_bUseBitmaps = TRUE;
    b->m_nTextMode = modes[i];
    b->m_uTextFormat = DT_VCENTER;
    // Every state gets the same picture, so no state is left without one.
    for (int s = 0; s < 4; ++s) b->SetStateBitmap(modes[i] == 3 ? keyed : icon, s);
    b->SetShape(6);
    b->m_nBrushMode = 4;
    b->m_clrGradientFrom = 0xFFFFFF;
    b->m_clrGradientTo = 0xF3E6DA;
  }
}

// Button bodies other than the blue page style, in the four states.
void AddButtonStates(QWidget* page, int x0, int y0) {
  Heading(page, "Rectangle brush modes 2 and 3, round rectangle (7) and ellipse (9) in the four states", x0, y0);
  struct Kind {
    int shape, brushMode;
  } kinds[] = {{6, 2}, {6, 3}, {7, 1}, {9, 1}};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 4; ++i) {
      auto* b = new StateButton(page, kStates[i], "Save");
      // Two kinds per row, 276 px apart, with the four states 66 px apart inside each. The pressed
      // ellipse, k = 3 and i = 2, lands at x0 + 276 + 132 and y0 + 22 + 36.
      b->setGeometry(x0 + (k % 2) * 276 + i * 66, y0 + 22 + (k / 2) * 36, 60, 30);
      b->m_nBrushMode = kinds[k].brushMode;
      b->m_nTextMode = 2;
      b->m_clrGradientFrom = 0xFFF3EA;
      b->m_clrGradientTo = 0xF0D8C4;
      b->SetShape(kinds[k].shape);
    }
  // The second row ends at y0 + 88, so one line of names just below it serves the left-hand pair.
  for (int i = 0; i < 4; ++i) Caption(page, kStateNames[i], x0 + i * 66 + 10, y0 + 92);
}

void AddTextControls(QWidget* page, int x0, int y0) {
  Heading(page, "CZelkEdit, CZelkComboBox and CZelkStatic in their four states", x0, y0);
  // One column per state, with i used directly as the skin state. The enabled flag is set to
  // match, so the disabled column is disabled in Qt as well as in its colours.
  for (int i = 0; i < 4; ++i) {
    const int x = x0 + i * 130;
    Caption(page, kStateNames[i], x, y0 + 20);
    auto* e = new CZelkEdit(page, 0);
    e->setGeometry(x, y0 + 36, 120, 22);
    e->SetWindowText("1500.0");
    e->m_skin.m_nState = i;
    e->setEnabled(i != SKIN_DISABLED);
    // Called after the state and the enabled flag are set, so that the edit takes its look from
    // both.
    e->ApplySkin();
    auto* c = new CZelkComboBox(page, 0);
    c->setGeometry(x, y0 + 64, 120, 22);
    c->addItems({"Speed mode", "Position mode", "Torque mode"});
    c->m_skin.m_nState = i;
    c->setEnabled(i != SKIN_DISABLED);
    auto* s = new CZelkStatic(page, 0, "Rated speed");
    s->setGeometry(x, y0 + 92, 120, 20);
    s->m_skin.m_nState = i;
    s->setEnabled(i != SKIN_DISABLED);
  }
  // A last row for variants that are not states: read-only, no arrow and multi-line.
  auto* ro = new CZelkEdit(page, 0);
  ro->setGeometry(x0, y0 + 120, 120, 22);
  ro->SetWindowText("read only");
  ro->SetEditable(FALSE);
  auto* noArrow = new CZelkComboBox(page, 0);
  noArrow->setGeometry(x0 + 130, y0 + 120, 120, 22);
  noArrow->addItem("no arrow (style 2)");
  noArrow->m_nArrowStyle = 2;
  auto* multi = new CZelkEdit(page, 0, true);
  multi->setGeometry(x0 + 260, y0 + 120, 250, 48);
  multi->SetWindowText("Multi-line notes:\nthe scroll bar keeps its 20 px.");
}

// Needs the GalleryPage itself rather than a plain QWidget, because the page paints the gradient
// and has to be told where.
void AddTransparentBand(GalleryPage* page, int x0, int y0) {
  // All controls of this group stay inside these 520 x 64 px: the last picture button ends at x0 +
  // 170 + 3 * 72 + 64 = x0 + 450. Only the heading sits above, on white.
  page->band = QRect(x0, y0, 520, 64);
  Heading(page, "Transparent edit and static, picture buttons over a gradient", x0, y0 - 20);
  auto* e = new CZelkEdit(page, 0);
  e->m_skin.m_bTransparent = TRUE;
  e->setGeometry(x0 + 10, y0 + 8, 120, 22);
  e->SetWindowText("transparent");
  // The edit's text colour is set on the palette of its inner editor; the static below takes its
  // own from the skin.
  QPalette pal = e->editor()->palette();
  pal.setColor(QPalette::Text, Qt::white);
  e->editor()->setPalette(pal);
  auto* s = new CZelkStatic(page, 0, "Transparent static");
  s->m_skin.m_bTransparent = TRUE;
  s->m_skin.m_clrText[SKIN_NORMAL] = 0xFFFFFF;
  s->setGeometry(x0 + 10, y0 + 38, 140, 20);
  const QImage normal = Picture(64, 26, QColor(0xF4, 0xF8, 0xFD), QColor(0xC9, 0xDD, 0xF5), QColor(0x2C, 0x51, 0xB7));
  const QImage hover = Picture(64, 26, QColor(0xFF, 0xF4, 0xE0), QColor(0xF6, 0xC3, 0x6B), QColor(0x9A, 0x52, 0x00));
  const QImage down = Picture(64, 26, QColor(0xA9, 0xC8, 0xEE), QColor(0x6D, 0x9C, 0xDB), QColor(0x14, 0x32, 0x80));
  const QImage off = Picture(64, 26, QColor(0xF0, 0xF0, 0xF0), QColor(0xD0, 0xD0, 0xD0), QColor(0xA0, 0xA0, 0xA0));
  for (int i = 0; i < 4; ++i) {
    auto* b = new StateSkinBtn(page, kStates[i], "");
    b->setGeometry(x0 + 170 + i * 72, y0 + 8, 64, 26);
    // Each button gets all four pictures and its fixed state picks the one to show. The pictures
    // are made in the button's size, 64 x 26, so they need no scaling.
    b->SetBitmaps(normal, hover, down, off);
    // White, because the caption lies on the blue band.
    Caption(page, kStateNames[i], x0 + 176 + i * 72, y0 + 40)->setStyleSheet("color: white");
  }
}

void AddSkinButtons(QWidget* page, int x0, int y0) {
  Heading(page, "CSkinBtn: glyph strip (mode 1), caption glyphs 1-6 (mode 2), text (mode 3)", x0, y0);
  const QImage strip = GlyphStrip();
  for (int g = 1; g <= 3; ++g)
    for (int i = 0; i < 3; ++i) {
      auto* b = new StateSkinBtn(page, kStates[i], "");
      // 15 x 15 is the size of the largest glyph in the strip.
      b->setGeometry(x0 + (g - 1) * 70 + i * 20, y0 + 22, 15, 15);
      b->m_nDrawMode = 1;
      b->m_nGlyph = g;
      b->m_bmpStrip = strip;
    }
  for (int g = 1; g <= 6; ++g)
    for (int i = 0; i < 4; ++i) {
      auto* b = new StateSkinBtn(page, kStates[i], "");
      // The four states form a 2 x 2 block with steps of 22 px, and the blocks are 48 px apart.
      // Glyph 6 is 46 px wide, too wide for two in a block, and gets its place below.
      b->setGeometry(x0 + 220 + (g - 1) * 48 + (i % 2) * 22, y0 + 22 + (i / 2) * 22, g == 6 ? 46 : 18, 18);
      b->m_nDrawMode = 2;
      b->m_nGlyph = g;
      b->m_strCaption = "Tx";
      // Stacks the wide glyph in one column at x0 + 460, four rows of 22 px. The icon buttons
      // further down end at x0 + 220 + 3 * 58 + 56 = x0 + 450 and so stay clear of it.
      if (g == 6) b->move(x0 + 220 + 5 * 48, y0 + 22 + i * 22);
    }
  for (int i = 0; i < 4; ++i) {
    auto* b = new StateSkinBtn(page, kStates[i], "Stop");
    b->setGeometry(x0 + i * 52, y0 + 50, 48, 24);
    b->m_nDrawMode = 3;
    b->m_bDrawBorder = TRUE;
    b->m_clrTextActive = 0x2C51B7;
    b->m_clrTextNormal = 0xA0A0A0;
  }
  // Mode 0 with icons (normal icon in states 0 and 3, active icon in 1 and 2), and a checked picture button.
  const QPixmap iconNormal =
      QPixmap::fromImage(Picture(16, 16, QColor(0xF4, 0xF8, 0xFD), QColor(0xC9, 0xDD, 0xF5), QColor(0x2C, 0x51, 0xB7)));
  const QPixmap iconActive =
      QPixmap::fromImage(Picture(16, 16, QColor(0xFF, 0xF4, 0xE0), QColor(0xF6, 0xC3, 0x6B), QColor(0x9A, 0x52, 0x00)));
  for (int i = 0; i < 4; ++i) {
    auto* b = new StateSkinBtn(page, kStates[i], "Jog");
    b->setGeometry(x0 + 220 + i * 58, y0 + 72, 56, 20);
    b->m_bUseIcon = TRUE;
    b->m_bDrawBorder = TRUE;
    b->m_hIconNormal = iconNormal;
    b->m_hIconActive = iconActive;
    b->m_clrTextNormal = 0x2C51B7;
    b->m_clrTextActive = 0x143280;
  }
  auto* checked = new StateSkinBtn(page, 0, "On");
  checked->setGeometry(x0, y0 + 78, 48, 20);
  checked->m_bChecked = TRUE;
  // Drawn without the triangle, which would sit behind the caption. The size is that of the
  // button.
  checked->m_bmpDown = Picture(48, 20, QColor(0x6D, 0x9C, 0xDB), QColor(0x2E, 0x73, 0xD4), Qt::white, false, false);
}

void AddLists(QWidget* page, int x0, int y0) {
  Heading(page, "CZelkListCtrl with CZelkHeaderCtrl: column and cell colours, check boxes, selection", x0, y0);
  auto* list = new CZelkListCtrl(page, 0);
  list->setGeometry(x0, y0 + 22, 520, 170);
  // The column widths add up to 430 of the 520 px. Each line below gives one string per column, in
  // this order.
  list->SetHeads({{"Code", LVCFMT_LEFT, 90},
                  {"Name", LVCFMT_LEFT, 170},
                  {"Value", LVCFMT_RIGHT, 90},
                  {"Unit", LVCFMT_CENTER, 80}});
  list->SetLines({{{"H00-00", "Motor number", "14000", ""}},
                  {{"H00-02", "Rated speed", "3000", "rpm"}},
                  {{"H02-00", "Control mode", "1", ""}},
                  {{"H06-02", "Speed source", "0", ""}},
                  {{"H08-00", "Speed loop gain", "25.0", "Hz"}},
                  {{"H0B-00", "Monitor item", "15", ""}}});
  list->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES);
  list->SetItemHeight(22);
  list->SetColumnBkColor(2, 0xF8F0E8);
  // The row comes first, then the column, both from 0: this is the value of H06-02, in a column
  // that has a colour of its own. The text colour at (4, 2) likewise marks the 25.0 of H08-00 in
  // red.
  list->SetCellBkColor(3, 2, 0xC8F0FF);
  list->SetColumnTextColor(0, 0x694530);
  list->SetCellTextColor(4, 2, 0x0000C0);
  list->SetCheck(0, TRUE);
  list->SetCheck(2, TRUE);
  // Row 1 is selected but not checked, while rows 0 and 2 are checked but not selected, so the two
  // marks can be told apart.
  list->SetItemSelected(1, true);

  Heading(page, "CZelkListBox", x0, y0 + 202);
  auto* box = new CZelkListBox(page, 0);
  box->setGeometry(x0, y0 + 222, 250, 110);
  box->m_skin.m_clrBack[SKIN_NORMAL] = 0xF3EEEA;
  for (const char* t : {"COM1  115200  8-N-2", "COM3  57600  8-E-1", "TCP 192.168.1.20:502", "USB panel"})
    box->AddString(t);
  // Picks the third entry, so the strings have to be in the box first.
  box->SetCurSel(2);
  Heading(page, "CZelkLinkCtrl", x0 + 270, y0 + 202);
  auto* link = new CZelkLinkCtrl(page, 0, "Open <a>the user manual</a>");
  link->setGeometry(x0 + 270, y0 + 222, 250, 22);
}

void AddTabAndTree(QWidget* page, int x0, int y0) {
  Heading(page, "CZelkTabCtrl", x0, y0);
  auto* tabs = new CZelkTabCtrl(page, 0);
  tabs->setGeometry(x0, y0 + 22, 300, 110);
  for (const char* label : {"Basic", "Gain", "Motor"}) {
    // Each page is a child of the tab control and holds one static that names it.
    auto* pg = new QWidget(tabs);
    auto* s = new CZelkStatic(pg, 0, QString("Page \"%1\"").arg(label));
    s->setGeometry(10, 10, 200, 20);
    tabs->AddTabInfo(label, label, pg);
  }
  // Comes after all three pages have been handed over, and the choice of tab 1, "Gain", comes
  // after that.
  tabs->AddTabs();
  tabs->setCurrentIndex(1);

  Heading(page, "CTreeCtrlEx: three codes selected", x0 + 320, y0);
  auto* tree = new CTreeCtrlEx(page, 0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
  tree->setGeometry(x0 + 320, y0 + 22, 300, 200);
  tree->SetBkColor(0xFFFFFF);
  tree->SetTextColor(0x694530);
  tree->SetLineColor(0x737373);
  // Without a parent argument an item becomes a root. Handles are kept just for the items that are
  // used again below.
  HTREEITEM g0 = tree->InsertItem("H00 Motor parameters");
  HTREEITEM a = tree->InsertItem("H00-00 Motor number", g0);
  tree->InsertItem("H00-02 Rated speed", g0);
  HTREEITEM c = tree->InsertItem("H00-05 Rated current", g0);
  HTREEITEM g1 = tree->InsertItem("H02 Basic control");
  HTREEITEM d = tree->InsertItem("H02-00 Control mode", g1);
  tree->InsertItem("H02-02 Rotation direction", g1);
  HTREEITEM g2 = tree->InsertItem("H08 Gain parameters");
  tree->InsertItem("H08-00 Speed loop gain", g2);
  // Opens the two groups that hold the selected codes; H08 stays closed, so both looks of a group
  // are shown.
  tree->Expand(g0, TVE_EXPAND);
  tree->Expand(g1, TVE_EXPAND);
  // A plain click selects one code and the clicks with Ctrl add to it. The plain one therefore has
  // to come first.
  tree->ClickSelect(a, 0, QPoint());
  tree->ClickSelect(c, MK_CONTROL, QPoint());
  tree->ClickSelect(d, MK_CONTROL, QPoint());
  page->setFocusProxy(tree);  // focused, the selection shows in the highlight colour
}

void AddDialogs(QWidget* page, int x0, int y0) {
  Heading(page, "CZelkDialog (caption, frame, close button 0x2000) and CZelkDialogFlat", x0, y0);
  auto* dlg = new CZelkDialog(page);
  // A dialog is a window of its own by default. The flags are changed before the geometry, which
  // is then relative to the page.
  dlg->setWindowFlags(Qt::Widget);  // shown inside the gallery
  dlg->setGeometry(x0, y0 + 22, 360, 160);
  dlg->m_strTitle = "Communication settings";
  dlg->m_hIcon =
      QPixmap::fromImage(Picture(28, 28, QColor(0xFF, 0xFF, 0xFF), QColor(0xC9, 0xDD, 0xF5), QColor(0x2C, 0x51, 0xB7)));
  auto* close = new StateButton(dlg, 0, "X");
  // 24 px wide from x 326, it ends 10 px short of the dialog's right edge.
  close->setGeometry(360 - 34, 8, 24, 24);
  close->SetShape(7);
  close->m_nBrushMode = 1;
  close->m_skin.m_clrBack[SKIN_NORMAL] = 0xD88E35;
  close->m_skin.m_clrBorder[SKIN_NORMAL] = 0xEDF5F5;
  close->m_skin.m_clrText[SKIN_NORMAL] = 0xFFFFFF;
  // Equal ends turn the gradient into one flat colour, the same as the skin's background.
  close->m_clrGradientFrom = close->m_clrGradientTo = 0xD88E35;
  auto* label = new CZelkStatic(dlg, 0, "Port");
  label->setGeometry(20, 60, 60, 20);
  auto* port = new CZelkComboBox(dlg, 0);
  port->setGeometry(90, 58, 140, 22);
  port->addItem("COM3");
  auto* ok = new StateButton(dlg, 0, "OK");
  ok->setGeometry(240, 110, 90, 26);
  ok->SetBlueStyle();
  // Called once the title, the icon and the child controls are in place.
  dlg->Create();

  auto* flat = new CZelkDialogFlat(page);
  flat->setWindowFlags(Qt::Widget);
  flat->setGeometry(x0 + 380, y0 + 22, 160, 160);
  auto* fl = new CZelkStatic(flat, 0, "A flat page with a white double-buffered background.");
  fl->setGeometry(10, 10, 140, 60);
  flat->Create();
}

void AddGradients(QWidget* page, int x0, int y0) {
  Heading(page, "Two-colour gradients: vertical, horizontal, partial (fraction 0.6)", x0, y0);
  auto* l = new QLabel(page);
  QImage img(540, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  // Three strips of 170 px with gaps of 15 px: 0, 185 and 370, the last ending at the image's 540
  // px. The second and third use the same colours, so they differ by the fraction alone.
  DrawGradientV(p, QRect(0, 0, 170, 40), 0xD4892E, 0xC56B1F, 1.0f);
  DrawGradientH(p, QRect(185, 0, 170, 40), 0xDCDCDC, 0x701919, 1.0f);
  DrawGradientH(p, QRect(370, 0, 170, 40), 0xDCDCDC, 0x701919, 0.6f);
  // The painter has to let go of the image before it is turned into a pixmap.
  p.end();
  l->setPixmap(QPixmap::fromImage(img));
  l->setGeometry(x0, y0 + 22, 540, 40);
}

}  // namespace

// Returns the page without showing it. A parent, if given, owns it; with a null parent it is a
// window of its own and the caller has to delete it.
QWidget* BuildSkinGallery(QWidget* parent) {
  auto* page = new GalleryPage(parent);
  page->setWindowTitle("Skinned controls");
  page->resize(kGalleryWidth, kGalleryHeight);
  AddButtons(page, 16, 12);
  AddTextControls(page, 16, 240);
  AddTransparentBand(page, 16, 450);
  AddSkinButtons(page, 16, 540);
  AddGradients(page, 16, 640);
  AddButtonStates(page, 16, 716);
  AddLists(page, 640, 12);
  // Starts further left than the other groups on this side because the tree needs the width. The
  // gradient band opposite ends at x 16 + 520 = 536, which leaves 24 px between them.
  AddTabAndTree(page, 560, 380);
  AddDialogs(page, 640, 620);
  return page;
}
