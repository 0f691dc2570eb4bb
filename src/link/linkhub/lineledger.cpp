// CLineLedger: what one line has shown and still owes.
#include "linkhub/lineledger.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "linkhub/prtcbase.h"

namespace {

bool SameBytes(const std::vector<BYTE>& a, const BYTE* b, int length) {
  return static_cast<int>(a.size()) == length && std::equal(a.begin(), a.end(), b);
}

bool SameRequest(const _AppBuf& a, const _AppBuf& b) {
  return a.length == b.length && std::equal(a.data, a.data + a.length, b.data);
}

// `n` bytes as a frame (at most a frame's size; none for n <= 0).
_AppBuf FrameOf(const BYTE* bytes, int n) {
  _AppBuf frame;
  frame.length = std::clamp(n, 0, kAppBufSize);
  std::copy_n(bytes, frame.length, frame.data);
  return frame;
}

// The `n` bytes of `bytes` from `at` as a frame.
_AppBuf FrameAt(const std::vector<BYTE>& bytes, std::size_t at, std::size_t n) {
  return FrameOf(bytes.data() + at, static_cast<int>(n));
}

// The lengths a Modbus reply announces: an exception's, a read's by its byte
// count, a write's echo (0: none, or not known yet).
std::size_t AnnouncedLength(const std::vector<BYTE>& bytes, std::size_t at) {
  if (at + 3 > bytes.size()) return 0;
  const BYTE function = bytes[at + 1];
  if (function & 0x80) return kModbusErrorReplyLen;
  if (function == 0x03 || function == 0x04) return static_cast<std::size_t>(bytes[at + 2]) + 5;
  if (function == 0x06 || function == 0x10) return 8;
  return 0;
}

}  // namespace

// ---- the frames among the bytes the line brings ------------------------------------

bool CLineLedger::IsExceptionReplyTo(const _AppBuf& request, const BYTE* bytes, int n) {
  if (request.length < 2 || n < kModbusErrorReplyLen) return false;
  if (bytes[0] != request.data[0] || bytes[1] != static_cast<BYTE>(request.data[1] | 0x80)) return false;
  return CPrtcBase::HasValidCrc(FrameOf(bytes, kModbusErrorReplyLen));
}

CLineLedger::ReplyAt CLineLedger::FindReply(CPrtcBase& prtc, const _AppBuf& request, int want, const BYTE* bytes, int n,
                                            bool frontUnchecked, const std::function<bool(const _AppBuf&)>& isOwedEcho,
                                            const std::function<int(const BYTE*, int)>& streamAt) {
  int streamComing = -1;  // where a stream's frame that has not come whole may begin
  const auto keep = [&](int at) { return ReplyAt{streamComing >= 0 ? std::min(streamComing, at) : at, 0}; };
  for (int at = 0; at < n; ++at) {
    const int left = n - at;
    if (streamAt && streamComing < 0) {
      const int frame = streamAt(bytes + at, left);
      if (frame > 0) return {at, frame, false, false, true};
      if (frame < 0) streamComing = at;
    }
    if (IsExceptionReplyTo(request, bytes + at, left)) return {at, kModbusErrorReplyLen};
    if (left >= want) {
      const _AppBuf frame = FrameOf(bytes + at, want);
      if (prtc.MatchReply(request, frame) && ((at == 0 && frontUnchecked) || CPrtcBase::HasValidCrc(frame)))
        return {at, want};
      if (CPrtcBase::HasValidCrc(frame)) {
        if (isOwedEcho(frame)) return {at, want, false, true};
        return {at, want, true};
      }
      continue;
    }
    // Too short yet: only a start of the request's station may grow into it.
    if (request.length > 0 && bytes[at] == request.data[0]) return keep(at);
  }
  return keep(n);
}

