/*
 * Draws one module of a drive as a tile: picture, bus number, editable name, monitor rows and
 * command buttons. The owner fills in the monitor codes, menu entries and command codes, then
 * calls Create, which builds the controls from them. Values arrive in two steps: StoreValues parks
 * a set under a mutex, and WM_DRIVEHOME_VALUES_READ makes the tile take it over, ask for the link
 * state and refresh its labels. Clicks, menu choices and edit focus changes also come in as
 * messages through OnMessage, and end in a page request to the parent, a command write or a
 * rename. The rectifier tile reuses all this with its own pictures and fewer buttons.
 */
#include "drivehome/moduletile.h"

#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <optional>

#include "drivehome/tilecontrols.h"
#include "linkhub/datasrvbase.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "winui/colors.h"
#include "winui/msgbox.h"
#include "zelkcontrols/gradient.h"

namespace {

const QString kLabelFace = QStringLiteral("幼圆");
constexpr int kLabelFontHeight = 14;
constexpr int kNumberFontHeight = 16;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kNumberColour = RGB(0, 172, 236);
constexpr COLORREF kEditFocusBack = RGB(219, 227, 235);
constexpr COLORREF kEditFocusText = RGB(0, 0, 235);
// The link line's corner: the drop from the row line (y 42) to the picture (y 62).
constexpr int kLinkY = 42;
constexpr int kPictureTop = 60;
constexpr int kPictureBottom = 333;
constexpr int kPictureLeft = 20;
constexpr int kLinkDropBottom = 62;
// The two bus lines of slot 103.
constexpr int kBusLineY1 = 71;
constexpr int kBusLineY2 = 79;

constexpr int kOfflineText = 53600;
constexpr int kNotOnlineText = 53601;
constexpr int kWriteFailedText = 53602;
// "A name has at most 20 characters." (as the device tree says it)
constexpr int kNameTooLongText = 540;
// Why a tile shows no command buttons: its module takes no command here.
constexpr int kTextNoCommands = 42605;

}  // namespace

namespace {

// A command button at (l, t) - (r, b) with the pictures <name>.bmp, <name>1.bmp, <name>2.bmp.
CMySkinBtn* CommandButton(QWidget* tile, int id, const QRect& rc, const QString& name) {
  // The "1" picture fills both the second and the fourth slot, so Stop loads Stop.bmp, Stop1.bmp,
  // Stop2.bmp, Stop1.bmp.
  auto* b = new CMySkinBtn(tile, id);
  b->setGeometry(rc);
  const QString other = drivehome::IconFile(name + "1.bmp");
  b->LoadBitmaps(drivehome::IconFile(name + ".bmp"), other, drivehome::IconFile(name + "2.bmp"), other);
  b->show();
  return b;
}

// Windows rectangle (left, top) - (right, bottom), right and bottom exclusive.
QRect Rc(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

}  // namespace

// ---- CDevBaseDlg -----------------------------------------------------------------------------

CDevBaseDlg::CDevBaseDlg(int templateId, int moduleId, const QString& moduleName, const QString& modelText,
                         QWidget* parent)
    : QWidget(parent),
      m_strModel(modelText),
      m_nModuleId(moduleId),
      m_strModuleName(moduleName),
      templateId_(templateId) {
  // Both ids start equal but serve different calls: m_nSrvModuleId goes to the data service,
  // m_nModuleId to page requests, callbacks and renames.
  m_nSrvModuleId = moduleId;
  m_Request.nModuleId = moduleId;
}

CDevBaseDlg::~CDevBaseDlg() = default;

bool CDevBaseDlg::Create() { return true; }

// A set not yet taken is replaced whole, so a slow reader sees the latest values and never a mix
// of two sets.
void CDevBaseDlg::StoreValues(std::vector<tagTileValue> values) {
  std::lock_guard<std::mutex> lock(valuesMutex_);
  pending_ = std::move(values);
  hasPending_ = true;
}

// Returns false when nothing new was stored. The set is swapped out under the lock and applied
// after it, so a thread in StoreValues does not wait for the decoding.
bool CDevBaseDlg::TakeValues() {
  std::vector<tagTileValue> values;
  {
    std::lock_guard<std::mutex> lock(valuesMutex_);
    if (!hasPending_) return false;
    values.swap(pending_);
    hasPending_ = false;
  }
  // Values match codes by position, so they must be stored in the order of m_MonitorCodes; surplus
  // values are ignored.
  for (std::size_t i = 0; i < values.size() && i < m_MonitorCodes.size(); ++i) {
    if (!values[i].ok) continue;  // a failed read leaves the last value
    m_MonitorCodes[i].SetCurValue(values[i].raw);
    m_MonitorCodes[i].SetReadOk(true);
  }
  return true;
}

// The parent gets the address of the member m_Request, which the next request overwrites: a
// receiver that wants to keep it must copy it.
void CDevBaseDlg::SendPageRequest(const QString& page) {
  m_Request.nModuleId = m_nModuleId;
  m_Request.nKind = kDriveHomeOpenPage;
  m_Request.strPageName = page;
  m_Request.strDevice = m_strDevice;
  SendMessage(parentWidget(), WM_DRIVEHOME_MODULE_PAGE, reinterpret_cast<WPARAM>(&m_Request), 0);
}

LRESULT CDevBaseDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The message carries no values itself, so StoreValues has to run before it is sent.
  if (msg == WM_DRIVEHOME_VALUES_READ) {
    UpdateConnectState();
    return 0;
  }
  return DefWindowProc(this, msg, wParam, lParam);
}

