// The small controls of the device main interface and its module tiles:
//
//   CAutoFont    a font made from a LOGFONT of a face (height -12, weight 400)
//   CMyLabel     an owner-painted label over CZelkStatic: its background
//                colour (or transparent), its text at x = 0, centred
//                vertically, in its text colour and font; a text wider
//                than the label is drawn smaller (down to a legible size),
//                then on two lines, and only then cut with an ellipsis;
//                whenever it is not drawn whole in the label's own font the
//                label's tool tip holds the full text
//   CMyModEdit   the module-name edit: posts WM_DRIVEHOME_EDIT_SETFOCUS and
//                WM_DRIVEHOME_EDIT_KILLFOCUS with its id to its parent
//   CMySkinBtn   a CSkinBtn that posts WM_DRIVEHOME_BTN_CLICK on a click and
//                WM_DRIVEHOME_BTN_RCLICK on a right-button press (the record
//                {id, x, y} it owns, overwritten at each notice), and keeps
//                two picture sets, the module's online and offline look; a
//                button without a picture draws a frame
//
// Everything on the user-interface thread.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <memory>

#include "win/types.h"
#include "winui/fonts.h"
#include "zelkcontrols/skinbtn.h"
#include "zelkcontrols/zelkstatic.h"

class CAutoFont {
 public:
  explicit CAutoFont(const QString& face);
  void SetHeight(LONG height) { m_lf.lfHeight = height; }
  void SetWidth(LONG width) { m_lf.lfWidth = width; }
  void SetBold(bool bold) { m_lf.lfWeight = bold ? FW_BOLD : FW_NORMAL; }
  void SetItalic(bool italic) { m_lf.lfItalic = italic ? 1 : 0; }
  // Makes the font again from the LOGFONT.
  void Remake();
  const QFont& Font() const { return m_font; }
  const LOGFONT& LogFont() const { return m_lf; }

 private:
  LOGFONT m_lf;
  QFont m_font;
};

class CMyLabel : public CZelkStatic {
 public:
  explicit CMyLabel(QWidget* parent = nullptr, int id = 0);
  ~CMyLabel() override;

  // Replaces the text (and repaints).
  void SetText(const QString& text);
  QString Text() const { return m_strText; }
  // A new font of the face with that height, width, weight and slant.
  void SetFont(const QString& face, int height, int width, bool bold, bool italic);
  const CAutoFont* Font() const { return m_pFont.get(); }
  // What the paint draws: the font, and the text with a line break where it
  // is drawn on two lines (an ellipsis where even that does not fit).
  const QFont& ShownFont() const { return shownFont_; }
  const QString& ShownText() const { return shownText_; }
  // The smallest sizes a text is drawn in (pixels): on one line, on two.
  static constexpr int kMinOneLinePixels = 9;
  static constexpr int kMinTwoLinePixels = 9;
  // The step from line to line of text drawn on several lines: the height
  // of their ink and one pixel between.
  static int LinePitch(const QFont& font, const QStringList& lines);

  COLORREF m_clrBack = RGB(232, 232, 232);
  COLORREF m_clrText = RGB(0, 232, 232);
  bool m_bTransparent = false;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // Chooses the shown font and text for the label's size, and the tool tip.
  void Fit();

  QString m_strText;
  std::unique_ptr<CAutoFont> m_pFont;
  QFont shownFont_;
  QString shownText_;
};

class CMyModEdit : public QLineEdit {
 public:
  CMyModEdit(QWidget* parent, int id);
  int Id() const { return id_; }
  void SetLogFont(const LOGFONT& lf);
  // Applies the colours below.
  void ApplyColours();

  COLORREF m_clrText;
  COLORREF m_clrBack;

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  int id_;
};

// The record a CMySkinBtn hands with its notices.
struct tagBtnNotify {
  int id = 0;
  int x = 0;
  int y = 0;
};

class CMySkinBtn : public CSkinBtn {
 public:
  CMySkinBtn(QWidget* parent, int id);

  // Online set: `normal` for the normal look, `other` for hover, pressed and disabled.
  void SetOnlineBitmaps(const QString& normal, const QString& other);
  // Offline set: all four looks from `file`.
  void SetOfflineBitmaps(const QString& file);
  // Shows the online or the offline set.
  void ShowSet(bool online);
  bool ShowsOnline() const { return showsOnline_; }
  int Id() const { return id_; }
  const tagBtnNotify& Notice() const { return notice_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  int id_;
  tagBtnNotify notice_;
  QImage online_[4];
  QImage offline_[4];
  bool showsOnline_ = false;
  bool shown_ = false;
};

namespace drivehome {
// A picture of the 470 folder of the icons ("pc.bmp" -> <program folder>/icon/470/pc.bmp).
QString IconFile(const QString& name);
}  // namespace drivehome
