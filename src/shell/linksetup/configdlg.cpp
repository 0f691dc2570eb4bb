/*
 * Runs the start dialog, in which the user searches the bus, opens a project or adds a device. The
 * main dialog shows the choices on the left and at most one panel on the right, and both panels
 * work through the one CConfigContext it owns. A project opened or a device added posts
 * WM_CONFIG_DONE to the main dialog, which then ends with IDOK; a bus search reports through its
 * return value instead. After a failure the dialog stays open for another choice.
 */
#include "linksetup/configdlg.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include "ctrloperate.h"
#include "linksetup/commdialogs.h"
#include "linksetup/ilinksetup.h"
#include "log/log.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/iindustryproc.h"
#include "portscout/autosearch.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "winui/bitmap.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/zelkstatic.h"

using namespace linksetup;

namespace {

CLogicManage* Logic() { return CSingleton<CLogicManage>::Instance(); }

// Serves twice: the panels take its size in their constructors, and ShowPanel gives them the whole
// rectangle inside the main dialog.
const QRect kPanelPlace(240, 164, 470, 315);

}  // namespace

// ---- context -------------------------------------------------------------------------

CConfigContext::CConfigContext() {
  m_pDevices = Logic()->GetIDeviceInterface();
  // Without a device interface neither of the two objects is fetched, which is why SearchBus tests
  // its industry pointer before each use.
  if (m_pDevices) {
    m_pDelete = m_pDevices->CreateIDelDeviceInfo();
    m_pIndustry = m_pDevices->CreateIIndustryIndo();
  }
}

// Returns 1 when the project was loaded and 0 otherwise. The host closes its project views first,
// and because the message is sent, not posted, that is finished before the loaded project is
// touched.
int CConfigContext::OpenProject(const QString& path) {
  SendMessage(m_HostWnd, WM_ZELK_CLOSE_PROJECT_VIEWS, 0, 0);
  Logic()->CleaeIProjForLoad();
  // Empties the last error, so that a text found after a failure belongs to this load and not to
  // an earlier one.
  CLog::Instance()->SetLastError(QString());
  if (Logic()->LoadProjFile(path)) {
    // Posted, so the dialog ends only after this call and the panel's click handler have returned.
    PostMessage(m_MainWnd, WM_CONFIG_DONE, 0, 0);
    return 1;
  }
  // The loader's reason (missing, unreadable, damaged file, unknown model ...) follows the text.
  const QString reason = CLog::Instance()->GetLastErrorW();
  CMessageBoxService::Instance()->Show(nullptr, reason.isEmpty() ? LanText(545) : LanText(545) + "\n\n" + reason,
                                       QString(), MB_OK | MB_TOPMOST, 545);
  // A failed load is followed by loading this fixed pair of names. No WM_CONFIG_DONE is posted on
  // this path, so the dialog stays open.
  Logic()->LoadSoftwaveSpecifiedIndustry(QStringLiteral("Inv_ProductLine"), QStringLiteral("TQ470_Test1"));
  return 0;
}

// Starts from the address the industry object supplies, lets the user adjust it if it is serial,
// and hands it to the port search. Returns 1 when the search dialog reports success.
int CConfigContext::SearchBus() {
  _Comm_Address_ address;
  IIndustryProc* industry = m_pIndustry;
  if (industry) industry->GetIndustryCommAddress(address);
  if (address.nType == COMM_TYPE_SERIAL) {
    // The dialog keeps only a pointer to these choices, so they must live until DoModal has
    // returned.
    const _CommSelect_ choices = DefaultCommSelect();
    CCommComInfDlg dlg(m_MainWnd);
    dlg.m_pCommSelect = &choices;
    dlg.m_Address = address;
    if (dlg.DoModal() == IDOK) {
      // Only the two fields the dialog can change are taken over. On cancel the address stays as
      // it was loaded, and the search still goes ahead with it.
      address.nComPort = dlg.m_Address.nComPort;
      address.nBaudRate = dlg.m_Address.nBaudRate;
      if (industry) industry->SetIndustryCommAddress(address);
    }
  }
  SendMessage(m_HostWnd, WM_ZELK_CLOSE_PROJECT_VIEWS, 0, 0);
  CIAutoSearch search;
  return search.ShowPortScoutDlg(m_MainWnd, QString(), &address) ? 1 : 0;
}

// Returns 0 without a message when the device is refused, so the main dialog stays open; on
// success the posted message ends it.
int CConfigContext::AddDevice(const QString& name, const _DeviceModel& model) {
  if (!Logic()->AddDeviceForProjFile(name, model, 1)) return 0;
  PostMessage(m_MainWnd, WM_CONFIG_DONE, 0, 0);
  return 1;
}

