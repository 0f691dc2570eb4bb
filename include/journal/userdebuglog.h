// CUserDebugLog: the session journal. Data services record what happened to
// the drives during a session (writes, reads, online and offline changes);
// the main window saves the journal when it closes.
//
// Records are kept in memory (the newest kMaxRecords; older ones are dropped
// and counted) and written by SaveUserLog() as a UTF-8 text file in the user's
// journal folder (win::UserFolder() + "journal/"), one record a line:
//   time <TAB> id <TAB> type <TAB> colour <TAB> text
// Types: 0 module write, 1 module read, 2 online/offline change or contiguous
// read; colour 0 success/online, 1 failure/offline; id is the module's bus id,
// -1 for a single drive. All operations are thread-safe. Records carry local
// time at the offset the session began with.
#pragma once

#include <QDateTime>
#include <QString>
#include <deque>
#include <mutex>
#include <vector>

#include "win/singleton.h"

struct tagUserLogRecord {
  QDateTime time;
  int id = -1;
  int type = 0;
  QString text;
  int colour = 0;
};

class CUserDebugLog : public CSingleton<CUserDebugLog> {
 public:
  static constexpr size_t kMaxRecords = 200000;

  CUserDebugLog();
  virtual ~CUserDebugLog();

  void AddUserLog(int id, int type, const QString& text, int colour);

  // Writes the journal for the named project (an empty or unusable name
  // saves as "session"). Returns the file written, empty on failure; an
  // existing journal file is never half-overwritten.
  QString SaveUserLog(const QString& projectName);

  std::vector<tagUserLogRecord> Records() const;
  size_t DroppedCount() const;
  void Clear();
  // Where journals are saved (default: the user folder's "journal/").
  void SetFolder(const QString& folder);

 private:
  // The local time's offset from UTC, read once when the journal is made:
  // records are stamped without reading the time zone again, which glibc
  // does without a lock the data services' threads could see.
  const int utcOffsetSeconds_;
  mutable std::mutex mutex_;
  std::deque<tagUserLogRecord> records_;
  size_t dropped_ = 0;
  QString folder_;
};
