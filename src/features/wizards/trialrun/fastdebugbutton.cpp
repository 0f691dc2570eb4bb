/*
 * Turns a list of step records into a column of buttons joined by arrows, and shows the page of a
 * chosen step. AddStep fills the records, CreateStepButtons makes hidden widgets for them,
 * StyleStepButtons and FitButtonsToCaptions set look and width, and LayoutSteps places, colours
 * and reveals them. The records in m_Steps carry the shared state: widget pointers, flags and the
 * button's rectangle. A change to m_nCurStep, the width or a step's flags shows only after
 * LayoutSteps has run again.
 */
#include "fastdebugbutton.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <set>

#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {
// Colours (COLORREF, 0x00BBGGRR).
constexpr COLORREF kPlainFrom = 0xDCDCDC;
constexpr COLORREF kPlainTo = 0xFAF0E6;
constexpr COLORREF kCurrentFrom = 0xD4892E;
constexpr COLORREF kCurrentTo = 0xC56B1F;
constexpr COLORREF kCurrentText = 0xFFFFFF;
constexpr COLORREF kOtherFrom = 0xE6FAF0;
constexpr COLORREF kOtherTo = 0xFAF0E6;
constexpr COLORREF kOtherText = 0x615753;
constexpr COLORREF kOtherFocusText = 0x960F00;
constexpr int kShapeCustomRect = 6;
constexpr int kShapeRect = 1;
constexpr int kBrushGradient = 4;
constexpr int kBrushPlain = 0;
constexpr int kTextCentred = 2;
constexpr int kBitmapCentred = 3;

// Writes the colours both to the button's own fields and to the first two skin entries, so the two
// sets agree.
void SetTextColours(CZelkButton* b, COLORREF normal, COLORREF focus) {
  b->m_clrRegular = normal;
  b->m_clrHover = focus;
  b->m_skin.m_clrText[0] = normal;
  b->m_skin.m_clrText[1] = focus;
}
}  // namespace

CFastDebugButton::CFastDebugButton(QWidget* frame) : CDialog(frame) {
  // Makes the dialog a plain child inside the frame instead of a window of its own.
  setWindowFlags(Qt::Widget);
  setObjectName(QStringLiteral("trialRunStepBar"));
}

CFastDebugButton::~CFastDebugButton() { DestroySteps(); }

BOOL CFastDebugButton::OnInitDialog() {
  CDialog::OnInitDialog();
  update();
  return TRUE;
}

LRESULT CFastDebugButton::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_NOTIFY) {
    // Posted rather than sent, so the frame handles it later from its queue, after this handler
    // has returned.
    PostMessage(HWND(parentWidget()), WM_ZELK_NOTIFY, wParam, lParam);
    return 0;
  }
  if (msg == WM_CLOSE) return 0;  // the frame closes the bar
  return CDialog::OnMessage(msg, wParam, lParam);
}

void CFastDebugButton::AddStep(const QString& caption, const QString& toolTip, int show) {
  tagFastDebugInfo info;
  info.strCaption = caption;
  info.strToolTip = toolTip;
  info.nShow = show;
  m_Steps.push_back(info);
}

void CFastDebugButton::CreateStepButtons() {
  // Pointers already in the records are overwritten, so DestroySteps has to come before a second
  // run over the same list.
  for (std::size_t i = 0; i < m_Steps.size(); ++i) {
    tagFastDebugInfo& s = m_Steps[i];
    auto* button = new CZelkButton(this, CTrialRunBase::kStepButtonBase + static_cast<int>(i), s.strCaption);
    button->setGeometry(s.rcButton);
    button->setToolTip(s.strToolTip);
    button->hide();
    s.pButton = button;
    auto* connector = new CZelkButton(this, static_cast<int>(i), QString());
    connector->setGeometry(QRect());
    connector->setFocusPolicy(Qt::NoFocus);
    connector->hide();
    s.pConnector = connector;
  }
}

void CFastDebugButton::StyleStepButtons() {
  for (tagFastDebugInfo& s : m_Steps) {
    if (CZelkButton* b = s.pButton) {
      b->setText(s.strCaption);
      b->m_nTextMode = kTextCentred;
      b->m_nBrushMode = kBrushGradient;
      b->m_clrGradientFrom = kPlainFrom;
      b->m_clrGradientTo = kPlainTo;
      b->SetShape(kShapeCustomRect);
    }
    if (CZelkButton* c = s.pConnector) {
      c->SetShape(kShapeRect);
      c->m_nBrushMode = kBrushPlain;
      c->m_nTextMode = kBitmapCentred;
      c->m_bUseBitmaps = TRUE;
      // One bitmap serves all states, so the arrow looks alike in each of them.
      for (int state = 0; state < SKIN_STATES; ++state) c->LoadStateBitmap(kConnectorBitmap, state);
      c->CreateStateBitmaps();
    }
  }
}

