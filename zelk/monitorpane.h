// CRealMonitorWnd: the real-time monitor pane: the selected device's
// monitored codes with their live values. The codes are registered with the
// device's data service, whose monitor thread keeps their values fresh; the
// main frame's poll repaints them every second. (The device state rows and
// command buttons come with the monitor's own work.)
#pragma once

#include <QWidget>
#include <vector>

class CFunCode;
class CDataSrvBase;
class QTableWidget;

class CRealMonitorWnd : public QWidget {
 public:
  explicit CRealMonitorWnd(QWidget* parent = nullptr);

  // Takes the selected device's monitored codes (the rows follow at RefillMonitor).
  void RebuildMonitor(bool quiet);
  void RefillMonitor(bool quiet);
  void RegisterMonitorCodes();
  void UnregisterMonitorCodes();
  void SaveMonitorList() {}
  void RefreshStatus() {}
  void RefreshValues();
  // Empties the lists (the project's views closed).
  void ClearAll();
  QTableWidget* List() const { return list_; }
  int RowCount() const;

 private:
  CDataSrvBase* Service() const;

  QTableWidget* list_ = nullptr;
  std::vector<CFunCode*> codes_;  // borrowed from the device's monitor list
  CDataSrvBase* registeredWith_ = nullptr;
};
