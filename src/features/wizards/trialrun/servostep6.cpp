// Step 6 of the servo wizard: the final parameters, the summary and the end.
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <deque>

#include "defstore/devicerecords.h"
#include "linkhub/datasrvbase.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "servopages.h"
#include "sheetbridge/msexcelhelper.h"
#include "textbank/lanservices.h"
#include "trialruntexts.h"
#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/skincolors.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkstatic.h"

using namespace trialrun;

namespace trialrun {

// The lambda runs once, on the first call, and later calls return the same vector. The order here
// is also the row order of the summary window and the workbook, because CollectSummary looks the
// codes up in this order.
const std::vector<QString>& SummaryCodes() {
  static const std::vector<QString> codes = [] {
    std::vector<QString> v;
    const auto one = [&v](const char* n) { v.push_back(QString::fromLatin1(n)); };
    // Both ends are included and the index is padded to two digits: range("H06", 0, 3) gives
    // H06-00, H06-01, H06-02 and H06-03. With a larger step, last is listed only if the steps land
    // on it.
    const auto range = [&v](const char* group, int first, int last, int step = 1) {
      for (int i = first; i <= last; i += step) v.push_back(QString::asprintf("%s-%02d", group, i));
    };
    // 1. control mode and position command
    for (const char* n :
         {"H02-00", "H05-00", "H05-01", "H05-15", "H02-02", "H05-07", "H05-11", "H05-09", "H05-13", "H05-21", "H05-05"})
      one(n);
    // 2. multi-position settings and tables
    range("H11", 0, 5);
    // A step of 5 picks the same entry out of 16 table records: 12, 17 and so on up to 87. The
    // rows therefore come out entry by entry, not record by record, and H11-13, H11-18 and so on
    // are left out.
    range("H11", 12, 87, 5);
    range("H11", 14, 89, 5);
    range("H11", 15, 90, 5);
    range("H11", 16, 91, 5);
    // 3. speed command and analog inputs
    range("H06", 0, 3);
    one("H03-80");
    range("H03", 50, 59);
    // 4. multi-speed tables
    range("H12", 20, 65, 3);
    // The starts 20, 21 and 22 with a step of 3 cover H12-20 to H12-67 without a gap, 16 codes to
    // a call.
    range("H12", 21, 66, 3);
    range("H12", 22, 67, 3);
    // 5. speed limits
    range("H06", 7, 9);
    range("H06", 15, 19);
    // 6. torque command and limits
    range("H07", 0, 3);
    one("H03-81");
    range("H07", 7, 12);
    one("H07-15");
    range("H07", 17, 20);
    // 7. the parameter page
    for (const char* n : {"H02-03", "H05-17", "H05-38", "H05-51"}) one(n);
    // 8. the final parameters
    for (const char* n : {"H02-05", "H02-06", "H02-07", "H02-25", "H02-26", "H02-27"}) one(n);
    range("H02", 9, 12);
    // 9. and 10. the terminals
    range("H04", 0, 9);
    range("H03", 2, 19);
    return v;
  }();
  return codes;
}

}  // namespace trialrun

