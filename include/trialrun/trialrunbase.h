// CTrialRunBase: the frame every trial-run wizard is built on. A borderless
// child dialog with a vertical bar of step buttons at the left (the step bar),
// the page of the current step to the right of it and up to two switch
// buttons (next 8550, skip 8551). A concrete wizard derives from it and fills
// the step list (InitFastDebugInfo) and creates the page of a step
// (CreateFastDebugWnd). Pages are made on their first visit and kept; before
// the frame leaves a step through the bar, the step's page is asked whether
// it may be left (CFastDebugPageBase::CanSwitch).
//
// A host constructs a wizard with the device name and its own window as the
// parent, calls Create(), places the frame in its page and sends WM_CLOSE
// before it deletes it. The wizard answers through posted window messages to
// its host (the servo wizard's last page: WM_ZELK_OPEN_DEFAULT_PAGE, then
// WM_ZELK_CLOSE_PAGE); WM_FASTDEBUG_OPER sent to the frame changes its steps
// (see OnFastDebugOper).
//
// User-interface thread only.
#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "win/msgids.h"
#include "winui/dialog.h"

class CZelkButton;
class CFastDebugButton;

// WM_FASTDEBUG_OPER, the frame's and the pages' operation message (wParam the
// operation, lParam the step or not read, by receiver).

// One wizard step, kept by value in the step bar.
struct tagFastDebugInfo {
  int nShow = 1;                      // shown in the bar (1) or hidden (0)
  int nEnable = 1;                    // the step button is enabled
  CZelkButton* pButton = nullptr;     // the step's button; owned by the step bar
  CZelkButton* pConnector = nullptr;  // the arrow below it; owned by the step bar
  QWidget* pPage = nullptr;           // the step's page (a CFastDebugPageBase); owned by the step bar
  QString strCaption;                 // button text and page title
  QRect rcButton{0, 0, 300, 50};      // the button's place in the bar
  QString strToolTip;
};

class CTrialRunBase : public CDialog {
 public:
  static constexpr int kTemplate = 2000;
  static constexpr int kNextButton = 8550;  // 0x2166
  static constexpr int kSkipButton = 8551;  // 0x2167
  static constexpr int kStepButtonBase = 0x2100;

  explicit CTrialRunBase(QWidget* parent = nullptr);
  CTrialRunBase(const QString& device, QWidget* parent);
  ~CTrialRunBase() override;

  // The default dialog initialisation, then CreateControls, InitControls and
  // AdjustLayout.
  BOOL OnInitDialog() override;

  virtual void CreateControls();
  virtual void InitControls();
  virtual void AdjustLayout();
  virtual void FreeControls();
  virtual void InitFastDebugInfo();
  virtual void CreateFastDebugWnd(unsigned step);

  // The page of the current step; null without a step bar, with the index
  // outside the list or before the step has a page.
  void* QueryFastDebugWnd() const;
  // Whether the current page may be left (0 without a step bar or page).
  int StepCanSwitch() const;
  QString CannotSwitchMsg() const;

  void CreateButtonSwitch();
  void FreeButtonSwitch();
  void InitButtonSwitch() {}
  void AdjustLayoutButtonSwitch() {}
  void EnableButtonSwitch() {}

  // WM_ZELK_NOTIFY (a step or switch button): 0.
  virtual LRESULT OnBtnClickEvent(UINT id, LONG unused);
  // WM_FASTDEBUG_OPER: the step becomes the bar's current step, then by
  // operation: 14 hide it, 15 show it, 16 disable it, 17 enable it (each
  // followed by the step layout; nothing for a step outside the list), 18
  // create and show its page without asking the current page; others
  // nothing. The frame repaints afterwards. 0.
  LRESULT OnFastDebugOper(UINT op, LONG step);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- what a host and the tests see ----------------------------------------
  QString DeviceName() const { return m_strDevice; }
  CFastDebugButton* StepBar() const { return m_pStepBar; }
  int CurrentStep() const;
  int StepCount() const;
  // The page of a step (null outside the list or before its first visit).
  QWidget* StepPage(int step) const;
  CZelkButton* SwitchButton(int id) const {
    return id == kNextButton ? m_pNext : id == kSkipButton ? m_pSkip : nullptr;
  }
  // Called after every change of the current step (the step bar or an
  // operation), with the new index.
  void SetStepChangedHandler(std::function<void(int)> handler) { stepChanged_ = std::move(handler); }

  // Layout (client pixels; right and bottom exclusive, as Windows rectangles).
  QRect m_rcPage = QRect(210, 10, 1200 - 210, 500 - 10);
  QRect m_rcStepBar = QRect(0, 0, 200, 600);
  QRect m_rcNext = QRect(230, 520, 380 - 230, 550 - 520);
  QRect m_rcSkip = QRect(450, 520, 600 - 450, 550 - 520);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void OnCancel() override {}  // Esc and Enter never end the wizard
  void OnOK() override {}
  // Makes `step` current, creates its page, shows it and lays the bar out.
  void GoToStep(int step);
  void NotifyStepChanged();
  // The step record (null outside the list).
  tagFastDebugInfo* Step(int step) const;
  // Creates the page of `step` with `make` (a new page, or null), following
  // the frame's pattern: nothing without a step bar, outside the list or when
  // the step has a page; page title and page area afterwards.
  void CreateStepPage(unsigned step, const std::function<QWidget*()>& make);

  QString m_strDevice;
  CFastDebugButton* m_pStepBar = nullptr;
  CZelkButton* m_pNext = nullptr;
  CZelkButton* m_pSkip = nullptr;

 private:
  std::function<void(int)> stepChanged_;
};
