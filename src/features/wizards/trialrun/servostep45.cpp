// Steps 4 and 5 of the servo wizard: the parameter page and the terminals.
#include <QComboBox>
#include <QLabel>

#include "paramcatalog/funcode.h"
#include "servopages.h"
#include "textbank/lanservices.h"
#include "trialruntexts.h"
#include "winui/bitmap.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkstatic.h"

using namespace trialrun;

namespace {

// Builds the parameter page of step 4 and the terminal pages of step 5 as sub-pages of their
// wizard steps. Each step hands its device to its sub-pages and creates them; the editable ones
// then bind their controls to parameter codes, and storing a step passes the call down to its
// sub-pages. Steps with several sub-pages share the paging logic of CSubPagedStep. On the
// assignment page, a changed function combo is checked at once against the other terminals of its
// kind, while the terminal diagram is a fixed drawing without bindings.
constexpr int kLabelFont = 14;
constexpr COLORREF kRedText = 0x0000FF;

// QRect takes a width and a height, so edges 0, 50, 350, 320 become a rectangle 350 wide and 270
// high.
QRect Ltrb(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// Sets the text colour of the states from SKIN_NORMAL up to, but not including, SKIN_DISABLED,
// which keeps its own.
void Colour(CZelkStatic* s, COLORREF text) {
  for (int state = SKIN_NORMAL; state < SKIN_DISABLED; ++state) s->m_skin.m_clrText[state] = text;
}

// ---- step 4's sub-page -----------------------------------------------------------------------

class CSiFuTiaoShiStep_4_Sub1 : public CFastDebugPageBase {
 public:
  CSiFuTiaoShiStep_4_Sub1() { setObjectName(QStringLiteral("CSiFuTiaoShiStep_4_Sub1")); }
  // The ids given here are the ones InitControls binds, so a control and its row there must change
  // together.
  void CreateControls() override {
    AddGroup(8448, Ltrb(0, 50, 350, 320), LanText(kTextStep4Group));
    AddStatic(0x3002, Ltrb(10, 80, 300, 100), LanText(kTextStep4Group + 1), kLabelFont);
    AddStatic(0x3003, Ltrb(10, 140, 400, 160), LanText(kTextStep4Group + 2), kLabelFont);
    AddStatic(0x3004, Ltrb(10, 200, 300, 220), QStringLiteral("H0538_XXXXX"), kLabelFont);
    AddStatic(0x3005, Ltrb(10, 260, 300, 280), QStringLiteral("H0541_XXXXXXX"), kLabelFont);
    AddCombo(9216, Ltrb(30, 100, 325, 120));
    AddCombo(9217, Ltrb(30, 220, 260, 240));
    AddCombo(9218, Ltrb(30, 280, 260, 300));
    AddEdit(9984, Ltrb(30, 160, 260, 180));
    AddStatic(0x3001, Ltrb(10, 330, 500, 450),
              LanText(kTextStep4Group + 3) + QStringLiteral("\n") + LanText(kTextStep4Group + 4), kLabelFont);
  }
  void InitControls() override {
    // Each row ties a value control to a code and to the label above it: the edit 9984 holds
    // H05-17 and belongs to label 0x3003.
    BindRows({{9216, "H02-03", 0x3002}, {9984, "H05-17", 0x3003}, {9217, "H05-38", 0x3004}, {9218, "H05-41", 0x3005}});
    // Only the three combos are listed; 9984 is an edit and has no drop-down.
    for (int id : {9216, 9217, 9218}) FitDropDown(id);
  }
};

}  // namespace

// ---- step 4 ----------------------------------------------------------------------------------

void CSiFuTiaoShiStep_4::CreateControls() {
  auto* sub = new CSiFuTiaoShiStep_4_Sub1;
  sub->m_strDevice = m_strDevice;
  sub->CreatePage(kTemplate, this);
  // The sub-page takes the whole page rectangle, since this step has no page buttons to leave room
  // for.
  sub->setGeometry(m_rcPage);
  sub->show();
  m_SubPages.push_back(sub);
}

int CSiFuTiaoShiStep_4::StoreBindings() {
  // The results are dropped on purpose: a sub-page that cannot store does not hold the user here.
  for (CFastDebugPageBase* sub : m_SubPages) sub->StoreBindings();
  return 0;  // leaving step 4 is never refused
}

// ---- steps with sub-pages --------------------------------------------------------------------

void CSubPagedStep::CreateSubPages(std::initializer_list<CFastDebugPageBase*> pages) {
  // The bottom strip is left to the page buttons: a page 500 pixels high gives sub-pages of 400.
  const QRect sub(m_rcPage.left(), m_rcPage.top(), m_rcPage.width(), m_rcPage.height() - kButtonRoom);
  for (CFastDebugPageBase* page : pages) {
    // Set before the page is created, because a sub-page's bindings are made for this device.
    page->m_strDevice = m_strDevice;
    page->CreatePage(kTemplate, this);
    page->setGeometry(sub);
    m_SubPages.push_back(page);
  }
  ShowSubPage(0);
  // The buttons must exist before they can be enabled, and the enabling needs the finished list of
  // sub-pages, so these two calls come last.
  CreatePageButtons();
  EnablePageButtons();
}

// With two sub-pages, index 0 leaves only Next enabled and index 1 only Previous; a single
// sub-page disables both.
void CSubPagedStep::EnablePageButtons() {
  EnableControl(kPrevButton, m_nSubPage - 1 >= 0);
  EnableControl(kNextButton, m_nSubPage + 1 < static_cast<int>(m_SubPages.size()));
}

void CSubPagedStep::MoveSubPage(int delta) {
  const int next = m_nSubPage + delta;
  // A move past either end leaves the index and the shown sub-page as they are.
  if (next >= 0 && next < static_cast<int>(m_SubPages.size())) {
    m_nSubPage = next;
    ShowSubPage(m_nSubPage);
  }
  EnablePageButtons();
}

void CSubPagedStep::FreeControls() {
  FreeSubPages();
  FreePageButtons();
}

int CSubPagedStep::StoreBindings() {
  // The range test also covers a step that has no sub-pages yet or has already freed them.
  if (m_nSubPage >= 0 && m_nSubPage < static_cast<int>(m_SubPages.size()))
    m_SubPages[static_cast<std::size_t>(m_nSubPage)]->StoreBindings();
  return 0;  // leaving the step is never refused
}

// ---- step 5 ----------------------------------------------------------------------------------

void CSiFuTiaoShiStep_5::CreateControls() {
  auto* diagram = new CSiFuTiaoShiStep_5_Sub2;
  diagram->m_bColorStatic = 0;  // the diagram's panels keep their own colours
  // The order fixes the indices: the assignment is sub-page 0 and is shown first, the diagram is
  // sub-page 1.
  CreateSubPages({new CSiFuTiaoShiStep_5_Sub1, diagram});
  // The step shows the assignment only: no button brings the diagram.
  if (m_pPrev) m_pPrev->hide();
  if (m_pNext) m_pNext->hide();
}

LRESULT CSiFuTiaoShiStep_5::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_ZELK_NOTIFY) return CFastDebugPageBase::OnMessage(msg, wParam, lParam);
  // Checked before the id is looked at, so a sub-page that cannot be left also holds back the skip
  // message.
  if (SubPageCanSwitch() == 0) return 0;
  const int id = static_cast<int>(wParam);
  if (id == kPrevButton || id == kNextButton) {
    MoveSubPage(id == kNextButton ? 1 : -1);
  } else if (id == kSkipButton) {
    CMessageBoxService::Instance()->Show(this, m_strTitle, LanText(kTextSkipStep), MB_OK);
  }
  return 0;
}