namespace {

constexpr int kLabelFont = 14;
const QString kWorkbookFilter = QStringLiteral("Excel Files (*.xlsx)");

// QRect wants a width and a height, so the right and bottom edges are turned into sizes: Ltrb(10,
// 30, 300, 50) is 290 wide and 20 high.
QRect Ltrb(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// The first sub-page: three lists, each under its caption. CreateControls gives out the control
// ids and InitControls ties function codes to the same ids, so an id changed in one must be
// changed in the other.
class CSiFuTiaoShiStep_6_Sub1 : public CFastDebugPageBase {
 public:
  CSiFuTiaoShiStep_6_Sub1() { setObjectName(QStringLiteral("CSiFuTiaoShiStep_6_Sub1")); }
  void CreateControls() override {
    AddStatic(0x3000, Ltrb(10, 30, 300, 50), LanText(kTextStep6Labels), kLabelFont);
    AddStatic(12289, Ltrb(10, 100, 200, 120), LanText(kTextStep6Labels + 1), kLabelFont);
    AddStatic(12290, Ltrb(10, 170, 300, 190), LanText(kTextStep6Labels + 2), kLabelFont);
    AddCombo(9216, Ltrb(30, 50, 270, 70));
    AddCombo(9217, Ltrb(30, 120, 270, 140));
    AddCombo(9218, Ltrb(30, 190, 270, 210));
  }
  void InitControls() override {
    // Each row is the list, its code and its caption. 0x3000 is 12288, so the caption ids run on
    // without a gap.
    BindRows({{9216, "H02-05", 0x3000}, {9217, "H02-06", 12289}, {9218, "H02-07", 12290}});
    for (int id : {9216, 9217, 9218}) FitDropDown(id);
  }
};

// The second sub-page: one list and six edits in two group boxes, with a picture beside them. As
// on the first sub-page, the binding rows rely on the ids given out in CreateControls.
class CSiFuTiaoShiStep_6_Sub2 : public CFastDebugPageBase {
 public:
  CSiFuTiaoShiStep_6_Sub2() { setObjectName(QStringLiteral("CSiFuTiaoShiStep_6_Sub2")); }
  void CreateControls() override {
    AddPicture(0x3000, Ltrb(355, 40, 600, 90));
    ShowLanguagePicture(0x3000, QStringLiteral("FastDebugPic//SF_S6_Sub2.bmp"),
                        QStringLiteral("FastDebugPic//SF_S6_Sub2_ENG.bmp"), CurrentLanguage());
    // The jump from 130 to 220 separates the three rows of the upper group from the four of the
    // lower one.
    const int tops[] = {30, 80, 130, 220, 270, 320, 370};
    const int bottoms[] = {50, 100, 150, 240, 295, 345, 395};
    // The texts start at offset 3 because the first three captions belong to the other sub-page.
    // The last caption gets id 12295, just below the picture's title.
    for (int i = 0; i < 7; ++i)
      AddStatic(12289 + i, Ltrb(10, tops[i], i < 2 ? 340 : 350, bottoms[i]), LanText(kTextStep6Labels + 3 + i),
                kLabelFont);
    AddStatic(12296, Ltrb(355, 10, 600, 30), LanText(kTextStep6Picture), kLabelFont);
    AddCombo(9216, Ltrb(30, 50, 230, 70));
    // These repeat the bottoms of captions 1 to 6, so that each edit sits directly under its
    // caption; move both together.
    const int editTops[] = {100, 150, 240, 295, 345, 395};
    for (int i = 0; i < 6; ++i) AddEdit(9984 + i, Ltrb(30, editTops[i], 130, editTops[i] + 20));
    AddGroup(8448, Ltrb(0, 0, 345, 180), LanText(kTextStep6Groups));
    AddGroup(8449, Ltrb(0, 190, 345, 430), LanText(kTextStep6Groups + 1));
  }
  void InitControls() override {
    // The list takes the first caption, which shifts the edits by one: edit 9984 + i goes with
    // caption 12290 + i.
    BindRows({{9216, "H02-25", 12289},
              {9984, "H02-26", 12290},
              {9985, "H02-27", 12291},
              {9986, "H02-09", 12292},
              {9987, "H02-10", 12293},
              {9988, "H02-11", 12294},
              {9989, "H02-12", 12295}});
    FitDropDown(9216);
  }
};

}  // namespace

CSiFuTiaoShiStep_6::CSiFuTiaoShiStep_6() { setObjectName(QStringLiteral("CSiFuTiaoShiStep_6")); }

// The window is also a Qt child of this page. Deleting it here takes it off the child list, so it
// is not deleted a second time, and a null pointer does no harm if no summary was shown.
CSiFuTiaoShiStep_6::~CSiFuTiaoShiStep_6() { delete m_pSummaryWnd; }

void CSiFuTiaoShiStep_6::CreateControls() {
  CreateSubPages({new CSiFuTiaoShiStep_6_Sub1, new CSiFuTiaoShiStep_6_Sub2});
  CZelkButton* summary = AddButton(kSummaryButton, Ltrb(500, 455, 600, 480), LanText(kTextSummaryButton));
  summary->SetBlueStyle();
  CZelkButton* hidden = AddButton(kHiddenButton, Ltrb(620, 455, 720, 480), LanText(kTextHiddenButton));
  hidden->hide();
}

// Handles the wizard's own operation message and the button notifications, where wParam is the
// button id. Other messages go to the base class, but a notification with an unknown id ends here
// with 0.
LRESULT CSiFuTiaoShiStep_6::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_FASTDEBUG_OPER) {
    OnWizardFinished(wParam);
    return 0;
  }
  if (msg != WM_ZELK_NOTIFY) return CFastDebugPageBase::OnMessage(msg, wParam, lParam);
  switch (static_cast<int>(wParam)) {
    case kPrevButton:
    case kNextButton:
      StoreBindings();  // the shown page first
      MoveSubPage(wParam == static_cast<WPARAM>(kNextButton) ? 1 : -1);
      break;
    case kSkipButton: CMessageBoxService::Instance()->Show(this, m_strTitle, LanText(kTextSkipStep), MB_OK); break;
    case kSummaryButton: CollectSummary(); break;
    default: break;
  }
  return 0;
}

