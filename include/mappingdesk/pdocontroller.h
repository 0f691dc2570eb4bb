// The mapping page's controls (CPDOControls: the drive list, the entry
// combos of the selected drive, the mode's labels) and its commands
// (CPDOController: choosing a drive, an entry or a kind, reading one or all
// drives, writing one, the PLC bases and the export count, and the export).
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

#include "mappingdesk/pdocommproc.h"
#include "pdokit/pdopage.h"
#include "win/types.h"

class CPDOCommProc;
class CPDOExcelExport;
class CPDOModel;
class IGetDeviceInfo;
class QWidget;

// Language texts of the page.
namespace mappingtext {
constexpr int kOffline = 113;
constexpr int kOnline = 116;
constexpr int kSlotUnusable = 459;
constexpr int kPlcRange = 1279;
constexpr int kCountAbove = 1280;
constexpr int kCountBelow = 1281;
constexpr int kGroupBits = 1294;
constexpr int kNoSelection = 1295;
constexpr int kSelectedOffline = 1297;
constexpr int kReadStopped = 1298;
constexpr int kReadDone = 1299;
constexpr int kNoneOnline = 1300;
constexpr int kWritten = 1301;
constexpr int kExportNoSelection = 1303;
constexpr int kExported = 1304;
constexpr int kModeTitle = 1305;  // .. 1313: the template's texts
constexpr int kReplaceFile = 180;
constexpr int kNotMappable = 42200;
constexpr int kWritePartly = 42201;
constexpr int kReadFailed = 42205;
constexpr int kReadUnusable = 42206;
constexpr int kReadAllLog = 42207;
constexpr int kExportFailed = 42208;
constexpr int kBadFileName = 42210;
constexpr int kReadAllNotStarted = 42211;
constexpr int kWriteUnusable = 42212;
constexpr int kExportNoKind = 42213;
constexpr int kExportLeftOut = 42214;  // %1 the drives left out
constexpr int kDrive = 1278;
constexpr int kWriteNoAnswer = 42215;
constexpr int kWriteRefused = 42216;
constexpr int kReadNoKind = 42217;
constexpr int kWriteStopped = 42218;
constexpr int kDriveJobNotStarted = 42219;
constexpr int kWriteInDoubt = 42220;  // the entries a write may have left half written
constexpr int kChecked = 42221;       // %1 the drive: what it holds of them once it answers again
constexpr int kHeldChosen = 42222;    // .. 42227: one per pdokit::EEntryHeld, in its order
constexpr int kNoMapping = 42228;
}  // namespace mappingtext

class CPDOControls {
 public:
  CPDOControls(CPDOModel* model, pdokit::tagPageControls controls);

  pdokit::tagPageControls& Controls() { return c_; }
  // Radio texts "Drive n(offline)", kind combos with the loaded kinds, PLC edits "0".
  void FillDriveList();
  // Texts and enabling of the radios and kind combos from the drives (every tick).
  void RefreshDriveList();
  // The entry combos for the slot's kind (empty without one).
  void FillEntryCombos(int slot);
  // The slot's entries in the combos: the item of each entry's code, item 0
  // for an entry without one; then the enabling rule.
  void ShowSelections(int slot);
  void CascadeAll(int slot);
  // Group titles and row labels of mode 0 (DP to CANopen) or 1 (CANopen).
  void SetMode(int mode);
  int Mode() const { return mode_; }

 private:
  CPDOModel* model_;
  pdokit::tagPageControls c_;
  std::array<int, pdokit::kSlots> shownKinds_{};
  int mode_ = 0;
};

class CPDOController {
 public:
  CPDOController(CPDOModel* model, CPDOControls* controls);
  ~CPDOController();  // the read-all worker is stopped and joined first

