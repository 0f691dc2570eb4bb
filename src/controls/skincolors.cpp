/*
 * An indexed table of skin colours, plus one shared variant that differs from it in entries 0 and
 * 1.
 */
#include "zelkcontrols/skincolors.h"

// Values are COLORREF, blue first: 0xC56B1F is RGB (31, 107, 197). Positions are the indices
// callers pass to Get, so inserting an entry shifts the meaning of those after it.
CSkinColors::CSkinColors()
    : m_clr{0xFFFFFF, 0xFFFFFF, 0xC56B1F, 0xC56B1F, 0xD4892E, 0xC56B1F, 0xD4892E, 0xC56B1F,  // 0 .. 7
            0xE5C8B6, 0xC9AFA1, 0xC56B1F, 0xC56B1F, 0xD4892E, 0xC56B1F, 0xC8BDB4, 0xC8BDB4,  // 8 .. 15
            0xC6AD93, 0xC56B1F, 0xE5AE85, 0xC8BCB9, 0xF8F5F4, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,  // 16 .. 23
            0xFFFFFF, 0x674D3B, 0x7C7675, 0xECECEC, 0xECECEC, 0x684E33, 0x684E33, 0xFFFFFF,  // 24 .. 31
            0xFFFFFF, 0x898989, 0x898989, 0xF0BEA7, 0xEDC0A4, 0xFFFFFF, 0xFFFFFF, 0x694530,  // 32 .. 39
            0x694530, 0x737373, 0x737373, 0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xECE4DA,  // 40 .. 47
            0xECE4DA, 0x5D412D, 0x5D412D, 0xEDF5F5, 0xEDF5F5, 0xEDF5F5, 0xEDF5F5, 0xEDF5F5,  // 48 .. 55
            0xEDF5F5} {}                                                                     // 56

// A bad index yields 0, which is also black, the real value of entry 43.
COLORREF CSkinColors::Get(int index) const { return index >= 0 && index < kCount ? m_clr[index] : 0; }

CSkinColors::CSkinColors(Palette palette) : CSkinColors() {
  if (palette == Palette::TrialRun) {
    m_clr[0] = 0xE5D7D7;  // RGB (215, 215, 229)
    m_clr[1] = 0xF7F3F3;  // RGB (243, 243, 247)
  }
}

const CSkinColors& CSkinColors::TrialRun() {
  // Built on the first call and shared from then on, so callers may keep the reference.
  static const CSkinColors colours(Palette::TrialRun);
  return colours;
}
