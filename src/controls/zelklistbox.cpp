/*
 * A list box whose rows are drawn by its own delegate, with colours and font taken from m_skin.
 * The delegate asks the box for RowBackColor and RowTextColor on each paint, so a skin change
 * needs only a repaint, while a font change also needs a new layout because the row height comes
 * from the font.
 */
#include "zelkcontrols/zelklistbox.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/drawtext.h"
#include "winui/fonts.h"
#include "winui/gdi.h"

namespace {
constexpr int kTextIndent = 5;  // px
constexpr int kListFontHeight = 20;
constexpr int kListBoxRowPadding = 4;  // px above and below a row's text
constexpr const char* kListBoxFace = "Microsoft Sans Serif";

class CListBoxDelegate : public QStyledItemDelegate {
 public:
  explicit CListBoxDelegate(CZelkListBox* box) : QStyledItemDelegate(box), box_(box) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // Uniform item sizes are switched on, so this must give the same height for each row; it
    // depends on the font alone.
    return QSize(box_->viewport()->width(), QFontMetrics(box_->m_skin.m_font).height() + kListBoxRowPadding);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QRect rc = option.rect;
    p->save();
    p->fillRect(rc, win::ToQColor(box_->RowBackColor(index.row(), selected)));
    // The frame marks the current row only while the box itself has the keyboard focus.
    if ((option.state & QStyle::State_HasFocus) && box_->hasFocus()) FrameRect(*p, rc, CZelkListBox::kFocusFrame);
    p->setFont(box_->m_skin.m_font);
    p->setPen(win::ToQColor(box_->RowTextColor(selected)));
    QRect text = rc.adjusted(kTextIndent, 0, 0, 0);
    DrawText(*p, index.data(Qt::DisplayRole).toString(), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    p->restore();
  }

 private:
  CZelkListBox* box_;
};
}  // namespace

CZelkListBox::CZelkListBox(QWidget* parent, int id) : QListWidget(parent) {
  SetDlgCtrlID(this, id);
  setItemDelegate(new CListBoxDelegate(this));
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setUniformItemSizes(true);
}

int CZelkListBox::AddString(const QString& text) {
  addItem(text);
  // The new row went to the end, so its index is the new count less one.
  return count() - 1;
}

QString CZelkListBox::GetText(int row) const {
  // item() gives null for a row outside the list, which becomes an empty string here.
  const QListWidgetItem* it = item(row);
  return it ? it->text() : QString();
}

int CZelkListBox::GetCurSel() const { return currentRow(); }

void CZelkListBox::SetCurSel(int row) { setCurrentRow(row); }

void CZelkListBox::SetTextFont(const QString& face) {
  m_skin.SetFont(kListFontHeight, FW_THIN, face.isEmpty() ? QString(kListBoxFace) : face);
  // Rows are measured from the font, so the old heights would stay without a new layout.
  doItemsLayout();
  viewport()->update();
}

COLORREF CZelkListBox::RowBackColor(int row, bool selected) const {
  if (selected) return GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF back = m_skin.m_clrBack[SKIN_NORMAL];
  // Even rows take the shifted shade and odd rows the plain one, so rows 0 and 2 differ from 1 and
  // 3.
  return row % 2 == 0 ? AdjustColor(back, m_nShadeOffset, m_nShadeOffset, m_nShadeOffset) : back;
}

COLORREF CZelkListBox::RowTextColor(bool selected) const {
  return selected ? m_skin.m_clrText[SKIN_PRESSED] : m_skin.m_clrText[SKIN_NORMAL];
}