std::size_t CLineLedger::OtherAnswerIn(CPrtcBase& prtc, const _AppBuf& request, const std::vector<BYTE>& bytes,
                                       const BYTE* reply, int length, bool* sameSeen) {
  const auto n = static_cast<std::size_t>(std::max(length, 0));
  for (std::size_t at = 0; n > 0 && at + n <= bytes.size(); ++at) {
    const _AppBuf candidate = FrameAt(bytes, at, n);
    if (!CPrtcBase::HasValidCrc(candidate) || !prtc.MatchReply(request, candidate)) continue;
    if (!std::equal(reply, reply + n, candidate.data)) return at;
    if (sameSeen) *sameSeen = true;
    at += n - 1;
  }
  return std::string::npos;
}

bool CLineLedger::OnlyCopiesOf(const _AppBuf& frame, const std::vector<BYTE>& bytes) {
  const auto n = static_cast<std::size_t>(std::max(frame.length, 0));
  for (std::size_t at = 0; at < bytes.size();) {
    if (n == 0 || at + n > bytes.size() ||
        !std::equal(frame.data, frame.data + n, bytes.begin() + static_cast<std::ptrdiff_t>(at)))
      return false;
    at += n;
  }
  return true;
}

// ---- judging a reply ---------------------------------------------------------------

bool CLineLedger::SoonerThan(std::chrono::microseconds latency, std::chrono::microseconds repeated) {
  // By a fifth of the earlier reply's time and kSoonerMarginMs at least.
  return latency.count() >= 0 && repeated.count() > 0 && latency * 5 < repeated * 4 &&
         repeated - latency >= std::chrono::milliseconds(kSoonerMarginMs);
}

CLineLedger::Verdict CLineLedger::Judge(CPrtcBase& prtc, const Candidate& c) {
  Verdict v;
  const _AppBuf& request = *c.request;
  const Repeats repeats = RepeatsOf(request.data, request.length, c.reply, c.length, c.copyWindow, c.now);
  v.copiesSeen = Distrusted(c.now, c.trustAfter, &v.cleanAgain);
  bool doubtful = v.copiesSeen ? repeats.other : MayBeCopy(repeats, c.arrived);
  // A reply that repeats a late answer kept for another request, within the
  // time its copies take (two, each within the copy gap), may be one of them:
  // a confirmation sent at once could meet the next.
  const bool repeatsLate = repeats.other && repeats.late &&
                           c.arrived - repeats.arrived <= 2 * std::chrono::milliseconds(kCopyGapMs + kRepeatMarginMs);
  if (repeatsLate) doubtful = true;
  if (c.confirmable) {
    // A request that went unanswered may still bring its answer, of this
    // reply's shape: the read is confirmed once that answer can no longer
    // come.
    v.unansweredUntil = UnansweredOfShape(prtc, request, c.reply, c.length, c.arrived);
    if (v.unansweredUntil != TimePoint{}) doubtful = true;
    // The first read answered after a reply owed failed to come: the frame
    // may be that reply, come later still, of this read's shape.
    v.owedMissed = TakeOwedMissed(prtc, c.reply, c.length);
    if (v.owedMissed > 0) doubtful = true;
  }
  // A reply that repeats the last answer of this very request, and came
  // sooner after it than any answer of it lately, may be that answer's copy:
  // the value is the register's either way, but this request's own answer
  // may still come, with its copies, and meet a read of another register.
  // A reply that repeats it then is confirmed the careful way.
  v.mayBeCopy = !doubtful && repeats.ownSince && SoonerThan(c.latency, LeastLatencyOf(request, c.copyWindow, c.now));
  const bool repeatsCopy = doubtful && repeats.other && repeats.mayBeCopy;
  if (c.wire.count() >= 0) {
    // (The wire time counts 11 bits a character; a line of 10 still takes
    // more than 0.6 of it.)
    if (Paced() && c.latency * 10 < c.wire * 6) {
      v.tooSoon = true;
      if (c.timingDoubts) doubtful = true;
    } else if (!doubtful) {
      LearnPacing(c.latency, c.wire);
    }
  } else {
    v.lookAfter = repeats.any;
  }
  if (doubtful) {
    if (c.confirmable) {
      v.inDoubt = true;
      v.lookAfter = false;  // not kept until it is confirmed
      v.latency = c.latency;
      if (SoonerThan(c.latency, repeats.latency)) v.soonerThan = repeats.latency;
      v.repeatsLate = repeatsLate || repeatsCopy;
      return v;
    }
    v.lookAfter = true;
  }
  Remember(request.data, request.length, c.reply, c.length, c.copyWindow, c.now, c.arrived, c.latency, true,
           v.mayBeCopy);
  return v;
}