// ---- open-project panel ------------------------------------------------------------------

COpenProjDlg::COpenProjDlg(CConfigContext* context, QWidget* parent) : CDialog(parent), m_pContext(context) {
  // Qt::Widget makes the dialog an ordinary child that sits inside the main dialog instead of a
  // window of its own.
  setWindowFlags(Qt::Widget);
  resize(kPanelPlace.size());
  auto* title = CreateStatic(0, this);
  title->setGeometry(0, 0, 150, 20);
  auto* recent = CreateStatic(1, this);
  recent->setGeometry(0, 85, 130, 20);
  auto* browse = new QPushButton(this);
  SetDlgCtrlID(browse, IDC_BROWSE);
  browse->setGeometry(0, 25, 100, 25);
  auto* open = new QPushButton(this);
  SetDlgCtrlID(open, IDC_OPEN);
  open->setGeometry(137, 80, 80, 25);
  m_pList = new QTreeWidget(this);
  SetDlgCtrlID(m_pList, IDC_LIST);
  m_pList->setRootIsDecorated(false);
  m_pList->setGeometry(1, 110, 445, 190);
  connect(open, &QPushButton::clicked, this, [this] { OnOpen(); });
  connect(m_pList, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { OnOpenRow(m_pList->indexOfTopLevelItem(item)); });
  connect(browse, &QPushButton::clicked, this, [this] {
    // On Qt's offscreen platform nobody could answer a modal file dialog, so the button does
    // nothing there.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    const QString path =
        QFileDialog::getOpenFileName(this, LanText(546), QString(), QStringLiteral("inx Files(*.inx*);;*.*"));
    if (!path.isEmpty()) m_pContext->OpenProject(path);
  });
}

BOOL COpenProjDlg::OnInitDialog() {
  static_cast<CZelkStatic*>(GetDlgItem(this, 0x3000))->SetWindowText(LanText(944));
  static_cast<CZelkStatic*>(GetDlgItem(this, 0x3001))->SetWindowText(LanText(532));
  GetDlgItem(this, 0x3000)->show();
  GetDlgItem(this, 0x3001)->show();
  static_cast<QPushButton*>(GetDlgItem(this, IDC_BROWSE))->setText(LanText(533));
  static_cast<QPushButton*>(GetDlgItem(this, IDC_OPEN))->setText(LanText(945));
  m_pList->setColumnCount(2);
  m_pList->setHeaderLabels({LanText(516), LanText(517)});
  m_pList->setColumnWidth(0, 100);
  m_pList->setColumnWidth(1, 450);
  m_pContext->m_RecentNames.clear();
  m_pContext->m_RecentFolders.clear();
  Logic()->GetRecentlyProjPath(&m_pContext->m_RecentNames, &m_pContext->m_RecentFolders);
  m_pList->clear();
  // Newest first: the list keeps the oldest first.
  const int n = std::min(m_pContext->m_RecentNames.size(), m_pContext->m_RecentFolders.size());
  for (int i = n - 1; i >= 0; --i) {
    auto* item = new QTreeWidgetItem(m_pList);
    item->setText(0, m_pContext->m_RecentNames[i]);
    // The blank in front has to match PathOfRow, which cuts off exactly one character.
    item->setText(1, " " + m_pContext->m_RecentFolders[i]);
  }
  return TRUE;
}

// Rebuilds the path from the cells: the name "Pump" with the folder " D:/work" gives
// "D:/work/Pump.inx". A row that does not exist or has no folder gives an empty string, which
// OnOpenRow answers with a message.
QString COpenProjDlg::PathOfRow(int row) const {
  const QTreeWidgetItem* item = row >= 0 ? m_pList->topLevelItem(row) : nullptr;
  if (!item) return QString();
  const QString folder = item->text(1).mid(1);
  if (folder.isEmpty()) return QString();
  return folder + "/" + item->text(0) + ".inx";
}

void COpenProjDlg::OnOpen() {
  QTreeWidgetItem* current = m_pList->currentItem();
  // With no current row, -1 goes on to OnOpenRow and ends in the same message as an unusable row.
  OnOpenRow(current ? m_pList->indexOfTopLevelItem(current) : -1);
}

void COpenProjDlg::OnOpenRow(int row) {
  const QString path = PathOfRow(row);
  if (path.isEmpty()) {
    MessageBoxLan(this, 545, MB_OK);
    return;
  }
  m_pContext->OpenProject(path);
}

// ---- device-model panel ---------------------------------------------------------------------