// Asks first, then stores, looks up the codes and shows them. m_Summary is cleared only after the
// device, its type and its code set have been found, so an early return leaves the previous
// summary as it was.
void CSiFuTiaoShiStep_6::CollectSummary() {
  if (CMessageBoxService::Instance()->Show(this, LanText(kTextSummaryQuestion), LanText(kTextSummaryCaption),
                                           MB_YESNO | MB_ICONQUESTION, kTextSummaryQuestion) != IDYES)
    return;
  // Values typed on the shown page must become pending values before the summary reads them.
  StoreBindings();
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  IGetDeviceInfo* info = db ? db->CreateIGetDeviceInfo(m_strDevice) : nullptr;
  if (!info || !info->GetDataSrv(m_strDevice)) return;
  deviceType type = Integration;
  if (!db->GetDeviceType(type, m_strDevice) || type != Integration) return;
  CFunCodeInterface* set = info->GetFunCodeInterface(m_strDevice, -1);
  if (!set) return;
  m_Summary.clear();
  // The list holds pointers, not copies, so saving later reads the values of that moment rather
  // than those shown in the table. Entries may be null; both the table and the workbook skip them.
  for (const QString& number : SummaryCodes()) m_Summary.push_back(set->GetFunCodePtrByNum(number));
  ShowSummaryWindow();
}

// Builds the window on the first call only and refills the table on each call, so the buttons are
// connected once.
void CSiFuTiaoShiStep_6::ShowSummaryWindow() {
  if (!m_pSummaryWnd) {
    // Qt::Window makes this a separate top-level window although it has a parent, which is why
    // hideEvent has to hide it.
    m_pSummaryWnd = new QDialog(this, Qt::Window);
    m_pSummaryWnd->setObjectName(QStringLiteral("trialRunSummary"));
    m_pSummaryWnd->setWindowTitle(LanText(kTextSummarySheet));
    // There is no layout: the table ends at 510 and the buttons stand from 520 to 548, so these
    // places depend on this size.
    m_pSummaryWnd->resize(720, 560);
    QPalette back = m_pSummaryWnd->palette();
    back.setColor(QPalette::Window, win::ToQColor(CSkinColors::TrialRun().Get(1)));  // the wizards' own pale ground
    m_pSummaryWnd->setPalette(back);
    m_pSummaryWnd->setAutoFillBackground(true);
    m_pSummaryTable = new QTableWidget(m_pSummaryWnd);
    m_pSummaryTable->setGeometry(10, 10, 700, 500);
    m_pSummaryTable->setColumnCount(4);
    m_pSummaryTable->setHorizontalHeaderLabels({LanText(kTextSummaryNumber), LanText(kTextSummaryName),
                                                LanText(kTextSummaryPending), LanText(kTextSummaryCurrent)});
    m_pSummaryTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pSummaryTable->verticalHeader()->hide();
    // The last column takes what the others leave: 100 + 300 + 100 are used, and its own 100 set
    // below gives way to the rest of the 700.
    m_pSummaryTable->horizontalHeader()->setStretchLastSection(true);
    // The name is the longest text: it gets the room the values do not need.
    for (int col = 0; col < 4; ++col) m_pSummaryTable->setColumnWidth(col, col == 1 ? 300 : 100);
    auto* save = new CZelkButton(m_pSummaryWnd, kSummaryButton, LanText(kTextSummarySave));
    save->setObjectName(QStringLiteral("summarySave"));
    save->setGeometry(500, 520, 100, 28);
    save->SetBlueStyle();
    auto* close = new CZelkButton(m_pSummaryWnd, IDCANCEL, LanText(kTextSummaryClose));
    close->setObjectName(QStringLiteral("summaryClose"));
    close->setGeometry(610, 520, 100, 28);
    close->SetBlueStyle();
    // Closing only hides the dialog, since it is not set to delete itself. The window and table
    // pointers stay good for the next summary.
    connect(close, &QPushButton::clicked, m_pSummaryWnd, &QDialog::close);
    // The lambda uses this page, which is sound because the page's destructor deletes the dialog
    // and the connection goes with it.
    connect(save, &QPushButton::clicked, m_pSummaryWnd, [this] {
      const QString proposed = QDir::home().filePath(m_strDevice + QStringLiteral("-summary.xlsx"));
      const QString path = Dialogs().save(LanText(kTextSummaryFileTitle), proposed, kWorkbookFilter);
      // An empty path means the file dialog was cancelled: nothing is written and no message
      // appears.
      if (path.isEmpty()) return;
      if (SaveSummary(path) == 0)
        CMessageBoxService::Instance()->Show(m_pSummaryWnd, LanText(kTextSummarySaved) + QStringLiteral("\n") + path,
                                             QString(), MB_OK | MB_ICONINFORMATION, kTextSummarySaved);
      else
        CMessageBoxService::Instance()->Show(m_pSummaryWnd, LanText(kTextSummaryNotSaved) + QStringLiteral("\n") + path,
                                             QString(), MB_OK | MB_ICONERROR, kTextSummaryNotSaved);
    });
  }
  // The rows must exist before setItem can fill them, so the codes that are not null are counted
  // first.
  int rows = 0;
  for (const CFunCode* c : m_Summary) rows += c ? 1 : 0;
  m_pSummaryTable->setRowCount(rows);
  // Counts filled rows only, so a skipped code leaves no blank line.
  int r = 0;
  for (const CFunCode* c : m_Summary) {
    if (!c) continue;
    const QString texts[] = {c->number, c->name, FunCodeValueText(*c),
                             FormatFunCodeValue(static_cast<int>(c->GetCurValue()), *c)};
    // The table owns its items and deletes the one it replaces, so refilling needs no clean-up.
    for (int col = 0; col < 4; ++col) m_pSummaryTable->setItem(r, col, new QTableWidgetItem(texts[col]));
    ++r;
  }
  m_pSummaryWnd->show();
  m_pSummaryWnd->raise();
}