// ---- step 5: the assignment ------------------------------------------------------------------

void CSiFuTiaoShiStep_5_Sub1::CreateControls() {
  // Distance between rows in pixels. The nine input combos run from 80 to 287 and the outputs
  // start at 310, which leaves the gap for the output headings at 295; a larger pitch or more
  // inputs would run into them.
  constexpr int kPitch = 23;
  AddStatic(0x3000, Ltrb(10, 10, 300, 30), LanText(kTextStep5Title), 15);
  const auto label = [this](int id, const QRect& r, const QString& text, COLORREF colour) {
    CZelkStatic* s = AddStatic(id, r, text, kLabelFont);
    s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Colour(s, colour);
  };
  for (int n = 1; n <= kInputs; ++n) {
    const int k = n - 1;
    label(0x3000 + n, Ltrb(30, 84 + kPitch * k, 80, 107 + kPitch * k), QString::asprintf("DI%d: ", n), 0);
  }
  for (int n = 1; n <= kInputs; ++n) {
    const int k = n - 1;
    // The four id blocks follow one another without gaps: 9216 to 9224, 9225 to 9233, 9234 to 9238
    // and 9239 to 9243. Raising kInputs or kOutputs alone would make them overlap.
    AddCombo(kDiFunction + k, Ltrb(80, 80 + kPitch * k, 295, 103 + kPitch * k));
  }
  label(0x3022, Ltrb(10, 63, 230, 78), LanText(kTextDiFunctions), kRedText);
  label(0x3022, Ltrb(330, 63, 550, 86), LanText(kTextDiModes), kRedText);
  for (int n = 1; n <= kInputs; ++n) {
    const int k = n - 1;
    AddCombo(kDiMode + k, Ltrb(380, 80 + kPitch * k, 640, 103 + kPitch * k));
  }
  for (int n = 1; n <= kOutputs; ++n) {
    const int k = n - 1;
    // Continues after the input labels: those end at 0x3009, so DO1 to DO5 take 0x300A to 0x300E.
    label(0x3009 + n, Ltrb(30, 314 + kPitch * k, 80, 337 + kPitch * k), QString::asprintf("DO%d: ", n), 0);
  }
  for (int n = 1; n <= kOutputs; ++n) {
    const int k = n - 1;
    AddCombo(kDoFunction + k, Ltrb(80, 310 + kPitch * k, 295, 333 + kPitch * k));
  }
  label(0x3022, Ltrb(10, 295, 230, 310), LanText(kTextDoFunctions), kRedText);
  label(0x3022, Ltrb(330, 295, 550, 318), LanText(kTextDoModes), kRedText);
  for (int n = 1; n <= kOutputs; ++n) {
    const int k = n - 1;
    AddCombo(kDoMode + k, Ltrb(380, 310 + kPitch * k, 640, 333 + kPitch * k));
  }
}

