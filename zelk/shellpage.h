// The page the shell shows for a function entry whose feature window is not
// part of this build: the entry's title band and, below it, the entries of
// its group as tiles; a device's home page also shows the device card (model,
// link, address and whether it is online, refreshed every second).
#pragma once

#include <QString>
#include <vector>

#include "modelcatalog/funcqueryer.h"
#include "pages.h"
#include "winui/timers.h"

class QLabel;
class QGridLayout;

class CShellPage : public CZelkView {
 public:
  // Title band height (px).
  static constexpr int kTitleHeight = 64;
  // Refresh of the device card (ms).
  static constexpr UINT kRefreshMs = 1000;

  CShellPage(const QString& device, const FunctionList& group, QWidget* parent = nullptr);

  int PageKind() const { return kind_; }
  QString Device() const { return device_; }
  // The state text the card shows ("Online" / "Offline"), empty without a card.
  QString StateText() const;
  void Refresh();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void BuildCard(QGridLayout* grid, int row);
  void BuildTiles(QGridLayout* grid, int row, const std::vector<_FunctionInfo_>& tiles);
  void OpenEntry(const QString& name);

  QString device_;
  _FunctionInfo_ entry_;
  int kind_ = 0;
  QLabel* state_ = nullptr;
  QLabel* stateDot_ = nullptr;
  win::CTimerSet timers_{this, [this](UINT_PTR) { Refresh(); }};
};
