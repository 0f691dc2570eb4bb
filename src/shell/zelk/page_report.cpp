/*
 * Runs a three-step wizard whose step widgets and buttons are created together, with step_
 * deciding which step Back, Next and Finish act on. Clicks arrive as WM_ZELK_NOTIFY in OnMessage,
 * and going forward requires the current step's CheckInput to pass. Finish leads to BuildReport,
 * which checks the input and pictures, asks for a path, fills the process-wide printer from the
 * steps and then writes the workbook through ExportParameters. CreatePageCtrls has to run first,
 * because it fixes device_, which the later loading, naming and exporting rely on.
 */
#include "page_report.h"

#include <QFileInfo>

#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "winui/filedlg.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

using namespace report;

namespace {

constexpr int kStepLeft = 10;
constexpr int kStepTop = 50;
constexpr int kStepWidth = 900;
constexpr int kStepHeight = 400;
constexpr int kButtonLeft = 110;
constexpr int kButtonPitch = 130;
constexpr int kButtonTop = 450;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 35;

// One clock shared by all pages. It is empty until SetClock fills it, and Now() falls back to the
// system time while it is empty.
std::function<QDateTime()>& Clock() {
  static std::function<QDateTime()> clock;
  return clock;
}

QDateTime Now() { return Clock() ? Clock()() : QDateTime::currentDateTime(); }

IDeviceManage* Database() {
  CLogicManage* logic = CSingleton<CLogicManage>::Instance();
  return logic ? logic->GetIDeviceInterface() : nullptr;
}

}  // namespace

void CPage_2::SetClock(std::function<QDateTime()> clock) { Clock() = std::move(clock); }

CPage_2::CPage_2() : CZelkFormView(kDefaultTemplate) {}

CPage_2::~CPage_2() { DestroyPageCtrls(); }

// Relies on steps_ keeping creation order. The result is null before CreatePageCtrls and after
// DestroyPageCtrls, so callers test it.
CProp_DocBuilderS1* CPage_2::Step1() const {
  return steps_.size() > 0 ? dynamic_cast<CProp_DocBuilderS1*>(steps_[0]) : nullptr;
}
CProp_DocBuilderS2* CPage_2::Step2() const {
  return steps_.size() > 1 ? dynamic_cast<CProp_DocBuilderS2*>(steps_[1]) : nullptr;
}
CProp_DocBuilderS3* CPage_2::Step3() const {
  return steps_.size() > 2 ? dynamic_cast<CProp_DocBuilderS3*>(steps_[2]) : nullptr;
}

void CPage_2::CreatePageCtrls() {
  AttachSelectedDevice();
  device_ = DeviceName();
  // Reads device_, so it must follow the assignment above.
  LoadDeviceContext();
  auto* s1 = new CProp_DocBuilderS1(this, device_);
  auto* s2 = new CProp_DocBuilderS2(this, device_);
  auto* s3 = new CProp_DocBuilderS3(this, device_);
  // Each step enters both vectors at the same index, so step_ can index either. Deletion goes
  // through steps_; checkers_ is a second view of the same objects.
  for (CReportStep* s : std::initializer_list<CReportStep*>{s1, s2, s3}) {
    s->Create();
    steps_.push_back(s);
    checkers_.push_back(s);
  }
  // This order becomes the order of buttons_, which the three pointers below and the left-to-right
  // placement in ResizePageCtrls depend on.
  for (int id : {kBackId, kNextId, kFinishId}) {
    auto* b = new CZelkButton(this, id, QString());
    b->setFocusPolicy(Qt::TabFocus);
    b->show();
    ApplyReportButtonStyle(b);
    buttons_.push_back(b);
  }
  back_ = buttons_[0];
  next_ = buttons_[1];
  finish_ = buttons_[2];
  back_->setEnabled(true);
  finish_->setEnabled(false);
}

void CPage_2::InitPageData() {
  ShowStep(0);
  if (back_) {
    back_->setEnabled(false);
    back_->setText(LanText(kTextPrevious));
  }
  if (next_) next_->setText(LanText(kTextNext));
  if (finish_) finish_->setText(LanText(kTextFinish));
}

