/*
 * Draws the small controls of a drive tile: a label that shrinks or wraps its text to fit, a line
 * edit that reports focus changes, and a picture button with an online and an offline look. The
 * label decides in Fit() what to show and paintEvent() only draws that result, so a change of
 * text, font or size has to go through Fit() first. The edit and the button tell their parent
 * widget what happened by posted messages that lead back to their id.
 */
#include "drivehome/tilecontrols.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <algorithm>

#include "drivehome/drivehomemsgs.h"
#include "win/paths.h"
#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/messages.h"

namespace {

// LOGFONT of a new CAutoFont: 12 px characters, regular, proof quality, variable pitch, swiss.
constexpr LONG kAutoFontHeight = -12;
constexpr BYTE kProofQuality = 2;
constexpr BYTE kVariablePitch = 2;

// The load's result is not looked at; a button whose normal picture stays null draws a plain frame
// instead.
QImage LoadPicture(const QString& file) {
  QImage image;
  LoadBitmapFile(file, &image);
  return image;
}

}  // namespace

namespace drivehome {
QString IconFile(const QString& name) { return win::ProgramFolder() + QStringLiteral("icon/470/") + name; }
}  // namespace drivehome

// ---- CAutoFont -------------------------------------------------------------------------------

CAutoFont::CAutoFont(const QString& face) {
  m_lf.lfHeight = kAutoFontHeight;
  m_lf.lfWeight = FW_NORMAL;
  m_lf.lfCharSet = DEFAULT_CHARSET;
  m_lf.lfQuality = kProofQuality;
  m_lf.lfPitchAndFamily = kVariablePitch | FF_SWISS;
  m_lf.lfFaceName = face;
  Remake();
}

// m_font is built from m_lf as it stands now, which is why SetFont calls this once, after its last
// setter.
void CAutoFont::Remake() { m_font = CreateFontIndirect(m_lf); }

// ---- CMyLabel --------------------------------------------------------------------------------

CMyLabel::CMyLabel(QWidget* parent, int id) : CZelkStatic(parent, id) { Fit(); }

CMyLabel::~CMyLabel() = default;

void CMyLabel::SetText(const QString& text) {
  if (text == m_strText) return;
  m_strText = text;
  Fit();
  update();
}

void CMyLabel::SetFont(const QString& face, int height, int width, bool bold, bool italic) {
  m_pFont = std::make_unique<CAutoFont>(face);
  m_pFont->SetHeight(height);
  m_pFont->SetWidth(width);
  m_pFont->SetBold(bold);
  m_pFont->SetItalic(italic);
  m_pFont->Remake();
  Fit();
  update();
}

void CMyLabel::resizeEvent(QResizeEvent* e) {
  CZelkStatic::resizeEvent(e);
  Fit();
}

void CMyLabel::changeEvent(QEvent* e) {
  CZelkStatic::changeEvent(e);
  // A label without a font of its own draws in the window's font.
  if (e->type() == QEvent::FontChange) Fit();
}

namespace {
// The ink of `lines` in `f`, relative to the base line: from the highest
// stroke to the lowest of them all.
QRect InkOf(const QFontMetrics& fm, const QStringList& lines) {
  QRect ink;
  for (const QString& line : lines) ink = ink.united(fm.tightBoundingRect(line));
  return ink;
}
}  // namespace

// Distance between two base lines: the ink height of all lines together plus one blank pixel row,
// so 11 px of ink give a pitch of 12.
int CMyLabel::LinePitch(const QFont& font, const QStringList& lines) {
  return InkOf(QFontMetrics(font), lines).height() + 1;
}

// Tries the own font on one line, then smaller sizes on one line, then two lines from the full
// size down, and last an elided line; the first that fits is kept for paintEvent(). The tooltip
// carries the full text whenever the own size was too wide.
void CMyLabel::Fit() {
  const QFont own = m_pFont ? m_pFont->Font() : font();
  const int room = width();
  const auto fitsOneLine = [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(m_strText) <= room; };
  const auto sized = [&](int pixels) {
    QFont f = own;
    f.setPixelSize(pixels);
    return f;
  };
  // A font set in points reports a pixel size of -1, so its line height serves as the size to
  // count down from.
  const int ownPixels = own.pixelSize() > 0 ? own.pixelSize() : QFontMetrics(own).height();
  shownFont_ = own;
  shownText_ = m_strText;
  bool whole = true;
  if (!fitsOneLine(own)) {
    whole = false;
    bool found = false;
    // Smaller, on one line.
    for (int px = ownPixels - 1; px >= kMinOneLinePixels && !found; --px) {
      if (!fitsOneLine(sized(px))) continue;
      shownFont_ = sized(px);
      found = true;
    }
    // On two lines, broken at the blank that leaves the narrower widest line.
    const QString text = m_strText;
    for (int px = ownPixels; px >= kMinTwoLinePixels && !found; --px) {
      const QFont f = sized(px);
      const QFontMetrics fm(f);
      int best = -1, bestWidth = 0;
      for (int i = text.indexOf(' '); i > 0; i = text.indexOf(' ', i + 1)) {
        const int w = std::max(fm.horizontalAdvance(text.left(i)), fm.horizontalAdvance(text.mid(i + 1)));
        if (best < 0 || w < bestWidth) {
          best = i;
          bestWidth = w;
        }
      }
      if (best < 0 || bestWidth > room) continue;
      const QStringList lines = {text.left(best), text.mid(best + 1)};
      // Two lines take two pitches less the gap below the last one: a pitch of 12 needs 23 px of
      // height.
      if (2 * LinePitch(f, lines) - 1 > height()) continue;
      shownFont_ = f;
      shownText_ = lines.join('\n');
      found = true;
    }
    // Cut off, in the smallest size.
    if (!found) {
      shownFont_ = sized(kMinOneLinePixels);
      shownText_ = QFontMetrics(shownFont_).elidedText(text, Qt::ElideRight, room);
    }
  }
  const QString tip = whole ? QString() : m_strText;
  if (toolTip() != tip) setToolTip(tip);
}

void CMyLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect rc = rect();
  if (!m_bTransparent) p.fillRect(rc, win::ToQColor(m_clrBack));
  p.setFont(shownFont_);
  p.setPen(win::ToQColor(m_clrText));
  const QFontMetrics fm(p.font());
  const QStringList lines = shownText_.split('\n');
  if (lines.size() == 1) {
    const int y = (rc.height() - fm.height()) / 2;
    p.drawText(QRect(0, y, rc.width(), fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shownText_);
    return;
  }
  // Two lines: the ink of both, one pixel apart, centred in the label.
  const QRect ink = InkOf(fm, lines);
  // With 11 px of ink whose top is at -10 the pitch is 12 and the block 23 px; in a label 30 px
  // high the first base line is (30 - 23) / 2 + 10 = 13 and the second 25.
  const int pitch = ink.height() + 1;
  int base = (rc.height() - (pitch * static_cast<int>(lines.size()) - 1)) / 2 - ink.top();
  for (const QString& line : lines) {
    p.drawText(QPoint(0, base), line);
    base += pitch;
  }
}

// ---- CMyModEdit ------------------------------------------------------------------------------

CMyModEdit::CMyModEdit(QWidget* parent, int id)
    : QLineEdit(parent),
      m_clrText(win::ToColorRef(palette().color(QPalette::Text))),
      m_clrBack(win::ToColorRef(palette().color(QPalette::Base))),
      id_(id) {
  setFrame(false);
  setFont(win::MakeFont(win::PointsToHeight(9), FW_NORMAL, QStringLiteral("幼圆")));
  ApplyColours();
}

void CMyModEdit::SetLogFont(const LOGFONT& lf) {
  setFont(CreateFontIndirect(lf));
  update();
}

void CMyModEdit::ApplyColours() {
  QPalette pal = palette();
  pal.setColor(QPalette::Text, win::ToQColor(m_clrText));
  pal.setColor(QPalette::Base, win::ToQColor(m_clrBack));
  setPalette(pal);
  update();
}

void CMyModEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  PostMessage(parentWidget(), WM_DRIVEHOME_EDIT_SETFOCUS, static_cast<WPARAM>(id_), 0);
}

void CMyModEdit::focusOutEvent(QFocusEvent* e) {
  PostMessage(parentWidget(), WM_DRIVEHOME_EDIT_KILLFOCUS, static_cast<WPARAM>(id_), 0);
  QLineEdit::focusOutEvent(e);
}

// ---- CMySkinBtn ------------------------------------------------------------------------------

CMySkinBtn::CMySkinBtn(QWidget* parent, int id) : CSkinBtn(parent, id), id_(id) {
  notice_.id = id;
  // The message carries the address of notice_, not a copy, so the button has to be alive when the
  // parent handles it, and a later press shows through in it.
  connect(this, &QAbstractButton::clicked, this, [this] {
    notice_.id = id_;
    PostMessage(parentWidget(), WM_DRIVEHOME_BTN_CLICK, reinterpret_cast<WPARAM>(&notice_), 0);
  });
}

// Loading a set also shows it. Clearing shown_ keeps ShowSet() from returning early with the old
// pictures; when both sets are loaded, the later one is on show until ShowSet() chooses.
void CMySkinBtn::SetOnlineBitmaps(const QString& normal, const QString& other) {
  online_[0] = LoadPicture(normal);
  for (int i = 1; i < 4; ++i) online_[i] = LoadPicture(other);
  shown_ = false;
  ShowSet(true);
}

void CMySkinBtn::SetOfflineBitmaps(const QString& file) {
  for (QImage& image : offline_) image = LoadPicture(file);
  shown_ = false;
  ShowSet(false);
}

void CMySkinBtn::ShowSet(bool online) {
  if (shown_ && showsOnline_ == online) return;  // the look stands: nothing to repaint
  shown_ = true;
  const QImage* set = online ? online_ : offline_;
  m_bmpNormal = set[0];
  m_bmpHover = set[1];
  m_bmpDown = set[2];
  m_bmpDisabled = set[3];
  showsOnline_ = online;
  update();
}

void CMySkinBtn::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    // The menu opens on the press, as the tile's pictures always did.
    notice_ = {id_, e->position().toPoint().x(), e->position().toPoint().y()};
    PostMessage(parentWidget(), WM_DRIVEHOME_BTN_RCLICK, reinterpret_cast<WPARAM>(&notice_), 0);
    e->accept();
    return;
  }
  CSkinBtn::mousePressEvent(e);
}

void CMySkinBtn::paintEvent(QPaintEvent* e) {
  if (!m_bmpNormal.isNull()) {
    CSkinBtn::paintEvent(e);
    return;
  }
  // No picture installed: a frame shows where the button is.
  QPainter p(this);
  p.fillRect(rect(), QColor(0xF4, 0xF6, 0xF9));
  p.setPen(QColor(0x90, 0x9C, 0xAB));
  // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, so it is made
  // one smaller to stay inside the button.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