  void SetPage(QWidget* page);
  // The device (its accessor from the device database, or `accessor` when given).
  void SetDevice(QWidget* parent, const QString& device, IGetDeviceInfo* accessor = nullptr);
  void SelectFirstDrive();
  void OnDriveChosen(int slot);
  void OnEntryChanged(int group, int row);
  void OnKindChanged(int slot);
  void ReadSelected();
  void WriteSelected();
  // 1 when the read of all drives started.
  int ReadAll();
  // The worker's job has ended (WM_PDO_READ_ALL_DONE, wParam the job):
  // the read of all drives, or the read or the write of one drive. The
  // worker is joined and the window given back, then the result told.
  void OnDriveJobDone(int job);
  // True from the start of a read or a write of one drive until its result is told.
  bool DriveJobRunning() const { return jobSlot_ >= 0; }
  // Entries a write may have left half written whose drive has not been
  // read back since (it did not answer yet), by slot.
  std::size_t EntriesInDoubt(int slot) const;
  void Export();
  void OnPlcEdit(int id);
  void OnExportCountEdit();
  // One page timer tick.
  void OnTick();

  CPDOCommProc* CommProc() const { return comm_.get(); }
  CPDOExcelExport* ExcelExport() const { return export_.get(); }
  void SetFileDialog(std::unique_ptr<pdokit::IExportFileDialog> dialog);
  bool ExportPending() const { return exportPending_; }
  const QString& ExportPath() const { return exportPath_; }

  // The choice of the export file: the path with ".xls" (written as
  // ".xlsx"), empty when cancelled, refused or not to be replaced.
  QString ChooseExportFile();
  // The name (without folder) may be exported to: after a trailing ".xls"
  // (and anything after it) is dropped, none of . " ' * / : < > ? [ \ ] ` |.
  static bool IsValidExportName(const QString& name);
  void ExportWithoutRead();

 private:
  // Stores the slot's combo selections in the model (a disabled combo holds
  // no mapping); returns the labels of the rows whose shown choice the model
  // refused (those rows keep what they held).
  QStringList StoreSelections(int slot);
  // The selected slot when its drive is online; -1 (and the reason told) otherwise.
  int SelectedOnlineSlot() const;
  int Box(int text, UINT type = 0) const;
  void TellExportFailure(const QString& why) const;
  // The export's note; it names the online drives the export left out.
  void TellExported() const;
  void LockMainWindow(bool lock);
  // The read of all drives has ended (the worker joined): its log, and a pending export.
  void OnReadAllDone();
  // The result of a read or a write of one drive, told and shown.
  void TellRead(int slot, int result);
  void TellWritten(int slot, const CPDOCommProc::tagWriteResult& result);
  // A drive with entries in doubt that answers again is read back (or its
  // half-written entry set back) on the worker, one drive at a time.
  void CheckEntriesInDoubt();
  // The check has ended: once every entry in doubt of the slot is judged,
  // what the drive holds of them is told.
  void TellChecked(int slot);
  // The wait dialog's Cancel stops the worker's job and gives the window back.
  void WatchWaitDialog();
  // A read or a write of one drive that `started` (1) locks the window until it ends.
  bool StartDriveJob(int slot, int started);

  QPointer<QWidget> page_;
  CPDOModel* model_;
  CPDOControls* controls_;
  std::unique_ptr<CPDOCommProc> comm_;
  std::unique_ptr<CPDOExcelExport> export_;
  std::unique_ptr<pdokit::IExportFileDialog> dialog_;
  QPointer<QWidget> lockedWindow_;
  bool exportPending_ = false;
  QString exportPath_;
  bool inCountEdit_ = false;
  int jobSlot_ = -1;        // the drive being read or written on the worker
  QStringList notWritten_;  // rows of the write's choices the model refused
  // Entries in doubt by slot, and those of them judged while others wait.
  std::map<int, std::vector<pdokit::tagEntryInDoubt>> inDoubt_;
  std::map<int, std::vector<std::pair<pdokit::tagEntryHeld, QString>>> judged_;
};
