/*
 * Builds and runs the fault recorder's channel panel: the fault status on the left, the rows that
 * put variables on curves in the middle, two command buttons on the right. Init has to run first;
 * it loads the definitions, creates curves and rows, and starts the status timer if the device is
 * complete. A timer tick starts at most one parameter read on a worker thread, which posts
 * WM_FAULT_STATE_READ back, so labels and state change on the window's thread only. The code taken
 * from that read stays in currentCode_ and later selects the record that OnShowRecord draws.
 */
#include "faultrecorder/blackboxchannels.h"

#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <vector>

#include "faultrecorder/blackboxinfo.h"
#include "faultrecorder/blackboxsetdlg.h"
#include "linkhub/datasrvbase.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "waveview/curvebase.h"
#include "waveview/waveviewapi.h"
#include "win/profile.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

constexpr int kTextNoCurve = 398;
constexpr int kTextNoCmpCurve = 450;
constexpr int kTextNoService = 845;
constexpr int kTextNotDefinitions = 61405;  // %1 the file
constexpr int kTextNoServiceCaption = 846;
constexpr int kTextIncomplete = 41401;
constexpr int kTextNoRecordedData = 41402;
constexpr int kTextNoRecord = 41403;
// These follow the literal "ID" in Init, which gives the first row six column headers.
constexpr int kHeaderTexts[5] = {448, 392, 393, 394, 449};
constexpr int kFontFace = 817;
constexpr int kStatusPoints = 16;
constexpr int kMinStatusPixels = 9;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kRed = 0x0000FF;
constexpr int kMaxWidth = 800;
// The record shown when currentCode_ is empty, that is, when no fault is held or none has been
// read yet.
constexpr const char* kDefaultRecord = "200";
constexpr int kPlaceholderVariables = 50;
constexpr int kPlaceholderSamples = 160;

