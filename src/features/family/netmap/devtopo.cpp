/*
 * Draws a device's modules as boxes hung from a bus line and refreshes their values with timed
 * read passes. OnInitDialog builds the module list and starts the timer; a tick copies what has to
 * be read into a work list and hands it to a worker, which runs RunPass. The results come back
 * through a vector guarded by a mutex, and TakeResults merges them into the modules on the
 * widget's side, so painting takes no lock. Shutdown ends the timer, then raises the stop flag,
 * then joins the worker.
 */
#include "netmap/devtopo.h"

#include <QFontMetrics>
#include <QPainter>

#include "linkhub/appbuf.h"
#include "linkhub/datasrvbase.h"
#include "log/log.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/nodekinds.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "win/codepage.h"
#include "winui/colors.h"
#include "winui/fonts.h"

namespace {

// Stored as the serial number when the nameplate read returns an error. It counts as read, so
// later passes don't ask that module again.
const QString kNoSerial = QStringLiteral("NULL");

// The fault number as the monitor shows it after its "E ": the last three
// hexadecimal digits of a hexadecimal fault entry's value (kind 1), else the
// value in decimal.
QString FaultNumberText(int value, int kind) {
  constexpr int kHexKind = 1;
  constexpr int kHexDigitsShown = 3;
  // The cast keeps a negative value from being written with a minus sign. 0x31 gives "31" where
  // decimal would give "49", and 0x12D5 is cut to "2D5"; a shorter number such as 7 is not padded.
  if (kind == kHexKind) return QString::number(static_cast<unsigned>(value), 16).toUpper().right(kHexDigitsShown);
  return QString::number(value);
}

// A status value as an engineer reads it: an option code's meaning (the
// option text of its value), any other code's value (its unit stands beside
// the code's number).
QString StatusText(const CFunCode& code) {
  // A value with no matching option, or one whose option text is empty, falls through to the plain
  // value, so a status line still shows something for an unexpected reading.
  if (code.parseKind == kParseOptionList) {
    const int v = code.GetCurrentValue();
    for (const tagParamOption& o : code.options)
      if (o.value == v && !o.text.isEmpty()) return o.text;
  }
  return code.GetFunCodeValue(1);
}

const QString kTextFace = QStringLiteral("宋体");
constexpr int kTextPointTenths = 105;  // 10.5 pt
constexpr int kTextLeftInset = 92;     // the text rectangle starts 3 px inside the box
constexpr int kTextTopInset = 27;      // below the bus
constexpr int kFramePen = 1;
constexpr int kBusPen = 5;
constexpr int kBoxPen = 3;
constexpr int kBlockGap = 2;

// 105 * 96 / 720 is exactly 14 in integer arithmetic. The height is passed as a negative number,
// which in Windows font terms means the character height without the internal leading.
QFont TextFont() {
  // 10.5 pt at 96 DPI: 14 px characters.
  return win::MakeFont(-(kTextPointTenths * 96 / 720), FW_NORMAL, kTextFace);
}

}  // namespace

