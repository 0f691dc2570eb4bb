// The small windows of the flying-saw and flying-shear pages:
//
//   CCurveWnd       the synchronous curve: slave position (red, left axis, mm)
//                   and speed (green, right axis, m/min and rpm) over the
//                   master length, on round scales, with an optional
//                   read-out that follows the mouse
//   CECamEdit       an edit that tells the page when an entry is finished
//                   (Enter, Esc, focus lost)
//   CHotSpotImage   a picture with numbered rectangular hot spots; a click
//                   in one records its number and tells the parent
//   CIconCheckBox   a check box drawn as one of two icons; it does not
//                   change itself: its owner sets what it shows
//
// and the pictures of the two machines, drawn with their labels inside the
// hot-spot rectangles in the current language.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <vector>

#include "shearsync/flycurve.h"
#include "win/msgids.h"
#include "winui/messages.h"

namespace shearsync {

constexpr int ID_FLY_TOGGLE_READOUT = 25300;

class CCurveWnd : public QWidget {
 public:
  static constexpr int kLeft = 50, kRight = 50, kTop = 30, kBottom = 30;
  CCurveWnd(QWidget* parent, int id);

  // Both lists copied and k kept; nothing happens when either list is empty.
  void SetCurves(const CurvePoints& position, const CurvePoints& speed, double k);
  const CurvePoints& Position() const { return position_; }
  const CurvePoints& Speed() const { return speed_; }
  double K() const { return k_; }
  bool ReadOut() const { return readOut_; }
  void SetReadOut(bool on);
  QPoint ReadOutPoint() const { return readOutPoint_; }
  QRect PlotRect() const;
  // The read-out's box for the point (empty when the read-out is not shown).
  QRect ReadOutBox() const;
  // The three read-out texts at the read-out point.
  QStringList ReadOutTexts() const;
  // Draws the window into `p` (the paint event and the benchmark).
  void Draw(QPainter& p) const;
  // The numbers of the three axes as drawn: each text with its box. The
  // boxes lie inside the window, hold their texts whole in the curve font,
  // and the master axis' numbers do not touch (every k-th grid line is
  // numbered when they would). Empty without curves.
  struct tagAxisLabel {
    QRect box;
    QString text;
    int axis = 0;  // 0 position (left), 1 speed (right), 2 master (below)
  };
  std::vector<tagAxisLabel> AxisLabels() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  double MasterAt(int px) const;
  // The background, grid, axis labels and titles: drawn again only when the
  // size, the scales, the master range or k change (a read-out's repaint,
  // or a curve on the same scales, reuses them).
  void DrawAxes(QPainter& p, const tagAxisScale& pos, const tagAxisScale& spd, double x0, double x1) const;
  std::vector<tagAxisLabel> LabelsFor(const tagAxisScale& pos, const tagAxisScale& spd, double x0, double x1) const;
  struct tagAxesKey {
    QSize size;
    double v[8] = {};
    bool operator==(const tagAxesKey& o) const;
  };
  mutable QImage axes_;
  mutable tagAxesKey axesKey_;
  CurvePoints position_;
  CurvePoints speed_;
  bool readOut_ = false;
  QPoint readOutPoint_{-1, -1};
  QString speedUnit_;
  double k_ = 0.0;
};

class CECamEdit : public QLineEdit {
 public:
  // `page`: the window that hears WM_FLY_VALUE_COMMIT.
  CECamEdit(QWidget* parent, int id, QWidget* page);

 protected:
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QWidget* page_;
};

class CHotSpotImage : public QWidget {
 public:
  CHotSpotImage(QWidget* parent, int id);
  void SetImage(const QImage& image);
  const QImage& Image() const { return image_; }
  void AddHotSpot(int number, const QRect& rect);
  void SetHighlight(int percent) { highlight_ = percent; }
  // The number of the hot spot last clicked (0 when the click hit none).
  int ClickedHotSpot() const { return clicked_; }
  int HotSpotAt(QPoint p) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  QImage image_;
  std::vector<std::pair<int, QRect>> spots_;
  int highlight_ = 82;
  int hover_ = 0;
  int clicked_ = 0;
};

class CIconCheckBox : public QWidget {
 public:
  CIconCheckBox(QWidget* parent, int id, const QString& text);
  bool Checked() const { return checked_; }
  void SetChecked(bool on);
  // Runs when a click completes inside the box (press and release on it).
  std::function<void()> OnClicked;
  static QImage IconImage(bool lit);  // 16 × 16: dark lamp, green lamp

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QString text_;
  bool checked_ = false;
  bool pressed_ = false;
};

enum class EMachine { Saw, Shear };
// The machine's picture (600 x 370) with the labels of the current language;
// the labels lie inside the hot-spot rectangles of the page.
QImage MachinePicture(EMachine machine);
// The hot spots of a machine: number and rectangle in picture pixels.
std::vector<std::pair<int, QRect>> MachineHotSpots(EMachine machine);
// The lamp pictures: 64 × 64, inactive blue, active yellow.
QImage LampImage(bool active);

}  // namespace shearsync
