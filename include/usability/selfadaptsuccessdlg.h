// CSelfAdaptSuccessDlg: the modeless result of a successful self-adaptation:
// four quality figures of the last runs and the gains the drive changed, old
// and new. "参数写入" (1) keeps the new values (written as value + 1, then
// after a pause as the value itself); "不写参数" (2) restores the old ones.
// An old value that could not be read before the run is never written back,
// and a download that fails is shown and leaves the dialog open.
#pragma once

#include <vector>

#include "winui/dialog.h"

class QLabel;
class QProgressBar;
class QTreeWidget;

// One result record: a gain the self-adaptation may change.
struct StruSuccFunc {
  QString key;
  int oldValue = 0;
  int newValue = 0;
  int changed = 0;
  bool oldRead = false;  // the old value was read before the run
};

class CSelfAdaptSuccessDlg : public CDialog {
 public:
  enum : int {
    kPosTime = 10031,
    kVibration = 10032,
    kLoadRate = 10033,
    kOvershoot = 10034,
    kList = 10035,
    kProgress = 10042
  };
  static constexpr int kTemplate = 10039;
  static constexpr int kAttempts = 5;

  CSelfAdaptSuccessDlg(int resultCode, std::vector<StruSuccFunc>* records, QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // The pause between the two passes of "参数写入" (ms).
  void SetPassPauseMs(unsigned ms) { passPauseMs_ = ms; }

  void ClearChangedFlags();
  void InitResultList();
  int ShowIndicators();
  int FillResultRows(int* row);
  int AddResultRow(int* row, const QString& readKey, const QString& code, const QString& meaning, const QString& unit);
  int CountChangedItems() const;
  // 1 when every value was written; otherwise 0 and `failedKey` names the first that was not.
  int DownLoadOrigFunc(QString* failedKey = nullptr);
  int DownLoadDiffFunc(QString* failedKey = nullptr);

  QLabel* m_staticPosTime = nullptr;
  QLabel* m_staticVibration = nullptr;
  QLabel* m_staticLoadRate = nullptr;
  QLabel* m_staticOvershoot = nullptr;
  QTreeWidget* m_list = nullptr;
  QProgressBar* m_progress = nullptr;
  int m_nResultCode = 0;

 private:
  bool WriteWithRetries(const QString& key, int value);
  StruSuccFunc* Record(const QString& key);
  std::vector<StruSuccFunc>* records_;
  unsigned passPauseMs_ = 1000;
};
