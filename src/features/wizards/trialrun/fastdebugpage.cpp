/*
 * Gives wizard pages a common base for creation, controls, value bindings, sub-pages and
 * navigation buttons. CreatePage attaches the page to its parent, calls BuildTemplate and then
 * Create; OnInitDialog makes the font, creates the controls and initialises them, in that order.
 * BindRows fills m_Binds, each show event calls Show on the binds, and StoreBindings hands them
 * the function codes of the device in m_strDevice. The Add helpers make child widgets with ids, by
 * which methods such as EnableControl and FitDropDown find them again.
 */
#include "fastdebugpage.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "paramcatalog/funcodeinterface.h"
#include "textbank/lanservices.h"
#include "trialruntexts.h"
#include "winui/bitmap.h"
#include "winui/ctrlid.h"
#include "winui/dialogunits.h"
#include "winui/fonts.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelkstatic.h"
#include "zelkcontrols/zelktreectrl.h"

namespace trialrun {

QString PageFace() { return LanText(kTextFontFace); }

// An index other than 0 and 1 gives an empty name, which ShowLanguagePicture takes as nothing to
// load.
QString PictureFor(int language, const QString& chinese, const QString& english) {
  if (language == 0) return chinese;
  if (language == 1) return english;
  return QString();
}

int CurrentLanguage() { return CSingleton<ISysLanServices>::Instance()->GetCurLanguage(); }

}  // namespace trialrun

using namespace trialrun;

namespace {
constexpr COLORREF kPageButtonFrom = 0xD4892E;
constexpr COLORREF kPageButtonTo = 0xC56B1F;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kDropDownExtra = 30;
const QRect kPrevRect(100, 455, 100, 25);
const QRect kNextRect(300, 455, 100, 25);

void PageButtonLook(CZelkButton* b) {
  b->SetShape(6);
  b->m_nBrushMode = 4;
  b->m_nTextMode = 2;
  b->m_clrGradientFrom = kPageButtonFrom;
  b->m_clrGradientTo = kPageButtonTo;
  b->m_clrRegular = b->m_clrHover = kWhite;
  // Covers each skin state, so the caption stays white on the dark gradient whatever the button's
  // state.
  for (COLORREF& c : b->m_skin.m_clrText) c = kWhite;
  b->update();
}
}  // namespace

CFastDebugPageBase::CFastDebugPageBase() : CDialog(nullptr) { setWindowFlags(Qt::Widget); }

CFastDebugPageBase::~CFastDebugPageBase() {
  // Frees the sub-pages explicitly, before the QWidget destructor would delete those that are
  // still its children.
  FreeSubPages();
  m_Binds.clear();
}

BOOL CFastDebugPageBase::CreatePage(int templateId, QWidget* parent) {
  templateId_ = templateId;
  // Qt hides a widget when its parent changes, so the page has to be shown afterwards; passing the
  // flag again keeps it a plain child.
  setParent(parent, Qt::Widget);
  BuildTemplate(templateId);
  return Create();
}

void CFastDebugPageBase::BuildTemplate(int) {}

BOOL CFastDebugPageBase::OnInitDialog() {
  CDialog::OnInitDialog();
  // The font comes before the controls, because child widgets take over the page's font.
  CreatePageFont();
  CreateControls();
  InitControls();
  return TRUE;
}

void CFastDebugPageBase::CreatePageFont() {
  m_PageFont = win::MakeFont(kFontHeight, FW_THIN, PageFace());
  setFont(m_PageFont);
}

void CFastDebugPageBase::AdjustLayout() { update(); }

int CFastDebugPageBase::StoreBindings() {
  CFunCodeInterface* set = DeviceFunCodes(m_strDevice);
  if (set) set->ModifyFunCodeAttri();  // once for the page: the stores do not change what it reads
  // Stops at the first bind that returns -1; the ones stored before it are not undone here. With
  // no binds the result is 0.
  for (tagFunCodeBind& b : m_Binds) {
    if (b.StoreWith(set) == -1) return -1;
  }
  return 0;
}

void CFastDebugPageBase::BindRows(std::initializer_list<tagBindRow> rows) {
  // Replaces the earlier binds instead of adding to them. Each bind is built from m_strDevice, so
  // the device has to be set before this call.
  m_Binds.clear();
  for (const tagBindRow& r : rows) {
    tagFunCodeBind bind(m_strDevice);
    bind.BindLabelValue(r.value, this, QString::fromLatin1(r.number), r.label);
    m_Binds.push_back(bind);
  }
}

