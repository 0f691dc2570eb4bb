/*
 * Implements a click-counting picture button, a captioned drop-down with an integer behind each
 * entry, and a label with a palette of its own. The button turns each click into a new count, a
 * message posted to its target window and a repaint, and the count's parity picks the picture to
 * draw. The drop-down keeps its integers in a vector parallel to the list rows, so a row index
 * found in one is valid in the other. Entries have to be added before a selection is made, because
 * adding one clears the selection.
 */
#include "smallcontrols.h"

#include <QComboBox>
#include <QPainter>

#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"

CClickSwitchPicBtn::CClickSwitchPicBtn(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  // Click() does not emit clicked itself, so calling it directly counts once and this connection
  // cannot loop.
  connect(this, &QAbstractButton::clicked, this, [this] { Click(); });
}

void CClickSwitchPicBtn::LoadPictures(const QString& fileA, const QString& fileB) {
  if (!LoadBitmapFile(fileA, &pictureA_)) pictureA_ = QImage();
  if (!LoadBitmapFile(fileB, &pictureB_)) pictureB_ = QImage();
  update();
}

void CClickSwitchPicBtn::SetPictures(const QImage& a, const QImage& b) {
  pictureA_ = a;
  pictureB_ = b;
  update();
}

void CClickSwitchPicBtn::Click() {
  // The wrap value is even, so the alternation survives it: 9999 is odd and shows picture A, the
  // next click gives 0 and shows picture B.
  clicks_ = (clicks_ + 1) % kCountWrap;
  PostMessage(target_, WM_ZELK_TREE_SWITCH, 0, 0);
  update();
}

void CClickSwitchPicBtn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QImage& picture = ShowsPictureA() ? pictureA_ : pictureB_;
  if (!picture.isNull()) p.drawImage(rect(), picture);
}

CComplexCombox::CComplexCombox(QWidget* parent, const QRect& rect, int id) : QLabel(parent) {
  SetDlgCtrlID(this, id);
  // The window holds the dropped list's room below the box itself.
  const int w = rect.width();
  const int h = rect.height();
  setGeometry(rect.x(), rect.y(), w, h + kDropRoom);
  caption_ = new QLabel(QStringLiteral("test:"), this);
  SetDlgCtrlID(caption_, kCaptionId);
  caption_->setGeometry(1, 3, w - 1, h / 2 - 3);
  list_ = new QComboBox(this);
  SetDlgCtrlID(list_, kListId);
  // The list takes h - h / 2 so that an odd height loses no pixel: with h = 41 it starts at 20 and
  // is 21 high.
  list_->setGeometry(1, h / 2, w - 1, h - h / 2);
  if (parent) {
    caption_->setFont(parent->font());
    list_->setFont(parent->font());
  }
  show();
}

void CComplexCombox::SetCaption(const QString& text) { caption_->setText(text); }
QString CComplexCombox::Caption() const { return caption_->text(); }

void CComplexCombox::AddItem(const QString& text, int value) {
  list_->addItem(text);
  values_.push_back(value);
  // A QComboBox selects the first item put into an empty list by itself; resetting to -1 keeps
  // "nothing selected" distinct from "first entry selected".
  list_->setCurrentIndex(-1);
}

int CComplexCombox::SelectValue(int value) {
  for (size_t i = 0; i < values_.size(); ++i) {
    if (values_[i] == value) {
      list_->setCurrentIndex(static_cast<int>(i));
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool CComplexCombox::HasSelection() const {
  const int i = list_->currentIndex();
  return i >= 0 && i < static_cast<int>(values_.size());
}

int CComplexCombox::GetSelectedValue(int fallback) const {
  return HasSelection() ? values_[static_cast<size_t>(list_->currentIndex())] : fallback;
}

QString CComplexCombox::ItemText(int index) const { return list_->itemText(index); }

CStaX::CStaX(QWidget* parent, const QString& text) : QLabel(text, parent) {
  QPalette pal = palette();
  // The text colour comes from the member's default initialiser, which has already run when the
  // constructor body starts.
  pal.setColor(QPalette::WindowText, win::ToQColor(textColour_));
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);
}
