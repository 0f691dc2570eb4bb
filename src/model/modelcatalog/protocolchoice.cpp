/*
 * Picks the protocol number for a drive from its equipment and detail texts by walking a fixed
 * table; the first matching row wins.
 */
#include "protocolchoice.h"

namespace protocolchoice {

namespace {

struct Row {
  const char* equipment;
  const char* detail;   // null: any detail
  bool detailExcluded;  // the row matches every detail but this one
  int protocol;
};

const Row kRows[] = {
    {"Elehydraulic_ProductLine", "RZ250", true, 1},
    {"Inv_ProductLine", "TQ170", false, 5},
    {"Inv_ProductLine", "TQ210", false, 5},
    {"Inv_ProductLine", "TQ210Plus", false, 10},
    {"Inv_ProductLine", "TQ470", false, 62},
    {"VivuZazudu_DEZir", nullptr, false, 9},
    {"HighVoltageInv_ProductLine", nullptr, false, 6},
    {"AutomobileEle_ProductLine", nullptr, false, 11},
};

}  // namespace

int ChooseProtocol(const QString& equipment, const QString& detail) {
  for (const Row& row : kRows) {
    if (equipment != QLatin1String(row.equipment)) continue;
    if (!row.detail) return row.protocol;
    const bool same = detail == QLatin1String(row.detail);
    // For an excluding row the test is reversed: "RZ250" falls through to kNoProtocol, any other
    // detail of that equipment gives 1. Details match whole, so "TQ210Plus" passes the "TQ210" row
    // and gives 10.
    if (same != row.detailExcluded) return row.protocol;
  }
  return kNoProtocol;
}

}  // namespace protocolchoice
