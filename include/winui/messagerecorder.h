// CMessageRecorder: sees every message that goes through PostMessage and
// SendMessage while it exists, in the order of the calls. Tests use it as the
// oracle of the messages windows exchange (the Windows counterpart is a
// message hook such as Spy++). One recorder at a time; thread-safe.
#pragma once

#include <QPointer>
#include <QWidget>
#include <mutex>
#include <vector>

#include "win/types.h"

struct tagRecordedMsg {
  QPointer<QWidget> target;         // the addressed window (null: posted without a window)
  QWidget* targetAtCall = nullptr;  // the address as it was at the call
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool sent = false;  // SendMessage (true) or PostMessage (false)
};

class CMessageRecorder {
 public:
  CMessageRecorder();
  ~CMessageRecorder();
  CMessageRecorder(const CMessageRecorder&) = delete;
  CMessageRecorder& operator=(const CMessageRecorder&) = delete;

  // Everything recorded so far.
  std::vector<tagRecordedMsg> All() const;
  // The recorded messages addressed to `target` (posted and sent).
  std::vector<tagRecordedMsg> To(const QWidget* target) const;
  // Only the message numbers addressed to `target`, posted ones only.
  std::vector<UINT> PostedTo(const QWidget* target) const;
  void Clear();

  // Called by the message functions.
  static void Record(const tagRecordedMsg& m);

 private:
  mutable std::mutex mutex_;
  std::vector<tagRecordedMsg> msgs_;
};
