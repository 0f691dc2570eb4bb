// CFastDebugButton: the step bar of a trial-run wizard: one skinned button
// per shown step (id 0x2100 + step) with an arrow (the connector, id = step)
// below it, the current step drawn in the page-button colours. It keeps the
// steps (tagFastDebugInfo records) and owns their buttons and pages; it
// relays its buttons' WM_ZELK_NOTIFY to the frame.
#pragma once

#include <vector>

#include "trialrun/trialrunbase.h"
#include "winui/dialog.h"

class CFastDebugButton : public CDialog {
 public:
  static constexpr int kTemplate = 2001;
  static constexpr int kLeftMargin = 20;
  static constexpr int kTopMargin = 20;
  static constexpr int kButtonWidth = 150;
  static constexpr int kDefaultButtonHeight = 20;
  static constexpr int kGap = 20;
  static constexpr int kConnectorHeight = 20;
  static constexpr int kConnectorInset = 50;
  static constexpr const char* kConnectorBitmap = "skin\\FdBtnNext.bmp";

  explicit CFastDebugButton(QWidget* frame);
  // Deletes every step's buttons and page; a page several steps share is
  // deleted once.
  ~CFastDebugButton() override;

  BOOL OnInitDialog() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void AddStep(const QString& caption, const QString& toolTip, int show);
  void ClearSteps() { m_Steps.clear(); }
  void CreateStepButtons();
  void StyleStepButtons();
  // Widens the step buttons (never below kButtonWidth) so that every
  // caption is shown whole; returns how much wider they became.
  int FitButtonsToCaptions();
  void LayoutSteps();
  // Hides every page; shows the step's page when the step has one.
  void ShowStepPage(int step);
  // Destroys and deletes every step's buttons and page (shared pages once).
  void DestroySteps();

  std::vector<tagFastDebugInfo> m_Steps;
  int m_nButtonHeight = kDefaultButtonHeight;
  int m_nButtonWidth = kButtonWidth;
  int m_nCurStep = 0;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void OnCancel() override {}
  void OnOK() override {}
};
