// A capture of ScopeGang on its current module, checked against the module's
// simulated recording oscilloscope: channel 1 records variable 12, channels 2
// to 4 variable 0, the fault trigger ends the recording, and the curve holds
// every word the module recorded, by number. The other modules' recordings
// are left alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drivesim/recordingscope.h"
#include "scopebase/trigupload.h"
#include "scopegang/scopegangwnd.h"
#include "shellfixture.h"
#include "simclient.h"

namespace shelltest {

// `scopes` holds every module's recording oscilloscope, `recording` the index
// of the current module's.
inline void ExpectGangCapture(CScopeGangWnd* wnd, const std::vector<std::unique_ptr<drivesim::CRecordingScope>>& scopes,
                              std::size_t recording) {
  ASSERT_NE(wnd, nullptr);
  ASSERT_LT(recording, scopes.size());
  CPropGrid* grid = wnd->Selection()->Grid();
  CPropItem* channels = grid->TopGroups()[1];
  for (const tagChannelPar& p : wnd->List()) {
    if (p.id == 12) grid->Choose(grid->Find(channels, "1"), CGangSelDlg::EntryText(p));
    if (p.id == 0) {
      for (const char* k : {"2", "3", "4"}) grid->Choose(grid->Find(channels, k), CGangSelDlg::EntryText(p));
    }
  }
  wnd->Trig()[TRIG_SETTINGS::OBJECT_A] = kFaultTriggerObject;
  wnd->StartCapture(CScopeGangWnd::MODE_CAPTURE);
  ASSERT_TRUE(wnd->IsRunning());
  drivesim::CRecordingScope& scope = *scopes[recording];
  ASSERT_TRUE(WaitFor([&] { return scope.Armed(); }, simclient::kWaitMs));
  scope.Fault(3);
  ASSERT_TRUE(WaitFor([&] { return !wnd->IsRunning(); }, simclient::kWaitMs));
  const std::vector<WORD> words = scope.Words();
  ASSERT_FALSE(words.empty());
  ASSERT_EQ(wnd->Graph()->GetCurDataLen(), static_cast<int>(words.size()));
  for (std::size_t r = 0; r < words.size(); ++r) {
    ASSERT_EQ(wnd->Slots()[0].curve->GetData()[r], static_cast<float>(words[r])) << r;
  }
  for (std::size_t s = 0; s < scopes.size(); ++s) {
    if (s != recording) {
      EXPECT_EQ(scopes[s]->FrameRequests(), 0) << "module " << s << " recorded nothing";
    }
  }
}

}  // namespace shelltest
