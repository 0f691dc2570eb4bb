#include "pdokit/pdoaccess.h"

#include <optional>

#include "linkhub/datasrvbase.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "paramcatalog/pdomapping.h"

namespace pdokit {

namespace {

constexpr int kWordBits = 16;

bool Read(const tagDriveAccess& d, CFunCode* code) {
  return d.srv->ReadModuleFunCode(d.module, code, d.timeoutMs, true) == kSrvOk;
}

bool Unanswered(int result) { return result == kSrvNoReply || result == kSrvOffline; }

// A request of a write: its result noted in `outcome`.
int Noted(int result, tagWriteOutcome& outcome) {
  if (Unanswered(result)) outcome.noAnswer = true;
  else if (result == kSrvBadReply) outcome.refused = true;
  return result;
}

}  // namespace

CFunCode* WordCode(const CFunCodeInterface& set, const CFunCode* bare) {
  if (!bare) return nullptr;
  CFunCode* code = set.GetFunCodePtrByNum(bare->number);
  if (code && code->width != kWordBits) {
    CLog::Instance()->Error("映射字参数%s为%d位,不写入\n", code->number.toUtf8().constData(), code->width);
    return nullptr;
  }
  return code;
}

int ReadEntryWords(const tagDriveAccess& drive, const _PeerFun& entry, unsigned* word1, unsigned* word2,
                   const std::function<bool()>& mayContinue) {
  if (mayContinue && !mayContinue()) return kReadStopped;
  if (!drive.Usable()) return kReadUnusable;
  CFunCode* first = WordCode(*drive.set, entry.mapCode);
  if (!first) return kReadUnusable;
  if (!Read(drive, first)) return kReadFailed;
  CFunCode* second = WordCode(*drive.set, entry.secondCode);
  if (!second) return kReadUnusable;
  if (mayContinue && !mayContinue()) return kReadStopped;  // a stop waits for one request at most
  if (!Read(drive, second)) return kReadFailed;
  if (mayContinue && !mayContinue()) return kReadStopped;
  *word1 = first->GetCurValue() & pdo::kWordMask;
  *word2 = second->GetCurValue() & pdo::kWordMask;
  return kReadDone;
}

CFunCode* DecodedCode(unsigned word1, unsigned word2, const std::vector<CFunCode*>& list) {
  const std::optional<unsigned> address = pdo::DecodeEntry(word1, word2);
  if (!address || !pdo::IsMappableAddress(*address)) return nullptr;  // address 0 means no mapping
  for (CFunCode* code : list) {
    if (code && code->regAddr == *address) return code;
  }
  return nullptr;
}

QStringList WriteEntries(const tagDriveAccess& drive, const std::vector<tagEntryWrite>& writes,
                         tagWriteOutcome* outcome, const std::function<bool()>& mayContinue,
                         const std::function<void(int done, int total)>& progress) {
  tagWriteOutcome own;
  tagWriteOutcome& why = outcome ? *outcome : own;
  const auto read = [&](CFunCode* code) {
    return Noted(drive.srv->ReadModuleFunCode(drive.module, code, drive.timeoutMs, true), why) == kSrvOk;
  };
  const auto write = [&](CFunCode* code, unsigned value) {
    code->SetAmendValue(value);
    return Noted(drive.srv->WriteModuleFunCode(drive.module, code, drive.timeoutMs, true, true), why);
  };
  QStringList failed;
  const auto fail = [&failed](const QString& label) {
    if (!failed.contains(label)) failed << label;
  };
  if (!drive.Usable()) {
    for (const tagEntryWrite& w : writes) fail(w.label);
    return failed;
  }
  struct Written {
    CFunCode* code;
    unsigned value;
    QString label;
  };
  std::vector<Written> written;
  // Steps: one an entry, then one a word read back (two an entry written,
  // counted in full until the entries written are known).
  const int entries = static_cast<int>(writes.size());
  const auto tell = [&](int done, int total) {
    if (progress) progress(done, total);
  };
  const auto goOn = [&] {
    if (!why.stopped && mayContinue && !mayContinue()) why.stopped = true;
    return !why.stopped;
  };
  for (int k = 0; k < entries; ++k) {
    const tagEntryWrite& w = writes[static_cast<std::size_t>(k)];
    tell(k, 3 * entries);
    // A drive that gave no answer is asked nothing more, nor one whose write was stopped.
    if (why.noAnswer || !goOn()) {
      fail(w.label);
      continue;
    }
    CFunCode* first = w.entry ? WordCode(*drive.set, w.entry->mapCode) : nullptr;
    CFunCode* second = w.entry ? WordCode(*drive.set, w.entry->secondCode) : nullptr;
    if (!first || !second) {
      fail(w.label);
      continue;
    }
    const pdo::tagEntryWords words = pdo::EncodeEntry(w.address);
    if (!read(first)) {  // word 1's value before, to put back if word 2 fails
      fail(w.label);
      continue;
    }
    const unsigned before = first->GetCurValue();
    // A stop waits for one request at most: nothing of the entry is written yet.
    if (!goOn()) {
      fail(w.label);
      continue;
    }
    // From here on a word may go out: a drive that takes it without
    // answering may hold the entry half written, until it is read back.
    const auto doubt = [&] {
      why.inDoubt.push_back({*w.entry, w.label, before & pdo::kWordMask, words.word1, words.word2});
      fail(w.label);
    };
    const int r1 = write(first, words.word1);
    if (r1 != kSrvOk) {
      // Sent and unanswered: taken or not. Refused, or not sent (the module
      // offline): nothing of the entry was written.
      if (r1 == kSrvNoReply) doubt();
      else fail(w.label);
      continue;
    }
    const int r2 = write(second, words.word2);
    if (r2 != kSrvOk) {
      // Refused: word 1 gets its old value back. Unanswered: the drive is
      // asked nothing more now.
      if (Unanswered(r2) || write(first, before) != kSrvOk) {
        CLog::Instance()->Error("映射字%s未能恢复为0x%04X\n", first->number.toUtf8().constData(), before);
        doubt();
      } else {
        fail(w.label);
      }
      continue;
    }
    written.push_back({first, words.word1, w.label});
    written.push_back({second, words.word2, w.label});
  }
  // Every word as the drive holds it now (not asked of a drive that stopped
  // answering); a word not read back after a stop is not known to be held.
  const int total = entries + static_cast<int>(written.size());
  for (std::size_t k = 0; k < written.size(); ++k) {
    const Written& w = written[k];
    tell(entries + static_cast<int>(k), total);
    if (why.noAnswer) break;
    if (!goOn()) {
      fail(w.label);
      continue;
    }
    if (!read(w.code) || (w.code->GetCurValue() & pdo::kWordMask) != w.value) fail(w.label);
  }
  tell(total, total);
  return failed;
}

int CheckEntries(const tagDriveAccess& drive, const std::vector<tagEntryInDoubt>& entries,
                 std::vector<tagEntryHeld>* held, const std::function<bool()>& mayContinue) {
  if (!drive.Usable()) return kCheckNoAnswer;
  // A stop waits for one request at most: it is looked at before each.
  constexpr int kStopped = 1;
  const auto goOn = [&] { return !mayContinue || mayContinue(); };
  // 0 read, else the request's result (kStopped before it).
  const auto read = [&](CFunCode* code, unsigned* value) {
    if (!goOn()) return kStopped;
    const int r = drive.srv->ReadModuleFunCode(drive.module, code, drive.timeoutMs, true);
    if (r == kSrvOk) *value = code->GetCurValue() & pdo::kWordMask;
    return r;
  };
  for (const tagEntryInDoubt& e : entries) {
    if (!goOn()) return kCheckStopped;
    tagEntryHeld out;
    out.label = e.label;
    CFunCode* first = WordCode(*drive.set, e.entry.mapCode);
    CFunCode* second = WordCode(*drive.set, e.entry.secondCode);
    if (!first || !second) {
      if (held) held->push_back(out);
      continue;
    }
    int r = read(first, &out.word1);
    if (r == kSrvOk) r = read(second, &out.word2);
    if (r == kStopped) return kCheckStopped;
    if (Unanswered(r)) return kCheckNoAnswer;
    if (r != kSrvOk) {
      if (held) held->push_back(out);
      continue;
    }
    const bool chosen1 = out.word1 == e.word1;
    if (chosen1 && out.word2 == e.word2) {
      out.held = EEntryHeld::Chosen;
    } else if (out.word1 == e.before1) {
      out.held = EEntryHeld::Earlier;
    } else if (!chosen1) {
      out.held = EEntryHeld::Other;
    } else {
      // Half written: the earlier mapping comes back whole.
      if (!goOn()) return kCheckStopped;
      first->SetAmendValue(e.before1);
      r = drive.srv->WriteModuleFunCode(drive.module, first, drive.timeoutMs, true, true);
      if (Unanswered(r)) return kCheckNoAnswer;
      if (r == kSrvOk) r = read(first, &out.word1);
      if (r == kStopped) return kCheckStopped;
      if (Unanswered(r)) return kCheckNoAnswer;
      out.held = r == kSrvOk && out.word1 == e.before1 ? EEntryHeld::Restored : EEntryHeld::Half;
      if (out.held == EEntryHeld::Half)
        CLog::Instance()->Error("映射字%s未能恢复为0x%04X\n", first->number.toUtf8().constData(), e.before1);
    }
    if (held) held->push_back(out);
  }
  return kCheckDone;
}

}  // namespace pdokit
