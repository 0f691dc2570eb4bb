/*
 * A tab widget with its own tab drawing and a list of page records that it owns. Records are
 * collected with AddTabInfo first, and AddTabs then makes the tabs and stores each record's index
 * as tab data. DeleteAllTabInfo, also run by the destructor, deletes pages and records together.
 */
#include "zelkcontrols/zelktabctrl.h"

#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>

#include "win/types.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/gdi.h"

namespace {

constexpr COLORREF kTabFrame = 0xC8BDB4;     // tab outlines
constexpr COLORREF kActiveFrame = 0xC56B1F;  // the current tab's top line
constexpr int kActiveLine = 2;               // px

// Paints every tab in the control's tab colour.
class CZelkTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int i = 0; i < count(); ++i) {
      QRect rc = tabRect(i);
      const bool current = i == currentIndex();
      // Tabs other than the current one start 2 px lower, so the current one stands out.
      if (!current) rc.adjust(0, 2, 0, 0);
      FillSolidRect(p, rc, CZelkTabCtrl::kTabColour);
      FrameRect(p, rc, kTabFrame);
      if (current) FillSolidRect(p, QRect(rc.x(), rc.y(), rc.width(), kActiveLine), kActiveFrame);
      p.setPen(palette().color(QPalette::WindowText));
      p.drawText(rc, Qt::AlignCenter | Qt::TextShowMnemonic, tabText(i));
    }
  }
};

}  // namespace

CZelkTabCtrl::CZelkTabCtrl(QWidget* parent, int id) : QTabWidget(parent) {
  SetDlgCtrlID(this, id);
  // QTabWidget needs its tab bar replaced before the first tab is added.
  setTabBar(new CZelkTabBar(this));
}

CZelkTabCtrl::~CZelkTabCtrl() { DeleteAllTabInfo(); }

CPropInfo* CZelkTabCtrl::AddTabInfo(const QString& label, const QString& name, QWidget* page) {
  auto* info = new CPropInfo(label, name, page);
  m_vecTabInfo.push_back(info);
  return info;
}

void CZelkTabCtrl::AddTabs() {
  for (std::size_t i = 0; i < m_vecTabInfo.size(); ++i) {
    CPropInfo* info = m_vecTabInfo[i];
    // Records without a page get no tab, so tab and record numbers can differ: if record 1 of
    // three has no page, tab 1 carries the data 2.
    if (!info->m_pPage) continue;
    const int tab = addTab(info->m_pPage, info->m_strLabel);
    tabBar()->setTabData(tab, static_cast<int>(i));
  }
}

int CZelkTabCtrl::GetTabImage(int tab) const {
  // A tab without stored data, or one that does not exist, gives -1.
  return tabBar()->tabData(tab).isValid() ? tabBar()->tabData(tab).toInt() : -1;
}

void CZelkTabCtrl::DeleteAllTabInfo() {
  for (CPropInfo* info : m_vecTabInfo) {
    delete info->m_pPage.data();  // its tab goes with it
    delete info;
  }
  // Without this a second call would delete the same records again.
  m_vecTabInfo.clear();
}
