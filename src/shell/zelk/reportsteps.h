// The three steps of the debugging report (page kind 12, CPage_2): child
// dialogs in which the engineer describes a commissioning job.
//
//   CProp_DocBuilderS1  the job and the device (four texts and the device's
//                       summary: name, model or module count and models)
//   CProp_DocBuilderS2  the debugging work (five texts)
//   CProp_DocBuilderS3  the conclusion, the export scope of the parameters,
//                       the report's pictures and the load-parameters button
//
// Each dialog makes its controls from a list of label-and-field pairs, checks
// that every text field holds more than spaces (CheckInput) and, when a
// report is written, adds its lines to one-column tables of the document
// builder. All three describe the device the page was opened for: the page
// hands them its name.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

#include "defstore/devicerecords.h"
#include "docbuilder/debugprinter.h"
#include "modelcatalog/nodekinds.h"
#include "zelkcontrols/zelkdialog.h"

class CFunCode;
class CZelkButton;
class CZelkComboBox;
class CZelkEdit;
class CZelkStatic;
class IGetDeviceInfo;

namespace report {

// ---- texts (TextBank) ----
constexpr int kTextDeviceName = 162;
constexpr int kTextPrevious = 246;
constexpr int kTextNext = 247;
constexpr int kTextFontFace = 817;
constexpr int kTextModulePrefix = 43900;  // "Module " k " model:"
constexpr int kTextModuleSuffix = 43901;
constexpr int kTextDeviceModel = 43902;
constexpr int kTextYear = 43903;  // markers after year, month, day; the word before the weekday
constexpr int kTextMonth = 43904;
constexpr int kTextDay = 43905;
constexpr int kTextWeekday = 43906;
constexpr int kTextFinish = 43907;
constexpr int kTextIncomplete = 43908;
constexpr int kTextProposedName = 43909;
constexpr int kTextSaveTitle = 43910;
constexpr int kTextReplaceQuestion = 43911;
constexpr int kTextReplaceCaption = 43912;
constexpr int kTextNotReplaceable = 43913;
constexpr int kTextNotReplaceableCaption = 43914;
constexpr int kTextPageHeader = 43915;
constexpr int kTextTitleSuffix = 43916;
constexpr int kTextPicture = 43917;
constexpr int kTextReportNotWritten = 43918;
constexpr int kTextBothWritten = 43919;
constexpr int kTextS1First = 43920;  // the four labels of step 1
constexpr int kTextModuleCount = 43924;
constexpr int kTextSection1 = 43925;
constexpr int kTextSection2 = 43926;
constexpr int kTextSection3 = 43927;
constexpr int kTextS2First = 43928;  // the five labels of step 2
constexpr int kTextConclusion = 43933;
constexpr int kTextExportScope = 43934;
constexpr int kTextFrame = 43935;
constexpr int kTextNote = 43936;
constexpr int kTextNote2 = 43937;
constexpr int kTextChangedOnly = 43938;
constexpr int kTextAllParameters = 43939;
constexpr int kTextAddPictures = 43940;
constexpr int kTextLoadParameters = 43941;
constexpr int kTextSection4 = 43942;
constexpr int kTextPicturesTitle = 43943;
constexpr int kTextPicturesRefused = 43944;
constexpr int kTextNotPictures = 43945;
constexpr int kTextPictureGone = 43946;
constexpr int kTextWorkbookNotWritten = 43947;
constexpr int kTextOnlyWorkbook = 43948;
constexpr int kTextNothingWritten = 43949;

// ---- the document's slots ----
constexpr int kSlotHeader = 0;
constexpr int kSlotTitle = 1;
constexpr int kSlotFooter = 2;
constexpr int kSlotSection1 = 3;  // .. 6: sections 1 to 4
constexpr int kFirstPictureSlot = 7;
// Slots 7..99 hold the pictures.
constexpr int kMaxPictures = CDebugPrinter::kSlotCount - kFirstPictureSlot;
constexpr int kFirstPictureNumber = 5;  // the pictures continue the sections' numbering
// A picture is taken when it can be read and is no larger than this.
constexpr int kMaxPictureSide = 10000;           // pixels
constexpr qint64 kMaxPictureBytes = 32LL << 20;  // 32 MiB

// True when the text holds something besides spaces (U+0020); a tab or a
// line break counts as something.
bool HasText(const QString& text);
// The file the document builder writes for a chosen report name: ".doc"
// becomes ".docx", ".docx" stays, any other name gets ".docx" appended.
QString DocumentPathFor(const QString& chosen);
// The parameter workbook beside a report: the report's folder, its file name
// without the last extension, ".xlsx" (report.v2.doc -> report.v2.xlsx).
QString WorkbookPathFor(const QString& report);
// Day of the week counted from 0 for Sunday to 6 for Saturday.
int WeekdayFromSunday(const QDate& date);
// The page footer: date, time and weekday number with the footer's markers.
QString FooterText(const QDateTime& now);
// Empty when the file is a picture the report can take; else why not.
QString CheckPicture(const QString& path);

// The device a report describes, read from the device database by name.
struct DeviceContext {
  IGetDeviceInfo* info = nullptr;
  int type = -1;  // deviceType; -1 not read
  QString name;
  _DeviceModel model;                 // the device itself
  std::vector<_DeviceModel> modules;  // the modules of a cascade device, in list order
  std::vector<int> moduleIds;         // their ids

