// The drive side of a mapping page: reading and writing the two 16-bit
// words of a drive's PDO mapping entries through the device's data service,
// one module (drive) at a time, with the checks that keep the drive's other
// registers as they were.
//
//   pdokit::tagDriveAccess drive{srv, srvModuleId, moduleSet};
//   unsigned w1 = 0, w2 = 0;
//   int r = pdokit::ReadEntryWords(drive, entry, &w1, &w2, mayContinue);
//   CFunCode* mapped = pdokit::DecodedCode(w1, w2, *moduleSet->GetRPParamGrid());
//
//   std::vector<pdokit::tagEntryWrite> writes = ...;   // one per entry, its address
//   QStringList failed = pdokit::WriteEntries(drive, writes);
//
// Every word parameter is one register: a parameter that the module's
// definitions give 32 bits would be written over the register after it, so
// an entry naming one is refused. Calls are synchronous requests on the
// caller's thread (the mapping page runs them on its worker, so that its
// window never waits for a drive).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "paramcatalog/paramrecords.h"

class CDataSrvBase;
class CFunCode;
class CFunCodeInterface;

namespace pdokit {

constexpr unsigned kBusTimeoutMs = 200;  // one request to a drive of the bus
constexpr int kGroups = 4;               // receive PDO 1 and 2, transmit PDO 1 and 2
constexpr int kRows = 4;                 // entries of one PDO
constexpr int kSlots = 30;               // bus addresses 1 to 30

// Results of reading one entry (or one drive: the first that is not done).
enum EReadResult { kReadDone = 1, kReadStopped = 0, kReadFailed = -1, kReadUnusable = -2 };

// The module (drive) a page reads and writes.
struct tagDriveAccess {
  CDataSrvBase* srv = nullptr;
  int module = -1;                   // the data service's id of the module
  CFunCodeInterface* set = nullptr;  // the module's own parameter set
  unsigned timeoutMs = kBusTimeoutMs;
  bool Usable() const { return srv && module >= 0 && set; }
};

// The module's parameter of that number (a _PeerFun's mapCode or
// secondCode), when it is one 16-bit register; null otherwise.
CFunCode* WordCode(const CFunCodeInterface& set, const CFunCode* bare);

// Reads the entry's word 1 and word 2 from the drive. `mayContinue` (may be
// empty) is asked before each read and after the second: kReadStopped
// when it says no. kReadUnusable when the drive or a word parameter is not
// usable, kReadFailed when a read failed.
int ReadEntryWords(const tagDriveAccess& drive, const _PeerFun& entry, unsigned* word1, unsigned* word2,
                   const std::function<bool()>& mayContinue = {});

// The first code of `list` that the two words map; null when they map none
// (no mapping, words of another object, or an address the list lacks).
CFunCode* DecodedCode(unsigned word1, unsigned word2, const std::vector<CFunCode*>& list);

// One entry to write: its word parameters and the address it is to map (0:
// no mapping). `label` names the entry in what WriteEntries reports.
struct tagEntryWrite {
  const _PeerFun* entry = nullptr;
  unsigned address = 0;
  QString label;
};

// An entry the drive may hold half written: a word of it went out and the
// drive did not answer (a drive that takes a request may still have carried
// it out), or its earlier word 1 could not be put back after word 2 failed.
// Whether the drive holds the new word 1 with the old word 2 is known only
// once it answers again (CheckEntries).
struct tagEntryInDoubt {
  _PeerFun entry;        // its word parameters
  QString label;         // as in tagEntryWrite
  unsigned before1 = 0;  // word 1 as the drive held it before the write
  unsigned word1 = 0;    // the pair chosen
  unsigned word2 = 0;
};

// Why entries were not written: the drive gave no answer (the entries after
// the unanswered one are not tried: each would only wait out its time-out),
// it refused a word (an error reply), or the write was stopped (the entries
// not yet written, or not yet read back, are named). `inDoubt`: the entries
// among them that may be half written.
struct tagWriteOutcome {
  bool noAnswer = false;
  bool refused = false;
  bool stopped = false;
  std::vector<tagEntryInDoubt> inDoubt;
};

// Writes the entries in order: for each, word 1's present value is read, word
// 1 written, then word 2; when word 2 is refused, word 1 gets its old value
// back. An entry whose word went out unanswered, or whose word 1 could not
// be put back, is in doubt (outcome->inDoubt). Then every word that was
// written is read back and compared. Returns the
// labels of the entries whose words the drive does not hold as asked (empty:
// all written); nothing is tried for a drive that is not usable (every label).
// `outcome` (may be null) says why. `mayContinue` (may be empty) is asked
// before each entry, before its first write and before each read-back: when
// it says no, the write stops there (an entry is never left with word 1
// written alone). `progress` (may be empty) is told the steps done of all
// (one an entry, one a word read back).
QStringList WriteEntries(const tagDriveAccess& drive, const std::vector<tagEntryWrite>& writes,
                         tagWriteOutcome* outcome = nullptr, const std::function<bool()>& mayContinue = {},
                         const std::function<void(int done, int total)>& progress = {});

// What the drive holds of an entry in doubt, judged once it answers again.
enum class EEntryHeld {
  Chosen,    // both chosen words
  Earlier,   // its earlier word 1 (the write's first word was not taken)
  Restored,  // was half written; its earlier word 1 was put back
  Half,      // the chosen word 1 with another word 2: the earlier word 1 was refused
  Other,     // neither the earlier nor the chosen word 1 (changed meanwhile)
  Unread,    // the drive refused to be read
};
struct tagEntryHeld {
  QString label;
  EEntryHeld held = EEntryHeld::Unread;
  unsigned word1 = 0;  // as the drive holds them now (when read)
  unsigned word2 = 0;
};
enum ECheckResult { kCheckDone = 1, kCheckStopped = 0, kCheckNoAnswer = -1 };

// Reads the entries in doubt back, in order; one that holds the chosen word 1
// without the chosen word 2 gets its earlier word 1 back, and is read again.
// Each entry judged goes to `held`. kCheckNoAnswer when the drive did not
// answer (the entries not yet judged are to be checked again later; nothing
// more is asked), kCheckStopped when `mayContinue` (asked before each
// request) said no: the entry being judged is left unjudged.
int CheckEntries(const tagDriveAccess& drive, const std::vector<tagEntryInDoubt>& entries,
                 std::vector<tagEntryHeld>* held, const std::function<bool()>& mayContinue = {});

}  // namespace pdokit