int CFastDebugButton::FitButtonsToCaptions() {
  constexpr int kTextMargin = 8;
  int widest = kButtonWidth;
  for (const tagFastDebugInfo& s : m_Steps) {
    if (s.pButton && s.nShow)
      widest = std::max(widest, s.pButton->fontMetrics().horizontalAdvance(s.strCaption) + kTextMargin);
  }
  // Measured against the previous width, not kButtonWidth. From 150, a widest caption of 172 gives
  // 180 and returns 30; a second call returns 0, and shorter captions later give a negative
  // number.
  const int extra = widest - m_nButtonWidth;
  m_nButtonWidth = widest;
  return extra;
}

void CFastDebugButton::LayoutSteps() {
  const int h = m_nButtonHeight;
  // k counts shown steps only, so a hidden step leaves no hole in the column. With the default
  // height the tops are 20, 60, 100.
  int k = 0;
  for (tagFastDebugInfo& s : m_Steps) {
    if (!s.nShow) continue;
    const int top = kTopMargin + (h + kGap) * k;
    s.rcButton = QRect(kLeftMargin, top, m_nButtonWidth, h);
    ++k;
  }
  for (std::size_t i = 0; i < m_Steps.size(); ++i) {
    tagFastDebugInfo& s = m_Steps[i];
    if (CZelkButton* b = s.pButton) {
      b->setGeometry(s.rcButton);
      b->SetShape(kShapeCustomRect);  // the shape follows the button's size
      b->setVisible(s.nShow != 0);
      b->setEnabled(s.nEnable != 0);
      // Both branches set every colour, so the step that was current before loses its highlight
      // here.
      if (static_cast<int>(i) == m_nCurStep) {
        b->m_clrGradientFrom = kCurrentFrom;
        b->m_clrGradientTo = kCurrentTo;
        SetTextColours(b, kCurrentText, kCurrentText);
      } else {
        b->m_clrGradientFrom = kOtherFrom;
        b->m_clrGradientTo = kOtherTo;
        SetTextColours(b, kOtherText, kOtherFocusText);
      }
      b->update();
    }
    if (CZelkButton* c = s.pConnector) {
      const QRect& r = s.rcButton;
      // At the default width of 150 the arrow is 50 wide and centred below the button; its height
      // equals kGap, so it fills the space down to the next shown button.
      c->setGeometry(r.left() + kConnectorInset, r.top() + h, r.width() - 2 * kConnectorInset, kConnectorHeight);
      c->setEnabled(true);
      const bool last = i + 1 == m_Steps.size();
      c->setVisible(s.nShow != 0 && !last);
      c->update();
    }
  }
}

void CFastDebugButton::ShowStepPage(int step) {
  // All pages are hidden before one is shown; hiding and showing in a single pass could hide a
  // page again when a later step shares it. A step out of range leaves no page visible.
  for (tagFastDebugInfo& s : m_Steps) {
    if (s.pPage) s.pPage->hide();
  }
  if (step >= 0 && step < static_cast<int>(m_Steps.size()) && m_Steps[static_cast<std::size_t>(step)].pPage)
    m_Steps[static_cast<std::size_t>(step)].pPage->show();
}

void CFastDebugButton::DestroySteps() {
  std::set<QWidget*> deleted;
  for (tagFastDebugInfo& s : m_Steps) {
    delete s.pButton;
    // The pointers are reset so that the destructor's call, after an earlier explicit one, finds
    // nothing left to delete.
    s.pButton = nullptr;
    delete s.pConnector;
    s.pConnector = nullptr;
    // insert reports true only the first time an address is seen; later steps with the same page
    // just drop their pointer.
    if (s.pPage && deleted.insert(s.pPage).second) {
      // Comes before delete, while the derived part of the page still exists.
      if (auto* page = dynamic_cast<CDialog*>(s.pPage)) page->DestroyWindow();
      delete s.pPage;
    }
    s.pPage = nullptr;
  }
}

void CFastDebugButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

void CFastDebugButton::resizeEvent(QResizeEvent* e) {
  CDialog::resizeEvent(e);
  LayoutSteps();
}

void CFastDebugButton::keyPressEvent(QKeyEvent* e) {
  // Swallows the keys that usually cancel or accept a dialog, since the bar must stay as long as
  // its frame.
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  CDialog::keyPressEvent(e);
}