void CSiFuTiaoShiStep_5_Sub1::InitControls() {
  m_Binds.clear();
  // These lists must be emptied along with m_Binds. A leftover copy of a terminal's binding would
  // have the same value at another address, and CheckDuplicateFunction would report the terminal
  // as repeating itself.
  m_DiFunctions.clear();
  m_DoFunctions.clear();
  // Function bindings are kept twice: in m_Binds with the page's other bindings, and in a list of
  // inputs or outputs for the duplicate check. Mode combos pass null because several terminals may
  // share a mode.
  const auto bind = [this](int id, const QString& number, std::vector<tagFunCodeBind>* list) {
    tagFunCodeBind b(m_strDevice);
    b.Bind(this, tagFunCodeBind::kOptionList, number, id);
    m_Binds.push_back(b);
    if (list) list->push_back(b);
  };
  // An input's function has the even number and its mode the odd one after it: DI1 uses H03-02 and
  // H03-03, DI9 uses H03-18 and H03-19.
  for (int n = 1; n <= kInputs; ++n) bind(kDiFunction + n - 1, QString::asprintf("H03-%02d", 2 * n), &m_DiFunctions);
  for (int n = 1; n <= kInputs; ++n) FitDropDown(kDiFunction + n - 1);
  for (int n = 1; n <= kInputs; ++n) bind(kDiMode + n - 1, QString::asprintf("H03-%02d", 2 * n + 1), nullptr);
  for (int n = 1; n <= kInputs; ++n) FitDropDown(kDiMode + n - 1);
  // Outputs count from zero: DO1 uses H04-00 for its function and H04-01 for its mode, DO5 uses
  // H04-08 and H04-09.
  for (int n = 1; n <= kOutputs; ++n)
    bind(kDoFunction + n - 1, QString::asprintf("H04-%02d", 2 * (n - 1)), &m_DoFunctions);
  for (int n = 1; n <= kOutputs; ++n) FitDropDown(kDoFunction + n - 1);
  for (int n = 1; n <= kOutputs; ++n) bind(kDoMode + n - 1, QString::asprintf("H04-%02d", 2 * n - 1), nullptr);
  for (int n = 1; n <= kOutputs; ++n) FitDropDown(kDoMode + n - 1);
}

