// The project configuration dialog: search the bus, open a project, or start
// a new project from a device model. The main dialog shows one of two panels
// (open project, device model); both end their work through the context,
// which closes the main dialog with OK on success.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "defstore/catalogrecords.h"
#include "defstore/devicerecords.h"
#include "win/msgids.h"
#include "winui/dialog.h"

class IDeviceManage;
class IDelDeviceInfo;
class IIndustryProc;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QLabel;
class CZelkStatic;

// WM_CONFIG_DONE is posted by the context to the main dialog: a project was
// loaded or a device added.

class CConfigContext {
 public:
  CConfigContext();
  // 1 when the project was loaded (the main dialog then ends with OK).
  int OpenProject(const QString& path);
  // 1 when the search entered what it found.
  int SearchBus();
  // 1 when the device was added.
  int AddDevice(const QString& name, const _DeviceModel& model);

  QWidget* m_MainWnd = nullptr;
  QWidget* m_HostWnd = nullptr;
  IDeviceManage* m_pDevices = nullptr;
  IDelDeviceInfo* m_pDelete = nullptr;
  IIndustryProc* m_pIndustry = nullptr;
  QString m_strEquipment;
  QString m_strSeries;
  QStringList m_RecentNames;
  QStringList m_RecentFolders;
  std::vector<_EquipmentInfo_>* m_pEquipment = nullptr;
};

class COpenProjDlg : public CDialog {
 public:
  static constexpr int IDD = 3002;
  static constexpr int IDC_BROWSE = 3007;
  static constexpr int IDC_OPEN = 3008;
  static constexpr int IDC_LIST = 3010;

  explicit COpenProjDlg(CConfigContext* context, QWidget* parent = nullptr);
  QTreeWidget* List() const { return m_pList; }
  // The project file of a row: its folder, "/", its name and ".inx"; empty
  // for a row without a folder.
  QString PathOfRow(int row) const;
  void OnOpen();
  void OnOpenRow(int row);

  BOOL OnInitDialog() override;

 private:
  CConfigContext* m_pContext;
  QTreeWidget* m_pList = nullptr;
};

class CConfigDeviceDlg : public CDialog {
 public:
  static constexpr int IDD = 3001;
  static constexpr int IDC_TREE = 3012;
  static constexpr int IDC_NAME = 3013;
  static constexpr int IDC_PICTURE = 3014;
  static constexpr int IDC_ADD = 3015;

  explicit CConfigDeviceDlg(CConfigContext* context, QWidget* parent = nullptr);
  QTreeWidget* Tree() const { return m_pTree; }
  QLineEdit* NameEdit() const { return m_pName; }
  const _DeviceBasicInfo_* SelectedModel() const { return m_pSelected; }
  void OnSelect(QTreeWidgetItem* item);
  void OnAdd();
  // The name a new device gets from the edit: upper case; "NULL" in any case counts as empty.
  static QString NameOfEdit(const QString& text);

  BOOL OnInitDialog() override;

 private:
  CConfigContext* m_pContext;
  QTreeWidget* m_pTree = nullptr;
  QLineEdit* m_pName = nullptr;
  QLabel* m_pPicture = nullptr;
  std::vector<CZelkStatic*> m_Statics;
  const _DeviceBasicInfo_* m_pSelected = nullptr;
};

class CConfigMainDlg : public CDialog {
 public:
  static constexpr int IDD = 3100;
  static constexpr int IDC_SEARCH = 3003;
  static constexpr int IDC_OPEN_PROJECT = 3004;
  static constexpr int IDC_NEW_DEVICE = 3005;
  static constexpr int IDC_NEW_DEVICE2 = 3006;
  static constexpr int IDC_CLOSE = 0x2000;

  CConfigMainDlg(int type, QWidget* host, const QString& text, QWidget* parent = nullptr);
  ~CConfigMainDlg() override;

  CConfigContext* Context() { return &m_Context; }
  COpenProjDlg* OpenPanel() const { return m_pOpen; }
  CConfigDeviceDlg* DevicePanel() const { return m_pDevice; }
  QPushButton* Choice(int id) const;
  void OnChoice(int id);

  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void ShowPanel(QWidget* panel);
  int m_nType;
  QString m_strText;
  int m_nSelected = 0;
  CConfigContext m_Context;
  COpenProjDlg* m_pOpen = nullptr;
  CConfigDeviceDlg* m_pDevice = nullptr;
  std::vector<QPushButton*> m_Choices;
};
