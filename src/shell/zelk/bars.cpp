/*
 * Builds the frame's tool bars, paints the panel behind the control dialog and draws the tool
 * bars' pictures. AddButton takes its picture from shell::ToolImage and stores the command id in
 * the action's data, where ButtonOf and ButtonIds read it back. The panel creates and initialises
 * its dialog in the constructor and then keeps it as large as itself. ToolImage passes one painter
 * to small drawing helpers that use fixed coordinates on a 24 by 24 canvas.
 */
#include "bars.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "controldialog.h"
#include "winui/colors.h"
#include "zelkcontrols/gradient.h"

// ---- CTyvMFCToolBar ------------------------------------------------------------------------------

CTyvMFCToolBar::CTyvMFCToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {
  setMovable(false);
  setFloatable(false);
  setAllowedAreas(Qt::TopToolBarArea);
  setIconSize(QSize(shell::kToolImageSize, shell::kToolImageSize));
  // With this policy a right click is not deferred to the parent; a QMainWindow would otherwise
  // offer its menu for hiding bars.
  setContextMenuPolicy(Qt::PreventContextMenu);
  setObjectName(title);
}

// Blanks around `text` are dropped from the label and only affect the button's width, so callers
// must pass the text untrimmed.
QAction* CTyvMFCToolBar::AddButton(int id, int image, const QString& text, const QString& tip, bool showText) {
  QAction* a = addAction(shell::ToolImage(image), text.trimmed());
  a->setData(id);
  a->setToolTip(tip.trimmed());
  a->setStatusTip(tip.trimmed());
  if (auto* b = qobject_cast<QToolButton*>(widgetForAction(a))) {
    b->setToolButtonStyle(showText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    // The number is decimal: id 0x3C01 gives "cmd15361".
    b->setObjectName(QStringLiteral("cmd%1").arg(id));
    // The padded texts of other languages keep the wide buttons wide.
    if (showText && text.size() > text.trimmed().size()) b->setMinimumWidth(b->sizeHint().width() + 12);
  }
  return a;
}

QAction* CTyvMFCToolBar::ButtonOf(int id) const {
  for (QAction* a : actions()) {
    // A separator's empty data also reads as 0, so without the first test id 0 would find a
    // separator. With duplicate ids the first button wins.
    if (!a->isSeparator() && a->data().toInt() == id) return a;
  }
  return nullptr;
}

std::vector<int> CTyvMFCToolBar::ButtonIds() const {
  std::vector<int> ids;
  for (QAction* a : actions()) ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
  return ids;
}

void CTyvMFCToolBar::RemoveAllButtons() {
  // Works on a copy of the list, because removeAction changes the bar's own list during the loop.
  const QList<QAction*> all = actions();
  for (QAction* a : all) {
    removeAction(a);
    // Actions made by addAction belong to the bar and are deleted; those with another parent are
    // only taken off. The deletion is deferred so that a button's own triggered signal can still
    // finish.
    if (a->parent() == this) a->deleteLater();
  }
}

void CTyvMFCToolBar::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

// ---- CControlPanel -------------------------------------------------------------------------------

CControlPanel::CControlPanel(QWidget* parent) : QWidget(parent) {
  // A child widget, so Qt deletes it together with the panel.
  dialog_ = new CControlDialog(this);
  dialog_->OnInitDialog();
  // Qt no longer clears the background, so paintEvent has to cover the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CControlPanel::SetColors(COLORREF from, COLORREF to) {
  from_ = from;
  to_ = to;
  update();
}

void CControlPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // From the start colour at the bottom edge to the end colour at the top.
  DrawGradientV(p, rect(), to_, from_);
}

// The panel has no layout; the dialog follows its size only through this call.
void CControlPanel::resizeEvent(QResizeEvent*) { dialog_->setGeometry(rect()); }

// ---- the image strip ---------------------------------------------------------------------------------

