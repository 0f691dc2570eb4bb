// The tile of one module on the device main interface: the module's picture
// (online or offline look), its bus number, its name to edit, its home-page
// monitor values with names and units, up to four command buttons (Call,
// Run, Reset, Stop) and the context menu of the module's pages. The tile
// draws the communication lines that join it to its neighbours.
//
//   CDevBaseDlg    what the main interface fills in (module, codes, menu)
//   CInverterDlg   inverter and servo modules (250 x 520, picture 78 wide)
//   CRecaDlg       every other module kind, the rectifiers (290 x 520,
//                  picture 120 wide, no Run and Stop, a wide Reset)
//
// The tile lives on the user-interface thread. The poll of the main
// interface never touches the tile's codes: it hands the values it read to
// StoreValues (under the tile's own lock) and posts WM_DRIVEHOME_VALUES_READ;
// the tile copies them into its codes when the message arrives.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "drivehome/drivehomemsgs.h"
#include "paramcatalog/funcode.h"
#include "winui/messages.h"

class CDataSrvBase;
class IGetDeviceInfo;
class ISetDeviceInfo;
class CMyLabel;
class CMyModEdit;
class CMySkinBtn;
class QLabel;
class QMenu;

// One value the poll read: the raw value and whether the read succeeded.
struct tagTileValue {
  unsigned raw = 0;
  bool ok = false;
};

class CDevBaseDlg : public QWidget, public CMsgReceiver {
 public:
  // Control ids.
  static constexpr int kPictureId = 1000;
  static constexpr int kCallId = 1001;  // command buttons 1001..1004 write command codes 0..3
  static constexpr int kRunId = 1002;
  static constexpr int kResetId = 1003;
  static constexpr int kStopId = 1004;
  static constexpr int kNumberId = 2000;
  static constexpr int kNameEditId = 2001;
  static constexpr int kNameLabelBase = 3000;
  static constexpr int kValueLabelBase = 3100;
  static constexpr int kUnitLabelBase = 3200;
  static constexpr int kMenuCommandBase = 4200;
  static constexpr int kCommandCount = 4;
  // Command codes by their button.
  static constexpr int kCallCommand = 0;
  static constexpr int kRunCommand = 1;
  static constexpr int kResetCommand = 2;
  static constexpr int kStopCommand = 3;
  // The result a command gets when it was not written (the module offline).
  static constexpr int kNotWritten = -1;
  // Time-out of a command write (ms).
  static constexpr unsigned kCommandTimeoutMs = 1000;
  // Tile size (px) and templates.
  static constexpr int kTileHeight = 520;
  static constexpr int kInverterTemplate = 2001;
  static constexpr int kRectifierTemplate = 2002;

  CDevBaseDlg(int templateId, int moduleId, const QString& moduleName, const QString& modelText, QWidget* parent);
  ~CDevBaseDlg() override;

  // ---- filled by the main interface before the window is made ----
  QString m_strDevice;
  int m_nKind = 0;  // 0 inverter tile, 1 rectifier tile
  QString m_strModel;
  int m_nModuleId = -1;
  int m_nSrvModuleId = -1;  // the id the data service knows the module by
  QString m_strModuleName;
  bool m_bLastOfGroup = false;
  bool m_bFirstOfGroup = false;
  bool m_bFirstGroup = false;
  std::vector<CFunCode> m_MonitorCodes;
  std::array<CFunCode, kCommandCount> m_CmdCodes;
  std::array<bool, kCommandCount> m_CmdDefined{};            // the module's control list gave this command
  std::map<int, std::pair<QString, QString>> m_MenuEntries;  // key -> (menu text, page name)
  bool m_bSeveralGroups = false;
  CDataSrvBase* m_pDataSrv = nullptr;
  IGetDeviceInfo* m_pGetDevice = nullptr;
  ISetDeviceInfo* m_pSetDevice = nullptr;
  DriveHomePageRequest m_Request;

  int TemplateId() const { return templateId_; }
  // Builds the menu and the controls (the window start); false when done before.
  virtual bool Create();
  // Slot 91: the link state and the values shown again.
  virtual void UpdateConnectState() {}

  // From the poll (any thread): the values of one pass, in monitor-code order.
  void StoreValues(std::vector<tagTileValue> values);

  // Told of every command before it is written: (module id, command index).
  std::function<void(int moduleId, int command)> m_OnWriting;
  // Told of every command written: (module id, command index, result).
  std::function<void(int moduleId, int command, int result)> m_OnCommand;
  // Told of the link state at every refresh.
  std::function<void(int moduleId, bool online)> m_OnLinkState;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  // Takes the values the poll left; false when none were waiting.
  bool TakeValues();
  void SendPageRequest(const QString& page);