void CFastDebugPageBase::ShowBindings() {
  for (tagFunCodeBind& b : m_Binds) b.Show();
}

LRESULT CFastDebugPageBase::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) return 0;  // a page is closed by its owner, never by itself
  return CDialog::OnMessage(msg, wParam, lParam);
}

BOOL CFastDebugPageBase::AddToolTip(int controlId, const QString& text) {
  QWidget* w = GetDlgItem(this, controlId);
  if (!w) return FALSE;
  // setToolTip sends a change event, so an unchanged text is left alone.
  if (w->toolTip() != text) w->setToolTip(text);
  return TRUE;
}

void CFastDebugPageBase::CreatePageButtons() {
  // Each button is made only while its pointer is null, so a repeated call adds no second set.
  if (!m_pPrev) {
    m_pPrev = AddButton(kPrevButton, kPrevRect, LanText(kTextPrevious));
    PageButtonLook(m_pPrev);
  }
  if (!m_pNext) {
    m_pNext = AddButton(kNextButton, kNextRect, LanText(kTextNext));
    PageButtonLook(m_pNext);
  }
  // Unlike the other two, this button has no area until a geometry is set, and it keeps its plain
  // look.
  if (!m_pSkip) m_pSkip = AddButton(kSkipButton, QRect(), LanText(kTextSkipStep));
}

void CFastDebugPageBase::FreePageButtons() {
  delete m_pPrev.data();
  delete m_pNext.data();
  delete m_pSkip.data();
}

// Gives null for an unknown id and also for a button not yet created, so the result needs a check.
QWidget* CFastDebugPageBase::PageButton(int id) const {
  switch (id) {
    case kPrevButton: return m_pPrev;
    case kNextButton: return m_pNext;
    case kSkipButton: return m_pSkip;
    default: return nullptr;
  }
}

void CFastDebugPageBase::ShowSubPage(int n) {
  // The wanted page is left out of the hiding, so it does not flicker when already visible. An
  // index such as -1 hides them all. m_nSubPage is not changed here; the caller has to keep it in
  // step, because SubPageCanSwitch asks the page it names.
  for (std::size_t i = 0; i < m_SubPages.size(); ++i) {
    if (m_SubPages[i] && static_cast<int>(i) != n) m_SubPages[i]->hide();
  }
  if (n >= 0 && n < static_cast<int>(m_SubPages.size()) && m_SubPages[static_cast<std::size_t>(n)])
    m_SubPages[static_cast<std::size_t>(n)]->show();
}

int CFastDebugPageBase::SubPageCanSwitch() {
  if (m_nSubPage < 0 || m_nSubPage >= static_cast<int>(m_SubPages.size())) return 0;
  CFastDebugPageBase* sub = m_SubPages[static_cast<std::size_t>(m_nSubPage)];
  return sub ? sub->CanSwitch() : 0;
}

void CFastDebugPageBase::FreeSubPages() {
  std::vector<CFastDebugPageBase*> pages;
  // Empties the list before deleting anything, so code that runs during the deletion finds no
  // dangling pointers in m_SubPages.
  pages.swap(m_SubPages);
  for (CFastDebugPageBase* p : pages) {
    if (!p) continue;
    p->DestroyWindow();
    delete p;
  }
}

CZelkStatic* CFastDebugPageBase::AddStatic(int id, const QRect& r, const QString& text, int fontHeight) {
  auto* s = new CZelkStatic(this, id, text);
  s->setGeometry(r);
  // Only the states below SKIN_DISABLED turn black; a label switched off by EnableControl keeps
  // its own disabled colour.
  if (m_bColorStatic) {
    // Black text drawn over the white page: a frame behind shows through.
    for (int state = SKIN_NORMAL; state < SKIN_DISABLED; ++state) s->m_skin.m_clrText[state] = 0;
    s->m_skin.m_bTransparent = TRUE;
  }
  // A height of 0 or less leaves the control's font as it is.
  if (fontHeight > 0) s->SetTextFont(fontHeight, PageFace());
  // Qt keeps a child hidden when it is added to a page already on screen, so each Add helper shows
  // what it made.
  s->show();
  return s;
}

CZelkComboBox* CFastDebugPageBase::AddCombo(int id, const QRect& r, int fontHeight) {
  auto* c = new CZelkComboBox(this, id);
  c->setGeometry(r);
  if (fontHeight > 0) c->SetTextFont(fontHeight, PageFace());
  c->show();
  return c;
}

