// CControlDialog: the workbench's command centre. Every menu item, tool-bar
// button and hot key of the main frame carries the id 0x3C00 + n and reaches
// DispatchCommand. The dialog keeps the fixed commands with their handlers,
// builds the menu table and the tool-bar button table the frame lays its bars
// out from, and answers the firmware loader's Signalway events. It lives,
// hidden, in the frame's caption panel.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "commandtables.h"
#include "winui/messages.h"

class CPipeParserDll;

class CControlDialog : public QWidget, public CMsgReceiver {
 public:
  explicit CControlDialog(QWidget* parent = nullptr);
  ~CControlDialog() override;

  // Fills the tables and listens for the loader's events (the dialog's
  // initialisation); called once by the caption panel.
  void OnInitDialog();

  // The one entry of every command id; always 0.
  int DispatchCommand(UINT id);
  // The result of the last command's handler (tests; -1 before any).
  int LastResult() const { return lastResult_; }

  void RebuildMenus(bool skipDeviceMenu);
  void RebuildButtonTable(bool quiet);
  void FillButtonTable();
  int FindButton(int command, tagToolbarButtonInfo& out) const;
  const tagMenuItemInfo* FindMenuItem(int command) const;
  const std::vector<tagMenuInfo>& MenuTable() const { return menus_; }
  // Appends a menu to the menu table (the device menu is one).
  void AppendMenu(const tagMenuInfo& menu) { menus_.push_back(menu); }
  const std::vector<tagToolbarButtonInfo>& ButtonTable() const { return buttons_; }

  int OpenFunctionGroupById(int id);
  int ShowProjectDialog(int kind);
  int CloseDeviceViews();

  // The loader's event ("Zelk"): a query is answered with the link state, a
  // release request after asking the user (at most three times).
  static void OnSignalwayEvent(const char* name, int sender, const void* data, int length, void* user);
  bool OnReleaseRequest();
  // The flag of the loader's last notice.
  int LoaderNotice() const { return loaderNotice_; }
  bool ListensForLoader() const { return listening_; }

  int m_nProjectLoaded = 0;
  int PinState() const { return pinState_; }

  // The user manual the help command opens: UserManual.pdf of the program
  // folder when installed, else UserManual.html; empty when neither is.
  static QString UserManualPath();

  // Where Flashbay is looked for (tests point elsewhere): <program folder>Flashbay/Flashbay.
  static QString FlashbayPath();
  static void SetFlashbayPath(const QString& path);

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  using Handler = std::function<int(CControlDialog&)>;
  void FillCommandTable();
  bool CheckProjectAndDevices() const;  // P and D
  int Connect();
  int Disconnect();
  int ServoCommand(const QString& value);
  int SaveAs();

 public:
  // Saves the project as a copy in a new folder <folder>/<project name>
  // (box 963 when that folder exists already, 991 saved, 992 failed).
  int SaveProjectCopy(const QString& folder);
  // The result of the last CProjProc::OpenConnect of the connect command.
  int LastConnectResult() const { return lastConnectResult_; }

 private:
  int AddDevice();
  int DeviceComm();
  int LineComm();
  int StartFlashbay();
  int UserManual();
  int StepPage(bool next);

  std::map<int, Handler> commands_;
  QWidget* owner_ = nullptr;
  std::unique_ptr<CPipeParserDll> pipe_;
  std::vector<tagMenuInfo> menus_;
  std::vector<tagToolbarButtonInfo> buttons_;
  int pinState_ = 0;
  int loaderNotice_ = 0;
  int lastResult_ = -1;
  bool listening_ = false;
  int lastConnectResult_ = 0;
};