// Compares within the given list only, so an input and an output may carry the same value. If DI1
// has function 1 and DI3 is changed to 1, DI3 drops back to its first option, DI1 keeps its choice
// and the result is true.
bool CSiFuTiaoShiStep_5_Sub1::CheckDuplicateFunction(std::vector<tagFunCodeBind>& list, int changedId) {
  // The value of a binding's combo: the option value of its selection, -1
  // without a selection or a combo.
  const auto valueOf = [this](const tagFunCodeBind& b) {
    // The combo's entries are the code's options in order (the page's own
    // binding, which filled it, keeps the values).
    auto* combo = dynamic_cast<QComboBox*>(GetDlgItem(this, b.valueId));
    const int at = combo ? combo->currentIndex() : -1;
    // Also covers a code that was not found and a combo with more entries than the code has
    // options, so the index below stays in range.
    if (at < 0 || !b.code || at >= static_cast<int>(b.code->options.size())) return -1;
    return b.code->options[static_cast<std::size_t>(at)].value;
  };
  const tagFunCodeBind* changed = nullptr;
  for (const tagFunCodeBind& b : list)
    if (b.valueId == changedId) changed = &b;
  if (!changed) return false;
  const int value = valueOf(*changed);
  if (value == 0) return false;  // no function is never a repeat
  for (const tagFunCodeBind& b : list) {
    // Entries are told apart by address, which keeps the changed terminal from being compared with
    // itself. The first match ends the search, so one change brings at most one box.
    if (&b == changed || valueOf(b) != value) continue;
    if (auto* combo = dynamic_cast<QComboBox*>(GetDlgItem(this, changedId))) combo->setCurrentIndex(0);
    CMessageBoxService::Instance()->Show(this, LanText(kTextRepeatedFunction), LanText(kTextRepeatedCaption), MB_OK,
                                         kTextRepeatedFunction);
    return true;
  }
  return false;
}

LRESULT CSiFuTiaoShiStep_5_Sub1::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_COMBO_SELCHANGE) {
    const int id = static_cast<int>(wParam);
    // Only the function ids lead to a check. Changes of the mode combos, 9225 to 9233 and 9239 to
    // 9243, are consumed without one.
    if (id >= kDiFunction && id < kDiFunction + kInputs) CheckDuplicateFunction(m_DiFunctions, id);
    else if (id >= kDoFunction && id < kDoFunction + kOutputs) CheckDuplicateFunction(m_DoFunctions, id);
    return 0;
  }
  if (msg == WM_ZELK_NOTIFY) return 0;
  return CFastDebugPageBase::OnMessage(msg, wParam, lParam);
}

// ---- step 5: the terminal diagram -----------------------------------------------------------

