/*
 * Searches for drives over a range of station numbers, from a dialog that leaves the scan to a
 * worker thread. A bus scan asks each station for its nameplate, lets the user tick modules and
 * adds those to the project; a device scan tries ports and baud rates until the device's first
 * parameter can be read, then stores that link in the project. The worker posts progress and close
 * messages to the dialog, and goes through win::RunOnUiThread for project data and the selection
 * dialog. The running and stop flags tie the two threads together: whoever ends the dialog must
 * first let StopWorker bring the worker home, and only then may controls or members go.
 */
#include "portscout/autosearch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <chrono>

#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "nameplate/taginterface.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "utilbox/iutilbox.h"
#include "win/paths.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkstatic.h"

namespace portscout {

// Fills the list with every station from first to last, so "3" and "5" give 3, 4, 5. On bad input
// it returns false before clearing, and the caller's list keeps its old content.
bool ParseStationRange(const QString& first, const QString& last, std::vector<unsigned>* stations) {
  bool okFirst = false;
  bool okLast = false;
  const int a = first.trimmed().toInt(&okFirst, 10);
  const int b = last.trimmed().toInt(&okLast, 10);
  // An empty field fails toInt and is refused here too, as are zero, negative numbers and a range
  // that runs backwards.
  if (!okFirst || !okLast || a <= 0 || b <= 0 || b < a) return false;
  stations->clear();
  for (int s = a; s <= b; ++s) stations->push_back(static_cast<unsigned>(s));
  return true;
}

// Percentage reached once this station is done: with first 5 and count 4, station 6 gives 2 * 100
// / 4 = 50 and station 8 gives 100. The arithmetic is unsigned, so station must not be below
// first.
int ProgressOfStation(unsigned station, unsigned first, unsigned count) {
  if (count == 0) return 0;
  // Counted from the first station of the range, so a range that starts
  // above 1 also ends at 100.
  return static_cast<int>((station - first + 1) * 100 / count);
}

// Folds entries of the same type into the first of that type, so each type is listed once with its
// modules below it. Type A at station 1, B at 2 and A at 3 become A with 1 and 3, then B with 2,
// and the station list becomes 1, 3, 2.
void MergeEntries(std::vector<tagElecTagName>& entries, std::vector<unsigned>& stations) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The header does not advance j: after an erase the next entry has moved into place j and must
    // still be compared.
    for (std::size_t j = i + 1; j < entries.size();) {
      const bool sameKind =
          entries[j].nTypeKey1 == entries[i].nTypeKey1 && entries[j].nTypeKey2 == entries[i].nTypeKey2;
      // An entry without modules stays where it is, because front() on an empty vector is
      // undefined.
      if (sameKind && !entries[j].modules.empty()) {
        entries[i].modules.push_back(entries[j].modules.front());
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(j));
      } else {
        ++j;
      }
    }
  }
  // Merging changes the module order, so the stations are rebuilt from the entries to keep both
  // lists in step.
  stations.clear();
  for (const tagElecTagName& e : entries) {
    for (const tagElecTagModule& m : e.modules) stations.push_back(static_cast<unsigned>(m.nStation));
  }
}

// Reduces both lists to the ticked rows. A row is a module's position counted through all entries
// in turn: with A holding stations 1 and 3, B holding 2, and ticks 0, 1, 0, what remains is A with
// station 3.
void KeepTickedRows(std::vector<tagElecTagName>& entries, std::vector<unsigned>& stations,
                    const std::vector<int>& ticks) {
  std::vector<tagElecTagName> kept;
  std::vector<unsigned> keptStations;
  std::size_t row = 0;
  for (tagElecTagName& e : entries) {
    std::vector<tagElecTagModule> modules;
    for (const tagElecTagModule& m : e.modules) {
      // Rows beyond the end of the tick list count as not ticked.
      if (row < ticks.size() && ticks[row]) {
        modules.push_back(m);
        keptStations.push_back(static_cast<unsigned>(m.nStation));
      }
      // Counts unticked modules as well, otherwise later rows would be matched with the wrong
      // tick.
      ++row;
    }
    if (modules.empty()) continue;
    // The inner loop reads e.modules by reference, so the list is replaced only after that loop
    // has ended.
    e.modules = std::move(modules);
    kept.push_back(std::move(e));
  }
  entries = std::move(kept);
  stations = std::move(keptStations);
}

}  // namespace portscout