CConfigDeviceDlg::CConfigDeviceDlg(CConfigContext* context, QWidget* parent) : CDialog(parent), m_pContext(context) {
  setWindowFlags(Qt::Widget);
  resize(kPanelPlace.size());
  // The position in this list is the index in m_Statics. Number 3 is the description, which stays
  // empty until OnSelect fills it.
  const QRect places[] = {
      {0, 0, 100, 18}, {0, 210, 120, 18}, {230, 0, 80, 18}, {230, 200, 240, 115}, {0, 260, 200, 55}};
  for (int i = 0; i < 5; ++i) {
    auto* s = CreateStatic(i, this);
    s->setGeometry(places[i]);
    s->show();
    m_Statics.push_back(s);
  }
  m_pTree = new QTreeWidget(this);
  SetDlgCtrlID(m_pTree, IDC_TREE);
  m_pTree->setHeaderHidden(true);
  m_pTree->setGeometry(0, 25, 200, 180);
  m_pName = new QLineEdit(this);
  SetDlgCtrlID(m_pName, IDC_NAME);
  m_pName->setGeometry(0, 230, 110, 20);
  auto* add = new QPushButton(this);
  SetDlgCtrlID(add, IDC_ADD);
  add->setGeometry(120, 225, 80, 25);
  add->setDefault(true);
  m_pPicture = new QLabel(this);
  SetDlgCtrlID(m_pPicture, IDC_PICTURE);
  m_pPicture->setGeometry(245, 25, 200, 150);
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  // The signal also carries the previous item; Qt drops the arguments that the lambda does not
  // take.
  connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { OnSelect(item); });
}

BOOL CConfigDeviceDlg::OnInitDialog() {
  m_Statics[0]->SetWindowText(LanText(192));
  m_Statics[1]->SetWindowText(LanText(162) + ":");
  m_Statics[2]->SetWindowText(LanText(523) + ":");
  m_Statics[4]->SetWindowText(LanText(946));
  for (COLORREF& c : m_Statics[4]->m_skin.m_clrText) c = 0;
  static_cast<QPushButton*>(GetDlgItem(this, IDC_ADD))->setText(LanText(945));
  // A placeholder: NameOfEdit reads it as no name, and OnAdd then asks for a default one.
  m_pName->setText(QStringLiteral("Null"));
  m_pContext->m_pEquipment = Logic()->GetEquipmentInfo();
  if (!m_pContext->m_pEquipment || m_pContext->m_pEquipment->empty()) {
    Logic()->LoadSoftwaveCollectInfo();  // the catalogue lists, when the program has not read them yet
    // Fetched again, because the pointer from before the load may have been null.
    m_pContext->m_pEquipment = Logic()->GetEquipmentInfo();
  }
  // Clearing and refilling the tree can change its current item, so its signals are held back to
  // keep OnSelect from running on a half-built tree.
  const QSignalBlocker block(m_pTree);
  m_pTree->clear();
  if (m_pContext->m_pEquipment) {
    for (const _EquipmentInfo_& e : *m_pContext->m_pEquipment) {
      auto* top = new QTreeWidgetItem(m_pTree, QStringList{e.strTitle});
      for (const _DeviceSeriesInfo_& s : e.series) {
        auto* mid = new QTreeWidgetItem(top, QStringList{s.strTitle});
        for (const _DeviceBasicInfo_& m : s.models) {
          // Models with nMade at 0 are left out. The items carry only titles and no link to the
          // catalogue, so OnSelect finds the entries again by title, and titles should differ
          // among siblings.
          if (m.nMade) new QTreeWidgetItem(mid, QStringList{m.strTitle});
        }
      }
    }
  }
  m_pTree->expandAll();
  return TRUE;
}

// Trims and upper-cases the name: " pump1 " becomes "PUMP1". The placeholder in any spelling of
// case, such as "null" or "Null", gives an empty string, and so does a blank field.
QString CConfigDeviceDlg::NameOfEdit(const QString& text) {
  const QString name = text.trimmed().toUpper();
  return name == QLatin1String("NULL") ? QString() : name;
}