// ---- the replies taken ---------------------------------------------------------

void CLineLedger::Remember(const BYTE* request, int requestLength, const BYTE* reply, int length,
                           std::chrono::milliseconds window, TimePoint now, TimePoint arrived,
                           std::chrono::microseconds latency, bool judged, bool mayBeCopy) {
  if (length <= 0) return;
  while (!recent_.empty() && (now - recent_.front().at > window || recent_.size() >= kRecentReplies))
    recent_.pop_front();
  Taken t;
  t.seq = ++kept_;
  t.at = now;
  t.arrived = arrived;
  if (request && requestLength > 0) t.request.assign(request, request + requestLength);
  t.bytes.assign(reply, reply + length);
  t.latency = latency;
  t.judged = judged;
  t.mayBeCopy = mayBeCopy;
  recent_.push_back(std::move(t));
}

CLineLedger::Repeats CLineLedger::RepeatsOf(const BYTE* request, int requestLength, const BYTE* reply, int length,
                                            std::chrono::milliseconds window, TimePoint now,
                                            TimePoint unknownPassedFrom) const {
  Repeats r;
  if (length <= 0) return r;
  const auto since = now - window;
  for (auto t = recent_.rbegin(); t != recent_.rend() && t->at >= since; ++t) {
    if (!SameBytes(t->bytes, reply, length)) continue;
    if (t->request.empty() && t->arrived >= unknownPassedFrom) continue;
    r.any = true;
    // A late answer kept for its request may have answered another one: it
    // shields no reply that repeats it.
    const bool own = t->judged && !t->request.empty() && SameBytes(t->request, request, requestLength);
    if (own && !r.other) r.ownSince = true;
    if (!own) {
      r.other = true;
      r.previous = t == recent_.rbegin();
      r.latency = t->latency;
      r.arrived = t->arrived;
      r.late = !t->judged;
      r.mayBeCopy = t->mayBeCopy;
      break;
    }
  }
  return r;
}

std::chrono::microseconds CLineLedger::LeastLatencyOf(const _AppBuf& request, std::chrono::milliseconds window,
                                                      TimePoint now) const {
  // A stall of the machine only makes a reply look later.
  std::chrono::microseconds least(-1);
  const auto since = now - window;
  for (auto t = recent_.rbegin(); t != recent_.rend() && t->at >= since; ++t) {
    if (!t->judged || t->mayBeCopy || t->latency.count() < 0 || !SameBytes(t->request, request.data, request.length))
      continue;
    if (least.count() < 0 || t->latency < least) least = t->latency;
  }
  return least;
}

bool CLineLedger::MayBeCopy(const Repeats& repeats, TimePoint arrived) {
  // Both are timed by their arrival, so that a stall of the reading thread
  // never hides a copy. (A register polled again with the value it was last
  // read with, equal to another register's, is not asked twice each time:
  // should the reply be a copy after all, the answer it displaced meets the
  // next request, and is in doubt there as a repeat of this one.)
  const auto gap = std::chrono::milliseconds(kCopyGapMs + kRepeatMarginMs);
  return repeats.previous || (repeats.other && !repeats.ownSince && arrived - repeats.arrived <= gap);
}

bool CLineLedger::HoldsRecentReply(const std::vector<BYTE>& bytes) const {
  for (const Taken& t : recent_) {
    if (!t.bytes.empty() && std::search(bytes.begin(), bytes.end(), t.bytes.begin(), t.bytes.end()) != bytes.end())
      return true;
  }
  return false;
}