void CSiFuTiaoShiStep_6::hideEvent(QHideEvent* e) {
  if (m_pSummaryWnd) m_pSummaryWnd->hide();
  CSubPagedStep::hideEvent(e);
}

// Returns 0 when the workbook was written and -1 for any other result of the writer. Without
// device information the model stays as constructed and the workbook is still attempted.
int CSiFuTiaoShiStep_6::SaveSummary(const QString& path) {
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  IGetDeviceInfo* info = db ? db->CreateIGetDeviceInfo(m_strDevice) : nullptr;
  _DeviceModel model;
  if (info) info->GetDeviceModel(model, m_strDevice, -1);
  // The workbook lists the pending values as a parameter file does its
  // values, so that the parameter list can import it.
  std::deque<CFunCode> copies;
  std::vector<CFunCode*> codes;
  for (const CFunCode* c : m_Summary) {
    if (!c) continue;
    // A deque does not move its elements when it grows at the end, so the pointers collected in
    // codes stay valid. A vector could move them.
    copies.push_back(*c);
    // Only the copy changes: with a current value of 5 and a pending value of 7, the copy carries
    // 7 as its current value and the device's record keeps 5.
    copies.back().SetCurValue(c->GetAmendValue());
    codes.push_back(&copies.back());
  }
  _DeviceRWInfo rw;
  rw.strFilePath = path;
  rw.strDeviceName = m_strDevice;
  CMSExcelHelper excel;
  return excel.WriteIntegrationDataToExcel(rw, model, &codes, true) == 0 ? 0 : -1;
}

// Reacts to the finish operation alone. Yes opens the default page before the wizard is closed;
// any other answer just closes it.
void CSiFuTiaoShiStep_6::OnWizardFinished(WPARAM operation) {
  if (operation != kFinishOperation) return;
  // The messages go to the widget two levels up, the parent of the page's parent.
  QWidget* frame = parentWidget();
  const HWND host(frame ? frame->parentWidget() : nullptr);
  if (CMessageBoxService::Instance()->Show(nullptr, LanText(kTextFinishQuestion), QString(), MB_YESNO | MB_ICONQUESTION,
                                           kTextFinishQuestion) == IDYES)
    PostMessage(host, WM_ZELK_OPEN_DEFAULT_PAGE, kDefaultPageParam, 0);
  // Posted, not sent, so this method has returned before the host acts on the request to close the
  // page it runs in.
  PostMessage(host, WM_ZELK_CLOSE_PAGE, 0, 0);
}