// ---- CInverterDlg ----------------------------------------------------------------------------

CInverterDlg::CInverterDlg(int moduleId, const QString& moduleName, const QString& modelText, QWidget* parent)
    : CInverterDlg(kInverterTemplate, moduleId, moduleName, modelText, parent) {}

CInverterDlg::CInverterDlg(int templateId, int moduleId, const QString& moduleName, const QString& modelText,
                           QWidget* parent)
    : CDevBaseDlg(templateId, moduleId, moduleName, modelText, parent) {
  // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
  // exposed area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CInverterDlg::~CInverterDlg() = default;

// A second call returns false and builds nothing, so codes, menu entries and the data service must
// be set beforehand. Building here and not in the constructor lets CRecaDlg's own
// CreateCommandButtons run, as a base constructor would not reach it.
bool CInverterDlg::Create() {
  if (created_) return false;
  created_ = true;
  menu_ = new QMenu(this);
  for (const auto& [key, entry] : m_MenuEntries) {
    QAction* a = menu_->addAction(entry.first);
    // Captured by value, so each action keeps its own id; OnMessage subtracts kMenuCommandBase
    // again to find the entry.
    const int command = kMenuCommandBase + key;
    connect(a, &QAction::triggered, this,
            [this, command] { OnMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED), 0); });
  }
  CreateTileControls();
  // The tile starts with the offline look until the first refresh reports the link.
  ShowLinkPicture(false);
  return true;
}

void CInverterDlg::CreateTileControls() {
  CreatePictureButton();
  CreateNumberLabel();
  CreateCommandButtons();
  CreateNameEdit();
  CreateNameLabels();
  CreateValueLabels();
  CreateUnitLabels();
}

// Looks 0 and 1 are the online pair and 2 is the offline picture; the index is not checked, so it
// must stay within 0 to 2.
QString CInverterDlg::PictureName(int look) const {
  static const char* kNames[] = {"inverter.bmp", "inverter1.bmp", "inverter2.bmp"};
  return QString::fromLatin1(kNames[look]);
}

void CInverterDlg::CreatePictureButton() {
  const int w = GetPictureWidth();
  picture_ = new CMySkinBtn(this, kPictureId);
  picture_->setGeometry(Rc(kPictureLeft, kPictureTop, kPictureLeft + w, kPictureBottom));
  picture_->SetOnlineBitmaps(drivehome::IconFile(PictureName(0)), drivehome::IconFile(PictureName(1)));
  picture_->SetOfflineBitmaps(drivehome::IconFile(PictureName(2)));
  picture_->setCursor(Qt::PointingHandCursor);
  picture_->show();
}

void CInverterDlg::CreateCommandButtons() {
  buttons_[kCallId] = CommandButton(this, kCallId, Rc(10, 360, 125, 384), "Call");
  buttons_[kRunId] = CommandButton(this, kRunId, Rc(10, 388, 125, 412), "Run");
  buttons_[kStopId] = CommandButton(this, kStopId, Rc(10, 416, 68, 440), "Stop");
  buttons_[kResetId] = CommandButton(this, kResetId, Rc(68, 416, 126, 440), "Reset_");
  ShowDefinedCommands(Rc(10, 360, 126, 440));
}