using namespace portscout;

namespace {

// The kText values are text numbers, handed to LanText or MessageBoxLan to get the wording in the
// user's language.
constexpr int kTextCaption = 818;
constexpr int kTextStop = 820;
constexpr int kTextPort = 821;
constexpr int kTextBaud = 822;
constexpr int kTextStation = 823;
constexpr int kTextScanning = 824;
constexpr int kTextApplied = 1131;
constexpr int kTextNoLink = 1134;
constexpr int kTextNothingFound = 1138;
constexpr int kTextNothingTicked = 1262;
constexpr int kTextSelectCaption = 1314;
constexpr int kTextSelectAll = 843;
constexpr int kTextOk = 38;
constexpr int kTextNoThread = 1054;
constexpr int kDialogWidth = 480;  // the search dialog (pixels)
constexpr int kDialogHeight = 180;
constexpr int kTextInfo = 10271;
constexpr int kTextScanRunning = 1139;
constexpr int kNameplateAsk = 32;
// How long a join lets the UI thread's events run between looks at the worker.
constexpr int kJoinSliceMs = 5;

// Returns a reference to the one stored hook, so SetDialogHook can assign through it. It starts
// empty, which means the dialog runs modally.
std::function<void(CAutoSearchDlg&)>& DialogHook() {
  static std::function<void(CAutoSearchDlg&)> hook;
  return hook;
}

IDeviceManage* Database() { return CSingleton<CLogicManage>::Instance()->GetIDeviceInterface(); }

}  // namespace

// ---- module selection ---------------------------------------------------------------

CSelSpecModDlg::CSelSpecModDlg(std::vector<unsigned>* stations, std::vector<tagElecTagName>* entries, QWidget* parent)
    : CDialog(parent), m_pStations(stations), m_pEntries(entries) {
  // Both lists stay the caller's. OnInitDialog builds the rows from the entries, and OnOK rewrites
  // both lists in place, so they must outlive the dialog.
  resize(420, 300);
  m_pList = new QTreeWidget(this);
  SetDlgCtrlID(m_pList, IDC_LIST);
  m_pList->setRootIsDecorated(false);
  m_pList->setGeometry(10, 10, 400, 220);
  m_pAll = new QCheckBox(this);
  SetDlgCtrlID(m_pAll, IDC_ALL);
  m_pAll->setGeometry(10, 240, 200, 20);
  auto* ok = new QPushButton(this);
  SetDlgCtrlID(ok, IDC_OK);
  ok->setGeometry(310, 262, 100, 26);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pAll, &QCheckBox::toggled, this, [this](bool on) { SetAllTicks(on); });
  // Carries a click on a row's check box over into m_Ticks, which is what OnOK reads; the check
  // boxes themselves are not asked again.
  connect(m_pList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (column != 0) return;
    const int row = m_pList->indexOfTopLevelItem(item);
    if (row >= 0 && row < RowCount()) m_Ticks[row] = item->checkState(0) == Qt::Checked ? 1 : 0;
  });
}

