// The drive home page: the entry's title band, the device card (model, link,
// address and whether it is online, refreshed every second) and the device's
// first-level functions as tiles that open their pages.
#pragma once

#include <QPointer>
#include <QString>
#include <vector>

#include "formview.h"
#include "modelcatalog/funcqueryer.h"
#include "winui/timers.h"

class QLabel;
class QGridLayout;

class CShellPage : public CZelkFormView {
 public:
  // Title band height (px).
  static constexpr int kTitleHeight = 64;
  // Refresh of the device card (ms).
  static constexpr UINT kRefreshMs = 1000;

  CShellPage();
  // The page's content, from its entries and device.
  void CreatePageCtrls() override;
  void DestroyPageCtrls() override;
  void ResizePageCtrls() override {}
  // Another language: the page's card and tiles are built again in it.
  void OnLanguageChanged() override;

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
  std::vector<QPointer<QWidget>> built_;  // the card, headings and tiles CreatePageCtrls made
  QLabel* state_ = nullptr;
  QLabel* stateDot_ = nullptr;
  win::CTimerSet refresh_{this, [this](UINT_PTR) { Refresh(); }};
};