// Needs buttons_ filled first, and creates the note only when none of this tile's own buttons has
// a defined command.
void CInverterDlg::ShowDefinedCommands(const QRect& area) {
  // A command the module's control list does not give cannot be sent: its
  // button is not offered.
  bool any = false;
  for (auto& [id, b] : buttons_) {
    // Button ids run on from kCallId in the order of the command arrays, so id - kCallId is the
    // index; a new button id must keep to that.
    const bool defined = m_CmdDefined[static_cast<std::size_t>(id - kCallId)];
    b->setEnabled(defined);
    b->setVisible(defined);
    any = any || defined;
  }
  if (any) return;
  noCommands_ = new QLabel(LanText(kTextNoCommands), this);
  noCommands_->setWordWrap(true);
  noCommands_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  noCommands_->setGeometry(area);
  noCommands_->show();
}

void CInverterDlg::CreateNameEdit() {
  edit_ = new CMyModEdit(this, kNameEditId);
  edit_->setGeometry(Rc(30, 337, 130, 357));
  edit_->setText(m_strModuleName);
  edit_->setCursorPosition(0);
  // Enter only moves the focus to the tile. The rename itself hangs on the edit's kill-focus
  // message, so Enter and a click elsewhere take the same path.
  connect(edit_, &QLineEdit::returnPressed, edit_, [this] { setFocus(); });
  // Lets a click on the bare tile take the focus away from the edit.
  setFocusPolicy(Qt::ClickFocus);
  edit_->show();
}

void CInverterDlg::CreateNumberLabel() {
  const int w = GetPictureWidth();
  number_ = new CMyLabel(this, kNumberId);
  // With a picture 78 wide the label runs from x 44 to 144, since (78 + 20) / 2 is 49.
  const int left = (w + 20) / 2 - 5;
  number_->setGeometry(Rc(left, 20, (w + 20) / 2 + 95, kLinkY));
  // Without a data service the label reads "-1#".
  const int bus = m_pDataSrv ? m_pDataSrv->GetModuleBusID(m_nSrvModuleId) : -1;
  number_->SetText(QStringLiteral("%1#").arg(bus));
  number_->SetFont(kLabelFace, kNumberFontHeight, 0, true, false);
  number_->m_bTransparent = true;
  number_->m_clrText = kNumberColour;
  number_->show();
}

void CInverterDlg::CreateNameLabels() {
  const int w = GetPictureWidth();
  for (std::size_t i = 0; i < m_MonitorCodes.size(); ++i) {
    // Name, value and unit labels use the same formula, which keeps a row aligned: with a top of
    // 95 and a pitch of 24, row 2 starts at 143.
    const int top = kRowTop + kRowHeight * static_cast<int>(i);
    auto* l = new CMyLabel(this, kNameLabelBase + static_cast<int>(i));
    l->setGeometry(Rc(w + 28, top, w + 90, top + kRowTextHeight));
    l->SetText(m_MonitorCodes[i].name + ":");
    l->SetFont(kLabelFace, kLabelFontHeight, 0, false, false);
    l->m_clrBack = kWhite;
    l->m_clrText = kBlack;
    l->show();
    names_.push_back(l);
  }
}

// Returns false and leaves out untouched when the value has no option text, so the caller can keep
// the old text. With three options, value 1 gives the second text and 7 gives false; a number
// always succeeds, such as 4321 with two decimals as "43.21".
bool CInverterDlg::ValueText(const CFunCode& code, QString& out) {
  if (code.parseKind == kParseNumber) {
    out = code.GetFCodeShowValue(1);
    return true;
  }
  const int v = static_cast<int>(code.GetCurValue());
  if (v >= 0 && v < static_cast<int>(code.options.size())) {
    out = code.options[static_cast<std::size_t>(v)].text;
    return true;
  }
  return false;
}

void CInverterDlg::CreateValueLabels() {
  const int w = GetPictureWidth();
  for (std::size_t i = 0; i < m_MonitorCodes.size(); ++i) {
    const int top = kRowTop + kRowHeight * static_cast<int>(i);
    auto* l = new CMyLabel(this, kValueLabelBase + static_cast<int>(i));
    l->setGeometry(Rc(w + 98, top, w + 146, top + kRowTextHeight));
    const CFunCode& code = m_MonitorCodes[i];
    QString text;
    // A code of another kind starts with an empty label.
    if (code.parseKind == kParseNumber || code.parseKind == kParseOptionList) ValueText(code, text);
    l->SetText(text);
    l->SetFont(kLabelFace, kLabelFontHeight, 0, true, false);
    l->m_clrBack = kWhite;
    l->show();
    values_.push_back(l);
  }
}

