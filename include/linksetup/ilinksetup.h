// ILinkSetup: the shell's way to the project configuration dialog, to the
// link settings of the open industry and to the automatic search. Stateless:
// every operation reads the open project through CLogicManage and leaves its
// results there. The operations are virtual so that the shell's tests can put
// their own in place.
#pragma once

#include <QString>

#include "defstore/commaddress.h"

class QWidget;
struct _CommSelect_;

// The variants of the configuration dialog.
enum euConfigContentType : int {
  kConfigChoose = 0,  // search, open, new; cancel asks first
  kConfigSearchOrOpen = 1,
  kConfigOpen = 2,  // the open-project panel at once
};

// Results of the link settings besides the open result of the industry.
constexpr int kLinkSetupCancelled = 11;
constexpr int kLinkSetupNotClosed = 10;  // the running connection refused to close
constexpr int kLinkSetupNothing = -1;    // asked for nothing

class ILinkSetup {
 public:
  ILinkSetup() = default;
  virtual ~ILinkSetup() = default;

  // The configuration dialog; 1 when it ended with a project loaded, a device
  // added or a bus search done, else 0.
  virtual int ShowConfigPrjIFace(int type, QWidget* host, const QString& text);
  // The open industry's link: search and not dialog goes straight to the
  // search; dialog edits the link first (then searches, or reconnects).
  virtual int ShowConfigCommDlg(QWidget* host, int search, int dialog);
  // Edits the industry's link, reconnects and records it in the project file.
  virtual int ConfigCommInfo(QWidget* host);

 protected:
  int AutoSearch(QWidget* host, _Comm_Address_* address);
  // The serial or CAN dialog by the address's link type; 1 OK, 0 cancelled.
  int ConfigComm(QWidget* host, _Comm_Address_* address, const _CommSelect_* choices);
};