CDevTopo::CDevTopo(const QString& device, QWidget* parent, const tagTopoTimings& timings)
    : QWidget(parent), m_strDevice(device), timings_(timings), statusNumbers_{"U0-00", "U0-01", "U0-02",
                                                                              "U0-03", "U0-04", "U0-05"} {
  setObjectName(QStringLiteral("devTopo"));
  // Qt then leaves out erasing the background, so paintEvent has to cover the whole widget itself;
  // its white frame rectangle does that before anything else is drawn.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CDevTopo::~CDevTopo() { Shutdown(); }

bool CDevTopo::OnInitDialog() {
  InitSelectedDeviceInfo();
  // Started after the module list is built, because each tick takes its work from that list.
  timers_.SetTimer(kPassTimer, timings_.periodMs);
  return true;
}

void CDevTopo::Shutdown() {
  // May be called more than once: an explicit call is followed by the one in the destructor, which
  // then returns here.
  if (shutDown_) return;
  shutDown_ = true;
  timers_.KillTimer(kPassTimer);
  // Raised before the join: RunPass checks it between reads and its link wait is bound to it, so
  // the worker ends early instead of reading the remaining modules.
  stop_ = true;
  worker_.Join(timings_.joinBoundMs);
}

// Fills modules_ once, with the last values the monitor parameters hold, so the boxes have content
// before the first pass. An early return leaves the list empty, and then only the frame is drawn
// and no pass starts.
void CDevTopo::InitSelectedDeviceInfo() {
  IDeviceManage* db = CLogicManage::Instance()->GetIDeviceInterface();
  if (!db) return;
  deviceType type = Integration;
  if (!db->GetDeviceType(type, m_strDevice)) return;
  m_pGetDevice = db->CreateIGetDeviceInfo(m_strDevice);
  m_pSetDevice = db->CreateISetDeviceInfo(m_strDevice);
  if (!m_pGetDevice) return;
  if (type == Integration) {
    // One drive: nothing is drawn or read.
    m_pDataSrv = m_pGetDevice->GetDataSrv(m_strDevice);
    m_pFunCodes = m_pGetDevice->GetFunCodeInterface(m_strDevice, -1);
    return;
  }
  // The data service is fetched here for a cascade only. OnTimer and paintEvent test m_pDataSrv
  // before using it, so a device without one is drawn offline and not read.
  if (type == Cascade) m_pDataSrv = m_pGetDevice->GetDataSrv(m_strDevice);
  const int count = m_pGetDevice->GetModuleNum(m_strDevice);
  for (int i = 0; i < count; ++i) {
    tagModule m;
    // Modules by their ids: the ids have gaps after a module was deleted.
    m.id = m_pGetDevice->GetModuleIdByIndex(m_strDevice, i);
    m.srvId = m_pGetDevice->GetSrvModuleId(m_strDevice, m.id);
    m.name = m_pGetDevice->GetModuleName(m.id, m_strDevice);
    if (CFunCodeInterface* set = m_pGetDevice->GetFunCodeInterface(m_strDevice, m.id)) {
      for (const QString& number : statusNumbers_) {
        // A number the module's definitions don't have is left out, so m.status can be shorter
        // than statusNumbers_. OnTimer builds its list from m.status in the same order, and
        // TakeResults matches the two by index.
        if (const CFunCode* code = set->GetFunCodePtrByNum(number))
          m.status.push_back({number, code->name, QString(), code->unit});
      }
      if (tagMonitorControl* mc = set->GetMonitorParPtr()) {
        m.fault = mc->fault.lastValue;
        m.faultKind = mc->fault.kind;
        m.runStatus = mc->runStatus.lastValue;
        // Points into the module's monitor parameters and is not owned here. paintEvent follows it
        // for the state texts, so those parameters must outlive this view.
        m.runEntry = &mc->runStatus;
      }
    }
    modules_.push_back(std::move(m));
  }
}

QString CDevTopo::SerialFromNameplate(const BYTE* data, int length) {
  if (!data) return {};
  QByteArray bytes;
  // Stops at the serial's last byte, at the end of the data or at the first zero, whichever comes
  // first. The serial starts at byte 43, so a nameplate of 46 bytes gives three characters.
  for (int i = kSerialFirstByte; i < kSerialFirstByte + kSerialBytes && i < length; ++i) {
    if (data[i] == 0) break;
    bytes.append(static_cast<char>(data[i]));
  }
  // Converted in one go, since a character of the Chinese code page can take two bytes and would
  // be broken by a conversion byte by byte.
  return win::AnsiToUnicode(bytes);
}

// Both corner points belong to the rectangle, so its width is 2 * kBoxHalfWidth + 1. With the
// client's left at 0, module 0 drops at x = 150 and its box runs from 55 to 245. paintEvent may
// still lower the bottom edge.
QRect CDevTopo::ModuleBox(const QRect& client, int index) {
  const int x = DropX(client, index);
  const int y0 = client.top() + kBusTop;
  return QRect(QPoint(x - kBoxHalfWidth, y0 + kBoxTop), QPoint(x + kBoxHalfWidth, y0 + kBoxBottom));
}

// Storing a text also marks it as read, which is what makes OnTimer leave the nameplate out of
// later passes. Looking up a module not stored yet creates an entry with an empty text and the
// state false.
void CDevTopo::SetModuleSN(int module, const QString& text) { serials_[module] = {text, true}; }
QString CDevTopo::GetModuleSN(int module) { return serials_[module].first; }
bool CDevTopo::GetModuleSNReadState(int module) { return serials_[module].second; }

// ---- the pass --------------------------------------------------------------------------------

void CDevTopo::OnTimer(UINT_PTR) {
  // Results are taken here as well as on the posted message. Whichever comes first clears
  // hasResults_, and the other call then does nothing.
  TakeResults();
  // A hidden view (the other view of its page is shown) reads nothing.
  if (!isVisible() || !m_pDataSrv || modules_.empty() || worker_.IsRunning() || stop_) return;
  std::vector<tagPassModule> work;
  for (tagModule& m : modules_) {
    tagPassModule w;
    w.srvId = m.srvId;
    w.readSerial = !GetModuleSNReadState(m.id);
    if (CFunCodeInterface* set = m_pGetDevice->GetFunCodeInterface(m_strDevice, m.id)) {
      for (const tagStatus& s : m.status) {
        // The codes are copied, so the worker writes its readings into its own objects while the
        // widget goes on using the shared definitions.
        if (const CFunCode* code = set->GetFunCodePtrByNum(s.number)) w.status.push_back(*code);
      }
      if (tagMonitorControl* mc = set->GetMonitorParPtr()) {
        if (mc->fault.code) {
          w.fault = *mc->fault.code;
          w.hasFault = true;
        }
        if (mc->runStatus.code) {
          w.run = *mc->runStatus.code;
          w.hasRun = true;
        }
      }
    }
    work.push_back(std::move(w));
  }
  // The list moves into the closure, which must be mutable because RunPass fills the list and
  // finally moves it out. One pass runs at a time: the IsRunning test above drops ticks that come
  // while one is still reading.
  worker_.Start([this, work = std::move(work)]() mutable { RunPass(work); });
}

void CDevTopo::RunPass(std::vector<tagPassModule>& work) {
  // The shutdown ends the pass's wait for the line and for a reply at once.
  const CDataSrvBase::CLinkWaitCancel cancel(&stop_);
  for (tagPassModule& w : work) {
    // Leaving here discards the whole pass: nothing is published, passes_ doesn't count it and no
    // message is posted.
    if (stop_) return;
    w.online = w.srvId >= 0 && m_pDataSrv->GetModuleConnectState(w.srvId);
    // An offline module keeps its place in the list, because TakeResults matches by index. Its
    // statusOk stays empty, so the status values shown last remain.
    if (!w.online) continue;
    if (w.readSerial) {
      _AppBuf buffer;
      const int r = m_pDataSrv->ReadElecTag(w.srvId, &buffer, kNameplateRegisters, timings_.nameplateTimeoutMs, true);
      w.serial = r == 0 ? SerialFromNameplate(buffer.data, buffer.length) : kNoSerial;
      w.serialRead = true;
    }
    for (CFunCode& code : w.status) {
      if (stop_) return;
      // One flag is stored for each code, failed reads included, so that statusOk[k] belongs to
      // status[k]. A return value of 0 means success.
      w.statusOk.push_back(m_pDataSrv->ReadModuleFunCode(w.srvId, &code, timings_.statusTimeoutMs, true) == 0);
    }
    if (w.hasFault && !stop_)
      w.faultOk = m_pDataSrv->ReadModuleFunCode(w.srvId, &w.fault, timings_.statusTimeoutMs, true) == 0;
    if (w.hasRun && !stop_)
      w.runOk = m_pDataSrv->ReadModuleFunCode(w.srvId, &w.run, timings_.statusTimeoutMs, true) == 0;
  }
  {
    std::lock_guard<std::mutex> lock(resultMutex_);
    // Replaces results not yet taken; the newest pass wins.
    results_ = std::move(work);
    hasResults_ = true;
  }
  ++passes_;
  // The message is posted, not handled here, so that modules_ and the drawing are touched by the
  // widget's message handling and not by the worker.
  PostMessage(this, WM_NETMAP_PASS_DONE, 0, 0);
}

void CDevTopo::TakeResults() {
  std::vector<tagPassModule> results;
  {
    std::lock_guard<std::mutex> lock(resultMutex_);
    if (!hasResults_) return;
    // Swapped out under the lock and applied after it is released, so the worker never waits while
    // option texts are looked up.
    results.swap(results_);
    hasResults_ = false;
  }
  for (std::size_t i = 0; i < results.size() && i < modules_.size(); ++i) {
    tagPassModule& r = results[i];
    tagModule& m = modules_[i];
    if (r.serialRead) SetModuleSN(m.id, r.serial);
    for (std::size_t k = 0; k < r.statusOk.size() && k < m.status.size(); ++k) {
      // A failed read leaves the earlier text in place instead of blanking it. The fault and run
      // status below follow the same rule.
      if (r.statusOk[k]) m.status[k].value = StatusText(r.status[k]);
    }
    if (r.faultOk) m.fault = static_cast<int>(r.fault.GetCurValue());
    if (r.runOk) m.runStatus = static_cast<int>(r.run.GetCurValue());
  }
  update();
}

LRESULT CDevTopo::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NETMAP_PASS_DONE) {
    TakeResults();
    return 0;
  }
  return DefWindowProc(this, msg, wParam, lParam);
}

