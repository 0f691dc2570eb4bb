/*
 * Sends the log to the null device at dump level, and aborts the process when a check fails.
 */
#include "fuzzsupport.h"

#include <cstdio>
#include <cstdlib>

#include "log/log.h"

void FuzzQuietLog() {
  CLog* log = CLog::Instance();
  log->SetLogFilePath("/dev/null");
  log->SetLevel(CLog::LevelDump);
  log->SetEcho(false);
}

void FuzzCheck(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}