namespace shell {

namespace {

// These numbers are the `index` values ToolImage accepts, so renumbering changes the pictures of
// existing buttons. The gaps, such as 3 or 12, fall to its default case.
enum Image {
  kImgNew = 0,
  kImgOpen = 1,
  kImgLine = 2,
  kImgSettings = 5,
  kImgConnect = 10,
  kImgDisconnect = 11,
  kImgPin = 15,
  kImgHome = 16,
  kImgSaveAs = 17,
  kImgLoader = 18,
};

const QColor kInk(0x2B, 0x3A, 0x4A);
const QColor kBlue(0x1F, 0x6B, 0xC5);
const QColor kGreen(0x2E, 0x8B, 0x57);
const QColor kRed(0xC0, 0x39, 0x2B);
const QColor kAmber(0xE0, 0x9A, 0x2B);

// Offsets are fixed, not scaled: for the rectangle (4, 2, 13, 18) the text rules lie at y 10, 13
// and 16, above the bottom edge at 20.
void Document(QPainter& p, const QRectF& r) {
  QPainterPath page;
  page.moveTo(r.left(), r.top());
  page.lineTo(r.right() - 5, r.top());
  page.lineTo(r.right(), r.top() + 5);
  page.lineTo(r.right(), r.bottom());
  page.lineTo(r.left(), r.bottom());
  page.closeSubpath();
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(Qt::white);
  p.drawPath(page);
  p.drawLine(QPointF(r.right() - 5, r.top()), QPointF(r.right() - 5, r.top() + 5));
  p.drawLine(QPointF(r.right() - 5, r.top() + 5), QPointF(r.right(), r.top() + 5));
  p.setPen(QPen(QColor(0x9A, 0xA8, 0xB6), 1));
  for (int i = 0; i < 3; ++i)
    p.drawLine(QPointF(r.left() + 3, r.top() + 8 + 3 * i), QPointF(r.right() - 3, r.top() + 8 + 3 * i));
}

void Plus(QPainter& p, QPointF c, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(c, 5.5, 5.5);
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(c + QPointF(-3, 0), c + QPointF(3, 0));
  p.drawLine(c + QPointF(0, -3), c + QPointF(0, 3));
}

void Folder(QPainter& p) {
  p.setPen(QPen(QColor(0xA8, 0x6B, 0x10), 1.2));
  p.setBrush(QColor(0xF4, 0xC2, 0x4E));
  QPainterPath back;
  back.moveTo(2, 6);
  back.lineTo(9, 6);
  back.lineTo(11, 8);
  back.lineTo(21, 8);
  back.lineTo(21, 20);
  back.lineTo(2, 20);
  back.closeSubpath();
  p.drawPath(back);
  // The lighter front is slanted and must come after the back, which it partly covers.
  p.setBrush(QColor(0xF9, 0xD8, 0x7A));
  QPolygonF front({QPointF(5, 11), QPointF(23, 11), QPointF(20, 20), QPointF(2, 20)});
  p.drawPolygon(front);
}

void Gear(QPainter& p) {
  QPainterPath gear;
  const QPointF c(12, 12);
  constexpr int kTeeth = 8;
  // Sixteen points, 22.5 degrees apart, alternate between radius 10 and 7: point 0 is the tip (22,
  // 12), point 1 the notch after it.
  for (int i = 0; i < kTeeth * 2; ++i) {
    const double a = i * M_PI / kTeeth;
    const double r = i % 2 ? 7.0 : 10.0;
    const QPointF pt = c + QPointF(r * std::cos(a), r * std::sin(a));
    if (i == 0) gear.moveTo(pt);
    else gear.lineTo(pt);
  }
  gear.closeSubpath();
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(0x8A, 0x97, 0xA6));
  p.drawPath(gear);
  p.setBrush(Qt::white);
  p.drawEllipse(c, 3.2, 3.2);
}

void Plug(QPainter& p, const QColor& colour, bool broken) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Two chain links, apart when the link is broken.
  const double gap = broken ? 2.5 : 0;
  // The links are drawn along a horizontal axis around the origin, then moved to the centre and
  // tilted to run from lower left to upper right.
  p.save();
  p.translate(12, 12);
  p.rotate(-45);
  // Unbroken, the links span -10 to 0 and 0 to 10 and touch; broken, they end at -2.5 and 2.5,
  // leaving 5 units open.
  p.drawRoundedRect(QRectF(-10 - gap, -3.5, 10, 7), 3.5, 3.5);
  p.drawRoundedRect(QRectF(0 + gap, -3.5, 10, 7), 3.5, 3.5);
  if (!broken) p.drawLine(QPointF(-4, 0), QPointF(4, 0));
  p.restore();
  if (broken) {
    // After restore() these are plain canvas coordinates again; the two ticks lie on the diagonal
    // across the chain.
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(7, 7));
    p.drawLine(QPointF(17, 17), QPointF(20, 20));
  }
}

