#include "page_modulelist.h"

#include <QStringList>

#include "linkhub/datasrvbase.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

constexpr int kLeft = 10;
constexpr int kColumnPitch = 150;
constexpr int kCellWidth = 120;
constexpr int kCellHeight = 30;
constexpr int kNoteWidth = 760;
constexpr int kReasonHeight = 40;  // two lines of the label font
constexpr int kTitleTop = 110;
constexpr int kNameTop = 150;
constexpr int kButtonTop = 190;
constexpr int kRowPitch = 40;
constexpr int kLabelFontHeight = 14;
constexpr int kFontFaceText = 817;
constexpr int kRowsPerColumn = 3;
constexpr int kReadOnlyCode = 2;  // change attribute of a code the drive only reports

}  // namespace

CPage_21::CPage_21() = default;

CPage_21::~CPage_21() = default;

CZelkStatic* CPage_21::MakeLabel(int id, const QString& text) {
  auto* l = new CZelkStatic(this, id, text);
  l->setGeometry(10, 260, 290, 20);
  l->SetTextFont(kLabelFontHeight, LanText(kFontFaceText));
  l->m_skin.m_clrText[0] = RGB(0, 0, 0);
  l->show();
  labels_.push_back(l);
  return l;
}

bool CPage_21::TakesCommand(int id) const {
  if (id < 0) return true;  // no such module: its buttons fail without a write
  IGetDeviceInfo* info = DeviceInfo();
  CFunCodeInterface* set = info ? info->GetFunCodeInterface(DeviceName(), id) : nullptr;
  // Only a register the module's definitions hold, and let be written, is
  // written: a module without it (or without definitions) takes no command
  // there, whatever else it defines.
  const CFunCode* code = set ? set->GetFunCodePtrByAddr(kCommandRegister) : nullptr;
  return code && code->changeAttr != kReadOnlyCode;
}

std::pair<QString, QString> CPage_21::CommandLabel(int id, int value) const {
  if (!TakesCommand(id)) return {LanText(kTextNoCommand), LanText(kTextNoCommandTip)};
  IGetDeviceInfo* info = DeviceInfo();
  CFunCodeInterface* set = info && id >= 0 ? info->GetFunCodeInterface(DeviceName(), id) : nullptr;
  const std::vector<CFunCode>* commands = set ? set->GetDevControlPar() : nullptr;
  // Values the page's three buttons write that the command texts name.
  constexpr int kNamedValues = 3;
  if (commands && value >= 1 && value <= kNamedValues)
    for (const CFunCode& c : *commands)
      if (c.regAddr == kCommandRegister && static_cast<int>(c.GetAmendValue()) == value)
        return {LanText(kTextCall + value - 1), LanText(kTextNamedTip).arg(value).arg(c.number)};
  return {LanText(kTextUnnamed).arg(value), LanText(kTextUnnamedTip).arg(value)};
}

void CPage_21::CreatePageCtrls() {
  AttachSelectedDevice();
  IGetDeviceInfo* info = DeviceInfo();
  const int n = info ? info->GetModuleNum(DeviceName()) : 0;
  modules_.assign(kGroups, -1);
  for (int g = 0; g < kGroups; ++g) {
    const int index = kFirstModuleIndex + g;
    if (index < n) modules_[static_cast<std::size_t>(g)] = info->GetModuleIdByIndex(DeviceName(), index);
  }
  for (int g = 0; g < kRowsPerColumn; ++g) {
    for (int k = 0; k < kRowsPerColumn; ++k) {
      auto* b = new CZelkButton(this, kFirstButtonId + kRowsPerColumn * g + k, QString());
      const auto [text, tip] = CommandLabel(GroupModule(g), k + 1);
      b->setText(text);
      b->setToolTip(tip);
      b->setEnabled(TakesCommand(GroupModule(g)));
      b->setFocusPolicy(Qt::TabFocus);
      b->show();
      buttons_.push_back(b);
    }
  }
  MakeLabel(kTitleId, LanText(kTextTitle));
  // The modules without a column (the first, and those past the fourth): the
  // page names them rather than leave them out unseen.
  QStringList leftOut;
  for (int index = 0; index < n; ++index)
    if (index < kFirstModuleIndex || index >= kFirstModuleIndex + kGroups)
      leftOut << info->GetModuleName(info->GetModuleIdByIndex(DeviceName(), index), DeviceName());
  if (!leftOut.isEmpty()) {
    note_ = MakeNote(kNoteId, leftOut.size() == 1 ? LanText(kTextFirstLeftOut).arg(leftOut.front())
                                                  : LanText(kTextLeftOut).arg(leftOut.join(QStringLiteral(", "))));
  }
  // Buttons that send nothing say why in a sentence, not only in their tips.
  bool silent = false;
  for (int g = 0; g < kGroups; ++g) silent = silent || (GroupModule(g) >= 0 && !TakesCommand(GroupModule(g)));
  if (silent) reason_ = MakeNote(kReasonId, LanText(kTextNoCommandWhy));
  for (int g = 0; g < kGroups; ++g) {
    const int id = GroupModule(g);
    if (id < 0) break;
    // The label's id counts the modules from 1 (0x3001 names the second).
    MakeLabel(kModuleLabelBase + kFirstModuleIndex + g + 1, info->GetModuleName(id, DeviceName()));
  }
}

