// Test helpers: a piece of a test run in a child process of its own, for what
// a test cannot do to itself: bound its memory, bound the size of the files
// it writes, or be killed in the middle of a save.
//
//   // "this file is refused within 256 MB"
//   const zelktest::ChildResult r = zelktest::RunWithinMemory(256 << 20, [&] {
//     return ReadWorkbookFile(path, &book, &error) ? 1 : 0;
//   });
//   EXPECT_EQ(r.status, zelktest::ChildResult::kExited);
//   EXPECT_EQ(r.code, 0);
//
// The body's return value (0..255) is the child's exit code; a thrown
// exception (an allocation beyond the bound) ends it with 253. A child that
// runs past `hangSeconds` is killed (a guard against a hang, not a timing).
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>

namespace zelktest {

// The address-space bound cannot apply under the address and thread
// sanitizers, which reserve terabytes of shadow memory: there the child runs
// without it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kMemoryLimitApplies = false;
#else
inline constexpr bool kMemoryLimitApplies = true;
#endif

struct ChildResult {
  enum Status { kExited, kSignalled, kHung, kNoChild };
  Status status = kNoChild;
  int code = -1;  // the exit code, or the signal
};

// Starts `body` in a child process (after `prepare`, which runs in the child
// first) and returns at once; the child's id, or -1.
inline pid_t StartChild(const std::function<int()>& body, const std::function<bool()>& prepare = {}) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (prepare && !prepare()) ::_exit(254);
  int code = 255;
  try {
    code = body();
  } catch (...) {
    code = 253;
  }
  ::_exit(code & 0xFF);
}

// Waits for a child started by StartChild to end (killing it after `hangSeconds`).
inline ChildResult WaitForChild(pid_t pid, int hangSeconds = 120) {
  if (pid < 0) return {};
  // Through a process descriptor, with the hang guard as the poll's bound.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    const int ready = ::poll(&p, 1, hangSeconds * 1000);
    ::close(pidfd);
    if (ready == 0) {
      ::kill(pid, SIGKILL);
      int ignored = 0;
      ::waitpid(pid, &ignored, 0);
      return {ChildResult::kHung, -1};
    }
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return {};
  if (WIFEXITED(status)) return {ChildResult::kExited, WEXITSTATUS(status)};
  if (WIFSIGNALED(status)) return {ChildResult::kSignalled, WTERMSIG(status)};
  return {};
}

inline ChildResult RunInChild(const std::function<int()>& body, const std::function<bool()>& prepare = {},
                              int hangSeconds = 120) {
  return WaitForChild(StartChild(body, prepare), hangSeconds);
}

// The address space this process maps now, in bytes.
inline std::int64_t MappedBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long long pages = 0;
  const int got = std::fscanf(f, "%lld", &pages);
  std::fclose(f);
  return got == 1 ? pages * static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// Runs `body` in a child whose memory may grow by at most `bytes` over what
// it maps when it starts (an address-space limit, RLIMIT_AS).
inline ChildResult RunWithinMemory(std::int64_t bytes, const std::function<int()>& body, int hangSeconds = 120) {
  return RunInChild(
      body,
      [bytes] {
        if (!kMemoryLimitApplies) return true;
        const rlim_t limit = static_cast<rlim_t>(MappedBytes() + bytes);
        const rlimit r{limit, limit};
        return ::setrlimit(RLIMIT_AS, &r) == 0;
      },
      hangSeconds);
}

// Runs `body` in a child that cannot make a file larger than `bytes`
// (RLIMIT_FSIZE): a write beyond it fails as on a full disk.
inline ChildResult RunWithFileSizeLimit(std::int64_t bytes, const std::function<int()>& body, int hangSeconds = 120) {
  return RunInChild(
      body,
      [bytes] {
        ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        const rlimit r{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        return ::setrlimit(RLIMIT_FSIZE, &r) == 0;
      },
      hangSeconds);
}

}  // namespace zelktest