void CPage_2::ResizePageCtrls() {
  const QRect client(QPoint(0, 0), ClientSize());  // the window's room, not the page's scrolled size
  SetPageExtent(client.width() + 100, client.height() + 200);
  for (CZelkDialogFlat* d : steps_) {
    d->setGeometry(client.left() + kStepLeft, client.top() + kStepTop, kStepWidth, kStepHeight);
    d->ResizeControls();  // a hidden step gets its size event only when shown
  }
  for (std::size_t k = 0; k < buttons_.size(); ++k) {
    // The left edges come out at 110, 240 and 370, and the top at 450 is where the step area ends
    // (50 + 400).
    buttons_[k]->setGeometry(client.left() + kButtonLeft + kButtonPitch * static_cast<int>(k),
                             client.top() + kButtonTop, kButtonWidth, kButtonHeight);
  }
}

// The destructor calls this too, so the vectors are emptied and the pointers nulled: a second call
// finds nothing to delete. checkers_ is only cleared, since its objects went with steps_.
void CPage_2::DestroyPageCtrls() {
  for (CZelkDialogFlat* d : steps_) delete d;
  steps_.clear();
  checkers_.clear();
  for (CZelkButton* b : buttons_) delete b;
  buttons_.clear();
  back_ = next_ = finish_ = nullptr;
}

LRESULT CPage_2::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_NOTIFY) {
    // The buttons' ids are those of the base view's sub-page tabs: the page
    // answers every notification itself.
    switch (wParam) {
      case kBackId: OnStepBack(); break;
      case kNextId: OnStepNext(); break;
      case kFinishId: OnBuildReport(); break;
      default: break;
    }
    return 0;
  }
  return CZelkFormView::OnMessage(msg, wParam, lParam);
}

// Changes visibility only and leaves step_ alone. An n outside the range hides every step.
void CPage_2::ShowStep(int n) {
  for (std::size_t i = 0; i < steps_.size(); ++i) steps_[i]->setVisible(static_cast<int>(i) == n);
}

// Going back needs no input check. From step 2, step_ becomes 1, Next is enabled again and Finish
// is disabled; from step 1, Back is disabled as well.
void CPage_2::OnStepBack() {
  if (building_) return;
  if (step_ > 0) {
    --step_;
    ShowStep(step_);
  }
  if (step_ == 0 && back_) back_->setEnabled(false);
  if (step_ < 2 && next_) next_->setText(LanText(kTextNext));
  if (next_) next_->setEnabled(true);
  if (finish_) finish_->setEnabled(false);
}

void CPage_2::OnStepNext() {
  if (building_) return;
  if (step_ > 0 && back_) back_->setEnabled(true);
  if (step_ < 2) {
    // A missing checker counts as incomplete input, so a page without steps cannot advance.
    CProp_DocBuilderBase* checker = step_ < static_cast<int>(checkers_.size()) ? checkers_[step_] : nullptr;
    if (!checker || !checker->CheckInput()) {
      MessageBoxLan(nullptr, kTextIncomplete, MB_OK);
      return;
    }
    ++step_;
    ShowStep(step_);
  }
  // Tested after the increment, so the click that moves from step 1 to 2 already swaps Next for
  // Finish.
  if (step_ == 2) {
    if (next_) next_->setEnabled(false);
    if (finish_) finish_->setEnabled(true);
  }
  if (back_) back_->setEnabled(true);
}

int CPage_2::LoadDeviceContext() { return context_.LoadContext(device_); }

int CPage_2::LoadDeviceModels() { return context_.LoadModels(device_); }

// Leaves folder as the caller passed it when the database, the device name or the device info is
// missing; BuildReport then hands an empty folder to the dialog.
void CPage_2::GetReportFolder(QString& folder) const {
  IDeviceManage* db = Database();
  if (!db || device_.isEmpty()) return;
  IGetDeviceInfo* info = db->CreateIGetDeviceInfo(device_);
  if (!info) return;
  folder = info->GetDataFolderPath(kDataFuncFolder, device_);
}

// A path that does not exist passes without a question, a directory or unwritable file is refused
// with a message, and for other files only Yes lets the build go on.
bool CPage_2::MayReplace(const QString& path) {
  const QFileInfo file(path);
  if (!file.exists()) return true;
  if (file.isDir() || !file.isWritable()) {
    MessageBox(this, path + LanText(kTextNotReplaceable), LanText(kTextNotReplaceableCaption), MB_OK);
    return false;
  }
  return MessageBox(this, path + LanText(kTextReplaceQuestion), LanText(kTextReplaceCaption), MB_YESNO) == IDYES;
}

void CPage_2::OnBuildReport() {
  // A click that arrives while a box of this build is open starts nothing.
  if (building_) return;
  // Stays set for the whole build, boxes and file dialog included. OnStepBack and OnStepNext test
  // it too, so step_ cannot move while BuildReport is using it.
  building_ = true;
  lastResult_ = BuildReport();
  building_ = false;
}

