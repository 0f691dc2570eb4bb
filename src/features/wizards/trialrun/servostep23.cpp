// Steps 2 and 3 of the servo wizard: the control-mode page and the host that
// walks the mode pages of the chosen mode.
#include <QComboBox>
#include <QLabel>

#include "modepages.h"
#include "servopages.h"
#include "textbank/lanservices.h"
#include "trialruntexts.h"
#include "winui/bitmap.h"
#include "winui/ctrlid.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

using namespace trialrun;

namespace {

// Lets the user choose a control mode and walks the chain of pages that belongs to it inside one
// host. Pages are found by integer codes whose digits record the path taken: going back drops the
// last digit, and going forward asks the current page for its next code. The host owns the pages,
// creates the mode pages' windows when they are first shown, and stores the current page's
// bindings before its buttons move on. The mode list decides both the picture and the first code
// of the chain.
constexpr int kModeLabelFont = 14;
constexpr int kModeListFont = 13;
// The mode pictures by selection (speed, position, torque) and language.
constexpr const char* kModePictures[3][2] = {{"FastDebugPic//SF_S2_SPE.bmp", "FastDebugPic//SF_S2_SPE_ENG.bmp"},
                                             {"FastDebugPic//SF_S2_POS.bmp", "FastDebugPic//SF_S2_POS_ENG.bmp"},
                                             {"FastDebugPic//SF_S2_TOR.bmp", "FastDebugPic//SF_S2_TOR_ENG.bmp"}};
// The first code of each chain; each must also be filed in CreateControls, or PageOf will not find
// it.
constexpr int kSpeedChain = 22, kPositionChain = 21, kTorqueChain = 23;

}  // namespace

// ---- step 2 ----------------------------------------------------------------------------------

void CSiFuTiaoShiStep_2::BuildTemplate(int) {
  AddStatic(kLabel, Du(14, 16, 200, 12), QStringLiteral("H02-00"));
  AddCombo(kModeList, Du(14, 32, 160, 13));
  AddPicture(kPicture, Du(190, 14, 270, 230));
}

void CSiFuTiaoShiStep_2::CreateControls() {
  SetLabelFont(kLabel, kModeLabelFont);
  SetLabelFont(kModeList, kModeListFont);
}

void CSiFuTiaoShiStep_2::InitControls() {
  // Cleared first so that initialising the page again does not leave two bindings for the same
  // control.
  m_Binds.clear();
  tagFunCodeBind bind(m_strDevice);
  bind.BindLabelValue(kModeList, this, QStringLiteral("H02-00"), kLabel);
  m_Binds.push_back(bind);
  // Comes after the binding because the picture follows the list's selection.
  ShowModePicture();
}

// Selection 0 leads to 22 and selection 1 to 21; anything else, including no selection or no list,
// leads to 23.
int CSiFuTiaoShiStep_2::GetNextCode(int) {
  auto* list = dynamic_cast<QComboBox*>(GetDlgItem(this, kModeList));
  switch (list ? list->currentIndex() : -1) {
    case 0: return kSpeedChain;
    case 1: return kPositionChain;
    default: return kTorqueChain;
  }
}

void CSiFuTiaoShiStep_2::ShowModePicture() {
  const int language = CurrentLanguage();
  // The three pictures are read again only when the language changes. loadedLanguage_ starts at -2
  // so that the first call loads them.
  if (language != loadedLanguage_) {
    loadedLanguage_ = language;
    for (int i = 0; i < 3; ++i) {
      // Emptied before loading, so a missing file leaves no picture instead of the one for the
      // previous language.
      pictures_[i] = QImage();
      const QString file = PictureFor(language, kModePictures[i][0], kModePictures[i][1]);
      if (!file.isEmpty()) LoadBitmapFile(file, &pictures_[i]);
      m_Bitmaps.push_back(pictures_[i]);
    }
  }
  auto* picture = dynamic_cast<QLabel*>(GetDlgItem(this, kPicture));
  auto* list = dynamic_cast<QComboBox*>(GetDlgItem(this, kModeList));
  if (!picture || !list) return;
  const int at = list->currentIndex();
  if (at < 0 || at > 2) return;  // no selection: the picture stays
  // A picture that failed to load clears the label, so the previous mode's picture does not remain
  // beside the new selection.
  picture->setPixmap(pictures_[at].isNull() ? QPixmap() : QPixmap::fromImage(pictures_[at]));
}

QImage CSiFuTiaoShiStep_2::ShownPicture() const {
  auto* picture = dynamic_cast<QLabel*>(GetDlgItem(this, kPicture));
  return picture ? picture->pixmap().toImage() : QImage();
}

