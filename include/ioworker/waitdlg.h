// CWaitDlg: the borderless, rounded wait window of a transfer, with an
// animated text, a progress bar and a cancel button. The worker shows, fills
// and hides it with posted messages (WM_ZELK_WAIT_SHOW, WM_ZELK_WAIT_PROGRESS)
// and hands it the wait text; its cancel button stops the worker.
//
// The wait stays up until the transfer ends by itself, the user cancels it or
// it fails: it has no time limit of its own.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

#include "winui/dialog.h"
#include "winui/timers.h"

class QWidget;

namespace ioworker {
// How a transfer holds the window behind its wait dialog (hold) and gives it
// back (release). Without a hold of its own the window is disabled as a
// whole; a window that must keep a control usable meanwhile (the stop of
// every drive) installs one. Called on the user-interface thread.
using WindowHold = std::function<void(QWidget* window, bool hold)>;
void SetWindowHold(WindowHold hold);  // empty: the default
void HoldWindow(QWidget* window, bool hold);
}  // namespace ioworker

class QProgressBar;
class QPushButton;
class CZelkStatic;

class CWaitDlg : public CDialog {
 public:
  static constexpr int IDD = 5000;
  static constexpr int IDC_PROGRESS = 4000;
  static constexpr int IDC_CANCEL_BUTTON = 1000;
  static constexpr int IDC_WAIT_TEXT = 6002;
  static constexpr UINT kDotTimer = 2;
  static constexpr UINT kDotPeriodMs = 600;
  static constexpr int kMaxDots = 6;

  explicit CWaitDlg(QWidget* parent = nullptr);
  ~CWaitDlg() override;

  // The wait text of a transfer: text 972, ": " and the name when there is
  // one, then text 971 (download) or 970 (upload). Safe from any thread.
  void SetWaitText(const QString& name, bool download);
  QString BaseText() const;
  // The label as shown: the base text and the current dots.
  QString LabelText() const;
  int Progress() const;

  // The worker's cancel event (true while signalled), set by its owner.
  void SetCancelEvent(std::atomic<bool>* event) { m_pCancelEvent = event; }
  int CancelFlag() const { return m_nCancelFlag.load(); }
  void SetHookEffect(bool on) { m_bHookEffect = on; }
  bool HookEffect() const { return m_bHookEffect; }
  // The window that is disabled while the dialog is up and enabled again
  // when it is hidden or cancelled.
  void SetMainWindow(QWidget* main) { m_MainWnd = main; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id);
  // The cancel button.
  void OnCancelButton();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void EnsurePolished();
  void ShowWait();
  void HideWait();
  void RefreshLabel();
  void EnableMainWindow();

  QProgressBar* m_Progress = nullptr;
  QPushButton* m_CancelBtn = nullptr;
  CZelkStatic* m_Label = nullptr;
  mutable std::mutex m_TextMutex;  // the base text: written by the worker, read by the label
  QString m_strBaseText;
  bool m_bHookEffect = false;
  int m_nDots = 0;
  std::atomic<bool>* m_pCancelEvent = nullptr;
  std::atomic<int> m_nCancelFlag{0};
  HWND m_MainWnd;
  win::CTimerSet m_Timers{this, [this](UINT_PTR id) { OnTimer(id); }};
};

// CDlgErrorList: the modal, resizable list of what a transfer could not do,
// three columns per row (device or module headings, and the failed codes).
class QTreeWidget;
class QPushButton;

class CDlgErrorList : public CDialog {
 public:
  static constexpr int IDD = 6000;
  static constexpr int IDC_LIST = 6001;

  explicit CDlgErrorList(QWidget* parent = nullptr);
  // Three strings per row; a trailing incomplete row is dropped.
  void SetRows(const QStringList& rows) { m_Rows = rows; }
  int RowCount() const;
  QString Cell(int row, int column) const;
  QPushButton* OkButton() const { return m_Ok; }
  QTreeWidget* List() const { return m_List; }

  BOOL OnInitDialog() override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Layout();

  QStringList m_Rows;
  QTreeWidget* m_List = nullptr;
  QPushButton* m_Ok = nullptr;
};
