// The jog page's operations that stand beside its own flow: the downloads of
// its rows, the checks of the drive's run and state words, the single writes
// of the enable and jog words, and the data-service override.
#include "linkhub/datasrvbase.h"
#include "usability/listctrlusabilityjog.h"
#include "usability/usabilityjog.h"

namespace {

// Texts of the page's messages (TextBank).
constexpr int kTextJogRowsNotWritten = 10062;
constexpr int kTextRunRowsNotWritten = 10063;
constexpr int kTextNotEnabled = 10037;
constexpr int kTextEnableFailed = 10038;
constexpr int kTextEnableBusy = 10066;
constexpr int kTextRunWordNotRead = 10065;
constexpr int kTextStateNotRead = 10069;
constexpr int kTextEnableNotCleared = 10068;
constexpr int kCaptionHint = 10021;
constexpr int kCaptionFault = 10018;

}  // namespace

// Sends the rows in the order given and stops at the first one that fails, so the rows before it
// stay written and the rows after it are not sent. A null list fails on the first row. Either way
// the caller's text is shown once.
bool CUsabilityJog::WriteRows(const CListCtrlUsabilityJog* list, const std::vector<std::pair<int, const char*>>& rows,
                              int failureText) {
  for (const auto& [row, key] : rows) {
    if (!list || Write(key, list->CellText(row, CListCtrlUsabilityJog::kValue).toInt()) != 0) {
      Box(failureText, 0);
      return false;
    }
  }
  return true;
}

// Row 1 is the acceleration time that the jog button also takes from its list by row number
// (kDecelRow), so moving that row means changing both places.
bool CUsabilityJog::DownloadJogRunParameter() {
  return WriteRows(m_jogList, {{0, "JOG_24"}, {1, "JOG_25"}}, kTextJogRowsNotWritten);
}

// The pairs stand in sending order, not list order: rows 1 and 2 go out before row 0. If JOG_26
// fails, JOG_31 and JOG_32 are already written and JOG_27 to JOG_30 are not.
bool CUsabilityJog::DownloadLocationParameter() {
  return WriteRows(
      m_runList,
      {{1, "JOG_31"}, {2, "JOG_32"}, {0, "JOG_26"}, {3, "JOG_27"}, {4, "JOG_28"}, {5, "JOG_29"}, {6, "JOG_30"}},
      kTextRunRowsNotWritten);
}

bool CUsabilityJog::DownloadALLParameter() {
  // Both downloads run before the results are combined. With the calls inside the && a failed
  // location download would skip the jog rows. If both fail, two messages appear.
  const bool location = DownloadLocationParameter();
  const bool jog = DownloadJogRunParameter();
  return location && jog;
}

int CUsabilityJog::CheckH2F50() {
  int v = 0;
  if (Read("JOG_16", &v) != 0) {
    Box(kTextRunWordNotRead, kCaptionFault);
    return 0;
  }
  switch (v) {
    case 1: return 1;
    case 0: Box(kTextNotEnabled, kCaptionHint); return 0;
    case 2: Box(kTextEnableBusy, kCaptionFault); return 0;
    case 3: Box(kTextEnableFailed, kCaptionHint); return 0;
    default: return 0;  // an unknown state: no message
  }
}

int CUsabilityJog::Check2F28() {
  int v = 0;
  if (Read("JOG_22", &v) != 0) {
    Box(kTextStateNotRead, kCaptionFault);
    return 0;
  }
  // A negative value becomes a large unsigned one here, so the range test turns it away together
  // with anything wider than 16 bits, without a message.
  const auto word = static_cast<unsigned>(v);
  if (word > 0xFFFF) return 0;
  // Only the top two bits decide: 0x4000 and 0x7FFF both give 1, while 0xC000 gives 3. The lower
  // 14 bits are ignored.
  switch ((word >> 14) & 0x3) {
    case 0x1: return 1;  // bit 15 clear, bit 14 set
    case 0x0: Box(kTextNotEnabled, kCaptionHint); return 0;
    case 0x3: Box(kTextEnableFailed, kCaptionHint); return 0;
    case 0x2: Box(kTextEnableBusy, kCaptionFault); return 0;
    default: return 0;
  }
}

bool CUsabilityJog::ClearH2F28() { return Write("JOG_22", 0) == 0; }
bool CUsabilityJog::Start_H2F08() { return Write("JOG_11", 1) == 0; }
bool CUsabilityJog::H2F12_Zero() { return Write("JOG_19", 0) == 0; }
bool CUsabilityJog::H2F12_ONE() { return Write("JOG_19", 1) == 0; }

bool CUsabilityJog::Clear2F08() {
  if (Write("JOG_11", 0) == 0) return true;
  Box(kTextEnableNotCleared, 0);
  return false;
}

void CUsabilityJog::SetPrtcSvr(CDataSrvBase* srv) { srvOverride_ = srv; }

// Passing true forgets both limits; passing false changes nothing and does not set them.
void CUsabilityJog::PostionInforUseable(bool useable) {
  if (!useable) return;
  m_bPlusLimitSet = false;
  m_bNegativeLimitSet = false;
}