void CSiFuTiaoShiStep_5_Sub2::CreateControls() {
  // The diagram has its own row counts, which are larger than the nine inputs and five outputs
  // that can be assigned.
  constexpr int kInputsShown = 10, kOutputsShown = 8, kRow = 24;
  const QString icons[] = {QStringLiteral(".//icon//off_24.bmp"), QStringLiteral(".//icon//on2_24.bmp"),
                           QStringLiteral(".//icon//AI.bmp"), QStringLiteral(".//icon//AO.bmp")};
  CZelkStatic* title = AddStatic(12488, Ltrb(10, 10, 600, 30), LanText(kTextDiagramTitle), 18);
  Colour(title, 0);
  CZelkStatic* frame = AddStatic(12489, Ltrb(302, 28, 472, 352), QString());
  for (COLORREF& c : frame->m_skin.m_clrBack) c = 0;  // black: with 12490 on top, a two-pixel frame
  CZelkStatic* drive = AddStatic(12490, Ltrb(304, 30, 470, 350), LanText(kTextDiagramDrive), 15);
  Colour(drive, 0);
  drive->setAlignment(Qt::AlignCenter);
  for (const QString& file : icons) {
    QImage icon;
    LoadBitmapFile(file, &icon);
    // Stored even when loading failed, so the positions in m_Bitmaps keep matching the order of
    // the icons array; the rows below pick their picture by index.
    m_Bitmaps.push_back(icon);
  }
  // A running id shared by both helpers through a reference. The 72 texts and icons take 0x3000 to
  // 0x3047 and so stay below the fixed ids 12488 to 12490.
  int id = 0x3000;
  const auto text = [this, &id](const QRect& r, const QString& t, Qt::Alignment align = Qt::AlignLeft) {
    CZelkStatic* s = AddStatic(id++, r, t, kLabelFont);
    Colour(s, 0);
    s->setAlignment(align | Qt::AlignVCenter);
  };
  const auto icon = [this, &id](const QRect& r, const QImage& image) {
    QLabel* l = AddPicture(id++, r);
    // Without an image the label stays empty but still uses up its id, so the numbering does not
    // depend on which files exist.
    if (!image.isNull()) l->setPixmap(QPixmap::fromImage(image));
  };
  const QString input = LanText(kTextDiagramInput) + QStringLiteral("%1");
  const QString output = LanText(kTextDiagramOutput) + QStringLiteral("%1");
  for (int r = 0; r < kInputsShown; ++r)
    text(Ltrb(50, 50 + kRow * r, 250, 70 + kRow * r), input.arg(r + 1), Qt::AlignRight);
  for (int r = 0; r < kInputsShown; ++r)
    text(Ltrb(272, 50 + kRow * r, 300, 70 + kRow * r), QString::asprintf("DI%d", r + 1));
  // The terminal number is drawn just inside the frame, whose inner panel starts at x 304. Rows
  // are 24 pixels apart, so input 10 sits at 266 to 286.
  for (int r = 0; r < kInputsShown; ++r) text(Ltrb(304, 50 + kRow * r, 314, 70 + kRow * r), QString::number(r + 1));
  // Icons start four pixels higher than the text of their row.
  for (int r = 0; r < kInputsShown; ++r) icon(Ltrb(320, 46 + kRow * r, 344, 66 + kRow * r), m_Bitmaps[0]);
  for (int r = 0; r < kOutputsShown; ++r) icon(Ltrb(430, 46 + kRow * r, 454, 66 + kRow * r), m_Bitmaps[1]);
  // The outputs mirror the inputs: the number stands inside the panel's right edge, with the DO
  // name and its description outside it.
  for (int r = 0; r < kOutputsShown; ++r) text(Ltrb(460, 50 + kRow * r, 470, 70 + kRow * r), QString::number(r + 1));
  for (int r = 0; r < kOutputsShown; ++r)
    text(Ltrb(475, 50 + kRow * r, 505, 70 + kRow * r), QString::asprintf("DO%d", r + 1));
  for (int r = 0; r < kOutputsShown; ++r) text(Ltrb(505, 50 + kRow * r, 705, 70 + kRow * r), output.arg(r + 1));
}