BOOL CSelSpecModDlg::OnInitDialog() {
  setWindowTitle(LanText(kTextSelectCaption));
  m_pAll->setText(LanText(kTextSelectAll));
  static_cast<QPushButton*>(GetDlgItem(this, IDC_OK))->setText(LanText(kTextOk));
  m_pList->setColumnCount(3);
  m_pList->setHeaderLabels({"Select", "BusID", "Module Type"});
  m_pList->setColumnWidth(0, 50);
  m_pList->setColumnWidth(1, 80);
  m_pList->setColumnWidth(2, 260);
  m_Ticks.clear();
  // One tick for each module, in the row order that RowText and KeepTickedRows also count in. The
  // ticks are sized before the rows are built.
  for (const tagElecTagName& e : *m_pEntries) m_Ticks.resize(m_Ticks.size() + e.modules.size(), 0);
  // Keeps the itemChanged handler quiet while the rows are being filled.
  const QSignalBlocker block(m_pList);
  m_pList->clear();
  for (int row = 0; row < RowCount(); ++row) {
    auto* item = new QTreeWidgetItem(m_pList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    for (int c = 1; c < 3; ++c) {
      item->setText(c, RowText(row, c));
      item->setTextAlignment(c, Qt::AlignCenter);
    }
  }
  return TRUE;
}

// Finds the row by walking the modules of all entries in turn. With A holding stations 1 and 3 and
// B holding 2, row 2 is B's module and column 1 reads "2". A row past the end or another column
// gives an empty string.
QString CSelSpecModDlg::RowText(int row, int column) const {
  int r = 0;
  for (const tagElecTagName& e : *m_pEntries) {
    for (const tagElecTagModule& m : e.modules) {
      if (r++ != row) continue;
      if (column == 1) return QString::asprintf("%d", m.nStation);
      if (column == 2) return e.strType3 + " - " + m.strModuleType;  // the module record's text
      return QString();
    }
  }
  return QString();
}

// Sets the tick and its check box together; a row outside the list is ignored. Signals are blocked
// because the tick is already stored and the handler need not store it again.
void CSelSpecModDlg::SetTick(int row, bool on) {
  if (row < 0 || row >= RowCount()) return;
  m_Ticks[row] = on ? 1 : 0;
  const QSignalBlocker block(m_pList);
  if (QTreeWidgetItem* item = m_pList->topLevelItem(row)) item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void CSelSpecModDlg::SetAllTicks(bool on) {
  for (int row = 0; row < RowCount(); ++row) SetTick(row, on);
}

// With nothing ticked the dialog stays open and the lists stay as they are. Otherwise they are cut
// down before the dialog ends, since BusScan goes on with them as soon as it returns.
void CSelSpecModDlg::OnOK() {
  if (std::none_of(m_Ticks.begin(), m_Ticks.end(), [](int t) { return t != 0; })) {
    MessageBoxLan(this, kTextNothingTicked, MB_OK);
    return;
  }
  KeepTickedRows(*m_pEntries, *m_pStations, m_Ticks);
  EndDialog(IDOK);
}

// ---- the search dialog ------------------------------------------------------------------

CAutoSearchDlg::CAutoSearchDlg(const QString& deviceKey, QWidget* parent)
    : CDialogProgress(parent), m_strDeviceKey(deviceKey), m_pTags(std::make_unique<CTagInterface>()) {
  // Loaded before any scan can start, because BusScan decodes the nameplates through m_pTags.
  m_pTags->InitElecTag(win::ProgramFolder() + "device/EquipIntroduction/Nameplate.xml");
  resize(kDialogWidth, kDialogHeight);
}

// The worker uses this object's members, and destroying a std::thread that is still joinable ends
// the program, so the worker is joined first.
CAutoSearchDlg::~CAutoSearchDlg() { StopWorker(); }

void CAutoSearchDlg::SetPorts(const QStringList& ports) {
  m_Ports.clear();
  // Drops the three letters of the port name: "COM7" becomes 7. A name without a number after them
  // becomes 0.
  for (const QString& p : ports) m_Ports.push_back(static_cast<unsigned>(p.mid(3).toInt()));
  m_bPortsGiven = true;
}

void CAutoSearchDlg::CreateControls() {
  // The progress dialog's buttons (Start, Stop), bar and information line,
  // then the station range.
  CDialogProgress::CreateControls();
  resize(kDialogWidth, kDialogHeight);
  m_pRangeLabel = new CZelkStatic(this, IDC_RANGE_LABEL);
  m_pRangeLabel->SetTextFont(12, QString());
  m_pSeparator = new CZelkStatic(this, IDC_RANGE_SEPARATOR, QStringLiteral("~"));
  m_pSeparator->SetTextFont(12, QString());
  // The pattern also accepts an empty field, so OnStart still has to check the range.
  const auto digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this);
  m_pFirst = new QLineEdit(QStringLiteral("1"), this);
  SetDlgCtrlID(m_pFirst, IDC_FIRST_STATION);
  m_pFirst->setValidator(digits);
  m_pLast = new QLineEdit(QStringLiteral("64"), this);
  SetDlgCtrlID(m_pLast, IDC_LAST_STATION);
  m_pLast->setValidator(digits);
  // Qt does not show children by itself when they are added to a parent that is already visible.
  for (QWidget* w : std::initializer_list<QWidget*>{m_pRangeLabel, m_pSeparator, m_pFirst, m_pLast}) w->show();
  if (FirstButton()) FirstButton()->show();  // Start
  ResizeControls();
}

void CAutoSearchDlg::ResizeControls() {
  CDialogProgress::ResizeControls();
  // The four range controls are made and cleared together, so this one pointer answers for all of
  // them.
  if (!m_pFirst) return;
  const QRect r = rect();
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. At a width of 480 the
  // label is 46 wide, the first field covers 380 to 420, the separator 420 to 430, and the last
  // field starts at 430 and is 38 wide.
  const int l = r.left(), t = r.top(), w = r.width(), b = r.bottom() + 1;
  const int c = m_nCaptionHeight;
  const int y = t + c + 10;
  const int h = b - 2 * c - t - 80;
  m_pRangeLabel->setGeometry(l + 334, y, w - 434, h);
  m_pFirst->setGeometry(l + 380, y, w - 440, h);
  m_pSeparator->setGeometry(l + 420, y, w - 470, h);
  m_pLast->setGeometry(l + 430, y, w - 442, h);
}

void CAutoSearchDlg::FreeControls() {
  // The worker goes first: its messages write to controls that are deleted below.
  StopWorker();
  delete m_pRangeLabel;
  delete m_pSeparator;
  delete m_pFirst;
  delete m_pLast;
  // ResizeControls and OnMessage test these pointers and may still be called afterwards.
  m_pRangeLabel = m_pSeparator = nullptr;
  m_pFirst = m_pLast = nullptr;
  CDialogProgress::FreeControls();
}

void CAutoSearchDlg::InitControls() {
  m_strTitle = LanText(kTextCaption);
  setWindowTitle(m_strTitle);
  SetButtonText(LanText(kTextStop));
  if (FirstButton()) FirstButton()->setText(LanText(kTextCaption));
  // "Please wait..." only once a search runs.
  SetInfoText(QString());
  SetPos(0);
  SetProgressText(QStringLiteral("0 - 100%"));
  m_pRangeLabel->SetWindowText(LanText(kTextStation) + ":");
  if (!m_bPortsGiven) {
    QStringList ports;
    CIUtilBox box;
    box.FindEnableComm(&ports, false);
    SetPorts(ports);
    // SetPorts has just set the flag, but these ports were found here and not given by a caller.
    // Clearing it makes the next initialisation search again.
    m_bPortsGiven = false;
  }
  IDeviceManage* db = Database();
  // A device scan needs a database, an industry effect of zero and a device key; in every other
  // case the bus is scanned.
  m_bBusMode = !db || db->GetIndustryEffect() != 0 || m_strDeviceKey.isEmpty();
  ResizeControls();
}

QString CAutoSearchDlg::InfoText() const { return Info() ? Info()->text() : QString(); }
int CAutoSearchDlg::ProgressValue() const { return Bar() ? Bar()->value() : 0; }
QString CAutoSearchDlg::ProgressText() const { return Bar() ? Bar()->WindowText() : QString(); }

// Checks the range, locks its fields and starts the worker. The fields are released again when
// WM_SCAN_DONE arrives.
void CAutoSearchDlg::OnStart() {
  if (m_bRunning) {
    // One scan at a time: it owns the lists until it ends.
    MessageBoxLan(this, kTextScanRunning, MB_OK);
    return;
  }
  if (!ParseStationRange(m_pFirst->text(), m_pLast->text(), &m_Stations)) {
    MessageBox(this, LanText(57800), QString(), MB_OK);
    m_pFirst->setText(QStringLiteral("1"));
    m_pLast->setText(QStringLiteral("64"));
    return;
  }
  m_pFirst->setEnabled(false);
  m_pLast->setEnabled(false);
  SetInfoText(LanText(kTextInfo));
  // Assigning to a joinable std::thread would end the program, and the WM_SCAN_DONE that normally
  // joins it may still be waiting in the queue.
  if (m_Worker.joinable()) m_Worker.join();  // the last scan has ended
  m_bStop = false;
  // Set before the thread exists, so that a StopWorker called right after the start already sees a
  // running scan and keeps handling events instead of blocking in join.
  m_bRunning = true;
  // The project's accessors belong to the UI thread: take what the scan needs now.
  try {
    m_Worker = std::thread([this] {
      if (m_bBusMode) BusScan();
      else DeviceScan();
      // Cleared before the message is posted, because the WM_SCAN_DONE handler joins only when no
      // scan is running.
      m_bRunning = false;
      PostMessage(this, WM_SCAN_DONE, 0, 0);
    });
  } catch (const std::system_error&) {
    // No worker exists to clear the flag, and StopWorker would otherwise wait for it without end.
    m_bRunning = false;
    MessageBox(this, LanText(kTextNoThread) + "\n!", QString(), MB_OK);
  }
}

// Asks the worker to stop and returns once it has been joined. Events handled in between may call
// this function again through OnCancel; the inner call then joins, and the outer one finds nothing
// left to join.
void CAutoSearchDlg::StopWorker() {
  m_bStop = true;
  // The worker may wait for the UI thread (a box, the module selection): let
  // the UI thread's events run until it has ended.
  while (m_bRunning) {
    // Off the UI thread, or without an application object, there are no events to run, so it just
    // sleeps between looks.
    if (QCoreApplication::instance() && win::IsUiThread())
      QCoreApplication::processEvents(QEventLoop::AllEvents, kJoinSliceMs);
    else std::this_thread::sleep_for(std::chrono::milliseconds(kJoinSliceMs));
  }
  // With the flag down the worker has only its last message to post, so this join is short.
  if (m_Worker.joinable()) m_Worker.join();
}

void CAutoSearchDlg::OnStop() {
  StopWorker();
  // Set after the worker has ended, since a scan that was just finishing may have stored 1.
  m_nResult = 0;
  EndDialog(0);
}

// This is also the regular end of a scan: the worker posts WM_CLOSE, which leads here, and the
// result it stored is passed on.
void CAutoSearchDlg::OnCancel() {
  StopWorker();
  EndDialog(m_nResult);
}

void CAutoSearchDlg::closeEvent(QCloseEvent* e) {
  // Qt must not close the window itself; the dialog ends through EndDialog, after the worker has
  // stopped.
  e->ignore();
  OnCancel();
}

LRESULT CAutoSearchDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SCAN_PROGRESS: {
      {
        // The worker writes this text in Progress. Only the position travels in the message, so
        // after several quick posts the newest text is shown.
        std::lock_guard<std::mutex> lock(m_InfoMutex);
        SetInfoText(m_strInfo);
      }
      SetPos(static_cast<int>(lParam));
      SetProgressText(QString::asprintf("%d", static_cast<int>(lParam)) + "%");
      return 0;
    }
    case WM_SCAN_DONE:
      // A message left from an earlier scan can arrive when a new one is already running. Joining
      // then would block the UI thread while the worker may be waiting for it.
      if (m_Worker.joinable() && !m_bRunning) m_Worker.join();
      if (m_pFirst) m_pFirst->setEnabled(true);
      if (m_pLast) m_pLast->setEnabled(true);
      return 0;
    case WM_ZELK_NOTIFY:
      // The progress dialog's buttons: Start and Stop.
      if (wParam == static_cast<WPARAM>(IDC_START)) OnStart();
      else if (wParam == static_cast<WPARAM>(IDC_STOP)) OnStop();
      return 0;
    case WM_CLOSE: OnCancel(); return 0;
    default: break;
  }
  return CDialogProgress::OnMessage(msg, wParam, lParam);
}