void CInverterDlg::CreateUnitLabels() {
  const int w = GetPictureWidth();
  for (std::size_t i = 0; i < m_MonitorCodes.size(); ++i) {
    const int top = kRowTop + kRowHeight * static_cast<int>(i);
    auto* l = new CMyLabel(this, kUnitLabelBase + static_cast<int>(i));
    l->setGeometry(Rc(w + 148, top, w + 178, top + kRowTextHeight));
    l->SetText(m_MonitorCodes[i].unit);
    l->SetFont(kLabelFace, kLabelFontHeight, 0, false, false);
    l->m_clrBack = kWhite;
    l->m_clrText = kBlack;
    l->show();
    units_.push_back(l);
  }
}

// Gives null for a button the tile does not have, such as Run on a rectifier; a hidden button is
// still found.
CMySkinBtn* CInverterDlg::Button(int id) const {
  const auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

CMyLabel* CInverterDlg::NameLabel(int row) const {
  return row >= 0 && row < static_cast<int>(names_.size()) ? names_[static_cast<std::size_t>(row)] : nullptr;
}
CMyLabel* CInverterDlg::ValueLabel(int row) const {
  return row >= 0 && row < static_cast<int>(values_.size()) ? values_[static_cast<std::size_t>(row)] : nullptr;
}
CMyLabel* CInverterDlg::UnitLabel(int row) const {
  return row >= 0 && row < static_cast<int>(units_.size()) ? units_[static_cast<std::size_t>(row)] : nullptr;
}

// A tile without a data service or with a negative service id counts as offline, so OnCommand gets
// past this check only with both present.
bool CInverterDlg::IsModuleOnline() const {
  return m_pDataSrv && m_nSrvModuleId >= 0 && m_pDataSrv->GetModuleConnectState(m_nSrvModuleId);
}

void CInverterDlg::UpdateConnectState() {
  // Taken first so that the labels refreshed below show this round's values. The result is ignored
  // on purpose: link state and blink must move on even when no new set came.
  TakeValues();
  const bool online = IsModuleOnline();
  // Called on every refresh, not only when the state changes.
  if (m_OnLinkState) m_OnLinkState(m_nModuleId, online);
  ShowLinkPicture(online);
  RefreshValues(online);
}

void CInverterDlg::ShowLinkPicture(bool online) {
  if (picture_) picture_->ShowSet(online);
}

// Offline, the rows keep their last values and only change colour, except a first row that is not
// a number, which reads as offline.
void CInverterDlg::RefreshValues(bool online) {
  // Flipped once per refresh, so all rows of a tile blink in step at the pace of the incoming
  // messages.
  blink_ ^= 1;
  for (std::size_t i = 0; i < values_.size() && i < m_MonitorCodes.size(); ++i) {
    CMyLabel* l = values_[i];
    const CFunCode& code = m_MonitorCodes[i];
    if (online) l->m_clrText = blink_ ? kBlinkOn : kBlinkOff;
    else l->m_clrText = i == 0 ? kOfflineFirst : kOfflineOther;
    QString text;
    if (code.parseKind != kParseNumber && !online && i == 0) l->SetText(LanText(kOfflineText));
    else if (ValueText(code, text)) l->SetText(text);
    l->update();  // the colour may have changed alone
  }
}

// Each line lies in the gap under its row's text: with a top of 95, text 22 high and a pitch of
// 24, the lines are at 117, 141, 165 and so on.
std::vector<int> CInverterDlg::SeparatorRows() const {
  std::vector<int> rows;
  for (std::size_t i = 0; i < m_MonitorCodes.size(); ++i)
    rows.push_back(kRowTop + kRowTextHeight + kRowHeight * static_cast<int>(i));
  return rows;
}

void CInverterDlg::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setClipRect(e->rect());
  // Kept for the drawing steps, which limit themselves to it. The background must come first, as
  // it would paint over the lines.
  paintRect_ = e->rect();
  DrawBackground(p);
  DrawLinkLines(p);
  DrawSeparators(p);
}

void CInverterDlg::DrawBackground(QPainter& p) { p.fillRect(paintRect_.isNull() ? rect() : paintRect_, Qt::white); }