CZelkEdit* CFastDebugPageBase::AddEdit(int id, const QRect& r) {
  auto* e = new CZelkEdit(this, id);
  e->setGeometry(r);
  e->show();
  return e;
}

CZelkButton* CFastDebugPageBase::AddButton(int id, const QRect& r, const QString& text) {
  auto* b = new CZelkButton(this, id, text);
  b->setGeometry(r);
  b->show();
  return b;
}

QGroupBox* CFastDebugPageBase::AddGroup(int id, const QRect& r, const QString& text) {
  auto* g = new QGroupBox(text, this);
  // A plain Qt widget takes no id in its constructor; without this call GetDlgItem could not find
  // it by id.
  SetDlgCtrlID(g, id);
  g->setGeometry(r);
  g->lower();  // behind the controls it frames
  g->show();
  return g;
}

CZelkTreeCtrl* CFastDebugPageBase::AddTree(int id, const QRect& r) {
  auto* t = new CZelkTreeCtrl(this, id);  // a child of the page: deleted with its other controls
  t->setGeometry(r);
  t->show();
  return t;
}

QLabel* CFastDebugPageBase::AddPicture(int id, const QRect& r) {
  auto* s = new QLabel(this);
  SetDlgCtrlID(s, id);
  s->setGeometry(r);
  s->setAlignment(Qt::AlignCenter);
  s->show();
  return s;
}

void CFastDebugPageBase::EnableControl(int id, bool on) {
  QWidget* w = GetDlgItem(this, id);
  if (!w) return;
  w->setEnabled(on);
  // A CZelkStatic carries its state in the skin as well, so both are changed together and a
  // repaint is requested.
  if (auto* s = dynamic_cast<CZelkStatic*>(w)) {
    s->m_skin.m_nState = on ? SKIN_NORMAL : SKIN_DISABLED;
    s->update();
  }
}

QRect CFastDebugPageBase::Du(int x, int y, int w, int h) { return win::MapDialogRect(x, y, w, h); }

void CFastDebugPageBase::SetLabelFont(int id, int height) {
  // A missing control or one of another type is left alone, as the cast then gives null.
  if (auto* s = dynamic_cast<CZelkStatic*>(GetDlgItem(this, id))) s->SetTextFont(height, PageFace());
  else if (auto* c = dynamic_cast<CZelkComboBox*>(GetDlgItem(this, id))) c->SetTextFont(height, PageFace());
}

void CFastDebugPageBase::FitDropDown(int id) {
  auto* c = dynamic_cast<QComboBox*>(GetDlgItem(this, id));
  if (!c) return;
  const QFontMetrics fm(c->font());
  int widest = 0;
  for (int i = 0; i < c->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(c->itemText(i)));
  // Counts only the items present now, so call this after filling the box. A widest item of 120
  // pixels gives a list at least 150 wide, even if the closed box is narrower.
  c->view()->setMinimumWidth(widest + kDropDownExtra);
}

void CFastDebugPageBase::ShowLanguagePicture(int staticId, const QString& chinese, const QString& english,
                                             int language) {
  QImage picture;
  const QString file = PictureFor(language, chinese, english);
  if (!file.isEmpty()) LoadBitmapFile(file, &picture);
  // Each call adds one entry, an empty image too when there was no file to load.
  m_Bitmaps.push_back(picture);
  if (auto* s = dynamic_cast<QLabel*>(GetDlgItem(this, staticId))) {
    s->setAlignment(Qt::AlignCenter);
    // The empty pixmap clears a picture shown before.
    s->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
  }
}

void CFastDebugPageBase::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

void CFastDebugPageBase::showEvent(QShowEvent* e) {
  CDialog::showEvent(e);
  ShowBindings();
}

void CFastDebugPageBase::resizeEvent(QResizeEvent* e) {
  CDialog::resizeEvent(e);
  AdjustLayout();
}

void CFastDebugPageBase::keyPressEvent(QKeyEvent* e) {
  // Together with the refused WM_CLOSE in OnMessage, dropping Alt+F4, Escape and Enter leaves
  // closing to the page's owner.
  const bool altF4 = e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier);
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || altF4) return;
  CDialog::keyPressEvent(e);
}

void CFastDebugPageBase::OnDestroy() { FreeControls(); }
