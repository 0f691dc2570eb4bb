// CPDOWaitDlg: the small top-most window that a read of all drives shows:
// which drive is being read (the label with 0 to 6 dots that grow every
// 600 ms), a progress bar and a Cancel button. It is application-modal while
// shown, so that nothing else of the workbench takes input; the read-all
// worker reaches it only by posted messages.
//
// Messages: WM_PDO_WAIT wParam 1 shows it for the next drive (progress 0,
// label refreshed, the drive's 240 s limit restarted), any other wParam hides
// it; WM_PDO_PROGRESS sets the bar (lParam, shown full above 100). Cancel and
// the 240 s limit call the handlers the owner set (OnCancel, OnTimeout) and
// hide the dialog. Escape and the window manager's close act as Cancel.
#pragma once

#include <QString>
#include <functional>
#include <mutex>

#include "win/msgids.h"
#include "winui/dialog.h"
#include "winui/timers.h"

class QProgressBar;
class QPushButton;
class CZelkStatic;

class CPDOWaitDlg : public CDialog {
 public:
  static constexpr int kTemplate = 5000;
  static constexpr int kProgress = 4000;
  static constexpr int kCancel = 1000;
  static constexpr int kLabel = 6002;
  static constexpr int kDriveTimer = 1;
  static constexpr int kDotTimer = 2;
  static constexpr UINT kDriveLimitMs = 240000;  // one drive's read at most
  static constexpr UINT kDotPeriodMs = 600;
  static constexpr int kMaxDots = 6;
  static constexpr int kAboveMiddle = 50;  // pixels above the middle of the screen

  explicit CPDOWaitDlg(QWidget* parent = nullptr);
  ~CPDOWaitDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override {}  // Enter is swallowed
  void OnCancel() override {
    if (isVisible()) ClickCancel();
  }  // Escape and closing the window: Cancel
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The label's text for the next show (any thread).
  void SetBaseText(const QString& text);
  QString BaseText() const;
  // Tests hand in short periods.
  void SetTimings(UINT driveLimitMs, UINT dotPeriodMs);
  // The owner's handlers of Cancel and of the 240 s limit.
  std::function<void()> onCancel;
  std::function<void()> onTimeout;

  // The Cancel button (as a click of the user).
  void ClickCancel();
  QString LabelText() const;
  int Progress() const;
  int Dots() const { return dots_; }
  QProgressBar* ProgressBar() const { return progress_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void OnTimer(UINT_PTR id);
  void RefreshLabel();
  void Hide();

  QProgressBar* progress_ = nullptr;
  QPushButton* cancel_ = nullptr;
  CZelkStatic* label_ = nullptr;
  mutable std::mutex textMutex_;
  QString baseText_;
  int dots_ = 0;
  UINT driveLimitMs_ = kDriveLimitMs;
  UINT dotPeriodMs_ = kDotPeriodMs;
  win::CTimerSet timers_{this, [this](UINT_PTR id) { OnTimer(id); }};
};