bool CLineLedger::RepeatsRecentReply(const _AppBuf& frame, TimePoint arrived, std::chrono::milliseconds window) {
  // A copy of it, or an honest answer of equal bytes, which cannot be told
  // apart. Either way those bytes came off the line again at `arrived`: a
  // copy of this frame may follow within the copy gap of it, and is told by
  // that later arrival.
  bool repeats = false;
  for (Taken& t : recent_) {
    if (arrived - t.arrived <= window && SameBytes(t.bytes, frame.data, frame.length)) {
      repeats = true;
      t.arrived = std::max(t.arrived, arrived);
    }
  }
  return repeats;
}

// ---- bytes nobody asked for --------------------------------------------------------

bool CLineLedger::OnlyOthersTakenSince(const Mark& mark, CPrtcBase& prtc, const _AppBuf& request,
                                       TimePoint last) const {
  if (dropped_ != mark.dropped) return false;
  std::vector<const Taken*> since;
  for (const Taken& t : recent_)
    if (t.seq > mark.kept) since.push_back(&t);
  if (since.size() != kept_ - mark.kept) return false;  // some were forgotten
  if (since.empty() || since.back()->arrived != last) return false;
  for (const Taken* t : since) {
    if (!t->judged || prtc.MatchReply(request, FrameAt(t->bytes, 0, t->bytes.size()))) return false;
  }
  return true;
}

// ---- copies and trust ----------------------------------------------------------------

bool CLineLedger::NoteCopy(TimePoint now) {
  const bool newly = !distrusted_;
  distrusted_ = true;
  lastCopy_ = now;
  return newly;
}

bool CLineLedger::Distrusted(TimePoint now, std::chrono::milliseconds trustAfter, bool* cleanAgain) {
  if (cleanAgain) *cleanAgain = false;
  if (!distrusted_) return false;
  if (now - lastCopy_ < trustAfter) return true;
  distrusted_ = false;
  if (cleanAgain) *cleanAgain = true;
  return false;
}

// ---- pacing ----------------------------------------------------------------------

void CLineLedger::LearnPacing(std::chrono::microseconds latency, std::chrono::microseconds wire) {
  // A pseudo-terminal without pacing brings replies sooner than the wire could.
  if (latency * 2 < wire) unpaced_ = true;
  else if (latency * 5 >= wire * 4) ++pacedReplies_;
}

// ---- requests that went unanswered ------------------------------------------------------

void CLineLedger::NoteUnanswered(const _AppBuf& request, int length, TimePoint writtenAt,
                                 std::chrono::milliseconds timeout, TimePoint now) {
  if (request.length <= 0 || length <= 0) return;
  while (!unanswered_.empty() && (unanswered_.front().until <= now || unanswered_.size() >= kUnansweredKept))
    unanswered_.pop_front();
  unanswered_.push_back(
      {request, std::min(length, kAppBufSize), writtenAt + 2 * timeout + std::chrono::milliseconds(kRepeatMarginMs)});
}

void CLineLedger::CarryUnanswered(const _AppBuf& request, TimePoint writtenAt, std::chrono::milliseconds timeout,
                                  TimePoint arrived, TimePoint now) {
  // The reply taken may be the earlier request's late answer, and this
  // request's own still to come.
  const auto same = std::find_if(unanswered_.begin(), unanswered_.end(), [&](const Unanswered& u) {
    return u.until >= arrived && SameRequest(u.request, request);
  });
  if (same == unanswered_.end()) return;
  const int length = same->length;
  unanswered_.erase(same);
  NoteUnanswered(request, length, writtenAt, timeout, now);
}