// Sleeps in slices of at most 2 ms so that a stop is noticed quickly, and returns false once one
// is requested. With 0 ms it only reports whether the scan may go on.
bool CAutoSearchDlg::Wait(unsigned ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (Stopping()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 2u)));
  }
  return !Stopping();
}

// Called on the worker: leaves the text under the lock, posts the position and pauses. The result
// of the pause is not passed on, so the scans check for a stop themselves.
void CAutoSearchDlg::Progress(int port, int baud, unsigned station, int position) {
  QString text;
  if (m_Link.nType == COMM_TYPE_USB) {
    text = QString("%1_%2").arg(LanText(kTextStation)).arg(station);
  } else {
    text = "[" + LanText(kTextScanning) + "] " +
           QString("%1_COM%2, %3_%4 bps, %5_%6")
               .arg(LanText(kTextPort))
               .arg(port)
               .arg(LanText(kTextBaud))
               .arg(baud)
               .arg(LanText(kTextStation))
               .arg(station);
  }
  {
    std::lock_guard<std::mutex> lock(m_InfoMutex);
    m_strInfo = text;
  }
  PostMessage(this, WM_SCAN_PROGRESS, 0, position);
  Wait(m_Timings.progressWaitMs);
}

// Runs on the worker in four steps: ask the stations, merge what was found, let the user choose,
// then register the choice. Up to the choice nothing is written to the project, so a stop can
// simply return.
void CAutoSearchDlg::BusScan() {
  m_FoundStations.clear();
  m_Entries.clear();
  CDevExterBusFrame* owner = CDevExterBusFrame::Instance();
  owner->SetBusScanComm(m_Link);
  owner->SetBusScanPrtc(m_Link.nType == COMM_TYPE_USB ? PRTC_TQ470_USB : PRTC_TQ470);
  const unsigned first = m_Stations.empty() ? 1 : m_Stations.front();
  const auto count = static_cast<unsigned>(m_Stations.size());
  bool failed = false;
  for (unsigned station : m_Stations) {
    if (!Wait(m_Timings.stationWaitMs)) return;  // stopped: nothing registered
    Progress(m_Link.nComPort, m_Link.nBaudRate, station, ProgressOfStation(station, first, count));
    _AppBuf nameplate;
    const int r = owner->SCanMoudleFromBus(static_cast<int>(station), nameplate, kNameplateAsk);
    if (r == kScanNoAnswer) continue;
    // Without a link no further station can answer, so the whole scan ends, whereas a silent
    // station is merely skipped.
    if (r == kScanNoLink) {
      MessageBoxLan(this, kTextNoLink, MB_OK);
      failed = true;
      break;
    }
    // For any other result the user decides. Answering No counts as failure, and modules found so
    // far are dropped as well.
    if (r != kScanFound) {
      const QString text = LanText(1135) + QString::asprintf("%d", station) + LanText(1136);
      if (MessageBox(this, text, LanText(1137), MB_YESNO) == IDNO) {
        failed = true;
        break;
      }
      continue;
    }
    tagElecTagName entry;
    m_pTags->GetTagName(&entry, nameplate.data);
    if (entry.modules.empty()) continue;  // not decoded down to a module
    // The number that was asked is stored in the module, because MergeEntries and KeepTickedRows
    // rebuild the station list from it.
    entry.modules.front().nStation = static_cast<std::int32_t>(station);
    m_Entries.push_back(entry);
    m_FoundStations.push_back(station);
  }
  if (Stopping()) return;
  // After a failure the user has already seen a box, so this one appears only when the scan ran
  // through and found nothing.
  if (!failed && m_Entries.empty()) MessageBoxLan(this, kTextNothingFound, MB_OK);
  if (failed || m_Entries.empty()) {
    m_nResult = 0;
    PostMessage(this, WM_CLOSE, 0, 0);
    return;
  }
  MergeEntries(m_Entries, m_FoundStations);
  // Widgets may be used only on the UI thread. The code below relies on this call returning only
  // after the choice has been made.
  win::RunOnUiThread([this] {
    CSelSpecModDlg select(&m_FoundStations, &m_Entries, this);
    // A selector function takes the user's place: it gets the created dialog without a modal loop
    // and does the ticking itself.
    if (m_Selector) {
      select.Create();
      m_Selector(select);
    } else {
      select.DoModal();
    }
  });
  // The UI thread keeps handling events while the selection is open, so a stop may have come in
  // meanwhile. This is the last check before modules are registered.
  if (Stopping()) return;
  win::RunOnUiThread([this] {
    // From here on no stop is checked for, so the button is switched off.
    if (SecondButton()) SecondButton()->setEnabled(false);
    SetInfoText(LanText(kTextApplied));
    m_nResult = 1;
  });
  // Modules are numbered by position and keep their station as bus number: stations 1, 3, 2 become
  // modules 0, 1, 2 on bus numbers 1, 3, 2.
  for (std::size_t i = 0; i < m_FoundStations.size(); ++i) {
    _ModuleInf module;
    module.nModuleID = static_cast<std::int32_t>(i);
    module.nBusID = static_cast<std::int32_t>(m_FoundStations[i]);
    owner->AddMoudle2BusFrame(1, module);
  }
  // The project belongs to the UI thread.
  int added = 0;
  win::RunOnUiThread([&] {
    CDataSrvBase* srv = owner->GetDataSrvPrt(1);
    if (IDeviceManage* db = Database()) {
      if (IIndustryProc* industry = db->CreateIIndustryIndo()) industry->SetIndustryDataSrv(1, srv);
    }
    added = CSingleton<CLogicManage>::Instance()->AddDevArrayToIndustry(m_Entries);
  });
  // If nothing was added, no close is posted and the dialog stays open.
  if (added) PostMessage(this, WM_CLOSE, 0, 0);
}

