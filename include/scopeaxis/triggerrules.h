// The rules of a triggered capture's set-up, apart from the dialog that
// shows them: which controls a chosen trigger object enables, the checks of
// the levels and of the pre-trigger percentage, and how a confirmed choice
// fills the drive's trigger block.
//
// Every field is checked before any is written: a refused choice leaves the
// block exactly as it was. The choices remembered from one opening to the
// next are values (the object's id and name, the condition, the level), not
// positions in a list that may hold other objects next time.
#pragma once

#include <QString>
#include <vector>

#include "linkhub/datasrvtypes.h"

// One selectable trigger object.
struct TRIG_VAR {
  QString name;
  int id = 0;         // written to the drive (low byte)
  int levelFlag = 0;  // non-zero: an analog variable, triggered at a level
  int minimum = 0;    // level range (level objects only)
  int maximum = 0;
  float factor = 0.f;  // shown after the level as "*%0.2f"
};

// What the dialog's controls hold.
struct TRIG_CHOICE {
  int objectA = 0;  // position in the object list (0: none)
  int conditionA = 0;
  QString levelA;
  int objectB = 0;
  int conditionB = 0;
  QString levelB;
  int combination = 0;  // 0 A alone, 1 A and B, 2 A or B
  QString preTrigger;   // percent 0..100
};

// A confirmed choice as values.
struct TRIG_MEMORY {
  int objectAId = 0;
  QString objectAName;
  int conditionA = 0;
  int levelA = 0;
  int objectBId = 0;
  QString objectBName;
  int conditionB = 0;
  int levelB = 0;
  int combination = 0;
  int preTrigger = 0;
};

namespace trigrule {

// Trigger modes of a chosen object.
enum : int { MODE_NONE = 0, MODE_LEVEL = 1, MODE_EDGE = 2 };
// Condition texts (5), the combination texts and the refusal texts.
constexpr int kConditionTexts[5] = {504, 505, 506, 507, 508};
constexpr int kCombinationTexts[3] = {500, 501, 502};
constexpr int kTextLevelA = 509;
constexpr int kTextLevelB = 510;
constexpr int kTextPreTrigger = 511;

// Mode of the object at `position`: 0 for position 0 or a position outside
// the list, 1 for a level object, else 2.
int Mode(const std::vector<TRIG_VAR>& list, int position);
// Integer value of a text, read as _wtoi reads it (leading digits with an
// optional sign, 0 when there are none).
int TextToInt(const QString& text);

// Checks the whole choice; 0 when it may be written, else the text number of
// the refusal (509, 510 or 511; `suffix` gets the text that follows it).
int Check(const std::vector<TRIG_VAR>& list, const TRIG_CHOICE& choice, QString* suffix = nullptr);
// Check, then fills the block's sources, levels, combination and position
// (position = depth x percent / 100). The block's flag word is not touched.
// Nothing is written when the check fails; its result is returned.
int Apply(const std::vector<TRIG_VAR>& list, int depth, const TRIG_CHOICE& choice, SERVO_OSC_TRIGGER& block,
          QString* suffix = nullptr);
// The values of a checked choice.
TRIG_MEMORY Remember(const std::vector<TRIG_VAR>& list, const TRIG_CHOICE& choice);
// The choice that shows remembered values in `list`: an object is found by
// its id and name; one not in the list becomes position 0 (its condition and
// level are then dropped too).
TRIG_CHOICE Restore(const std::vector<TRIG_VAR>& list, const TRIG_MEMORY& memory);

// The process-wide remembered choice (all 0 at start).
TRIG_MEMORY& Remembered();

}  // namespace trigrule
