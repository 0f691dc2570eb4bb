// The home page of a device (page kind 17). It chooses its window by the
// device's catalogue entry (homechooser.h):
//   - the device main interface of a cascade device: rows of module tiles
//     (DriveHome) and, as the page's second view, the bus topology (NetMap),
//     switched by two buttons at the top; a module's page request
//     (WM_DRIVEHOME_OPEN_PAGE) opens that module's entry of the page's kind;
//   - the Kelq main interface for Kelq devices (KelqHome's IMainIFace; a
//     rack it cannot show gets the device main interface);
//   - the device card (CShellPage) for integration devices;
//   - for the line of an industry in industry mode (its own entry), the
//     device main interface over the drives of every device on the line, a
//     row per device, on the line's data service.
// Closing the page stops the poll and the topology's pass (joined) and
// writes Stop to every module the page ran.
#pragma once

#include <QPointer>
#include <memory>

#include "drivehome/drivehomedlg.h"
#include "homechooser.h"
#include "kelqhome/mainiface.h"
#include "netmap/devtopo.h"
#include "pagehost.h"
#include "shellpage.h"

class CZelkButton;
class QScrollArea;

class CPage_13 : public CShellPage {
 public:
  static constexpr int kPageKind = 17;
  // Height of the strip with the two view buttons (px).
  static constexpr int kSwitchHeight = 38;
  static constexpr int kModulesButtonId = 0x2130;
  static constexpr int kTopologyButtonId = 0x2131;
  // The page's height when its client is lower than kMinClientHeight.
  static constexpr int kMinClientHeight = 650;
  static constexpr int kTallPageHeight = 950;
  // Page kinds the module requests open.
  static int KindOfRequest(const QString& pageName);

  CPage_13();
  ~CPage_13() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  void OnLanguageChanged() override;
  // Ctrl+1 .. Ctrl+9 of the Kelq main interface, from its creation to the page's destroy.
  void RegisterPageHotKeys() override;
  void UnregisterPageHotKeys() override;
  const CPageHotKeys& HotKeys() const { return hotKeys_; }

  EHomeWindow Window() const { return window_; }
  CDriveHomeDlg* Home() const { return home_.get(); }
  CDevTopo* Topology() const { return topo_.get(); }
  IMainIFace* KelqHome() const { return kelq_.get(); }
  // Shows the tiles (0) or the topology (1).
  void ShowView(int view);
  int View() const { return view_; }
  // The last request a tile sent, and whether it opened a page.
  const DriveHomePageRequest& LastRequest() const { return lastRequest_; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Timings of the windows this page makes (tests shorten them).
  static void SetTimings(const tagDriveHomeTimings& home, const tagTopoTimings& topo);
  static void SetKelqTimings(const kelq::tagKelqTimings& kelq);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void CreateDeviceMain();
  void CreateLineHome();
  // Whether the page was opened from the industry's own tree (the line's
  // entry) in industry mode.
  bool IsLineEntry() const;
  // The Kelq main interface, or the device main interface when it has no modules.
  void OpenKelqHome();
  void ResizeKelqHome();
  void OpenModulePage(const DriveHomePageRequest& request);
  void Stop();

  EHomeWindow window_ = EHomeWindow::Card;
  std::unique_ptr<CDriveHomeDlg> home_;
  std::unique_ptr<CDevTopo> topo_;
  std::unique_ptr<IMainIFace> kelq_;
  CZelkButton* modulesButton_ = nullptr;
  CZelkButton* topologyButton_ = nullptr;
  int view_ = 0;
  DriveHomePageRequest lastRequest_;
  CPageHotKeys hotKeys_;
};