// A COLORREF keeps red in the lowest byte and blue in the third, so 0xFF0000 comes out as
// QColor(0, 0, 255).
QColor Colour(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

// Looks the service up by name on first need and then keeps it. While the lookup gives null
// nothing is kept, so the next status tick asks again.
CDataSrvBase* BlackBoxDevice::Service() {
  if (!dataSrv && info) dataSrv = info->GetDataSrv(name);
  return dataSrv;
}

// Only stores its arguments; the widgets come with Init. graph is used there without a check and
// must not be null, while a null device is accepted and leaves the panel disabled.
CBlackBoxChannelDlg::CBlackBoxChannelDlg(QWidget* parent, CWaveViewAPI* graph, BlackBoxDevice* device,
                                         const BLACKBOX_TIMINGS& timings)
    : QWidget(parent), graph_(graph), device_(device), timings_(timings) {}

// The timer stops first so that no further read starts. The join is required because destroying a
// std::thread that is still joinable terminates the program; it can block until a running read
// returns.
CBlackBoxChannelDlg::~CBlackBoxChannelDlg() {
  timers_.KillTimer(kStatusTimer);
  JoinReader();
}

void CBlackBoxChannelDlg::JoinReader() {
  if (reader_.joinable()) reader_.join();
}

// Returns 1 when the definitions were taken and 0 after a message otherwise. variables_ and
// records_ are replaced only on success, so a refused file leaves them as they were.
int CBlackBoxChannelDlg::LoadDefinitions(const QString& path) {
  BlackBoxInfoParser parser;
  const int parsed = parser.Parse(path);
  if (parsed == BlackBoxInfoParser::kTooLarge) {
    MessageBox(this, LanText(53390).arg(path).arg(kMaxProfileFileBytes / (1024 * 1024)), QString(), MB_OK);
    return 0;
  }
  if (parsed == BlackBoxInfoParser::kNotText) {
    MessageBox(this, LanText(kTextNotDefinitions).arg(QDir::toNativeSeparators(path)), QString(), MB_OK);
    return 0;
  }
  if (!parsed) {
    MessageBox(this, LanText(53300), QString(), MB_OK);
    return 0;
  }
  variables_ = parser.Variables();
  records_ = parser.Records();
  return 1;
}

// The definitions are loaded before the rows because the rows' choices are made from variables_. A
// failed load does not stop the panel: the rows then offer "NULL" alone.
void CBlackBoxChannelDlg::Init(const QString& definitionPath) {
  LoadDefinitions(definitionPath);
  const int height = CSingleton<ISysLanServices>::Instance()->GetCurLanguage() <= 0 ? 13 : 14;
  const QFont font = win::MakeFont(height, 100, LanText(kFontFace));
  for (int i = 0; i < 3; ++i) {
    boxes_[i] = new QGroupBox(this);
    SetDlgCtrlID(boxes_[i], i == 0 ? IDC_STATUS_BOX : i == 1 ? IDC_ROW_BOX : IDC_BUTTON_BOX);
  }
  statusLabel_ = new QLabel(LanText(53301), this);
  SetDlgCtrlID(statusLabel_, IDC_STATUS_LABEL);
  statusLabel_->setFont(font);
  statusValue_ = new QLabel(this);
  SetDlgCtrlID(statusValue_, IDC_STATUS_VALUE);
  statusValue_->setFont(win::MakeFont(win::PointsToHeight(kStatusPoints), 400, QString::fromUtf8("宋体")));
  // The curves and their grey comparison curves.
  bool made = true;
  // The first curve that cannot be made clears made, which also skips the comparison curves and
  // the filling of curves_, so one failure gives one message.
  for (int k = 0; k < kRows && made; ++k) {
    QString name = QStringLiteral("---");
    CCurveBase* c = graph_->CreateNewCurve(name, 0);
    if (!c) {
      ShowOscMessageLan(kTextNoCurve, OSC_MSG_WARNING);
      made = false;
      break;
    }
    c->SetColor(kColours[k]);
    c->SetLabel(QString::asprintf("CH%d", k + 1));
    c->Show(TRUE);
    c->SetDrawMode(0);
  }
  for (int k = 0; k < kRows && made; ++k) {
    CCurveBase* cmp = graph_->CreateCmpCurve(k);
    if (!cmp) {
      ShowOscMessageLan(kTextNoCmpCurve, OSC_MSG_WARNING);
      made = false;
      break;
    }
    cmp->SetShowLegend(2);
  }
  for (int k = 0; k < kRows && made; ++k) curves_[k] = graph_->GetCurve(static_cast<unsigned>(k));
  // The rows: "NULL", then the variables in the current language.
  QStringList headers = {QStringLiteral("ID")};
  for (int t : kHeaderTexts) headers << LanText(t);
  const bool english = CSingleton<ISysLanServices>::Instance()->GetCurLanguage() == 1;
  // "NULL" takes index 0, so variable i of variables_ is item i + 1. ApplyChannel and
  // ShowVariableOnChannel both rely on 0 meaning no variable.
  QStringList items = {QStringLiteral("NULL")};
  for (const BlackBoxVar& v : variables_) items << (english ? v.eng : v.chs);
  for (int k = 0; k < kRows; ++k) {
    auto* row = new CChnUnitDlg(this, graph_, curves_[k], QString::number(k + 1), k == 0, headers);
    rows_[k] = row;
    row->SetItems(items);
    // k is captured by value because the handler runs long after this loop has ended.
    row->onVariableChosen = [this, k](int) {
      ApplyChannel(k);
      LayoutControls();  // a longer choice may need a wider row
    };
    row->ChooseItem(0);
    row->show();
  }
  settings_ = new CZelkButton(this, IDC_SETTINGS, LanText(53302));
  settings_->SetBlueStyle();
  showRecord_ = new CZelkButton(this, IDC_SHOW_RECORD, LanText(53303));
  showRecord_->SetBlueStyle();
  // LayoutControls touches every row and both buttons, so it returns at once until this is set; a
  // resize event arriving earlier would otherwise reach null pointers.
  ready_ = true;
  LayoutControls();
  if (!device_ || !device_->Complete()) {
    // Without the device's parameters the panel has nothing to read or write.
    ShowOscMessageLan(kTextIncomplete, OSC_MSG_WARNING);
    setEnabled(false);
    SetStatus(STATE_NONE, QString(), LanText(53304));
    return;
  }
  timers_.SetTimer(kStatusTimer, timings_.statusMs);
}

CZelkButton* CBlackBoxChannelDlg::Button(int id) const {
  if (id == IDC_SETTINGS) return settings_;
  if (id == IDC_SHOW_RECORD) return showRecord_;
  return nullptr;
}

// Item 0 is "NULL" and takes the channel out of use. A negative index means nothing is selected
// and changes nothing.
void CBlackBoxChannelDlg::ApplyChannel(int channel) {
  CChnUnitDlg* row = rows_[channel];
  if (!row || row->CurrentItem() < 0) return;
  row->SetInUse(row->CurrentItem() != 0);
}

// The curve takes the name even if the list has no such item. The test for an index above 0
// rejects both a failed search and the "NULL" entry.
void CBlackBoxChannelDlg::ShowVariableOnChannel(const QString& name, int channel) {
  CChnUnitDlg* row = rows_[channel];
  if (!row) return;
  if (CCurveBase* c = row->Curve()) c->SetName(name);
  const int index = row->FindItemByPrefix(name);
  if (index > 0) row->ChooseItem(index);
}

// ---- the fault state -----------------------------------------------------------------------------

void CBlackBoxChannelDlg::OnTimer(UINT_PTR id) {
  if (id == kStatusTimer) UpdateStatus();
}

// State, code and text are stored before the label is checked, so the accessors and OnShowRecord
// agree with the latest status even without a label.
void CBlackBoxChannelDlg::SetStatus(int state, const QString& code, const QString& text) {
  faultState_ = state;
  currentCode_ = code;
  statusText_ = text;
  if (!statusValue_) return;
  statusValue_->setText(StatusText());
  FitStatusFont();
  QPalette p = statusValue_->palette();
  p.setColor(QPalette::WindowText, StatusColour());
  statusValue_->setPalette(p);
}

// The status in its 16-point face, smaller when the status box is too narrow for it.
void CBlackBoxChannelDlg::FitStatusFont() {
  // Each fit starts again from the full size, which lets the text grow back when the box widens or
  // the text gets shorter. The loop ends at kMinStatusPixels even if the text still does not fit.
  QFont font = win::MakeFont(win::PointsToHeight(kStatusPoints), 400, QString::fromUtf8("宋体"));
  const int room = std::max(1, statusValue_->width() - 2);
  while (font.pixelSize() > kMinStatusPixels && QFontMetrics(font).horizontalAdvance(statusValue_->text()) > room) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  statusValue_->setFont(font);
}

QString CBlackBoxChannelDlg::StatusText() const {
  // A null text gives no brackets at all, whereas an empty text that is not null would show as
  // "[]".
  return statusText_.isNull() ? QString() : QString("[%1]").arg(statusText_);
}

QColor CBlackBoxChannelDlg::StatusColour() const { return Colour(faultState_ == STATE_FAULT ? kRed : kBlue); }

void CBlackBoxChannelDlg::UpdateStatus() {
  // reading_ stays set from the start of a read until its message is handled, so a slow drive
  // causes skipped ticks and not a queue of reads. boxOpen_ does the same for ticks that arrive
  // while the message box runs its own event loop.
  if (reading_.load() || boxOpen_ || !device_) return;
  CDataSrvBase* srv = device_->Service();
  if (!srv) {
    SetStatus(STATE_NONE, QString(), LanText(53304));
    if (!offlineShown_) {
      // Once per loss: the timer goes on without a second box behind it.
      offlineShown_ = true;
      boxOpen_ = true;
      MessageBox(this, LanText(kTextNoService), LanText(kTextNoServiceCaption), MB_OK | MB_ICONINFORMATION);
      boxOpen_ = false;
    }
    return;
  }
  offlineShown_ = false;
  CFunCode* code = device_->funCodes ? device_->funCodes->GetFunCodePtrByNum(kFaultCodeNumber) : nullptr;
  if (!code) {
    SetStatus(STATE_NONE, QString(), LanText(53304));
    return;
  }
  // Assigning to a std::thread that is still joinable terminates the program, so the previous one
  // is joined before reader_ is reused.
  JoinReader();
  reading_ = true;
  ++readsStarted_;
  const HWND self(this);
  const unsigned timeout = timings_.readTimeoutMs;
  // The read waits for the drive on its own thread, never on the window's.
  reader_ = std::thread([srv, code, self, timeout] {
    srv->ReadFunCode(code, timeout, true);
    PostMessage(self, WM_FAULT_STATE_READ, 0, 1);
  });
}

// The value is decimal text and the shown code is its last three hexadecimal digits: "673" is
// 0x2a1 and shows "ERR 2a1", "4660" is 0x1234 and shows "ERR 234". Zero gives an empty code, which
// means no fault.
void CBlackBoxChannelDlg::ApplyFaultValue(const QString& valueText) {
  const QString code = blackbox::FaultCodeText(valueText);
  if (code.isEmpty()) SetStatus(STATE_NO_FAULT, QString(), LanText(53305));
  else SetStatus(STATE_FAULT, code, "ERR " + code);
}

// ---- commands -----------------------------------------------------------------------------------

void CBlackBoxChannelDlg::OnSettings() {
  // The dialog gets a pointer to records_, not a copy. That holds because DoModal returns before
  // the panel can change or drop the list.
  CBlackBoxSetDlg dlg(device_, &records_, this);
  dlg.DoModal();
}

void CBlackBoxChannelDlg::OnShowRecord() {
  const QString code = currentCode_.isEmpty() ? QString::fromLatin1(kDefaultRecord) : currentCode_;
  // The old curves are cleared before the search, so a code without a record leaves an empty graph
  // and not the samples of an earlier record.
  graph_->ClearAllData();
  for (const BlackBoxRecord& r : records_) {
    // Fault codes are formatted with lower-case hexadecimal digits, while a definition file may
    // write "2A1"; hence the comparison without case. The first matching record wins.
    if (r.id.compare(code, Qt::CaseInsensitive) != 0) continue;
    ShowRecord(r);
    ShowOscMessage(LanText(kTextNoRecordedData).arg(code), OSC_MSG_INFO);
    return;
  }
  ShowOscMessage(LanText(kTextNoRecord).arg(code), OSC_MSG_INFO);
}

// The drive transfers no recorded samples: a record's channels are drawn
// from a buffer of placeholder values (-100 to 99) that holds 50 interleaved
// variables of 160 samples, variable n at index n - 1 + 50 j; the page's
// message says so.
void CBlackBoxChannelDlg::ShowRecord(const BlackBoxRecord& record) {
  const bool chinese = CSingleton<ISysLanServices>::Instance()->GetCurLanguage() <= 0;
  std::vector<float> buffer(static_cast<std::size_t>(kPlaceholderVariables) * kPlaceholderSamples);
  for (float& sample : buffer) sample = static_cast<float>(QRandomGenerator::global()->bounded(200) - 100);
  // Field k goes to channel k, and fields beyond the last row are not drawn. Channels after the
  // record's last field keep their chosen variable.
  for (std::size_t k = 0; k < record.fields.size() && k < static_cast<std::size_t>(kRows); ++k) {
    const BlackBoxVar& v = record.fields[k];
    ShowVariableOnChannel(chinese ? v.chs : v.eng, static_cast<int>(k));
    CCurveBase* curve = rows_[k] ? rows_[k]->Curve() : nullptr;
    // A number outside the buffer's variables addresses none of them: no samples.
    if (!curve || v.number < 1 || v.number > kPlaceholderVariables) continue;
    // Steps through one variable's samples: variable 2 reads indexes 1, 51, 101 and so on. The
    // largest index, for variable 50 at j = 159, is 7999, the last of the 8000 values.
    for (int j = 0; j < kPlaceholderSamples; ++j)
      curve->PushData(buffer[static_cast<std::size_t>(v.number - 1 + kPlaceholderVariables * j)], 1);
  }
  // The data length belongs to the graph, not to a curve, so it advances once per sample after the
  // curves have been filled.
  for (int j = 0; j < kPlaceholderSamples; ++j) graph_->AddDataLen();
  graph_->UpdateWnd();
  for (int k = 0; k < kRows; ++k) graph_->AutoRange(k);
  if (graph_->GetCurDataLen() > 0) graph_->SetXSampNumb(graph_->GetCurDataLen());
}

// ---- messages and layout -----------------------------------------------------------------------

LRESULT CBlackBoxChannelDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_FAULT_STATE_READ) {
    // Posting the message is the thread's last step, so this join hardly waits. It comes before
    // reading_ is cleared, so a new read starts only when the old thread is gone.
    JoinReader();
    reading_ = false;
    CFunCode* code = device_ && device_->funCodes ? device_->funCodes->GetFunCodePtrByNum(kFaultCodeNumber) : nullptr;
    if (code) ApplyFaultValue(code->GetFunCodeValue(1));
    return 0;
  }
  // A click of 5001 or 5002 arrives once, as the button's notification.
  if (msg == WM_ZELK_BUTTON_UP) {
    if (wParam == IDC_SETTINGS) OnSettings();
    else if (wParam == IDC_SHOW_RECORD) OnShowRecord();
  }
  return 0;
}