CLineLedger::TimePoint CLineLedger::UnansweredOfShape(CPrtcBase& prtc, const _AppBuf& request, const BYTE* reply,
                                                      int length, TimePoint arrived) const {
  TimePoint latest{};
  if (length <= 0) return latest;
  const _AppBuf frame = FrameOf(reply, length);
  for (const Unanswered& u : unanswered_) {
    // The same request asked again is answered with the same register's value.
    if (u.until < arrived || SameRequest(u.request, request) || !prtc.MatchReply(u.request, frame)) continue;
    latest = std::max(latest, u.until);
  }
  return latest;
}

void CLineLedger::OweCopiesOfSpoilt(TimePoint arrived) {
  // One of the answers owed may have come spoilt among those bytes, never
  // to be known, and its copies are still to come.
  const auto copiesPass = arrived + 2 * std::chrono::milliseconds(kCopyGapMs + kRepeatMarginMs);
  for (Unanswered& u : unanswered_)
    if (u.until >= arrived) u.until = std::max(u.until, copiesPass);
}

int CLineLedger::CountLateAnswers(CPrtcBase& prtc, const std::vector<BYTE>& bytes, TimePoint arrived, TimePoint now,
                                  std::chrono::milliseconds repeatWindow, std::chrono::milliseconds copyWindow) {
  // The requests owed when the bytes came: a late answer taken leaves the
  // others as they were.
  const std::vector<Unanswered> owed(unanswered_.begin(), unanswered_.end());
  int answers = 0;
  std::size_t spoilt = 0;  // bytes no frame could be made of
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t taken = 0;
    for (const Unanswered& u : owed) {
      const auto n = static_cast<std::size_t>(u.length);
      if (u.until < arrived || at + n > bytes.size()) continue;
      const _AppBuf frame = FrameAt(bytes, at, n);
      if (!CPrtcBase::HasValidCrc(frame) || !prtc.MatchReply(u.request, frame)) continue;
      taken = n;
      // Copies of replies, and answers of equal bytes, are not counted: they
      // may have answered nothing of what is owed.
      if (RepeatsRecentReply(frame, arrived, repeatWindow)) break;
      // A drive answers in turn: the frame is the answer of the oldest
      // request of its shape still owed.
      const auto oldest = std::find_if(unanswered_.begin(), unanswered_.end(), [&](const Unanswered& v) {
        return v.until >= arrived && v.length == frame.length && prtc.MatchReply(v.request, frame);
      });
      if (oldest == unanswered_.end()) break;
      const _AppBuf answered = oldest->request;
      unanswered_.erase(oldest);
      Remember(answered.data, answered.length, frame.data, frame.length, copyWindow, now, arrived,
               std::chrono::microseconds(-1), false);
      ++answers;
      break;
    }
    if (taken == 0) taken = KeepUnknownFrame(bytes, at, arrived, now, repeatWindow, copyWindow);
    if (taken == 0) ++spoilt;
    at += taken > 0 ? taken : 1;
  }
  if (spoilt > 0) OweCopiesOfSpoilt(arrived);
  return answers;
}

std::size_t CLineLedger::KeepUnknownFrame(const std::vector<BYTE>& bytes, std::size_t at, TimePoint arrived,
                                          TimePoint now, std::chrono::milliseconds repeatWindow,
                                          std::chrono::milliseconds copyWindow) {
  const std::size_t n = AnnouncedLength(bytes, at);
  if (n == 0 || n > static_cast<std::size_t>(kAppBufSize) || at + n > bytes.size()) return 0;
  const _AppBuf frame = FrameAt(bytes, at, n);
  if (!CPrtcBase::HasValidCrc(frame)) return 0;
  // A frame that answered something the line no longer owes (a reply
  // passed over while a read waited out the copies, another station's):
  // kept as the answer of no request, so that a copy of it that meets a
  // later request is in doubt.
  if (!RepeatsRecentReply(frame, arrived, repeatWindow))
    Remember(nullptr, 0, frame.data, frame.length, copyWindow, now, arrived, std::chrono::microseconds(-1), false);
  return n;
}