void CConfigDeviceDlg::OnSelect(QTreeWidgetItem* item) {
  // Cleared before anything else, so that every early return leaves no model selected and OnAdd
  // refuses.
  m_pSelected = nullptr;
  if (!item || !m_pContext->m_pEquipment) return;
  QStringList path;
  // Walks up from the item and puts each parent in front, so path[0] is the equipment, path[1] the
  // series and path[2] the model. The length tells how deep the chosen item lies.
  for (QTreeWidgetItem* i = item; i; i = i->parent()) path.prepend(i->text(0));
  const auto equipment = std::find_if(m_pContext->m_pEquipment->begin(), m_pContext->m_pEquipment->end(),
                                      [&](const _EquipmentInfo_& e) { return e.strTitle == path[0]; });
  if (equipment == m_pContext->m_pEquipment->end()) return;
  QString picture = equipment->strPicture;
  QString description = equipment->strDescription;
  if (path.size() >= 2) {
    const auto series = std::find_if(equipment->series.begin(), equipment->series.end(),
                                     [&](const _DeviceSeriesInfo_& s) { return s.strTitle == path[1]; });
    if (series == equipment->series.end()) return;
    // Kept for OnAdd, which builds the device from these two keys and the selected model.
    m_pContext->m_strEquipment = equipment->strKey;
    m_pContext->m_strSeries = series->strKey;
    picture = series->strPicture;
    description = series->strDescription;
    if (path.size() >= 3) {
      for (const _DeviceBasicInfo_& m : series->models) {
        // Points into the catalogue itself, so it holds only as long as those lists are not
        // rebuilt.
        if (m.strTitle == path[2]) m_pSelected = &m;
      }
      if (!m_pSelected) {
        m_pContext->m_strEquipment.clear();
        return;
      }
      // A model brings its own picture, while the description stays that of its series.
      picture = m_pSelected->strPicture;
      if (m_pName->text().isEmpty()) m_pName->setText(QStringLiteral("Null"));
    }
  }
  m_Statics[3]->SetWindowText(description);
  QImage image;
  // An empty pixmap removes the previous picture when the new one cannot be loaded.
  m_pPicture->setPixmap(LoadBitmapFile(picture, &image) ? QPixmap::fromImage(image) : QPixmap());
}

// Needs a selected model; with only an equipment or a series chosen it shows a message and adds
// nothing.
void CConfigDeviceDlg::OnAdd() {
  if (!m_pSelected) {
    MessageBoxLan(nullptr, 524, MB_OK | MB_TOPMOST);
    return;
  }
  _DeviceModel model;
  model.nValue = m_pSelected->nId;
  model.strEquipment = m_pContext->m_strEquipment;
  // strModel takes the key of the series, while the key of the model itself goes into strDetail.
  model.strModel = m_pContext->m_strSeries;
  model.strDetail = m_pSelected->strKey;
  QString name = NameOfEdit(m_pName->text());
  if (name.isEmpty()) name = Logic()->GetDefaultNameForDrive(&model);
  else Logic()->CheckNewNameisRepeated(name);
  m_pContext->AddDevice(name, model);
  // AddDevice only posts its message, so this save is called while the dialog is still open.
  Logic()->SaveProjFile();
}

// ---- main dialog ------------------------------------------------------------------------------

CConfigMainDlg::CConfigMainDlg(int type, QWidget* host, const QString& text, QWidget* parent)
    : CDialog(parent), m_nType(type), m_strText(text) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  resize(800, 550);
  m_Context.m_HostWnd = host;
  m_Context.m_MainWnd = this;
  const int ids[] = {IDC_SEARCH, IDC_OPEN_PROJECT, IDC_NEW_DEVICE, IDC_NEW_DEVICE2};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QPushButton(this);
    SetDlgCtrlID(b, ids[i]);
    // Steps of 40 with buttons 36 high put the tops at 164, 204, 244 and 284. The connector in
    // paintEvent uses fixed numbers that depend on these places.
    b->setGeometry(33, 164 + 40 * i, 165, 36);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    // All choices start hidden; OnInitDialog shows those that belong to the dialog's type.
    b->hide();
    // The number is copied into the lambda, because the array is gone by the time a button is
    // clicked.
    connect(b, &QPushButton::clicked, this, [this, id = ids[i]] { OnChoice(id); });
    m_Choices.push_back(b);
  }
  auto* close = new QPushButton(QStringLiteral("X"), this);
  SetDlgCtrlID(close, IDC_CLOSE);
  close->setGeometry(730, 10, 50, 48);
  // Goes through WM_CLOSE to OnCancel, so the button asks the same question as any other way of
  // closing.
  connect(close, &QPushButton::clicked, this, [this] { PostMessage(this, WM_CLOSE, 0, 0); });
  auto* first = CreateStatic(0, this);
  first->setGeometry(30, 90, 235, 18);
  auto* second = CreateStatic(1, this);
  second->setGeometry(30, 137, 175, 18);
  m_pOpen = new COpenProjDlg(&m_Context, this);
  m_pDevice = new CConfigDeviceDlg(&m_Context, this);
  m_pOpen->hide();
  m_pDevice->hide();
}

