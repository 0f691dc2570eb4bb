// The automatic search: finds the drives and modules that answer on a link and
// enters them into the open project.
//
//   CIAutoSearch search;
//   int found = search.ShowPortScoutDlg(host, "", &address);   // the industry's bus
//
// Bus mode (the project's industry mode is on, or no device key is given):
// every station of a range is asked for its electronic nameplate over the
// link; the decoded modules are offered for selection, registered with the
// bus data service and added to the project. Device mode (a device key with
// the industry mode off): the ports and baud rates of the PC are probed for
// that device, then the stations; what answers is stored as the device's link
// and station.
//
// The scan runs on a worker of the dialog. The worker reaches the dialog only
// by posted messages and blocking hand-overs (message boxes, the module
// selection); a second Start while it runs is refused; Stop and closing the
// dialog stop it and join it.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "defstore/commaddress.h"
#include "projectcore/electagname.h"
#include "win/msgids.h"
#include "winui/dialog.h"
#include "zelkcontrols/dialogprogress.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QCheckBox;
class CZelkStatic;
class CTagInterface;

// The waits of a scan (ms); tests shorten them.
struct tagScanTimings {
  unsigned stationWaitMs = 10;  // before each station
  unsigned progressWaitMs = 5;  // after each progress update
  unsigned probeMs = 100;       // device mode's probe read
};

namespace portscout {

// Reads a station range: true and the stations first..last when both are
// decimal numbers above 0 and last >= first.
bool ParseStationRange(const QString& first, const QString& last, std::vector<unsigned>* stations);
// The progress position of station `station` of a range from `first` with
// `count` stations (0..100; the last station gives 100).
int ProgressOfStation(unsigned station, unsigned first, unsigned count);
// One entry per kind (the two type keys): a later entry of a kind gives its
// first module record to the first entry of that kind and goes. Then the
// stations become those of the module records, entry after entry.
void MergeEntries(std::vector<tagElecTagName>& entries, std::vector<unsigned>& stations);
// Keeps the ticked rows (one per module record, entry after entry): entries
// without a ticked row go, and the stations become those of the ticked rows.
void KeepTickedRows(std::vector<tagElecTagName>& entries, std::vector<unsigned>& stations,
                    const std::vector<int>& ticks);

}  // namespace portscout

// The module selection: one row per module record.
class CSelSpecModDlg : public CDialog {
 public:
  static constexpr int IDD = 2002;
  static constexpr int IDC_LIST = 2000;
  static constexpr int IDC_ALL = 2001;

  CSelSpecModDlg(std::vector<unsigned>* stations, std::vector<tagElecTagName>* entries, QWidget* parent = nullptr);

  int RowCount() const { return static_cast<int>(m_Ticks.size()); }
  QString RowText(int row, int column) const;
  void SetTick(int row, bool on);
  void SetAllTicks(bool on);
  QTreeWidget* List() const { return m_pList; }

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  std::vector<unsigned>* m_pStations;
  std::vector<tagElecTagName>* m_pEntries;
  std::vector<int> m_Ticks;
  QTreeWidget* m_pList = nullptr;
  QCheckBox* m_pAll = nullptr;
};

// The search dialog: the skinned progress dialog (480 x 180, a drawn
// caption) with Start and Stop, the skinned progress bar, the information
// line and the station range.
class CAutoSearchDlg : public CDialogProgress {
 public:
  static constexpr int IDD = 2000;
  static constexpr int IDC_START = CDialogProgress::IDC_FIRST;
  static constexpr int IDC_STOP = CDialogProgress::IDC_SECOND;
  static constexpr int IDC_PROGRESS = CDialogProgress::IDC_BAR;
  static constexpr int IDC_INFO = CDialogProgress::IDC_INFO;
  static constexpr int IDC_FIRST_STATION = 9984;
  static constexpr int IDC_LAST_STATION = 9985;
  static constexpr int IDC_RANGE_LABEL = 12289;
  static constexpr int IDC_RANGE_SEPARATOR = 12290;
  // WM_SCAN_PROGRESS and WM_SCAN_DONE are posted by the worker: the info line
  // (lParam: index into the texts it handed over), the progress position, the
  // end of the scan.

  explicit CAutoSearchDlg(const QString& deviceKey, QWidget* parent = nullptr);
  ~CAutoSearchDlg() override;

  void SetLink(const _Comm_Address_& link) { m_Link = link; }
  void SetTimings(const tagScanTimings& timings) { m_Timings = timings; }
  // Ports offered instead of the system's (device mode; tests).
  void SetPorts(const QStringList& ports);
  // Where the module selection runs (on the UI thread); default: the modal
  // dialog. Tests tick rows with it.
  void SetModuleSelector(std::function<void(CSelSpecModDlg&)> selector) { m_Selector = std::move(selector); }

  int Result() const { return m_nResult; }
  bool IsBusMode() const { return m_bBusMode; }
  bool IsScanning() const { return m_bRunning.load(); }
  const std::vector<unsigned>& FoundStations() const { return m_FoundStations; }
  const std::vector<tagElecTagName>& Entries() const { return m_Entries; }
  int FoundPort() const { return m_nFoundPort; }
  int FoundBaud() const { return m_nFoundBaud; }
  QString InfoText() const;
  int ProgressValue() const;
  // The text drawn in the progress bar ("0 - 100%", then "37%").
  QString ProgressText() const;
  QLineEdit* FirstEdit() const { return m_pFirst; }
  QLineEdit* LastEdit() const { return m_pLast; }

  void CreateControls() override;
  void InitControls() override;
  void ResizeControls() override;
  void FreeControls() override;
  void OnCancel() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnStart();
  void OnStop();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void StopWorker();
  void BusScan();
  void DeviceScan();
  void Progress(int port, int baud, unsigned station, int position);
  bool Wait(unsigned ms) const;
  bool Stopping() const { return m_bStop.load(); }

  QString m_strDeviceKey;
  _Comm_Address_ m_Link;
  tagScanTimings m_Timings;
  std::vector<unsigned> m_Ports;
  bool m_bPortsGiven = false;
  std::vector<unsigned> m_Bauds{9600, 19200, 38400, 57600, 115200};
  std::vector<unsigned> m_Stations;
  int m_nFoundPort = 0;
  int m_nFoundBaud = 0;
  std::vector<unsigned> m_FoundStations;
  std::vector<tagElecTagName> m_Entries;
  std::unique_ptr<CTagInterface> m_pTags;
  bool m_bBusMode = true;
  int m_nResult = 0;
  std::function<void(CSelSpecModDlg&)> m_Selector;

  std::thread m_Worker;
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bStop{false};
  mutable std::mutex m_InfoMutex;  // the info text the worker hands over
  QString m_strInfo;

  CZelkStatic* m_pRangeLabel = nullptr;
  CZelkStatic* m_pSeparator = nullptr;
  QLineEdit* m_pFirst = nullptr;
  QLineEdit* m_pLast = nullptr;
};

class CIAutoSearch {
 public:
  CIAutoSearch() = default;
  virtual ~CIAutoSearch() = default;

  // Runs the search dialog modally; 1 once a search found something and
  // entered it (bus mode: modules selected and added; device mode: the link
  // and station stored), else 0.
  int ShowPortScoutDlg(QWidget* parent, const QString& deviceKey, _Comm_Address_* link);

  // Called with the dialog before it runs (tests drive it from here).
  static void SetDialogHook(std::function<void(CAutoSearchDlg&)> hook);
};