CZelkStatic* CPage_21::MakeNote(int id, const QString& text) {
  auto* note = new CZelkStatic(this, id, text);
  note->SetTextFont(kLabelFontHeight, LanText(kFontFaceText));
  note->m_skin.m_clrText[0] = RGB(0, 0, 0);
  note->show();
  return note;
}

int CPage_21::GroupModule(int g) const {
  return g >= 0 && g < static_cast<int>(modules_.size()) ? modules_[static_cast<std::size_t>(g)] : -1;
}

void CPage_21::InitPageData() {
  for (CZelkButton* b : buttons_) b->SetBlueStyle();
}

void CPage_21::ResizePageCtrls() {
  const QRect client = rect();
  const int L = client.left();
  const int T = client.top();
  if (!labels_.empty()) {
    labels_[0]->setGeometry(L + kLeft, T + kTitleTop, kCellWidth, kCellHeight);
    labels_[0]->hide();  // the title is never shown
  }
  if (note_) note_->setGeometry(L + kLeft, T + kTitleTop, kNoteWidth, kCellHeight);
  if (reason_) reason_->setGeometry(L + kLeft, T + kButtonTop + kRowPitch * kRowsPerColumn, kNoteWidth, kReasonHeight);
  for (std::size_t j = 1; j < labels_.size(); ++j)
    labels_[j]->setGeometry(L + kLeft + kColumnPitch * static_cast<int>(j - 1), T + kNameTop, kCellWidth, kCellHeight);
  int row = 0;
  for (std::size_t j = 0; j < buttons_.size(); ++j) {
    const int column = static_cast<int>(j) / kRowsPerColumn;
    buttons_[j]->setGeometry(L + kLeft + kColumnPitch * column, T + kButtonTop + kRowPitch * row, kCellWidth,
                             kCellHeight);
    row = (row + 1) % kRowsPerColumn;
  }
}

void CPage_21::DestroyPageCtrls() {
  for (CZelkButton* b : buttons_) delete b;
  buttons_.clear();
  // The labels go with the page too (they are the page's own, not its window's).
  for (CZelkStatic* l : labels_) delete l;
  labels_.clear();
  delete note_;
  note_ = nullptr;
  delete reason_;
  reason_ = nullptr;
  CZelkFormView::DestroyPageCtrls();
}

int CPage_21::Command(int j) {
  const int g = j / kRowsPerColumn;
  const int k = j % kRowsPerColumn;
  const int module = GroupModule(g);
  if (!TakesCommand(module)) {
    // Nothing the module's definitions do not give is written to it.
    MessageBoxLan(this, kTextNoCommandTip, MB_OK);
    return -1;
  }
  CDataSrvBase* srv = DeviceInfo() ? DeviceInfo()->GetDataSrv(DeviceName()) : nullptr;
  int result = -1;
  if (srv && module >= 0) {
    // A record of our own: the register belongs to no parameter set.
    CFunCode code;
    code.width = 16;
    code.regAddr = kCommandRegister;
    code.SetAmendValue(static_cast<unsigned>(k + 1));
    result =
        srv->WriteModuleFunCode(DeviceInfo()->GetSrvModuleId(DeviceName(), module), &code, kWriteTimeoutMs, true, true);
  }
  MessageBoxLan(this, result == 0 ? kTextWritten : kTextNotWritten, MB_OK);
  return result;
}

LRESULT CPage_21::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_NOTIFY) {
    // The command buttons' ids are those of the base view's sub-page tabs:
    // the page answers them itself, so a click never switches a sub-page.
    const int j = static_cast<int>(wParam) - kFirstButtonId;
    if (j >= 0 && j < kButtons) Command(j);
    if (j >= 0 && j < kButtons) return 0;
  }
  return CZelkFormView::OnMessage(msg, wParam, lParam);
}