// ---- drawing ---------------------------------------------------------------------------------

std::vector<QRect> CDevTopo::LayoutBlocks(const QFontMetrics& fm, QRect text, const QStringList& blocks) {
  std::vector<QRect> out;
  for (const QString& block : blocks) {
    // Measured with word wrap at the full text width, so the height counts wrapped lines and can
    // be greater than the room left.
    const QRect need = fm.boundingRect(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, block);
    out.push_back(QRect(text.left(), text.top(), text.width(), need.height()));
    text.setTop(text.top() + need.height() + kBlockGap);
    // Tested after the block is added, so the last block may pass the bottom. With rows 0 to 99
    // and blocks 30 px high, the tops are 0, 32, 64 and 96; the fourth ends at 125, and the next
    // top, 128, ends the loop.
    if (text.top() > text.bottom()) break;
  }
  return out;
}

void CDevTopo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect rc = rect();
  p.setPen(QPen(win::ToQColor(kFrameColour), kFramePen));
  p.setBrush(Qt::white);
  p.drawRect(rc.adjusted(0, 0, -1, -1));
  drawn_.clear();
  const QPen bus(win::ToQColor(kFrameColour), kBusPen, Qt::SolidLine, Qt::FlatCap);
  const int x0 = rc.left() + kBusLeft;
  const int y0 = rc.top() + kBusTop;
  // Each module draws the bus from the previous drop to its own, so the line ends at the last
  // module and is missing when there are none.
  QPoint last(x0, y0);
  p.setFont(TextFont());
  const QFontMetrics fm(p.font());
  for (int i = 0; i < ModuleCount(); ++i) {
    const tagModule& m = modules_[static_cast<std::size_t>(i)];
    const int x = DropX(rc, i);
    // Asked at every paint and not taken from the last pass, so the colours follow the link even
    // between passes.
    const bool online = m_pDataSrv && m.srvId >= 0 && m_pDataSrv->GetModuleConnectState(m.srvId);
    p.setPen(bus);
    p.drawLine(last, QPoint(x, y0));
    p.drawLine(QPoint(x, y0), QPoint(x, y0 + kDropLength));
    last = QPoint(x, y0);
    tagBox box;
    box.moduleId = m.id;
    box.online = online;
    box.box = ModuleBox(rc, i);
    // Texts: six single lines, then the status blocks while they fit; the
    // box reaches below the last block drawn.
    QRect text(QPoint(x - kTextLeftInset, y0 + kTextTopInset), QPoint(x + kBoxHalfWidth, y0 + kBoxBottom));
    const int bus_id = m_pDataSrv && m.srvId >= 0 ? m_pDataSrv->GetModuleBusID(m.srvId) : -1;
    const COLORREF stateColour = online ? kFrameColour : kOfflineColour;
    // The run status as the monitor shows it: its state's text, the value
    // itself where the module's definitions name no state for it.
    QString runText = m.runEntry ? RunStatusText(*m.runEntry, static_cast<unsigned>(m.runStatus)) : QString();
    if (runText.isEmpty()) runText = QString::number(m.runStatus);
    const struct {
      QString text;
      COLORREF colour;
    } head[] = {
        {m.name, kNameColour},
        {LanText(59000).arg(bus_id), kNameColour},
        {QStringLiteral("SN: ") + GetModuleSN(m.id), kNameColour},
        {LanText(online ? kTextOnline : kTextOffline), stateColour},
        {LanText(kTextFault) + QStringLiteral(": ") + FaultNumberText(m.fault, m.faultKind), stateColour},
        {LanText(kTextRunStatus) + QStringLiteral(": ") + runText, stateColour},
    };
    for (const auto& line : head) {
      p.setPen(win::ToQColor(line.colour));
      p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line.text);
      box.lines << line.text;
      // Moves only the top edge. The bottom stays at the box's normal bottom, so what is left
      // after the six lines is the room LayoutBlocks gets.
      text.setTop(text.top() + kLineStep);
    }
    p.setPen(win::ToQColor(stateColour));
    QStringList blocks;
    for (const tagStatus& s : m.status)
      // The unit beside the number: the value line keeps its width.
      blocks << s.number + (s.unit.isEmpty() ? QString() : QStringLiteral(" [") + s.unit + QStringLiteral("]")) +
                    QStringLiteral("\n") + s.name + QStringLiteral(": ") + s.value;
    const std::vector<QRect> places = LayoutBlocks(fm, text, blocks);
    box.text = text;
    for (std::size_t k = 0; k < places.size(); ++k) {
      p.drawText(places[k], Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, blocks[static_cast<int>(k)]);
      box.lines << blocks[static_cast<int>(k)];
      // United with each block drawn, so box.text reaches down to a last block that passes the
      // bottom.
      box.text = box.text.united(places[k]);
    }
    constexpr int kBottomRoom = 4;  // between the last line and the box's frame
    // box.text begins with the same bottom as the box, so the frame drops by at least these 4 px:
    // a bottom of 450 becomes 454, and a last block ending at 470 moves it to 474.
    if (box.text.bottom() + kBottomRoom > box.box.bottom()) box.box.setBottom(box.text.bottom() + kBottomRoom);
    p.setPen(QPen(win::ToQColor(online ? kFrameColour : kOfflineColour), kBoxPen));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(box.box.topLeft(), QSize(box.box.width(), box.box.height())));
    drawn_.push_back(std::move(box));
  }
}