CConfigMainDlg::~CConfigMainDlg() = default;

QPushButton* CConfigMainDlg::Choice(int id) const { return static_cast<QPushButton*>(GetDlgItem(this, id)); }

BOOL CConfigMainDlg::OnInitDialog() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  SetRoundedMask(this);
  auto* first = static_cast<CZelkStatic*>(GetDlgItem(this, 0x3000));
  auto* second = static_cast<CZelkStatic*>(GetDlgItem(this, 0x3001));
  first->SetWindowText(LanText(936));
  second->SetWindowText(LanText(931));
  first->show();
  second->show();
  const int texts[] = {932, 933, 934, 935};
  for (int i = 0; i < 4; ++i) m_Choices[i]->setText(LanText(texts[i]));
  // The type decides which choices are offered; a type not named here shows none of them.
  std::vector<int> shown;
  if (m_nType == kConfigChoose) shown = {IDC_SEARCH, IDC_OPEN_PROJECT, IDC_NEW_DEVICE};
  else if (m_nType == kConfigSearchOrOpen) shown = {IDC_SEARCH, IDC_OPEN_PROJECT};
  else if (m_nType == kConfigOpen) shown = {IDC_OPEN_PROJECT};
  for (int id : shown) Choice(id)->show();
  m_pOpen->Create();
  m_pDevice->Create();
  if (m_nType == kConfigOpen) {
    // setChecked does not emit clicked, so OnChoice does not run, and the selection and the panel
    // are set by hand.
    Choice(IDC_OPEN_PROJECT)->setChecked(true);
    m_nSelected = IDC_OPEN_PROJECT;
    ShowPanel(m_pOpen);
  }
  return TRUE;
}

// Shows one panel and hides the other; null hides both. The update redraws the connector, which
// paintEvent derives from m_nSelected, so callers set that as well.
void CConfigMainDlg::ShowPanel(QWidget* panel) {
  m_pOpen->setVisible(panel == m_pOpen);
  m_pDevice->setVisible(panel == m_pDevice);
  if (panel) panel->setGeometry(kPanelPlace);
  update();
}

void CConfigMainDlg::OnChoice(int id) {
  m_nSelected = id;
  switch (id) {
    case IDC_SEARCH:
      ShowPanel(nullptr);
      // The search runs to its end inside this call and posts no WM_CONFIG_DONE, so saving and
      // closing happen here. Without success the dialog stays open with both panels hidden.
      if (m_Context.SearchBus() == 1) {
        Logic()->SaveProjFile();
        EndDialog(IDOK);
      }
      return;
    case IDC_OPEN_PROJECT: ShowPanel(m_pOpen); return;
    case IDC_NEW_DEVICE:
    case IDC_NEW_DEVICE2: ShowPanel(m_pDevice); return;
    default: return;
  }
}

// Only the kConfigChoose type asks before it closes; any answer other than yes keeps the dialog
// open.
void CConfigMainDlg::OnCancel() {
  if (m_nType == kConfigChoose && MessageBox(this, LanText(1149), QStringLiteral("Info"), MB_YESNO) != IDYES) return;
  EndDialog(IDCANCEL);
}

LRESULT CConfigMainDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CONFIG_DONE) {
    EndDialog(IDOK);
    return 0;
  }
  if (msg == WM_CLOSE) {
    OnCancel();
    return 0;
  }
  return CDialog::OnMessage(msg, wParam, lParam);
}

void CConfigMainDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // Moved in by one pixel on each side, so the two-pixel line fits inside the window.
  p.setPen(QPen(Qt::black, 2));
  p.drawRoundedRect(QRectF(rect().adjusted(1, 1, -1, -1)), 15, 15);
  p.drawLine(30, 120, 350, 120);
  // The connector from the selected choice to its panel, in the frame colour.
  if (m_nSelected == IDC_OPEN_PROJECT || m_nSelected == IDC_NEW_DEVICE) {
    // The line starts just above the chosen button: 202 for the one at 204, 242 for the one at
    // 244. It runs down the left side at x 28, under the button to x 207, down to 494, and right
    // to 237, just short of the panel at 240.
    const int y = m_nSelected == IDC_OPEN_PROJECT ? 202 : 242;
    p.setPen(QPen(QColor(0x00, 0x77, 0xBE), 2));
    p.drawLine(28, y, 28, y + 40);
    p.drawLine(28, y + 40, 207, y + 40);
    p.drawLine(207, y + 40, 207, 494);
    p.drawLine(207, 494, 237, 494);
  }
}

void CConfigMainDlg::mousePressEvent(QMouseEvent* e) { DragFromBody(this, e); }