  // Accessor and type: 0, or -1 (no project, unknown device, no type).
  int LoadContext(const QString& device);
  // Accessor, type, the device's model and the module models: 0 or -1.
  int LoadModels(const QString& device);
};

}  // namespace report

// The step check the page asks for.
class CProp_DocBuilderBase {
 public:
  virtual ~CProp_DocBuilderBase() = default;
  virtual bool CheckInput() = 0;
};

struct stIStaticAndIEdit {
  CZelkStatic* label = nullptr;
  CZelkEdit* edit = nullptr;
  int height = 0;  // label and edit together
  int width = 0;
};

struct stIStaticAndStatic {
  CZelkStatic* label = nullptr;
  CZelkStatic* value = nullptr;
  int height = 15;
  int width = 100;
};

struct stIStaticAndIComBox {
  CZelkComboBox* list = nullptr;
  CZelkStatic* label = nullptr;
  int width = 200;
};

// What the three steps share: the edit pairs, their check, their lines and
// the placing of a pair.
class CReportStep : public CZelkDialogFlat, public CProp_DocBuilderBase {
 public:
  static constexpr int kLabelIdBase = 0x3000;
  static constexpr int kEditIdBase = 0x2700;
  static constexpr int kListIdBase = 0x2400;
  static constexpr int kLabelHeight = 20;
  static constexpr int kLabelFontHeight = 14;

  CReportStep(QWidget* parent, const QString& device);
  ~CReportStep() override;

  bool CheckInput() override;
  const std::vector<stIStaticAndIEdit>& EditPairs() const { return edits_; }
  // "label: text" of every edit pair, in pair order.
  QStringList EditLines() const;
  const QString& Device() const { return device_; }

 protected:
  // A multi-line edit under its label; the label's text is kept for InitControls.
  stIStaticAndIEdit& AddStaticAndEdit(int height, int width, const QString& label);
  void InitEditLabels();
  // The label at (x, y), the field below it.
  static void PlacePair(QWidget* label, QWidget* field, int x, int y, int width, int height);
  void FreeEditPairs();

  std::vector<stIStaticAndIEdit> edits_;
  QStringList labels_;
  int counter_ = 0;
  QString device_;
};

class CProp_DocBuilderS1 : public CReportStep {
 public:
  static constexpr int kSummaryLabelX = 380;
  static constexpr int kSummaryValueX = 585;

