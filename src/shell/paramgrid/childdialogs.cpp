/*
 * Handles sizing, painting and keys for the parameter page's small windows. A pane passes its
 * rectangle to a layout callback on each resize. The legend derives its rectangles from the entry
 * index and fits them to font and widget size while painting. The question only stores what
 * SetTexts gives it, and OnInitDialog fills the controls, so SetTexts has to come first.
 */
#include "childdialogs.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"

namespace {
constexpr int kLegendStep = 20;  // pixels between legend entries
constexpr int kPromptId = 2040;
constexpr int kListId = 2041;
}  // namespace

CPaneDlg::CPaneDlg(QWidget* parent) : CDialog(parent) {
  // Makes the dialog an embedded child instead of a window of its own.
  setWindowFlags(Qt::Widget);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

void CPaneDlg::resizeEvent(QResizeEvent* e) {
  CDialog::resizeEvent(e);
  // Calling an empty std::function would throw. SetLayout does not run the callback; the next
  // resize does.
  if (layout_) layout_(rect());
}

void CPaneDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  CDialog::keyPressEvent(e);
}

CMarkColorDlg::CMarkColorDlg(std::vector<Entry> entries, QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)) {
  SetDlgCtrlID(this, 2004);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setFont(win::MakeFont(win::PointsToHeight(9), FW_NORMAL, QString::fromUtf8("宋体")));
}

QRect CMarkColorDlg::SwatchRect(int i, int top) {
  // QRect's corner points are inclusive, hence the -1: entry 0 covers x 2 to 18 and y 5 to 21,
  // entry 1 y 25 to 41.
  return QRect(QPoint(2, top + kLegendStep * i + 5), QPoint(19 - 1, top + kLegendStep * i + 22 - 1));
}

QRect CMarkColorDlg::TextRect(int i, int top) {
  return QRect(QPoint(21, top + kLegendStep * i + 7), QPoint(220 - 1, top + kLegendStep * i + 22 - 1));
}

QRect CMarkColorDlg::ShownTextRect(int i) const {
  QRect r = TextRect(i);
  r.setHeight(std::max(r.height(), fontMetrics().height()));
  // Moves the text up without shrinking it: in a legend 30 pixels high, entry 1 goes from y 27-41
  // to 15-29.
  if (r.bottom() >= height()) r.moveBottom(height() - 1);
  if (r.right() >= width()) r.setRight(width() - 1);
  return r;
}

void CMarkColorDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const QRect text = ShownTextRect(static_cast<int>(i));
    QRect swatch = SwatchRect(static_cast<int>(i));
    // The swatch follows raised text but is never lowered.
    swatch.moveBottom(std::min(swatch.bottom(), text.bottom()));
    p.fillRect(swatch, win::ToQColor(entries_[i].colour));
    p.setPen(Qt::black);
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop, entries_[i].text);
  }
}

CCheckFunCodeDlg::CCheckFunCodeDlg(QWidget* parent) : CDialog(parent) {
  setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
  SetDialogUnitSize(242, 225);
  auto* yes = new QPushButton(QStringLiteral("Yes"), this);
  SetDlgCtrlID(yes, IDC_OK);
  yes->setDefault(true);
  PlaceInDialogUnits(yes, 116, 200, 54, 18);
  win::RouteClicksAsCommands(yes);
  auto* no = new QPushButton(QStringLiteral("No"), this);
  SetDlgCtrlID(no, IDC_CANCEL);
  PlaceInDialogUnits(no, 181, 200, 54, 18);
  win::RouteClicksAsCommands(no);
  prompt_ = new QLabel(this);
  SetDlgCtrlID(prompt_, kPromptId);
  prompt_->setWordWrap(true);
  PlaceInDialogUnits(prompt_, 7, 7, 228, 24);
  list_ = new QListWidget(this);
  SetDlgCtrlID(list_, kListId);
  PlaceInDialogUnits(list_, 7, 39, 228, 157);
}

void CCheckFunCodeDlg::SetTexts(const QString& caption, const QString& prompt, const QStringList* entries) {
  caption_ = caption;
  promptText_ = prompt;
  // Only the pointer is kept, so the list must live until OnInitDialog has read it; null leaves
  // the box empty.
  entries_ = entries;
}

BOOL CCheckFunCodeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setWindowTitle(caption_);
  prompt_->setText(promptText_);
  list_->clear();
  if (entries_) list_->addItems(*entries_);
  list_->setMinimumWidth(0);
  list_->setUniformItemSizes(true);
  return TRUE;
}

void CCheckFunCodeDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    e->accept();  // only Yes or No answer the question
    return;
  }
  CDialog::keyPressEvent(e);
}

// Refuses close requests from the window system, which would otherwise end the question without a
// button.
void CCheckFunCodeDlg::closeEvent(QCloseEvent* e) { e->ignore(); }