LRESULT CSiFuTiaoShiStep_2::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_COMBO_SELCHANGE) {
    // Other combos' changes are consumed as well but leave the picture alone.
    if (wParam == static_cast<WPARAM>(kModeList)) ShowModePicture();
    return 0;
  }
  return CFastDebugPageBase::OnMessage(msg, wParam, lParam);
}

// ---- the host --------------------------------------------------------------------------------

CSiFuTiaoShiStep2And3::CSiFuTiaoShiStep2And3() { setObjectName(QStringLiteral("CSiFuTiaoShiStep2And3")); }

CSiFuTiaoShiStep2And3::~CSiFuTiaoShiStep2And3() { FreeControls(); }

void CSiFuTiaoShiStep2And3::BuildTemplate(int) {
  AddButton(kPrevious, Du(308, 267, 50, 14), QString());
  AddButton(kNext, Du(373, 267, 50, 14), QString());
}

// The hosted pages take the host's width above its buttons.
QRect CSiFuTiaoShiStep2And3::HostedRect() const { return QRect(0, 0, width(), Du(0, 0, 0, 262).height()); }

// Registers a page under one or more codes and takes ownership of it. No window is made here; the
// template id is kept for ShowCode to create it later. The page enters m_Owned once however many
// codes it serves, so it is deleted once.
void CSiFuTiaoShiStep2And3::File(CFastDebugPageBase* page, int templateId, std::initializer_list<int> codes) {
  page->m_strDevice = m_strDevice;
  m_Owned.push_back(page);
  m_TemplateMap[page] = templateId;
  for (int code : codes) m_CodeMap[code] = page;
}

void CSiFuTiaoShiStep2And3::CreateControls() {
  // The name must exist in the mode page tables, since the lookup's result is dereferenced at
  // once.
  const auto mode = [](const char* name) { return new CModePage(*FindModePageTable(QString::fromLatin1(name))); };
  m_pStep2 = new CSiFuTiaoShiStep_2;
  File(m_pStep2, CSiFuTiaoShiStep_2::kTemplate, {kControlModeCode});
  File(mode("CSiFuTiaoShiStep_3_POS2"), 2008, {21});
  File(mode("CSiFuTiaoShiStep_3_POS3"), 2009, {211});
  File(mode("CSiFuTiaoShiStep_3_POS4"), 2010, {212});
  File(mode("CSiFuTiaoShiStep_3_POS5"), 2011, {213});
  File(mode("CSiFuTiaoShiStep_3_POS6"), 2012, {2131});
  File(new CTabContainer(PositionTables()), 2013, {21311});
  File(m_pSpe1 = mode("CSiFuTiaoShiStep_3_SPE1"), 2014, {22});
  File(mode("CSiFuTiaoShiStep_3_SPE2"), 2015, {221, 224, 225});
  // One page serves several paths, and the code remembers which: 222 and 2241 both show this page,
  // but going back leads to 22 from the first and to 224 from the second.
  File(m_pSpe3 = mode("CSiFuTiaoShiStep_3_SPE3"), 2016, {222, 2241, 226});
  File(mode("CSiFuTiaoShiStep_3_SPE4"), 2017, {223, 2251, 2261});
  File(new CTabContainer(SpeedTables()), 2018, {2231, 22511, 22611});
  File(mode("CSiFuTiaoShiStep_3_SPE6"), 2019, {22311, 225111, 226111});
  File(m_pTor1 = mode("CSiFuTiaoShiStep_3_TOR1"), 2020, {23});
  File(mode("CSiFuTiaoShiStep_3_TOR2"), 2021, {231, 233});
  File(m_pTor3 = mode("CSiFuTiaoShiStep_3_TOR3"), 2022, {232, 2331});
  File(mode("CSiFuTiaoShiStep_3_TOR4"), 2023, {2321, 23311});
  File(mode("CSiFuTiaoShiStep_3_TOR5"), 2024, {23211, 233111});
  // Made now, unlike the mode pages, so that NextCode can ask it for a chain before it has ever
  // been shown; NextCode does not consult a page that is not initialised.
  m_pStep2->CreatePage(CSiFuTiaoShiStep_2::kTemplate, this);
  m_pStep2->setGeometry(HostedRect());
  m_pStep2->hide();
}

void CSiFuTiaoShiStep2And3::InitControls() {
  if (auto* b = dynamic_cast<CZelkButton*>(GetDlgItem(this, kPrevious))) b->setText(LanText(kTextHostPrevious));
  if (auto* b = dynamic_cast<CZelkButton*>(GetDlgItem(this, kNext))) b->setText(LanText(kTextHostNext));
  EnableControl(kPrevious, true);
  // The host opens on the first position page, not on the control-mode page.
  ShowCode(kFirstPositionCode);
}

