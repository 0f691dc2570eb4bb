// CSetXBQ: the notch-filter dialog of the mechanism analysis page: the
// drive's two notch filters (frequency, width, depth of each) as six rows of
// a parameter list, read from the drive when the dialog is made and on the
// read button, written on the write button. Each value is checked against
// its row's limits when it is entered; the rows are not checked against
// each other.
//
//   auto* notch = new CSetXBQ(analysisPage);   // made once, on the first press
//   notch->Create();                           // reads the six rows
//   notch->show();                             // every later press: no new read
#pragma once

#include "usability/tuningwindow.h"
#include "winui/dialog.h"

class CListCtrlUsabilityJog;

class CSetXBQ : public CDialog {
 public:
  static constexpr int kTemplate = 236;
  static constexpr int kIdGroup = 1665;
  static constexpr int kIdList = 1673;
  static constexpr int kIdWrite = 1666;
  static constexpr int kIdRead = 1682;
  static constexpr int kRows = 6;

  explicit CSetXBQ(QWidget* parent = nullptr);
  ~CSetXBQ() override;

  BOOL OnInitDialog() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnWrite();
  void OnRead();

  CListCtrlUsabilityJog* List() const { return m_list; }
  // How many times the rows were read from the drive.
  int ReadCount() const { return m_nReads; }

 private:
  CListCtrlUsabilityJog* m_list = nullptr;
  int m_nReads = 0;
};
