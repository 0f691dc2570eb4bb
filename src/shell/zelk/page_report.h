// The debugging-report page (page kind 12): three steps (reportsteps.h)
// shown one at a time with Back, Next and Finish. Finish writes the report
// as a .docx through the document builder and the device's parameters as a
// workbook of the same name beside it.
//
// The page describes the device it was opened for, whatever is selected
// later. A report starts from an empty builder; neither file is replaced
// before its new content is written (the writers save atomically, after the
// overwrite questions), and the completion message is shown only when both
// files were written.
#pragma once

#include <QDateTime>
#include <functional>
#include <vector>

#include "formview.h"
#include "reportsteps.h"
#include "sheetbridge/msexcelhelper.h"

class CZelkButton;
class CZelkDialogFlat;

class CPage_2 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 12;
  static constexpr int kBackId = 0x2100;
  static constexpr int kNextId = 0x2101;
  static constexpr int kFinishId = 0x2102;
  static constexpr int kSteps = 3;

  // The results of one Finish.
  enum class BuildResult { NotStarted, Cancelled, Written, ReportFailed, WorkbookFailed, BothFailed, WorkbookSkipped };

  CPage_2();
  ~CPage_2() override;

  void CreatePageCtrls() override;
  void InitPageData() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void OnStepBack();
  void OnStepNext();
  void OnBuildReport();
  void ShowStep(int n);

  int LoadDeviceContext();
  int LoadDeviceModels();
  void GetReportFolder(QString& folder) const;
  // 0 written; -1 not written (no device, no step 3, no parameter lists, or the write failed).
  int ExportParameters(const QString& workbookPath);

  int CurrentStep() const { return step_; }
  CZelkButton* BackButton() const { return back_; }
  CZelkButton* NextButton() const { return next_; }
  CZelkButton* FinishButton() const { return finish_; }
  const std::vector<CZelkButton*>& Buttons() const { return buttons_; }
  const std::vector<CZelkDialogFlat*>& Steps() const { return steps_; }
  CProp_DocBuilderS1* Step1() const;
  CProp_DocBuilderS2* Step2() const;
  CProp_DocBuilderS3* Step3() const;
  const report::DeviceContext& Context() const { return context_; }
  const QString& ModuleName() const { return m_strModuleName; }
  BuildResult LastResult() const { return lastResult_; }
  // The report's device: the one the page was opened for.
  const QString& ReportDevice() const { return device_; }

  // The clock of the page footer (the local time unless a test sets one).
  static void SetClock(std::function<QDateTime()> clock);

 private:
  BuildResult BuildReport();
  // Asks before a file is replaced: true to go on.
  bool MayReplace(const QString& path);

  CZelkButton* back_ = nullptr;
  CZelkButton* next_ = nullptr;
  CZelkButton* finish_ = nullptr;
  std::vector<CZelkButton*> buttons_;  // Back, Next, Finish
  CMSExcelHelper excel_;
  int step_ = 0;
  std::vector<CZelkDialogFlat*> steps_;
  std::vector<CProp_DocBuilderBase*> checkers_;
  report::DeviceContext context_;
  QString device_;
  QString m_strModuleName;
  bool building_ = false;
  BuildResult lastResult_ = BuildResult::NotStarted;
};