void CBlackBoxChannelDlg::LayoutControls() {
  if (!ready_) return;
  // As one 800 pixels wide, wider when a channel row needs it to show its
  // choices whole (the margins stay those of 800 pixels).
  int rowNeed = 0;
  for (int k = 0; k < kRows; ++k) rowNeed = std::max(rowNeed, rows_[k]->WholeTextsWidth());
  const int full = std::min(width(), kMaxWidth);
  const int m = static_cast<int>(8 * (static_cast<float>(full) / kMaxWidth));
  // Reverses the split below to find the panel width that gives a row rowNeed pixels. With rowNeed
  // 600 and m 8 it is 616 * 36 / 24 + 33 = 957; then r is 925, the row box 616 wide and the row
  // 600. The real width stays the upper limit.
  const int w = std::min(width(), std::max(kMaxWidth, (rowNeed + 2 * m) * 36 / 24 + 4 * m + 1));
  const int h = height();
  // The four margins come off first, and the boxes share the rest as 10, 48 and 14 parts of 72. At
  // a width of 796 with small rows, m is 7, r is 768 and the boxes are 106, 512 and 149 wide.
  const int r = w - 4 * m;
  const int x1 = m + r * 10 / 72;
  const int x2 = x1 + m;
  const int x2e = x2 + r * 24 / 36;
  const int x3 = x2e + m;
  const int x4 = x3 + r * 14 / 72;
  boxes_[0]->setGeometry(m, 1, x1 - m, h - 2);
  boxes_[1]->setGeometry(x2, 1, x2e - x2, h - 2);
  boxes_[2]->setGeometry(x3, 1, x4 - x3, h - 2);
  statusLabel_->setGeometry(m + 5, 15, std::max(0, x1 - m - 15), std::max(20, h - 76));
  statusValue_->setGeometry(m + 5, 71, std::max(0, x1 - m - 15), std::max(20, h - 77));
  FitStatusFont();
  int y = 11;
  for (int k = 0; k < kRows; ++k) {
    // The first row also carries the column headers and is taller by their height.
    const int rh = k == 0 ? CChnUnitDlg::kHeaderRowHeight + CChnUnitDlg::kRowHeight : CChnUnitDlg::kRowHeight;
    rows_[k]->setGeometry(x2 + m, y, std::max(0, x2e - x2 - 2 * m), rh);
    y += rh;
  }
  // Splits the button box in two with a small gap: at h = 146 half is 75, so the upper button
  // covers 21 to 73 and the lower one 77 to 130.
  const int half = (h + 5) / 2;
  settings_->setGeometry(x3 + 10, 21, std::max(0, x4 - x3 - 20), std::max(0, half - 23));
  showRecord_->setGeometry(x3 + 10, half + 2, std::max(0, x4 - x3 - 20), std::max(0, h - 16 - (half + 2)));
  update();
}

void CBlackBoxChannelDlg::resizeEvent(QResizeEvent*) { LayoutControls(); }

void CBlackBoxChannelDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}
