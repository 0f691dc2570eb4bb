/*
 * Provides the plain form window, the factory that decides which form class gets built, and a
 * modal dialog around a single form. The dialog creates its form through the factory, hands it the
 * device context, loads the page and then forwards its upload and download buttons to the form's
 * virtual methods. Teardown goes through DestroyForm, which must run while the subclass is still
 * whole, and a flag lets it take effect only once.
 */
#include "formdialog.h"

#include <QKeyEvent>
#include <QPainter>
#include <limits>

#include "formview.h"
#include "textbank/lanservices.h"
#include "winui/colors.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

FormFactory& Factory() {
  // A local static is built at first use, so a class can be registered during static
  // initialisation in any order.
  static FormFactory factory;
  return factory;
}

constexpr COLORREF kFormEdgeDark = 0xD4892E;
constexpr COLORREF kFormEdgeLight = 0xFFFFFF;
constexpr COLORREF kSeparatorBack = 0xCD7E2B;
constexpr COLORREF kSeparatorBorder = 0xDDAD8A;

// a + 10, at most `limit` (also when a + 10 would overflow).
int Extent(int a, int limit) {
  // The test looks at a and not at the sum, because signed overflow is undefined. With a limit of
  // 1920, 600 gives 610 and 1915 gives 1920.
  if (a > std::numeric_limits<int>::max() - 10) return limit;
  return std::min(a + 10, limit);
}

}  // namespace

void RegisterFormClass(FormFactory factory) { Factory() = std::move(factory); }

CZelkFormDialog* CreateFormDialog(QWidget* parent) {
  // A factory that is not set, or one that returns null, leads to the plain form, so callers
  // always get an object.
  CZelkFormDialog* form = Factory() ? Factory()() : nullptr;
  if (!form) form = new CZelkFormDialog;
  form->setParent(parent);
  // A child hidden explicitly does not appear when its parent is shown; the creator must call show
  // itself.
  form->hide();
  return form;
}

// ---- CZelkFormDialog ---------------------------------------------------------------------------------

CZelkFormDialog::CZelkFormDialog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pageForm"));
  // Qt does not clear the background with this attribute, so paintEvent has to fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  anchor_ = new CZelkStatic(this, kFocusAnchorId);
  anchor_->setGeometry(QRect());
  anchor_->setFocusPolicy(Qt::TabFocus);
}

CZelkFormDialog::~CZelkFormDialog() {
  // A subclass has stopped its work in its own destructor (or DestroyForm ran).
  destroyed_ = true;
}

void CZelkFormDialog::DestroyForm() {
  if (destroyed_) return;
  // Set before the hook runs, so a nested or later call returns at once. The modal dialog depends
  // on this: it calls DestroyForm and then deletes the form, whose destructor may call it again.
  destroyed_ = true;
  OnDestroyForm();
  delete anchor_;
  anchor_ = nullptr;
}

QSize CZelkFormDialog::GetContentSize() const {
  int x = 0;
  int y = 0;
  if (!GetElemMaxPos(x, y)) return {0, 0};
  const QSize screen = CZelkFormView::ScreenSize();
  return {Extent(x, screen.width()), Extent(y, screen.height())};
}

LRESULT CZelkFormDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(this, msg, wParam, lParam);
}

void CZelkFormDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, Qt::white);
  // A 3-D edge: dark at the top and left, light at the bottom and right.
  p.setPen(win::ToQColor(kFormEdgeDark));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  // The light lines come second and so own the two shared corners, top right and bottom left.
  p.setPen(win::ToQColor(kFormEdgeLight));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  PaintContent(p);
}

void CZelkFormDialog::resizeEvent(QResizeEvent*) { update(); }

void CZelkFormDialog::keyPressEvent(QKeyEvent* e) {
  // A form never closes or confirms by keyboard.
  switch (e->key()) {
    // Accepting the key keeps it from travelling up to the parent dialog, where it could close or
    // confirm.
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: e->accept(); return;
    case Qt::Key_F4:
      if (e->modifiers() & Qt::AltModifier) {
        e->accept();
        return;
      }
      break;
    default: break;
  }
  QWidget::keyPressEvent(e);
}

// ---- CZelkFormDialogModal ----------------------------------------------------------------------------

CZelkFormDialogModal::CZelkFormDialogModal(QWidget* parent) : CZelkDialog(parent) {
  setObjectName(QStringLiteral("modalForm"));
  m_strTitle = LanText(226);
}