 private:
  const int templateId_;
  std::mutex valuesMutex_;
  std::vector<tagTileValue> pending_;
  bool hasPending_ = false;
};

class CInverterDlg : public CDevBaseDlg {
 public:
  // Blink colours of the values while online, and the offline ones.
  static constexpr COLORREF kBlinkOn = RGB(0, 172, 236);
  static constexpr COLORREF kBlinkOff = RGB(0, 102, 0);
  static constexpr COLORREF kOfflineFirst = RGB(255, 0, 0);
  static constexpr COLORREF kOfflineOther = RGB(192, 192, 192);
  static constexpr COLORREF kLinkLine = RGB(180, 87, 9);
  static constexpr COLORREF kBusLine = RGB(85, 131, 191);
  static constexpr COLORREF kSeparator = RGB(82, 125, 180);
  // Rows of the monitor codes.
  static constexpr int kRowTop = 95;
  static constexpr int kRowHeight = 24;
  static constexpr int kRowTextHeight = 22;
  static constexpr int kSeparatorWidth = 145;

  CInverterDlg(int moduleId, const QString& moduleName, const QString& modelText, QWidget* parent);
  ~CInverterDlg() override;

  bool Create() override;
  void UpdateConnectState() override;                 // 91
  virtual int GetPictureWidth() const { return 78; }  // 92
  virtual void CreateTileControls();                  // 93
  virtual void CreatePictureButton();                 // 94
  virtual void CreateCommandButtons();                // 95
  virtual void CreateNameEdit();                      // 96
  virtual void CreateNumberLabel();                   // 97
  virtual void CreateNameLabels();                    // 98
  virtual void CreateValueLabels();                   // 99
  virtual void CreateUnitLabels();                    // 100
  virtual void DrawBackground(QPainter& p);           // 101
  virtual void DrawLinkLines(QPainter& p);            // 102
  virtual void DrawBusLines(QPainter& p);             // 103
  virtual void DrawSeparators(QPainter& p);           // 104
  virtual void ShowLinkPicture(bool online);          // 105
  virtual void RefreshValues(bool online);            // 106
  virtual bool IsModuleOnline() const;                // 107

  // The text a value label shows for a code (empty `ok` when it keeps its text).
  static bool ValueText(const CFunCode& code, QString& out);
  int Blink() const { return blink_; }

  CMySkinBtn* Picture() const { return picture_; }
  CMySkinBtn* Button(int id) const;
  // The sentence a tile shows in place of its buttons when its module has no
  // command (null when it has one).
  QLabel* NoCommandsNote() const { return noCommands_; }
  CMyLabel* NumberLabel() const { return number_; }
  CMyModEdit* NameEdit() const { return edit_; }
  CMyLabel* NameLabel(int row) const;
  CMyLabel* ValueLabel(int row) const;
  CMyLabel* UnitLabel(int row) const;
  QMenu* Menu() const { return menu_; }
  // The rows of the separators drawn under the monitor rows (y of each).
  std::vector<int> SeparatorRows() const;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  CInverterDlg(int templateId, int moduleId, const QString& moduleName, const QString& modelText, QWidget* parent);
  void paintEvent(QPaintEvent* e) override;
  virtual QString PictureName(int look) const;  // look 0 online normal, 1 online other, 2 offline
  void OnCommand(int buttonId);
  void OnRename();
  void OpenMenu(const QPoint& local);
  // Shows the buttons of the commands the module's definitions give and hides
  // the others; a module without any says why in their place.
  void ShowDefinedCommands(const QRect& area);

  CMySkinBtn* picture_ = nullptr;
  std::map<int, CMySkinBtn*> buttons_;
  QLabel* noCommands_ = nullptr;  // why a module without commands shows no buttons
  CMyLabel* number_ = nullptr;
  CMyModEdit* edit_ = nullptr;
  std::vector<CMyLabel*> names_, values_, units_;
  QMenu* menu_ = nullptr;
  int blink_ = 0;
  bool created_ = false;
  QRect paintRect_;  // the part of the tile the paint under way renews
};

class CRecaDlg : public CInverterDlg {
 public:
  CRecaDlg(int moduleId, const QString& moduleName, const QString& modelText, QWidget* parent);
  int GetPictureWidth() const override { return 120; }
  void CreatePictureButton() override;
  void CreateCommandButtons() override;

 protected:
  QString PictureName(int look) const override;
};