CPage_2::BuildResult CPage_2::BuildReport() {
  if (finish_ && step_ > 0) finish_->setEnabled(step_ == 2);
  // Next checks only steps 0 and 1, so this is where the last step's input gets its check.
  CProp_DocBuilderBase* checker = step_ < static_cast<int>(checkers_.size()) ? checkers_[step_] : nullptr;
  if (!checker || !checker->CheckInput()) {
    MessageBoxLan(nullptr, kTextIncomplete, MB_OK);
    return BuildResult::Cancelled;
  }
  CProp_DocBuilderS3* s3 = Step3();
  // A picture that can no longer be read is named and left out before anything is written.
  if (s3) {
    QStringList gone;
    for (const CImageDebugInfo& image : s3->Images()) {
      if (!CheckPicture(image.getImagePath()).isEmpty()) gone << image.getImagePath();
    }
    if (!gone.isEmpty()) {
      // The unreadable pictures leave step 3 and the build ends here, so Finish has to be pressed
      // again to report with the remaining ones.
      s3->RemoveImages(gone);
      MessageBox(nullptr, LanText(kTextPictureGone) + u'\n' + gone.join(u'\n'), QString(), MB_OK | MB_ICONWARNING);
      return BuildResult::Cancelled;
    }
  }

  QString folder;
  GetReportFolder(folder);
  const QString chosen = CFileDialogService::Instance()->AskSaveFile(
      nullptr, LanText(kTextSaveTitle), folder, LanText(kTextProposedName),
      QStringLiteral("Debug Report Files(*.docx)|*.docx||"), QStringLiteral("docx"));
  if (chosen.isEmpty()) return BuildResult::Cancelled;
  const QString reportPath = DocumentPathFor(chosen);
  const QString workbookPath = WorkbookPathFor(chosen);
  // Both questions before anything is written; the writers replace a file
  // only once its new content is complete.
  if (!MayReplace(reportPath)) return BuildResult::Cancelled;
  // A refusal here drops only the workbook, whereas refusing the report above cancels the whole
  // build.
  const bool withWorkbook = MayReplace(workbookPath);

  // The builder is process-wide: whatever an earlier report left in it goes.
  CDebugPrinter* printer = CDebugPrinter::GetInstance();
  printer->ClearItems();
  printer->SetDebugInfoPath(reportPath);
  static_cast<CPageHeaderInfo*>(printer->AddPageHeader(kSlotHeader))
      ->SetPageHeader(QStringLiteral("  ") + LanText(kTextPageHeader));
  auto* title = printer->AddWordTital(kSlotTitle);
  auto* footer = static_cast<CPageFooterInfo*>(printer->AddPageFooter(kSlotFooter));
  LoadDeviceModels();
  title->setTital(context_.name + LanText(kTextTitleSuffix));
  footer->SetPageFooter(FooterText(Now()));
  // Four consecutive slots hold the sections: step 1 fills two tables, steps 2 and 3 one each.
  auto* t1 = static_cast<COneCloumnTable*>(printer->AddTable_OneColumn(kSlotSection1));
  auto* t2 = static_cast<COneCloumnTable*>(printer->AddTable_OneColumn(kSlotSection1 + 1));
  auto* t3 = static_cast<COneCloumnTable*>(printer->AddTable_OneColumn(kSlotSection1 + 2));
  auto* t4 = static_cast<COneCloumnTable*>(printer->AddTable_OneColumn(kSlotSection1 + 3));
  if (Step1()) Step1()->FillReportTables(t1, t2);
  if (Step2()) Step2()->FillReportTable(t3);
  if (s3) s3->FillReportTable(t4);
  std::vector<CImageDebugInfo> images;
  // The pictures are held locally until the result of PrintAll is known, so that a failure can
  // hand them back.
  if (s3) s3->TakeImages(images);
  // Slot and caption number both advance with i. Pictures beyond kMaxPictures are not added to the
  // report.
  for (std::size_t i = 0; i < images.size() && static_cast<int>(i) < kMaxPictures; ++i) {
    auto* item = static_cast<CImageDebugInfo*>(printer->AddImageInfo(kFirstPictureSlot + static_cast<int>(i)));
    item->setImage(TitalSecond,
                   QString::number(static_cast<int>(i) + kFirstPictureNumber) + u'.' + LanText(kTextPicture),
                   images[i].getImagePath());
  }
  const bool reportWritten = CDebugPrinter::GetInstance()->PrintAll() == 0;
  if (!reportWritten) {
    // Nothing of this report stays for the next one; its pictures go back to step 3.
    CDebugPrinter::GetInstance()->ClearItems();
    if (s3) s3->ReturnImages(images);
    MessageBoxLan(nullptr, kTextReportNotWritten, MB_OK);
  }
  if (!withWorkbook) return reportWritten ? BuildResult::WorkbookSkipped : BuildResult::ReportFailed;

  // Tried even when the report failed, which is why four outcomes are told apart below.
  const bool workbookWritten = ExportParameters(workbookPath) == 0;
  if (reportWritten && workbookWritten) {
    MessageBoxLan(nullptr, kTextBothWritten, MB_OK | MB_ICONINFORMATION);
    return BuildResult::Written;
  }
  if (reportWritten) {
    MessageBox(nullptr, LanText(kTextWorkbookNotWritten) + workbookPath, QString(), MB_OK | MB_ICONWARNING);
    return BuildResult::WorkbookFailed;
  }
  if (workbookWritten) {
    MessageBox(nullptr, LanText(kTextOnlyWorkbook) + workbookPath, QString(), MB_OK | MB_ICONWARNING);
    return BuildResult::ReportFailed;
  }
  MessageBoxLan(nullptr, kTextNothingWritten, MB_OK | MB_ICONWARNING);
  return BuildResult::BothFailed;
}