void CLineLedger::RememberLateAnswer(CPrtcBase& prtc, const _AppBuf& request, int length,
                                     const std::vector<BYTE>& bytes, TimePoint now, TimePoint arrived,
                                     std::chrono::milliseconds copyWindow) {
  // Copies of it may follow and meet later requests of its shape: it is
  // kept as the answer of its request, as if taken, so that they are told.
  if (request.length <= 0 || length <= 0) return;
  const auto n = static_cast<std::size_t>(length);
  for (std::size_t at = 0; at + n <= bytes.size(); ++at) {
    const _AppBuf frame = FrameAt(bytes, at, n);
    if (!CPrtcBase::HasValidCrc(frame) || !prtc.MatchReply(request, frame)) continue;
    Remember(request.data, request.length, frame.data, frame.length, copyWindow, now, arrived,
             std::chrono::microseconds(-1), false);
    at += n - 1;
  }
}

// ---- the reply a given-up exchange owes --------------------------------------------------

void CLineLedger::OweReply(TimePoint until, bool afterConfirmation, const _AppBuf* request, int replyLength) {
  // Two replies owed at once: which of them may still come is not known.
  const bool another =
      owed_.until != TimePoint{} && (owed_.request.length == 0 || !request || !SameRequest(*request, owed_.request));
  owed_.request = request && !another ? *request : _AppBuf{};
  owed_.length = request && !another ? std::min(replyLength, kAppBufSize) : 0;
  owed_.until = std::max(owed_.until, until);
  owed_.byConfirmation = owed_.byConfirmation || afterConfirmation;
}

void CLineLedger::MissOwed() {
  owedMissed_ = true;
  missedRequest_ = owed_.request;
  missedOfTwo_ = owedTwice_;
}

void CLineLedger::EndOwed(TimePoint until, bool came, bool waited) {
  if (owed_.until != until) return;  // owed anew meanwhile
  owed_.until = TimePoint{};
  if (!waited) {
    // Its time passed with nobody waiting: whether it came is not known.
    MissOwed();
  } else {
    owed_.byConfirmation = false;
    // An answer owed besides the one that came may come later still.
    if (!came || owedTwice_) MissOwed();
  }
  owedTwice_ = false;
}

int CLineLedger::TakeOwedMissed(CPrtcBase& prtc, const BYTE* reply, int length) {
  if (!owedMissed_) return 0;
  // A reply of another shape than the missing one's is no doubt; the note
  // stays for the read it may meet.
  if (missedRequest_.length > 0) {
    if (!prtc.MatchReply(missedRequest_, FrameOf(reply, length))) return 0;
  }
  owedMissed_ = false;
  return std::exchange(missedOfTwo_, false) ? 2 : 1;
}

// ---- echoes of writes sent without waiting ---------------------------------------------

void CLineLedger::OweEcho(const _AppBuf& request, int echoLength, TimePoint until, TimePoint now) {
  while (!owedEchoes_.empty() && (owedEchoes_.front().until <= now || owedEchoes_.size() >= kOwedEchoes))
    owedEchoes_.pop_front();
  owedEchoes_.push_back({until, request, std::min(echoLength, kAppBufSize)});
}

bool CLineLedger::IsOwedEcho(CPrtcBase& prtc, const _AppBuf& frame, TimePoint now) const {
  // A write sent again answers with the same bytes: an entry stays until its
  // time is up, so every copy of that echo is known for the write's.
  for (const Echo& e : owedEchoes_) {
    if (e.until > now && prtc.MatchReply(e.request, frame)) return true;
  }
  return false;
}

std::vector<BYTE> CLineLedger::WithoutOwedEchoes(CPrtcBase& prtc, const std::vector<BYTE>& bytes, TimePoint now) const {
  std::vector<Echo> owed;
  std::copy_if(owedEchoes_.begin(), owedEchoes_.end(), std::back_inserter(owed),
               [&](const Echo& e) { return e.until > now && e.length > 0; });
  if (owed.empty()) return bytes;
  std::vector<BYTE> rest;
  rest.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t echo = 0;
    for (const Echo& e : owed) {
      const auto n = static_cast<std::size_t>(e.length);
      if (at + n > bytes.size()) continue;
      const _AppBuf frame = FrameAt(bytes, at, n);
      if (CPrtcBase::HasValidCrc(frame) && prtc.MatchReply(e.request, frame)) {
        echo = n;
        break;
      }
    }
    if (echo > 0) {
      at += echo;
      continue;
    }
    rest.push_back(bytes[at++]);
  }
  return rest;
}