void Line(QPainter& p) {
  // Two stations on one cable.
  p.setPen(QPen(kInk, 1.6));
  p.drawLine(QPointF(2, 18), QPointF(22, 18));
  for (double x : {6.0, 18.0}) {
    p.drawLine(QPointF(x, 18), QPointF(x, 13));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(x - 4.5, 4, 9, 9), 1.5, 1.5);
    p.setPen(QPen(Qt::white, 1.2));
    p.drawLine(QPointF(x - 2, 8.5), QPointF(x + 2, 8.5));
    // Back to ink, or the second station's stem and outline would be drawn in white.
    p.setPen(QPen(kInk, 1.6));
  }
}

void Pin(QPainter& p) {
  p.save();
  p.translate(12, 12);
  // Turns clockwise, so the needle's tip (0, 11) ends near (5.7, 21) on the canvas.
  p.rotate(35);
  p.setPen(QPen(kInk, 1.1));
  p.setBrush(kRed);
  p.drawRoundedRect(QRectF(-4, -10, 8, 4), 1, 1);
  p.setBrush(QColor(0xE5, 0x5B, 0x4B));
  p.drawRect(QRectF(-2.5, -6, 5, 7));
  p.drawRoundedRect(QRectF(-6, 1, 12, 3), 1, 1);
  p.setPen(QPen(kInk, 1.4));
  p.drawLine(QPointF(0, 4), QPointF(0, 11));
  p.restore();
}

void Home(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(0xF4, 0xF1, 0xEA));
  p.drawRect(QRectF(5, 11, 14, 10));
  p.setBrush(kRed);
  // The eaves at y 12 overlap the wall's top edge at 11, so the roof is drawn after the wall.
  QPolygonF roof({QPointF(2, 12), QPointF(12, 3), QPointF(22, 12)});
  p.drawPolygon(roof);
  p.setBrush(kBlue);
  p.drawRect(QRectF(10, 14, 4, 7));
}

void Disk(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kBlue);
  p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(7, 3, 10, 6));
  p.setBrush(QColor(0xDD, 0xE6, 0xF0));
  p.drawRect(QRectF(6, 13, 12, 8));
  // The arrow comes last because its tip at x 22 crosses the disk's right edge at 21.
  p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(16, 17), QPointF(22, 17));
  p.drawLine(QPointF(19, 14), QPointF(22, 17));
  p.drawLine(QPointF(19, 20), QPointF(22, 17));
}

void Loader(QPainter& p) {
  // A chip with a download arrow: the firmware loader.
  p.setPen(QPen(kInk, 1.1));
  // Four pins per side, at x 7, 10.3, 13.6 and 16.9, end exactly on the chip's edges at y 6 and
  // 18.
  for (int i = 0; i < 4; ++i) {
    p.drawLine(QPointF(7 + 3.3 * i, 3), QPointF(7 + 3.3 * i, 6));
    p.drawLine(QPointF(7 + 3.3 * i, 18), QPointF(7 + 3.3 * i, 21));
  }
  p.setBrush(QColor(0x3C, 0x46, 0x52));
  p.drawRoundedRect(QRectF(4, 6, 16, 12), 1.5, 1.5);
  p.setPen(QPen(kAmber, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12, 8), QPointF(12, 15));
  p.drawLine(QPointF(9, 12.5), QPointF(12, 15.5));
  p.drawLine(QPointF(15, 12.5), QPointF(12, 15.5));
}

}  // namespace

QIcon ToolImage(int index) {
  constexpr int kScale = 2;  // drawn at twice the size for sharp edges on dense screens
  QPixmap pm(kToolImageSize * kScale, kToolImageSize * kScale);
  // Set before the painter opens, so the helpers count in 24 units while the pixmap has 48 pixels
  // a side.
  pm.setDevicePixelRatio(kScale);
  // A new pixmap's content is undefined until filled.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case kImgNew:
      Document(p, QRectF(4, 2, 13, 18));
      // Drawn after the page, whose lower right corner it covers.
      Plus(p, QPointF(17, 17), kGreen);
      break;
    case kImgOpen: Folder(p); break;
    case kImgLine: Line(p); break;
    case kImgSettings: Gear(p); break;
    case kImgConnect: Plug(p, kGreen, false); break;
    case kImgDisconnect: Plug(p, kRed, true); break;
    case kImgPin: Pin(p); break;
    case kImgHome: Home(p); break;
    case kImgSaveAs: Disk(p); break;
    case kImgLoader: Loader(p); break;
    // Also reached by -1, the preset nImage of a button entry.
    default:
      p.setPen(QPen(kInk, 1));
      p.setBrush(QColor(0xDD, 0xE6, 0xF0));
      p.drawRect(QRectF(4, 4, 16, 16));
      break;
  }
  // Ends painting before QIcon copies the pixmap.
  p.end();
  return QIcon(pm);
}

}  // namespace shell