// Reloads the models first, so the export uses the device's current context and stops with -1 if
// that fails.
int CPage_2::ExportParameters(const QString& workbookPath) {
  if (context_.LoadModels(device_) != 0) return -1;
  CProp_DocBuilderS3* s3 = Step3();
  if (!s3) return -1;
  const bool all = s3->IsExportAll();
  std::vector<std::vector<CFunCode*>*>* lists = s3->ParameterLists();
  if (!lists || lists->empty()) return -1;
  _DeviceRWInfo record;
  record.strFilePath = workbookPath;
  record.strDeviceName = device_;
  // An integrated device has a single sheet: the first parameter list, under the device's own name
  // and module index 0.
  if (context_.type == Integration) {
    m_strModuleName = device_;
    record.strDriveName = m_strModuleName;
    record.nModuleIndex = 0;
    return excel_.WriteIntegrationDataToExcel(record, context_.model, lists->front(), all) == 0 ? 0 : -1;
  }
  if (context_.type != Cascade || context_.modules.empty()) return -1;
  // The module selected in the tree (by its module id) when it belongs to
  // this device, else the first.
  int index = 0;
  // index stays 0 unless the tree's selection belongs to device_ and its id is found among the
  // modules.
  if (IDeviceManage* db = Database()) {
    QString selected;
    const int selectedId = db->GetSelectModuleId();
    if (db->GetSelectDeviceName(selected) == 1 && selected == device_ && selectedId >= 0) {
      for (std::size_t i = 0; i < context_.moduleIds.size() && i < context_.modules.size(); ++i) {
        if (context_.moduleIds[i] == selectedId) index = static_cast<int>(i);
      }
    }
  }
  m_strModuleName = context_.info->GetModuleName(context_.moduleIds[static_cast<std::size_t>(index)], device_);
  // Every module of the device, a sheet each, the selected one first. The
  // device's code lists are kept by module id, not by position in the device.
  std::vector<CMSExcelHelper::tagModuleSheet> sheets;
  for (std::size_t k = 0; k < context_.modules.size() && k < context_.moduleIds.size(); ++k) {
    // Moves the selected module to the front and keeps the others in order. With index 2 of four
    // modules, k = 0, 1, 2, 3 gives i = 2, 0, 1, 3; with index 0 nothing moves.
    const std::size_t i = k == 0 ? static_cast<std::size_t>(index) : (k <= static_cast<std::size_t>(index) ? k - 1 : k);
    const int id = context_.moduleIds[i];
    CMSExcelHelper::tagModuleSheet sheet;
    sheet.info = record;
    sheet.info.strDriveName = context_.info->GetModuleName(id, device_);
    sheet.info.nModuleIndex = id;
    sheet.model = context_.modules[i];
    // An id outside the lists gives the sheet null codes rather than leaving the module out.
    sheet.codes = id >= 0 && id < static_cast<int>(lists->size()) ? (*lists)[static_cast<std::size_t>(id)] : nullptr;
    sheets.push_back(sheet);
  }
  return excel_.WriteCascadeModulesToExcel(workbookPath, sheets, all) == 0 ? 0 : -1;
}
