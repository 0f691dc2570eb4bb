/*
 * Turns trigger choices, held as list positions and text, into the fields of a trigger block, and
 * carries them over to a later list as values. Check and Apply both run CheckSide for each
 * trigger, which asks Mode what kind of object sits at a position. Apply writes only once Check
 * has returned 0, so a refused choice leaves the block untouched. Remember reduces a choice to
 * ids, names and numbers, and Restore looks those up in whichever list it is given.
 */
#include "scopeaxis/triggerrules.h"

#include "scopebase/numparse.h"

namespace trigrule {

namespace {
constexpr int kPercentMax = 100;

// Position 0 is the no-trigger entry, so it yields null just like a negative or too large
// position. The pointer refers into the caller's list and lasts only while that list is unchanged.
const TRIG_VAR* At(const std::vector<TRIG_VAR>& list, int position) {
  if (position <= 0 || position >= static_cast<int>(list.size())) return nullptr;
  return &list[static_cast<std::size_t>(position)];
}

// The object's source, condition and level as the block takes them.
struct Side {
  BYTE object = 0;
  BYTE condition = 0;
  WORD level = 0;
};

// Checks one trigger; false when a level object's level is outside its range.
bool CheckSide(const std::vector<TRIG_VAR>& list, int position, int condition, const QString& level, Side& out) {
  const int mode = Mode(list, position);
  out = Side();
  if (mode == MODE_NONE) return true;
  // At cannot give null here: a position it rejects has already returned as MODE_NONE.
  const TRIG_VAR& v = *At(list, position);
  out.object = static_cast<BYTE>(v.id & 0xFF);
  out.condition = static_cast<BYTE>(condition & 0xFF);
  if (mode == MODE_LEVEL) {
    const int value = TextToInt(level);
    if (value < v.minimum || value > v.maximum) return false;
    // Keeps the low 16 bits, so a negative level is stored in two's complement: -100 becomes
    // 65436.
    out.level = static_cast<WORD>(value & 0xFFFF);
  }
  return true;
}

// Id and name must both match; otherwise the object counts as gone and the result is 0, the
// no-trigger entry.
int FindObject(const std::vector<TRIG_VAR>& list, int id, const QString& name) {
  if (id == 0 && name.isEmpty()) return 0;
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (list[i].id == id && list[i].name == name) return static_cast<int>(i);
  }
  return 0;
}
}  // namespace

int Mode(const std::vector<TRIG_VAR>& list, int position) {
  const TRIG_VAR* v = At(list, position);
  if (!v) return MODE_NONE;
  return v->levelFlag != 0 ? MODE_LEVEL : MODE_EDGE;
}

int TextToInt(const QString& text) {
  const QByteArray b = text.toLatin1();
  const long long v = scope::LeadingInteger(b.constData(), b.constData() + b.size());
  // Clamping keeps a huge number huge; a bare cast could fold 4294967297 down to 1 and let it pass
  // a range check.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

int Check(const std::vector<TRIG_VAR>& list, const TRIG_CHOICE& choice, QString* suffix) {
  Side a;
  Side b;
  if (!CheckSide(list, choice.objectA, choice.conditionA, choice.levelA, a)) return kTextLevelA;
  // Without trigger A, B is checked as position 0, so a leftover level in B cannot cause a
  // refusal.
  const int objectB = Mode(list, choice.objectA) == MODE_NONE ? 0 : choice.objectB;
  if (!CheckSide(list, objectB, choice.conditionB, choice.levelB, b)) return kTextLevelB;
  const int percent = TextToInt(choice.preTrigger);
  if (percent < 0 || percent > kPercentMax) {
    if (suffix) *suffix = QStringLiteral(":0--100! ");
    return kTextPreTrigger;
  }
  return 0;
}

int Apply(const std::vector<TRIG_VAR>& list, int depth, const TRIG_CHOICE& choice, SERVO_OSC_TRIGGER& block,
          QString* suffix) {
  const int refused = Check(list, choice, suffix);
  if (refused != 0) return refused;
  Side a;
  Side b;
  // Check has accepted both sides already, so these calls only fill a and b and their results need
  // no test.
  CheckSide(list, choice.objectA, choice.conditionA, choice.levelA, a);
  const bool hasA = Mode(list, choice.objectA) != MODE_NONE;
  CheckSide(list, hasA ? choice.objectB : 0, choice.conditionB, choice.levelB, b);
  block.byASource[0] = a.object;
  block.byASource[1] = a.condition;
  block.wALevel = a.level;
  block.byBSource[0] = b.object;
  block.byBSource[1] = b.condition;
  block.wBLevel = b.level;
  const bool hasB = hasA && Mode(list, choice.objectB) != MODE_NONE;
  block.wCondition = static_cast<WORD>(hasB ? choice.combination : 0);
  // Multiplies in 64 bits before dividing, and the division drops the fraction: depth 1024 at 33
  // percent gives 33792 / 100 = 337.
  const long long position = static_cast<long long>(depth) * TextToInt(choice.preTrigger) / kPercentMax;
  block.wPosition = static_cast<WORD>(position);
  return 0;
}

TRIG_MEMORY Remember(const std::vector<TRIG_VAR>& list, const TRIG_CHOICE& choice) {
  TRIG_MEMORY m;
  if (const TRIG_VAR* a = At(list, choice.objectA)) {
    m.objectAId = a->id;
    m.objectAName = a->name;
    m.conditionA = choice.conditionA;
    // Only a level object has a meaningful level; for an edge object 0 is kept, whatever the text
    // says.
    m.levelA = Mode(list, choice.objectA) == MODE_LEVEL ? TextToInt(choice.levelA) : 0;
    if (const TRIG_VAR* b = At(list, choice.objectB)) {
      m.objectBId = b->id;
      m.objectBName = b->name;
      m.conditionB = choice.conditionB;
      m.levelB = Mode(list, choice.objectB) == MODE_LEVEL ? TextToInt(choice.levelB) : 0;
      m.combination = choice.combination;
    }
  }
  m.preTrigger = TextToInt(choice.preTrigger);
  return m;
}

TRIG_CHOICE Restore(const std::vector<TRIG_VAR>& list, const TRIG_MEMORY& memory) {
  TRIG_CHOICE c;
  c.objectA = FindObject(list, memory.objectAId, memory.objectAName);
  if (c.objectA != 0) {
    c.conditionA = memory.conditionA;
    c.levelA = QString::number(memory.levelA);
    c.objectB = FindObject(list, memory.objectBId, memory.objectBName);
    if (c.objectB != 0) {
      c.conditionB = memory.conditionB;
      c.levelB = QString::number(memory.levelB);
      c.combination = memory.combination;
    }
  }
  if (c.levelA.isEmpty()) c.levelA = QStringLiteral("0");
  if (c.levelB.isEmpty()) c.levelB = QStringLiteral("0");
  c.preTrigger = QString::number(memory.preTrigger);
  return c;
}

TRIG_MEMORY& Remembered() {
  static TRIG_MEMORY memory;
  return memory;
}

}  // namespace trigrule