  // Reads the device's summary at once.
  CProp_DocBuilderS1(QWidget* parent, const QString& device);
  ~CProp_DocBuilderS1() override;
  void CreateControls() override;
  void InitControls() override;
  void ResizeControls() override;
  void FreeControls() override;

  // Section 1 (the edit lines) and section 2 (the summary).
  void FillReportTables(COneCloumnTable* first, COneCloumnTable* second) const;
  const std::vector<stIStaticAndStatic>& SummaryPairs() const { return statics_; }
  // The summary as label and value texts, in row order.
  std::vector<std::pair<QString, QString>> SummaryRows() const;
  const report::DeviceContext& Context() const { return context_; }

 private:
  void AddStaticAndStatic(const QString& label, const QString& value);

  std::vector<stIStaticAndStatic> statics_;
  int staticCounter_ = 0;
  report::DeviceContext context_;
  int contextResult_ = -1;
};

class CProp_DocBuilderS2 : public CReportStep {
 public:
  CProp_DocBuilderS2(QWidget* parent, const QString& device);
  ~CProp_DocBuilderS2() override;
  void CreateControls() override;
  void InitControls() override;
  void ResizeControls() override;
  void FreeControls() override;
  void FillReportTable(COneCloumnTable* table) const;
};

class CProp_DocBuilderS3 : public CReportStep {
 public:
  static constexpr int kAddPicturesId = 0x2100;
  static constexpr int kLoadParametersId = 0x2101;
  static constexpr int kFrameId = 0x3002;
  static constexpr int kNoteId = 0x3003;
  static constexpr int kNote2Id = 0x3004;

  CProp_DocBuilderS3(QWidget* parent, const QString& device);
  ~CProp_DocBuilderS3() override;
  void CreateControls() override;
  void InitControls() override;
  void ResizeControls() override;
  void FreeControls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void FillReportTable(COneCloumnTable* table) const;
  // Entry 1 of the export-scope list (all parameters).
  bool IsExportAll() const;

  // The add-pictures button: a multi-select file dialog; readable pictures
  // are appended up to the report's limit, the rest is told.
  void OnAddImages();
  // Appends the chosen files as the button does; the number refused for the limit.
  int AddImages(const QStringList& files);
  // The load-parameters button: the device's parameter lists, silently.
  void OnLoadParameters();
  // Moves the picture list to the end of `into` and empties it.
  void TakeImages(std::vector<CImageDebugInfo>& into);
  // Puts pictures back in front of the list (a report that was not written).
  void ReturnImages(const std::vector<CImageDebugInfo>& images);
  // Drops the pictures of those paths.
  void RemoveImages(const QStringList& paths);
  const std::vector<CImageDebugInfo>& Images() const { return images_; }

  // The parameter lists: loaded by the button, or now when not yet loaded.
  std::vector<std::vector<CFunCode*>*>* ParameterLists();
  bool ParametersLoaded() const { return lists_ != nullptr; }

  const std::vector<stIStaticAndIComBox>& ListPairs() const { return lists_pairs_; }
  const std::vector<CZelkButton*>& Buttons() const { return buttons_; }
  CZelkStatic* Frame() const { return frame_; }
  CZelkStatic* Note() const { return note_; }
  CZelkStatic* Note2() const { return note2_; }

 private:
  void AddStaticAndComboBox(const QString& label);

  std::vector<CZelkButton*> buttons_;
  CZelkStatic* note_ = nullptr;
  CZelkStatic* note2_ = nullptr;
  CZelkStatic* frame_ = nullptr;
  std::vector<stIStaticAndIComBox> lists_pairs_;
  report::DeviceContext context_;
  std::vector<std::vector<CFunCode*>*>* lists_ = nullptr;
  std::vector<CImageDebugInfo> images_;
};

// The report button look: the blue page-button style with the default text layout.
void ApplyReportButtonStyle(CZelkButton* button);
