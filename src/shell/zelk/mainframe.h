// CMainFrame: the workbench's top-level window.
//
// Its menu bar and ten tool bars are built at run time from the control
// dialog's tables; the device tree (left) and the real-time monitor (bottom)
// are dock panes; the pages stand in the page area (a tab bar at the bottom
// over a stack, every page filling it); the caption panel that holds the
// control dialog is hidden. The frame owns the shell's window messages,
// polls the selected device's link once a second, keeps the title in step
// with the project and saves the session record when it closes.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <vector>

#include "winui/messages.h"
#include "winui/timers.h"

class CChildFrame;
class CControlDialog;
class CControlPanel;
class CDeviceView;
class CPageArea;
class CRealMonitorWnd;
class CTyvMFCToolBar;
class QDockWidget;
class QMenuBar;

class CMainFrame : public QMainWindow, public CMsgReceiver {
 public:
  // The frame's timers: the link poll and two that have no work here.
  static constexpr UINT_PTR kPollTimer = 1000;
  static constexpr UINT kPollMs = 1000;
  static constexpr UINT_PTR kTimer2 = 1001;
  static constexpr UINT kTimer2Ms = 2000;
  static constexpr UINT_PTR kTimer3 = 1002;
  static constexpr UINT kTimer3Ms = 200;
  // Width of the docked device tree (px).
  static constexpr int kTreeWidth = 190;

  CMainFrame();
  ~CMainFrame() override;

  // The frame of this process (null before it is made and after it went).
  static CMainFrame* Current();

  // Builds the bars, panes and page area (the frame's creation); false when a
  // part could not be made.
  bool Create();

  void SetProjectTitle(const QString& project);
  void ActivatePageTab(CChildFrame* frame);
  void ShowPageTab(CChildFrame* frame, bool show);
  int HideToolBar5();
  int UpdateConnectBar(bool connected);
  int ShowServoBar(bool show);
  int ToggleDockPanes();
  void SetPinButtonText(const QString& text);
  void FillMenuBar();
  void LayoutToolBars();
  void OnTimer(UINT_PTR id);
  // One command of the menus and bars (id 0x3C00 + n).
  void OnCommand(UINT id);
  // A file dropped on the frame: several are refused (box 296), one project
  // file is opened as the project.
  void OnDropFiles(const QStringList& paths);
  // The project-loading tail of the start-up as one operation.
  void ReloadProject();
  // After a language switch: every text the workbench shows takes the new
  // language (title, fonts, pane captions, menus, tool bars, the project's
  // function trees and parameter texts, the tree, the monitor, the open pages).
  void ApplyLanguage();
  // After a login (WM_ZELK_USER_CHANGED).
  void OnUserChanged();
  // Shows the open project: panes bound, tree rebuilt, title, menus and bars;
  // then the selected device's home page when `openHome` and the project has devices.
  void ShowLoadedProject(bool openHome);

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // While a transfer's wait dialog is up the frame takes no command, but the
  // monitor's stop of every drive stays usable (the transfers' window hold).
  void HoldCommands(bool hold);
  // The same while a modal dialog of the workbench is open (the modal hold,
  // winui/modalhold.h): the dialogs are modal to their own windows only.
  void HoldForDialogs(bool hold);
  bool CommandsHeld() const { return held_; }
  // The close waits for the stops of what the monitor started (false before
  // the first close, and after the stops are through).
  bool WritingExitStops() const { return exitStops_ == ExitStops::Writing; }

  CControlDialog* ControlDialog() const { return dialog_; }
  CControlPanel* CaptionBar() const { return caption_; }
  CRealMonitorWnd* MonitorPane() const { return monitor_; }
  CDeviceView* DeviceTree() const { return tree_; }
  CPageArea* PageArea() const { return pages_; }
  CTyvMFCToolBar* ToolBar(int i) const { return i >= 0 && i < 10 ? bars_[static_cast<std::size_t>(i)] : nullptr; }
  QDockWidget* TreeDock() const { return treeDock_; }
  QDockWidget* MonitorDock() const { return monitorDock_; }
  bool Connected() const { return connected_; }
  win::CTimerSet& Timers() { return timers_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  QMenu* createPopupMenu() override { return nullptr; }  // no context menu on the bars
  // Swallows the context-menu requests of every widget of this window.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void InitVisualStyle();
  bool CreateCaptionBar();
  bool CreateMenuBar();
  bool CreateToolBars();
  bool CreatePanes();
  void StartPoll();
  void StopPoll();
  void CloseProjectViews();
  void FillBar(CTyvMFCToolBar* bar, int command);
  void FinishExitStops();

  enum class ExitStops { None, Writing, Done };

  CControlPanel* caption_ = nullptr;
  CControlDialog* dialog_ = nullptr;
  std::array<CTyvMFCToolBar*, 10> bars_{};
  CDeviceView* tree_ = nullptr;
  CRealMonitorWnd* monitor_ = nullptr;
  QDockWidget* treeDock_ = nullptr;
  QDockWidget* monitorDock_ = nullptr;
  CPageArea* pages_ = nullptr;
  QString titleBase_;
  bool connected_ = false;
  bool panesPinned_ = true;
  int userLevel_ = -1;         // the rights level of the user the views were made for
  bool held_ = false;          // either hold below
  bool transferHeld_ = false;  // a transfer's wait, or the way out
  bool dialogHeld_ = false;    // a modal dialog
  void ApplyHold();
  std::vector<QPointer<QObject>> heldObjects_;  // what the hold disabled, enabled again on release
  ExitStops exitStops_ = ExitStops::None;
  win::CTimerSet timers_{this, [this](UINT_PTR id) { OnTimer(id); }};
};