void CInverterDlg::DrawLinkLines(QPainter& p) {
  const int w = GetPictureWidth();
  const int d = (w + 24) / 2;
  QPen pen(win::ToQColor(kLinkLine), 1, Qt::DotLine);
  p.setPen(pen);
  p.drawLine(d, kLinkDropBottom, d, kLinkY);
  // The last tile of a group ends the row line at its own drop (x 51 for a picture 78 wide); the
  // others carry it to the right edge to meet the next tile.
  p.drawLine(0, kLinkY, m_bLastOfGroup ? d : width() - 1, kLinkY);
  if (m_bFirstOfGroup) {
    // The vertical line ties the groups together at the left edge. With several groups and a tile
    // 520 high, the first group draws it from 42 to 519 and a later one from 0 to 519, so the
    // pieces meet.
    const int top = m_bFirstGroup ? kLinkY : 0;
    const int bottom = m_bSeveralGroups ? height() - 1 : kLinkY;
    p.drawLine(0, top, 0, bottom);
  }
}

void CInverterDlg::DrawBusLines(QPainter& p) {
  const int w = GetPictureWidth();
  p.setPen(QPen(win::ToQColor(kBusLine), 1));
  // Each tile draws a stub towards every neighbour it has. The right one starts at w + 5, beneath
  // the picture that ends at w + 20, so no gap shows.
  if (!m_bLastOfGroup) {
    p.drawLine(w + 5, kBusLineY1, width() - 1, kBusLineY1);
    p.drawLine(w + 5, kBusLineY2, width() - 1, kBusLineY2);
  }
  if (!m_bFirstOfGroup) {
    p.drawLine(0, kBusLineY1, kPictureLeft, kBusLineY1);
    p.drawLine(0, kBusLineY2, kPictureLeft, kBusLineY2);
  }
}

void CInverterDlg::DrawSeparators(QPainter& p) {
  // Blue over the first half, then blue fading to white.
  const int w = GetPictureWidth();
  const int half = kSeparatorWidth / 2;
  for (const int y : SeparatorRows()) {
    // A refresh repaints the value labels only: separators outside it are left alone.
    if (!paintRect_.isNull() && !paintRect_.intersects(QRect(w + 28, y, kSeparatorWidth, 1))) continue;
    p.fillRect(QRect(w + 28, y, half, 1), win::ToQColor(kSeparator));
    // Taking the rest of the width instead of half again keeps the last pixel when the width is
    // odd.
    DrawGradientH(p, QRect(w + 28 + half, y, kSeparatorWidth - half, 1), kSeparator, kWhite);
  }
}

void CInverterDlg::OpenMenu(const QPoint& local) {
  if (!menu_ || menu_->isEmpty()) return;
  menu_->popup(mapToGlobal(local));
}

// Ids outside the command range are ignored. Offline, the callback gets kNotWritten without a
// preceding m_OnWriting; otherwise m_OnWriting and m_OnCommand come as a pair around the write.
void CInverterDlg::OnCommand(int buttonId) {
  const int command = buttonId - kCallId;
  if (command < 0 || command >= kCommandCount) return;
  if (!IsModuleOnline()) {
    if (m_OnCommand) m_OnCommand(m_nModuleId, command, kNotWritten);
    MessageBox(Button(kCallId), LanText(kNotOnlineText), QString(), MB_OK);
    return;
  }
  // The click message can be sent without the button, so a disabled button alone does not keep an
  // undefined command out.
  if (!m_CmdDefined[static_cast<std::size_t>(command)]) return;
  // The write gets a pointer to this copy, so the stored command code stays as it was.
  CFunCode code = m_CmdCodes[static_cast<std::size_t>(command)];
  if (m_OnWriting) m_OnWriting(m_nModuleId, command);
  // The inner scope gives the stop lane back before the callback and the message box, which would
  // otherwise hold it until the user answers.
  int result = 0;
  {
    // A Stop goes ahead of the page's poll and the monitor waiting for the line.
    std::optional<CDataSrvBase::CStopLane> stopLane;
    if (command == kStopCommand) stopLane.emplace();
    result = m_pDataSrv->WriteModuleFunCode(m_nSrvModuleId, &code, kCommandTimeoutMs, true, true);
  }
  if (m_OnCommand) m_OnCommand(m_nModuleId, command, result);
  if (result != 0) MessageBox(window(), LanText(kWriteFailedText), QString(), MB_OK);
}