CZelkFormDialogModal::~CZelkFormDialogModal() { FreeControls(); }

CZelkButton* CZelkFormDialogModal::Button(int id) const {
  switch (id) {
    case kUploadId: return upload_;
    case kDownloadId: return download_;
    case kHelpId: return help_;
    case kCloseId: return close_;
    default: return nullptr;
  }
}

void CZelkFormDialogModal::CreateControls() {
  const auto makeButton = [this](int id, int text, int tip) {
    auto* b = new CZelkButton(this, id, LanText(text));
    b->setGeometry(QRect());
    b->setToolTip(LanText(tip));
    b->SetBlueStyle();
    b->show();
    return b;
  };
  close_ = makeButton(kCloseId, 127, 227);
  help_ = makeButton(kHelpId, 150, 150);
  help_->hide();
  upload_ = makeButton(kUploadId, 228, 229);
  download_ = makeButton(kDownloadId, 189, 230);
  if (!separator_) {
    separator_ = new CZelkStatic(this, CZelkFormDialog::kFocusAnchorId);
    // A QRect made from two points includes both, so this is 950 x 22. It is only a starting size,
    // as ResizeControls turns it into a line one pixel high.
    separator_->setGeometry(QRect(QPoint(50, 0), QPoint(1000 - 1, 22 - 1)));
    separator_->m_skin.m_clrBack[0] = kSeparatorBack;
    separator_->m_skin.m_clrBorder[0] = kSeparatorBorder;
    separator_->show();
  }
  if (!form_) {
    form_ = CreateFormDialog(this);
    form_->m_nStandalone = 0;
    form_->m_Device = m_Device;
  }
}

void CZelkFormDialogModal::InitControls() {
  if (!form_) return;
  // The page is loaded before the size is asked for, since the size comes from the chart's
  // elements. With content of 600 x 400 and a caption of 30, the dialog becomes 600 x 460 and the
  // form 599 x 401 at y = 29.
  form_->LoadModalFlowPage(m_strPageKey);
  form_->show();
  const QSize content = form_->GetContentSize();
  const int c = m_nCaptionHeight;
  setGeometry(0, 0, content.width(), content.height() + 2 * c);
  form_->setGeometry(0, c - 1, content.width() - 1, content.height() + 1);
  form_->update();
  update();
}

void CZelkFormDialogModal::ResizeControls() {
  // The dialog always ends at its fixed size, whatever its content asked for.
  if (size() != QSize(kWidth, kHeight) || pos() != QPoint(0, 0)) setGeometry(0, 0, kWidth, kHeight);
  // QRect::right() is x + width - 1, hence the + 1 below. At 680 x 540 the buttons start at x =
  // 290, 390 and 490 with y = 490, and the separator lies at y = 478 with a width of 676.
  const QRect r(0, 0, kWidth, kHeight);
  const auto place = [](QWidget* w, int x, int y, int cx, int cy) {
    if (w) w->setGeometry(x, y, cx, cy);
  };
  place(upload_, r.right() + 1 - 390, r.bottom() + 1 - 50, 90, 30);
  place(download_, r.right() + 1 - 290, r.bottom() + 1 - 50, 90, 30);
  place(close_, r.right() + 1 - 190, r.bottom() + 1 - 50, 90, 30);
  place(separator_, r.left() + 2, r.bottom() + 1 - 62, r.width() - 4, 1);
  CZelkDialog::ResizeControls();
}

void CZelkFormDialogModal::FreeControls() {
  // Each pointer is cleared after its delete, so the call from the destructor does no harm when
  // the controls have been freed before.
  for (CZelkButton** b : {&upload_, &download_, &close_, &help_}) {
    delete *b;
    *b = nullptr;
  }
  delete separator_;
  separator_ = nullptr;
  if (form_) {
    form_->DestroyForm();
    delete form_;
    form_ = nullptr;
  }
}

LRESULT CZelkFormDialogModal::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // For this message wParam is the id of the control that was used; other messages go to the base
  // dialog.
  if (msg != WM_ZELK_NOTIFY) return CZelkDialog::OnMessage(msg, wParam, lParam);
  switch (static_cast<int>(wParam)) {
    case kUploadId:
      if (form_) form_->UploadValues();
      return 0;
    case kDownloadId:
      if (form_) form_->DownloadValues();
      return 0;
    case kHelpId: MessageBoxLan(this, 150, MB_OK); return 0;
    case kCloseId: OnOK(); return 0;
    default: MessageBoxLan(this, 122, MB_OK); return 0;
  }
}