// Runs on the worker in two passes: first find a port and baud rate at which the probe can be
// read, then ask each station of the range over that link. The project is changed only at the end,
// on the UI thread.
void CAutoSearchDlg::DeviceScan() {
  // What the scan needs of the project, taken on the UI thread.
  CDataSrvBase* srv = nullptr;
  CFunCode* probe = nullptr;
  _Comm_Address_ stored;
  win::RunOnUiThread([&] {
    IDeviceManage* db = Database();
    IGetDeviceInfo* get = db ? db->CreateIGetDeviceInfo(m_strDeviceKey) : nullptr;
    if (!get) return;
    srv = get->GetDataSrv(m_strDeviceKey);
    get->GetCommAddress(stored, m_strDeviceKey);
    // The probe: the first code of the device's parameter set, a register
    // every drive of the family answers.
    if (CFunCodeInterface* set = get->GetFunCodeInterface(m_strDeviceKey, -1)) probe = set->GetFunCodePtrByIndex(0);
  });
  m_FoundStations.clear();
  // Without a data service or a first parameter there is nothing to probe with, and the dialog
  // closes without a message.
  if (!srv || !probe) {
    PostMessage(this, WM_CLOSE, 0, 0);
    return;
  }
  CFunCode scratch(*probe);  // the probe reads into a copy: the device's own code is not touched
  const unsigned first = m_Stations.empty() ? 1 : m_Stations.front();
  const auto count = static_cast<unsigned>(m_Stations.size());
  bool found = false;
  srv->CloseConnect();
  // The link is settled on the first station of the range alone, so 2 ports and 3 baud rates take
  // at most 6 probes.
  for (unsigned port : m_Ports) {
    for (unsigned baud : m_Bauds) {
      if (Stopping()) return;
      Progress(static_cast<int>(port), static_cast<int>(baud), first, ProgressOfStation(first, first, count));
      // Starts from the stored address each time, so that only port and baud rate differ from the
      // device's own settings.
      _Comm_Address_ address = stored;
      address.nComPort = static_cast<std::int32_t>(port);
      address.nBaudRate = static_cast<std::int32_t>(baud);
      srv->CloseLinkInt();
      srv->SetSysCommPara(address);
      if (srv->OpenLinkInt() != 0) continue;
      int station = static_cast<int>(first);
      srv->SetNetBusPara(station);
      if (srv->ReadFunCode(&scratch, m_Timings.probeMs, false) == kSrvOk) {
        m_nFoundPort = static_cast<int>(port);
        m_nFoundBaud = static_cast<int>(baud);
        found = true;
        break;
      }
    }
    // The inner break leaves only the baud loop. Leaving here as well keeps the answering link
    // open for the second pass.
    if (found) break;
  }
  if (found) {
    for (unsigned station : m_Stations) {
      // Leaves the loop instead of returning, so that the link is closed below before the stop is
      // acted on.
      if (!Wait(m_Timings.stationWaitMs)) break;
      Progress(m_nFoundPort, m_nFoundBaud, station, ProgressOfStation(station, first, count));
      int s = static_cast<int>(station);
      srv->SetNetBusPara(s);
      if (srv->ReadFunCode(&scratch, m_Timings.probeMs, false) == kSrvOk) m_FoundStations.push_back(station);
    }
  }
  srv->CloseLinkInt();
  if (Stopping()) return;
  // The list can be empty even with a link found, when the first station answered the probe but no
  // station answered in the second pass.
  if (!found || m_FoundStations.empty()) {
    // Nothing answered: the device keeps its link.
    srv->SetSysCommPara(stored);
    MessageBoxLan(this, kTextNothingFound, MB_OK);
    PostMessage(this, WM_CLOSE, 0, 0);
    return;
  }
  // The device's link becomes what answered, and its station the first found.
  win::RunOnUiThread([&] {
    IDeviceManage* db = Database();
    ISetDeviceInfo* set = db ? db->CreateISetDeviceInfo(m_strDeviceKey) : nullptr;
    if (!set) return;
    _Comm_Address_ address = stored;
    address.nComPort = m_nFoundPort;
    address.nBaudRate = m_nFoundBaud;
    set->SetCommAddress(address, m_strDeviceKey);
    // Stations are asked in rising order, so the front is the lowest that answered: with 2 and 5
    // answering, the device gets "2".
    set->SetBusAddress(QString::number(m_FoundStations.front()), m_strDeviceKey, -1);
    // Set only after the new address is written, so a device that can't be changed does not report
    // success.
    m_nResult = 1;
  });
  PostMessage(this, WM_CLOSE, 0, 0);
}

// ---- the entry point ----------------------------------------------------------------------

int CIAutoSearch::ShowPortScoutDlg(QWidget* parent, const QString& deviceKey, _Comm_Address_* link) {
  (void)parent;
  // The dialog lives only for this call, and its destructor stops a scan that is still running.
  CAutoSearchDlg dlg(deviceKey);
  if (link) dlg.SetLink(*link);
  // With a hook set, the dialog is created but not run modally. The hook drives it, and the result
  // is read when the hook returns.
  if (DialogHook()) {
    dlg.Create();
    DialogHook()(dlg);
    return dlg.Result();
  }
  dlg.DoModal();
  return dlg.Result();
}

// Passing an empty function brings back the modal dialog.
void CIAutoSearch::SetDialogHook(std::function<void(CAutoSearchDlg&)> hook) { DialogHook() = std::move(hook); }