// ---- confirming a read ---------------------------------------------------------------

CReadConfirmation::CReadConfirmation(const CLineLedger::Verdict& doubt, std::chrono::milliseconds timeout)
    : timeout_(timeout),
      repeatedLatency_(doubt.soonerThan),
      firstLatency_(doubt.latency),
      sooner_(doubt.soonerThan.count() > 0),
      notBefore_(doubt.unansweredUntil) {
  const bool ofTwoMissed = doubt.owedMissed == 2;
  // Two answers were owed and not both came: the other, and its copies, may
  // meet a confirmation sent at once with this reply's bytes or another
  // register's. The read is confirmed once the line has fallen silent. So it
  // is when one answer owed failed to come: the reply may be that answer, or
  // the read's own, and a confirmation sent at once may meet its copy, the
  // confirmation's own answer then meeting the next read with its copy.
  careful_ = doubt.copiesSeen || doubt.owedMissed > 0 || doubt.repeatsLate || notBefore_ != CLineLedger::TimePoint{};
  // In doubt only for an answer still owed, on a line that has brought no
  // copy lately: once that answer can no longer come, the silence of the
  // longest copy gap will do.
  owedOnly_ = !doubt.copiesSeen && !ofTwoMissed && !doubt.repeatsLate;
  // Answers owed come up to twice their time-out after their requests: the
  // silence waited for then outlasts that too.
  if (owedOnly_) silence_ = std::chrono::milliseconds(CLineLedger::kCopyGapMs + CLineLedger::kRepeatMarginMs);
  else if (ofTwoMissed) silence_ = 2 * timeout_ + std::chrono::milliseconds(CLineLedger::kRepeatMarginMs);
}

CReadConfirmation::Step CReadConfirmation::OnAnswer(bool same, std::chrono::microseconds latency, bool afterDropped,
                                                    const std::function<bool()>& repeatsAnother) {
  if (careful_) return Step::Take;
  // Bytes the confirmation passed over before its answer may have been the
  // read's own answer, spoilt on its way: the two equal replies may both be
  // copies.
  if (same && afterDropped) {
    AskCarefully();
    return Step::AskAfterSpoiltBytes;
  }
  // The reply and its confirmation sent at once both repeat the reply taken
  // for another request, the reply sooner after its request than that reply
  // after its own, and the confirmation sooner too or later than the reply
  // (a drive answers one request alike each time, so the reply was then none
  // of its answers): they may be copies of it, each meeting its request
  // before a drive slower than the line's copies answered (the second, say,
  // as far after the first as the drive is late). The drive's own answers
  // would then still be on their way. Honest answers of an equal value that
  // only looked sooner, or whose confirmation a stall made look later, cost
  // that look.
  if (same && sooner_ &&
      (CLineLedger::SoonerThan(latency, repeatedLatency_) || CLineLedger::SoonerThan(firstLatency_, latency)))
    return Step::LookForDriveAnswers;
  // The confirmation sent at once met a copy of another reply as well (a
  // copy later than an exchange meets whatever request is out): it is no
  // answer either.
  if (!same && repeatsAnother()) {
    AskCarefully();
    return Step::AskAsItRepeatsAnother;
  }
  return Step::Take;
}

std::chrono::microseconds CReadConfirmation::LookFor() const {
  return std::min<std::chrono::microseconds>(2 * repeatedLatency_, timeout_);
}

void CReadConfirmation::AskCarefully() {
  careful_ = true;
  sooner_ = false;
}