// Whatever happens, the edit ends up showing the name in force and its normal colours.
void CInverterDlg::OnRename() {
  if (!edit_) return;
  const QString typed = edit_->text();
  QString shown = typed;
  // A drive without modules (a line's tile of a device) is named by its
  // device: it has no module name to change here.
  const bool drive = m_nModuleId < 0;
  // The name is asked for afresh, since the one remembered here may be out of date after a rename
  // made elsewhere.
  const QString current =
      m_pGetDevice && !drive ? m_pGetDevice->GetModuleName(m_nModuleId, m_strDevice) : m_strModuleName;
  if (drive) {
    shown = current;
  } else if (typed != current) {
    // ModuleRename may change the name it is given: typing "Feeder" for module 2 can come back as
    // "Feeder_3". That result is shown and stored, not the typed text.
    QString renamed = typed;
    if (CLogicManage::Instance()->ModuleRename(current, renamed, m_strDevice)) {
      shown = renamed;
      m_strModuleName = renamed;
    } else {
      // Refused (empty, too long, not a folder name): the module keeps its name.
      if (typed.size() > CLogicManage::kMaxNodeNameLen) MessageBoxLan(window(), kNameTooLongText, MB_OK);
      shown = current;
    }
  }
  edit_->setText(shown);
  edit_->setCursorPosition(0);
  edit_->m_clrBack = kWhite;
  edit_->m_clrText = kBlack;
  edit_->ApplyColours();
}

LRESULT CInverterDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id >= kMenuCommandBase && id < kMenuCommandBase + 4) {
        const auto it = m_MenuEntries.find(id - kMenuCommandBase);
        if (it != m_MenuEntries.end()) SendPageRequest(it->second.second);
      }
      return 0;  // command 1 (Enter) does nothing
    }
    case WM_DRIVEHOME_BTN_RCLICK: {
      const auto* n = reinterpret_cast<const tagBtnNotify*>(wParam);
      // The click position is relative to the picture, so its corner is added to get tile
      // coordinates: (5, 5) becomes (25, 65).
      if (n && n->id == kPictureId) OpenMenu(QPoint(n->x + kPictureLeft, n->y + kPictureTop));
      return 0;
    }
    case WM_DRIVEHOME_BTN_CLICK: {
      const auto* n = reinterpret_cast<const tagBtnNotify*>(wParam);
      if (!n) return 0;
      // Every other button id goes to OnCommand, which drops those that are no command.
      if (n->id == kPictureId) SendPageRequest(drivehome::kPageParams);
      else OnCommand(n->id);
      return 0;
    }
    case WM_ZELK_SKINBTN_PRESSED: return 0;
    case WM_DRIVEHOME_EDIT_KILLFOCUS: OnRename(); return 0;
    case WM_DRIVEHOME_EDIT_SETFOCUS:
      if (edit_) {
        edit_->m_clrBack = kEditFocusBack;
        edit_->m_clrText = kEditFocusText;
        edit_->ApplyColours();
      }
      return 0;
    // WM_DRIVEHOME_VALUES_READ lands here too, and the base class answers it with
    // UpdateConnectState.
    default: return CDevBaseDlg::OnMessage(msg, wParam, lParam);
  }
}

// ---- CRecaDlg --------------------------------------------------------------------------------

CRecaDlg::CRecaDlg(int moduleId, const QString& moduleName, const QString& modelText, QWidget* parent)
    : CInverterDlg(kRectifierTemplate, moduleId, moduleName, modelText, parent) {
  m_nKind = 1;
}

QString CRecaDlg::PictureName(int look) const {
  static const char* kNames[] = {"reca.bmp", "reca1.bmp", "reca2.bmp"};
  return QString::fromLatin1(kNames[look]);
}

void CRecaDlg::CreatePictureButton() { CInverterDlg::CreatePictureButton(); }

// Run and Stop are left out of buttons_, so the note appears when neither Call nor Reset is
// defined. Reset takes a full row here and so uses a different picture from the half-width
// "Reset_".
void CRecaDlg::CreateCommandButtons() {
  buttons_[kCallId] = CommandButton(this, kCallId, Rc(10, 360, 125, 384), "Call");
  buttons_[kResetId] = CommandButton(this, kResetId, Rc(10, 388, 125, 412), "Reset");
  ShowDefinedCommands(Rc(10, 360, 126, 440));
}