// May run more than once, since the destructor calls it too: the swap empties m_Owned before
// anything is deleted, so a second run finds no pages. The maps and the named page pointers are
// reset as well, because they refer to the same objects.
void CSiFuTiaoShiStep2And3::FreeControls() {
  m_CodeMap.clear();
  m_TemplateMap.clear();
  std::vector<CFastDebugPageBase*> pages;
  pages.swap(m_Owned);
  for (CFastDebugPageBase* p : pages) {
    p->DestroyWindow();
    delete p;
  }
  m_pStep2 = nullptr;
  m_pSpe1 = m_pSpe3 = m_pTor1 = m_pTor3 = nullptr;
}

CFastDebugPageBase* CSiFuTiaoShiStep2And3::PageOf(int code) const {
  const auto it = m_CodeMap.find(code);
  return it == m_CodeMap.end() ? nullptr : it->second;
}

// A code without a page changes nothing, which lets callers pass the 0 that NextCode returns at
// the end of a chain.
void CSiFuTiaoShiStep2And3::ShowCode(int code) {
  CFastDebugPageBase* page = PageOf(code);
  if (!page) return;
  for (CFastDebugPageBase* p : m_Owned) {
    if (p->IsInitialised()) p->hide();
  }
  m_nCurCode = code;
  if (!page->IsInitialised()) page->CreatePage(m_TemplateMap[page], this);
  if (page->IsInitialised()) {
    page->setGeometry(HostedRect());  // the host may have been placed since the page was made
    // The analog inputs offered here depend on the choice made on the chain's first page, so they
    // are refreshed at each showing and not just at creation.
    if (page == m_pSpe3 && m_pSpe1) m_pSpe3->EnableAnalogInputs(m_pSpe1->GetAnalogInputMask());
    if (page == m_pTor3 && m_pTor1) m_pTor3->EnableAnalogInputs(m_pTor1->GetAnalogInputMask());
    page->show();
  }
  const int n = NextCode(m_nCurCode);
  if (n != 0 && n != m_nCurCode) {
    // Codes 21, 22 and 23 give 2 when divided by ten, so Previous is disabled on a chain's first
    // page; 211 gives 21 and enables it.
    EnableControl(kPrevious, m_nCurCode / 10 != 2 && m_nCurCode / 10 != m_nCurCode);
    EnableControl(kNext, true);
  } else {
    EnableControl(kNext, false);
    EnableControl(kPrevious, true);
  }
  // The control-mode page is shown without the host's own buttons.
  const bool shown = m_nCurCode != kControlModeCode;
  if (QWidget* b = GetDlgItem(this, kPrevious)) b->setVisible(shown);
  if (QWidget* b = GetDlgItem(this, kNext)) b->setVisible(shown);
}

// Returns the code itself when its page is missing or not initialised, and 0 when the page names a
// next code that is not filed. ShowCode treats both as the end of the chain.
int CSiFuTiaoShiStep2And3::NextCode(int code) {
  CFastDebugPageBase* page = PageOf(code);
  if (!page || !page->IsInitialised()) return code;
  const int c = page->GetNextCode(code);
  return PageOf(c) ? c : 0;
}

// Storing the current page is enough here because OnBtnPrev and OnBtnNext store theirs before
// moving. A negative result refuses the leave.
int CSiFuTiaoShiStep2And3::BeforeLeave() {
  CFastDebugPageBase* page = CurrentPage();
  if (page && page->IsInitialised() && page->StoreBindings() < 0) return -1;
  return 0;
}

void CSiFuTiaoShiStep2And3::OnBtnPrev() {
  CFastDebugPageBase* page = CurrentPage();
  if (page && page->IsInitialised() && page->StoreBindings() < 0) return;
  // Integer division drops the last digit, so repeated steps back from 22311 pass 2231, 223 and
  // 22.
  ShowCode(m_nCurCode / 10);
}

void CSiFuTiaoShiStep2And3::OnBtnNext() {
  CFastDebugPageBase* page = CurrentPage();
  if (page && page->IsInitialised() && page->StoreBindings() < 0) return;
  // Asked only after the bindings are stored. At the end of a chain ShowCode gets 0 or the current
  // code, so the user stays on this page.
  ShowCode(NextCode(m_nCurCode));
}

LRESULT CSiFuTiaoShiStep2And3::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_BUTTON_UP) {
    // One action per click: the buttons' ordinary click is not routed here.
    if (wParam == static_cast<WPARAM>(kPrevious)) OnBtnPrev();
    else if (wParam == static_cast<WPARAM>(kNext)) OnBtnNext();
    return 0;
  }
  return CFastDebugPageBase::OnMessage(msg, wParam, lParam);
}
