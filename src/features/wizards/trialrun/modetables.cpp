// The mode pages' tables: rows, texts, pictures and rules of the position,
// speed and torque chains.
#include "modepages.h"
#include "trialruntexts.h"

namespace trialrun {

namespace {

constexpr bool C = true;   // a drop-down list
constexpr bool E = false;  // an edit

}  // namespace

// The list is built once, on the first call, by the lambda, and stays unchanged until the program
// ends. CModePage keeps a reference to its entry and FindModePageTable hands out pointers into the
// vector, so adding, moving or removing entries after this point would leave them dangling.
const std::vector<ModePageTable>& ModePageTables() {
  static const std::vector<ModePageTable> tables = [] {
    std::vector<ModePageTable> v;
    ModePageTable s;

    // One scratch table serves for all the pages, so each block first resets it. Without the reset
    // a page would inherit what the previous one set and it does not, such as the PositionSource
    // rule or the combo13 list of this page.
    s = {};
    s.name = "CSiFuTiaoShiStep_3_POS2";
    s.templateId = 2008;
    s.rows = {{2008, "H05-00", 2010, C}, {2009, "H05-01", 2011, C}};
    s.combo13 = {2008, 2009};
    s.dropDowns = {2008};
    s.pictures = {{"FastDebugPic//SF_POS2.bmp", "FastDebugPic//SF_POS2_ENG.bmp", 2015}};
    s.next = NextRule::PositionSource;
    v.push_back(s);

    s = {};
    s.name = "CSiFuTiaoShiStep_3_POS3";
    s.templateId = 2009;
    // Row order matters, because groups name rows by their position from 0. Here the span 2 to 5
    // takes in H05-07, H05-09, H05-11 and H05-13 and leaves H05-21 outside the box. Inserting a
    // row above them means shifting the span.
    s.rows = {{2016, "H05-15", 2017, C}, {2021, "H02-02", 2020, C}, {2023, "H05-07", 2022, E},
              {2024, "H05-09", 2594, E}, {2026, "H05-11", 2025, E}, {2028, "H05-13", 2027, E},
              {2029, "H05-21", 2030, E}};
    s.gearCaption = 2018;
    s.gearChoice = 2019;
    s.groups = {{2304, kTextPulseGroup, 2, 5}};
    s.fontToCombo = 2021;
    s.fontNotToLabel = 2020;
    s.dropDowns = {2016, 2021, 2019};
    s.pictures = {{"FastDebugPic//SF_POS3.bmp", "FastDebugPic//SF_POS3_ENG.bmp", 2033}};
    v.push_back(s);

    s = {};
    s.name = "CSiFuTiaoShiStep_3_POS4";
    s.templateId = 2010;
    // H05-11 comes before H05-09 here, the other way round from POS3. Both lie within the group's
    // span 2 to 5, so the box frames the same four codes.
    s.rows = {{2075, "H05-05", 2034, E}, {2038, "H02-02", 2037, C}, {2042, "H05-07", 2041, E},
              {2044, "H05-11", 2043, E}, {2046, "H05-09", 2045, E}, {2048, "H05-13", 2047, E},
              {2050, "H05-21", 2049, E}};
    s.gearCaption = 2039;
    s.gearChoice = 2040;
    s.groups = {{2305, kTextPulseGroup, 2, 5}};
    s.fontToCombo = 2038;
    s.fontNotToLabel = 2037;
    s.dropDowns = {2038, 2040};
    v.push_back(s);

    s = {};
    s.name = "CSiFuTiaoShiStep_3_POS5";
    s.templateId = 2011;
    // With only one row ahead of the four ratio codes, their span is 1 to 4 instead of the 2 to 5
    // of the two pages before.
    s.rows = {{2052, "H02-02", 2051, C}, {2056, "H05-07", 2055, E}, {2060, "H05-09", 2059, E},
              {2058, "H05-11", 2057, E}, {2062, "H05-13", 2061, E}, {2064, "H05-21", 2063, E}};
    s.gearCaption = 2053;
    s.gearChoice = 2054;
    s.groups = {{2306, kTextGearGroup, 1, 4}};  // the template's caption
    s.dropDowns = {2052, 2054};
    s.pictures = {{"FastDebugPic//SF_POS5.bmp", "FastDebugPic//SF_POS5_ENG.bmp", 2065}};
    v.push_back(s);

    s = {};
    s.name = "CSiFuTiaoShiStep_3_POS6";
    s.templateId = 2012;
    // Control ids are unique only within a page: 2040 is the H11-05 edit here but the gear choice
    // on POS4. A control must therefore be looked up on its own page, never by id alone.
    s.rows = {{2647, "H11-00", 2066, C}, {2036, "H11-01", 2068, E}, {2648, "H11-02", 2069, C},
              {2649, "H11-03", 2070, C}, {2650, "H11-04", 2071, C}, {2040, "H11-05", 2072, E}};
    s.dropDowns = {2647, 2648, 2650};
    v.push_back(s);

    s = {};
    s.name = "CSiFuTiaoShiStep_3_SPE1";
    s.templateId = 2014;
    // The source pages list A and B first and the deciding choice last, while SpeedNextCode takes
    // that choice as its first argument. H06-02 is thus row 2 here but parameter s there.
    s.rows = {{2083, "H06-00", 2080, C}, {2084, "H06-01", 2081, C}, {2082, "H06-02", 2079, C}};
    s.dropDowns = {2082, 2083, 2084};
    s.pictures = {{"FastDebugPic//SF_SPE1.bmp", "FastDebugPic//SF_SPE1_ENG.bmp", 2085}};
    s.next = NextRule::SpeedSource;
    v.push_back(s);

    s = {};
    s.name = "CSiFuTiaoShiStep_3_SPE2";
    s.templateId = 2015;
    s.rows = {{2086, "H06-03", 2088, E}, {2087, "H02-02", 2595, C}};
    s.dropDowns = {2087};
    s.pictures = {{"FastDebugPic//SF_H0202.bmp", "FastDebugPic//SF_H0202_ENG.bmp", 2698}};
    v.push_back(s);

    s = {};
    s.name = "CSiFuTiaoShiStep_3_SPE3";
    s.templateId = 2016;
    // The two groups split the analog rows by input: rows 2 to 5 are H03-50 to H03-54 and rows 6
    // to 9 are H03-55 to H03-59. H03-52 and H03-57 have no row here.
    s.rows = {{2091, "H03-80", 2090, E}, {2093, "H02-02", 2092, C}, {2597, "H03-50", 2596, E},
              {2599, "H03-51", 2598, E}, {2603, "H03-53", 2602, E}, {2605, "H03-54", 2642, E},
              {2607, "H03-55", 2606, E}, {2609, "H03-56", 2608, E}, {2613, "H03-58", 2612, E},
              {2615, "H03-59", 2614, E}};
    s.groups = {{2115, kTextAi1Group, 2, 5}, {2114, kTextAi2Group, 6, 9}};
    s.dropDowns = {2093};
    // The statics differ from those of TOR3 although the files are the same: 2697 shows the input
    // 1 picture here and the input 2 picture there.
    s.pictures = {{"FastDebugPic//SF_AI_1.bmp", "FastDebugPic//SF_AI_1_ENG.bmp", 2697},
                  {"FastDebugPic//SF_AI_2.bmp", "FastDebugPic//SF_AI_2_ENG.bmp", 2698}};
    s.analog = AnalogRows::Speed;
    v.push_back(s);

    s = {};
    s.name = "CSiFuTiaoShiStep_3_SPE4";
    s.templateId = 2017;
    // H02-02 takes row 0, so H12-nn sits at row nn + 1. The group's span 1 to 11 is therefore
    // H12-00 to H12-10.
    s.rows = {{2139, "H02-02", 2616, C}, {2116, "H12-00", 2119, C}, {2118, "H12-01", 2120, E},
              {2095, "H12-02", 2094, C}, {2124, "H12-03", 2123, E}, {2126, "H12-04", 2125, E},
              {2128, "H12-05", 2127, E}, {2130, "H12-06", 2129, E}, {2132, "H12-07", 2131, E},
              {2134, "H12-08", 2133, E}, {2136, "H12-09", 2135, E}, {2138, "H12-10", 2137, E}};
    s.groups = {{2121, kTextMultiSpeedGroup, 1, 11}};  // the template's caption
    s.dropDowns = {2139, 2116, 2095};
    v.push_back(s);

    s = {};
    s.name = "CSiFuTiaoShiStep_3_SPE6";
    s.templateId = 2019;
    s.rows = {{2122, "H06-07", 2125, E}, {2123, "H06-08", 2126, E}, {2124, "H06-09", 2127, E},
              {2129, "H06-15", 2128, E}, {2131, "H06-16", 2130, E}, {2133, "H06-17", 2132, E},
              {2135, "H06-18", 2134, E}, {2137, "H06-19", 2136, E}};
    s.pictures = {{"FastDebugPic//SF_SPE6.bmp", "FastDebugPic//SF_SPE6_ENG.bmp", 2138}};
    v.push_back(s);

    s = {};
    s.name = "CSiFuTiaoShiStep_3_TOR1";
    s.templateId = 2020;
    s.rows = {{2144, "H07-00", 2147, C}, {2145, "H07-01", 2148, C}, {2143, "H07-02", 2146, C}};
    s.dropDowns = {2143, 2144, 2145};
    s.pictures = {{"FastDebugPic//SF_TOR1.bmp", "FastDebugPic//SF_TOR1_ENG.bmp", 2149}};
    s.next = NextRule::TorqueSource;
    v.push_back(s);

    s = {};
    s.name = "CSiFuTiaoShiStep_3_TOR2";
    s.templateId = 2021;
    s.rows = {{2150, "H07-03", 2173, E}, {2151, "H02-02", 2089, C}};
    s.dropDowns = {2151};
    s.pictures = {{"FastDebugPic//SF_H0202.bmp", "FastDebugPic//SF_H0202_ENG.bmp", 2699}};
    v.push_back(s);

    s = {};
    s.name = "CSiFuTiaoShiStep_3_TOR3";
    s.templateId = 2022;
    // H02-02 leads and H03-81 follows, the reverse of the first two rows of SPE3. The analog rows
    // still start at 2, so the same group spans fit both pages.
    s.rows = {{2153, "H02-02", 2152, C}, {2155, "H03-81", 2154, E}, {2094, "H03-50", 2095, E},
              {2097, "H03-51", 2096, E}, {2101, "H03-53", 2100, E}, {2103, "H03-54", 2102, E},
              {2107, "H03-55", 2106, E}, {2109, "H03-56", 2108, E}, {2113, "H03-58", 2112, E},
              {2105, "H03-59", 2104, E}};
    s.groups = {{2115, kTextAi1Group, 2, 5}, {2114, kTextAi2Group, 6, 9}};
    // These are the two numbers the rows above skip. Keeping them out of rows leaves the group
    // spans counting visible rows only.
    s.hiddenRows = {{2645, "H03-52", 2303, C}, {2646, "H03-57", 2110, C}};
    s.dropDowns = {2153};
    s.pictures = {{"FastDebugPic//SF_AI_1.bmp", "FastDebugPic//SF_AI_1_ENG.bmp", 2696},
                  {"FastDebugPic//SF_AI_2.bmp", "FastDebugPic//SF_AI_2_ENG.bmp", 2697}};
    s.analog = AnalogRows::Torque;
    v.push_back(s);

    s = {};
    s.name = "CSiFuTiaoShiStep_3_TOR4";
    s.templateId = 2023;
    s.rows = {{2160, "H07-07", 2161, C}, {2152, "H07-08", 2162, C}, {2164, "H07-09", 2163, E},
              {2155, "H07-10", 2165, E}, {2156, "H07-11", 2166, E}, {2157, "H07-12", 2167, E}};
    s.dropDowns = {2160, 2152};
    s.pictures = {{"FastDebugPic//SF_TOR4.bmp", "FastDebugPic//SF_TOR4_ENG.bmp", 2172}};
    v.push_back(s);

    s = {};
    s.name = "CSiFuTiaoShiStep_3_TOR5";
    s.templateId = 2024;
    // Id 2160 is an edit for H07-20 here but a drop-down list for H07-07 on TOR4.
    s.rows = {
        {2153, "H07-17", 2169, C}, {2154, "H07-18", 2170, C}, {2159, "H07-19", 2171, E}, {2160, "H07-20", 2173, E}};
    s.dropDowns = {2153, 2154};
    s.pictures = {{"FastDebugPic//SF_TOR5.bmp", "FastDebugPic//SF_TOR5_ENG.bmp", 2174}};
    v.push_back(s);
    return v;
  }();
  return tables;
}

const ModePageTable* FindModePageTable(const QString& name) {
  for (const ModePageTable& s : ModePageTables()) {
    // The match is exact and case-sensitive, and an unknown name gives null, which the caller has
    // to check.
    if (name == QLatin1String(s.name)) return &s;
  }
  return nullptr;
}

// ---- the choice rules -------------------------------------------------------------------

int PositionNextCode(int source) {
  // Each result is 21 with one digit appended, so dividing by 10 leads back to the source page.
  switch (source) {
    case 0: return 211;   // pulse command
    case 1: return 212;   // step amount
    default: return 213;  // multi-position, also without a selection
  }
}

// Only B can select multi-speed; an A of 5 is just another value that is neither keypad nor
// analog. A missing selection (-1) in the deciding choice, or in the source it points to, ends at
// the analog page.
int SpeedNextCode(int s, int a, int b) {
  constexpr int kKeypad = 221, kAnalog = 222, kMulti = 223, kKeypadAnalog = 224, kKeypadMulti = 225, kAnalogMulti = 226;
  constexpr int kMultiSpeed = 5;  // the B source's multi-speed option
  const auto analog = [](int x) { return x == 1 || x == 2; };
  switch (s) {
    case 0: return a == 0 ? kKeypad : kAnalog;
    case 1: return b == 0 ? kKeypad : b == kMultiSpeed ? kMulti : kAnalog;
    // Choices 2 and 3 use both sources. For example, A 1 with B 0 gives 224, A 0 with B 5 gives
    // 225, A 2 with B 5 gives 226, and A 1 with B 2 falls through to 222. Pairs with a missing or
    // unlisted index also reach that last return.
    case 2:
    case 3:
      if (a == 0 && b == 0) return kKeypad;
      if ((analog(a) && b == 0) || (a == 0 && analog(b))) return kKeypadAnalog;
      if (a == 0 && b == kMultiSpeed) return kKeypadMulti;
      if (analog(a) && b == kMultiSpeed) return kAnalogMulti;
      return kAnalog;
    default: return kAnalog;
  }
}

int TorqueNextCode(int t, int a, int b) {
  constexpr int kKeypad = 231, kAnalog = 232, kBoth = 233;
  switch (t) {
    case 0: return a == 0 ? kKeypad : kAnalog;
    case 1: return b == 0 ? kKeypad : kAnalog;
    // Only zero or non-zero counts here, unlike the speed rule. A 1 with B 2 gives 232 and A 1
    // with B 0 gives 233; a missing selection (-1) counts as non-zero, so -1 with 0 also gives
    // 233.
    case 2:
    case 3:
      if (a == 0 && b == 0) return kKeypad;
      if (a != 0 && b != 0) return kAnalog;
      return kBoth;
    default: return 0;  // the chain ends at the source page
  }
}

int AnalogInputMask(int s, int a, int b) {
  // Index 1 sets bit 0 and index 2 sets bit 1; any other index adds nothing. With both sources in
  // use, A 1 and B 2 give 3, while A 1 and B 1 give 1.
  const auto bits = [](int x) { return (x == 1 ? 1 : 0) | (x == 2 ? 2 : 0); };
  if (s == 0) return bits(a);
  if (s == 1) return bits(b);
  return bits(a) | bits(b);
}

std::pair<bool, bool> SourceRowsEnabled(int s) {
  if (s == 0) return {true, false};
  if (s == 1) return {false, true};
  // Every other choice, -1 included, enables both rows, just as AnalogInputMask then counts both
  // sources.
  return {true, true};
}

}  // namespace trialrun
