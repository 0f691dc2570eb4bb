/*
 * Reads the fault records and the fault order of one module in the background, shows them in two
 * lists and exports what the lists show. The device or the module list has to be set before
 * Create, which fills the module box from it once. OnReadButton starts a worker that calls
 * ReadBlock, leaves its result in result_ under resultMutex_ and posts WM_FAULTLOG_READ. OnMessage
 * passes that on to OnReadDone, which fills the lists, so the worker itself does not touch a
 * widget. The stop_ flag is how the page ends a read early.
 */
#include "kelqjournal/explogdlg.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "linkhub/datasrvbase.h"
#include "log/log.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/dialogunits.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkheaderctrl.h"
#include "zelkcontrols/zelklistctrl.h"

using namespace kelqlog;

CExpLogDlg::CExpLogDlg(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

// The reader works on this object's stop flag, mutex and result, so it is stopped and joined
// before those members are destroyed.
CExpLogDlg::~CExpLogDlg() { StopReader(); }

void CExpLogDlg::SetDevPrt(IGetDeviceInfo* device, const QString& name) {
  info_ = device;
  device_ = name;
  if (!info_) return;
  srv_ = info_->GetDataSrv(name);
  std::vector<unsigned> ids;
  info_->GetModuleIdArray(ids, name);
  // A second call replaces the modules of the first instead of adding to them.
  moduleList_.clear();
  // Every module, read by the id its data service knows.
  for (unsigned id : ids)
    moduleList_.emplace_back(info_->GetSrvModuleId(name, static_cast<int>(id)),
                             info_->GetModuleName(static_cast<int>(id), name));
}

void CExpLogDlg::SetDevice(CDataSrvBase* srv, const std::vector<std::pair<int, QString>>& modules) {
  srv_ = srv;
  moduleList_ = modules;
}

namespace {
constexpr int kTitlePadding = 10;  // room beside a title, so that it does not touch the column's edges
constexpr int kTitleMargins = 16;  // a header section's margins and sort-free padding in the list's own font
}  // namespace

bool CExpLogDlg::Create() {
  boxes_[0] = new QGroupBox(LanText(54800), this);
  boxes_[1] = new QGroupBox(LanText(54801), this);
  records_ = new CZelkListCtrl(this, IDC_RECORDS);
  records_->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  const QStringList titles = RecordTitles();
  // A column is at least as wide as its title ("Frequency reference (Hz)")
  // in the font the header paints it in, and in the list's own font; the
  // list scrolls when the titles need more than its width.
  const auto fit = [](const CZelkListCtrl* list, const QString& title, int width) {
    return std::max({width, list->GetHeaderCtrl()->TitleWidth(title) + kTitlePadding,
                     list->header()->fontMetrics().horizontalAdvance(title) + kTitleMargins});
  };
  // The first column starts from 140 rather than 70, as it holds the row's label with its count,
  // such as "(total: 1 times) first".
  for (int c = 0; c < titles.size(); ++c)
    records_->AddColumn(c, titles[c], LVCFMT_LEFT, fit(records_, titles[c], c == 0 ? 140 : 70));
  order_ = new CZelkListCtrl(this, IDC_ORDER);
  order_->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  const QStringList orderTitles = OrderTitles();
  for (int c = 0; c < orderTitles.size(); ++c)
    order_->AddColumn(c, orderTitles[c], LVCFMT_LEFT, fit(order_, orderTitles[c], 80));
  for (int c = 0; c < kRecordColumns; ++c) records_->SetColumnBkColor(c, kNormalBack);
  for (int c = 0; c < kOrderColumns; ++c) order_->SetColumnBkColor(c, kNormalBack);
  // The order list keeps this one row for its whole life: ClearLists and OnReadDone only rewrite
  // its cells, and Export reads them. It has to exist before ClearLists is called below.
  order_->InsertItem(0, QString());
  label_ = new QLabel(LanText(54802), this);
  SetDlgCtrlID(label_, IDC_LABEL);
  modules_ = new QComboBox(this);
  SetDlgCtrlID(modules_, IDC_MODULES);
  // The module id travels as the entry's data, and OnReadButton asks for that id, not for the
  // position in the box.
  for (const auto& m : moduleList_) modules_->addItem(m.second, m.first);
  if (!moduleList_.empty()) modules_->setCurrentIndex(0);
  read_ = new CZelkButton(this, IDC_READ, LanText(54803));
  read_->SetBlueStyle();
  export_ = new CZelkButton(this, IDC_EXPORT, LanText(54804));
  export_->SetBlueStyle();
  ClearLists();
  // Resize events that came before the controls existed were ignored, so the layout is done once
  // by hand. The event itself is not used, which is why null will do.
  resizeEvent(nullptr);
  return true;
}

// The numbers are left, top, width and height in dialog units: the label starts at 330 and is 47
// wide, so it ends at 377, just before the module box at 378. The page's own size plays no part.
void CExpLogDlg::resizeEvent(QResizeEvent*) {
  if (!records_) return;
  boxes_[0]->setGeometry(win::MapDialogRect(7, 7, 636, 164));
  records_->setGeometry(win::MapDialogRect(16, 18, 625, 148));
  boxes_[1]->setGeometry(win::MapDialogRect(7, 171, 638, 57));
  order_->setGeometry(win::MapDialogRect(16, 180, 627, 42));
  label_->setGeometry(win::MapDialogRect(330, 243, 47, 8));
  modules_->setGeometry(win::MapDialogRect(378, 240, 124, 14));
  read_->setGeometry(win::MapDialogRect(506, 238, 66, 14));
  export_->setGeometry(win::MapDialogRect(576, 238, 66, 14));
}

int CExpLogDlg::ModuleCount() const { return modules_ ? modules_->count() : 0; }

void CExpLogDlg::SelectModule(int entry) {
  if (modules_) modules_->setCurrentIndex(entry);
}

// The record list is emptied, but the order list keeps its row and gets the placeholder texts
// back.
void CExpLogDlg::ClearLists() {
  records_->DeleteAllItems();
  const QStringList empty = EmptyOrderRow();
  for (int c = 0; c < empty.size(); ++c) order_->SetItemText(0, c, empty[c]);
}

// The flag goes up before the join because the reader ends early only by seeing it: ReadBlock
// tests it before each data frame and during its pauses. A request already under way has to come
// back first.
void CExpLogDlg::StopReader() {
  stop_ = true;
  worker_.Join(5000);
  reading_ = false;
}

// One button both starts and stops: while a read runs, a click ends it, clears the lists and gives
// the button its first caption back.
void CExpLogDlg::OnReadButton() {
  if (!modules_ || modules_->currentIndex() < 0) return;
  const int module = modules_->currentData().toInt();
  if (Reading()) {
    StopReader();
    ClearLists();
    read_->setText(LanText(54803));
    return;
  }
  if (!srv_ || !srv_->GetModuleConnectState(module)) {
    MessageBoxLan(this, 54805, MB_OK);
    return;
  }
  ClearLists();
  // StopReader leaves the flag set, so it is lowered before the worker starts. Otherwise the new
  // read would end as Stopped at its first data frame.
  stop_ = false;
  reading_ = true;
  // The worker gets its own copies of the service pointer and the timings, so a later SetDevice or
  // SetTimings does not change a read under way.
  CDataSrvBase* srv = srv_;
  const tagReadTimings timings = timings_;
  const bool started = worker_.Start([this, srv, module, timings] {
    tagResult res;
    res.records = ReadBlock(srv, module, kRecordBuffer, stop_, timings);
    // The order is asked for only after a good record read. In the other cases orderRead is not
    // set, and the order row keeps its placeholders.
    if (res.records.status == ReadStatus::Ok) {
      res.order = ReadBlock(srv, module, kOrderBuffer, stop_, timings);
      res.orderRead = true;
    }
    {
      std::lock_guard<std::mutex> lock(resultMutex_);
      result_ = std::move(res);
    }
    // Posted only after the result is stored, so OnReadDone finds it complete.
    PostMessage(HWND(this), WM_FAULTLOG_READ, 0, 0);
  });
  if (!started) {
    reading_ = false;
    MessageBoxLan(this, 54806, MB_OK);
    return;
  }
  read_->setText(LanText(54807));
}

void CExpLogDlg::OnReadDone() {
  // Posting the message is the worker's last step, so this join has little to wait for.
  worker_.Join(1000);
  if (!reading_) return;  // stopped meanwhile: the lists stay cleared
  reading_ = false;
  read_->setText(LanText(54803));
  tagResult res;
  {
    std::lock_guard<std::mutex> lock(resultMutex_);
    res = std::move(result_);
  }
  lastLog_ = res.records.log + res.order.log;
  for (const QString& line : lastLog_) CLog::Instance()->Debug(line + QLatin1Char('\n'));
  lastStatus_ = res.records.status;
  if (res.records.status == ReadStatus::Empty) {
    MessageBoxLan(this, 54808, MB_OK);
  } else if (res.records.status == ReadStatus::TooLong) {
    CMessageBoxService::Instance()->Show(this, LanText(54809).arg(res.records.length), QString(), MB_OK);
  }
  // Whatever was read is shown, every whole record of it.
  int row = 0;
  // One record makes two rows, its first and its latest snapshot, and the row number runs on
  // across records: 25 records fill rows 0 to 49.
  for (const _SnapShot& shot : ParseRecords(res.records.bytes)) {
    for (const QStringList& texts : kelqlog::RecordRows(shot)) {
      records_->InsertItem(row, texts[0]);
      for (int c = 1; c < texts.size(); ++c) records_->SetItemText(row, c, texts[c]);
      ++row;
    }
  }
  if (res.orderRead && res.order.status == ReadStatus::Ok) {
    const QStringList order = OrderRow(res.order.bytes);
    for (int c = 0; c < order.size(); ++c) order_->SetItemText(0, c, order[c]);
  }
}

// The texts are taken back from the list, so the export holds exactly what is on screen.
std::vector<QStringList> CExpLogDlg::RecordRows() const {
  std::vector<QStringList> rows;
  for (int r = 0; r < records_->GetItemCount(); ++r) {
    QStringList t;
    for (int c = 0; c < kRecordColumns; ++c) t << records_->GetItemText(r, c);
    rows.push_back(t);
  }
  return rows;
}

bool CExpLogDlg::Export(const QString& path) {
  // The file dialog returns an empty path when the user cancels, and then nothing is written or
  // said.
  if (path.isEmpty()) return false;
  QStringList order;
  for (int c = 0; c < kOrderColumns; ++c) order << order_->GetItemText(0, c);
  QString error;
  if (!ExportWorkbook(path, modules_->currentText(), RecordRows(), order, &savedPath_, &error)) {
    CMessageBoxService::Instance()->Show(this, LanText(54810) + error, QString(), MB_OK | MB_ICONERROR);
    return false;
  }
  // Said only once the file is there.
  MessageBoxLan(this, 54811, MB_OK);
  return true;
}

LRESULT CExpLogDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_FAULTLOG_READ) {
    OnReadDone();
  } else if (msg == WM_ZELK_BUTTON_UP) {
    if (static_cast<int>(wParam) == IDC_READ) {
      OnReadButton();
    } else if (static_cast<int>(wParam) == IDC_EXPORT) {
      // When askSavePath is set, it supplies the path and no file dialog opens.
      const QString path =
          askSavePath ? askSavePath()
                      : QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("Workbooks(*.xlsx)"));
      Export(path);
    }
  }
  return 0;
}
