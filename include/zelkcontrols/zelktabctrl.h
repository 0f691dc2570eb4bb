// CZelkTabCtrl: the tab strip with which pages and oscilloscopes switch
// between sub-windows (stands in for the framework's tab control). Every tab
// is coloured 0xFDF1E8 (automatic tab colours from a one-colour list). The
// control owns a list of tab records, each naming the page window its tab
// shows, so that an owner collects its pages first and adds them in one step:
//
//   tab->AddTabInfo(label, name, page);   // once per page, page a child of tab
//   tab->AddTabs();                       // tabs in record order
//
// The page windows belong to the control from AddTabInfo on: DeleteAllTabInfo
// and the destructor delete them, also those whose tab was never added.
#pragma once

#include <QPointer>
#include <QTabWidget>
#include <vector>

class CPropInfo {
 public:
  CPropInfo(const QString& label, const QString& name, QWidget* page)
      : m_strLabel(label), m_strName(name), m_pPage(page) {}
  virtual ~CPropInfo() = default;

  QString m_strLabel;
  QString m_strName;          // kept, not shown
  QPointer<QWidget> m_pPage;  // null once the page is gone
};

class CZelkTabCtrl : public QTabWidget {
 public:
  static constexpr unsigned kTabColour = 0xFDF1E8;

  explicit CZelkTabCtrl(QWidget* parent = nullptr, int id = 0);
  ~CZelkTabCtrl() override;

  CPropInfo* AddTabInfo(const QString& label, const QString& name, QWidget* page);
  void AddTabs();
  void DeleteAllTabInfo();
  // The image index a tab was added with (its record's position).
  int GetTabImage(int tab) const;

  std::vector<CPropInfo*> m_vecTabInfo;
};
