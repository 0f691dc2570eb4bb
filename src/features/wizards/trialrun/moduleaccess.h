// Module access of the trial-run pages: reading and writing the parameters of
// modules 1 to 4 of a multi-module device by number text, including three
// virtual codes that stand for fixed registers of each module ("10-00" 0x1000,
// "20-00" 0x2000, "30-00" 0x3000), and the conversion of hexadecimal, binary
// and decimal texts into numbers.
//
// The context (the device's data service and the parameter sets of its
// modules) is set by the wizard that commissions the device and read by its
// pages, on the user-interface thread. Writes go to the drive at once
// (1000 ms) and fail at once, without waiting, for a module the data service
// reports offline.
#pragma once

#include <QString>

class CDataSrvBase;
class CFunCode;
class CFunCodeInterface;

namespace trialrun {

constexpr int kModules = 4;  // modules 1 .. 4
constexpr unsigned kModuleWriteMs = 1000;

struct ModuleContext {
  CDataSrvBase* srv = nullptr;
  CFunCodeInterface* sets[kModules + 1] = {};  // entry m: module m's parameter set (entry 0 unused)
};
// The context the pages use (set by the wizard frame).
ModuleContext& Modules();

// The code of that number of a module (outside 1..4: module 1); the virtual
// codes "10-00", "20-00" and "30-00" (whole texts) give the module's own
// element with its register address set. Null when not found.
CFunCode* FindModuleFunCode(int module, const QString& number);
// amend value := value, then the write (1000 ms): 0 written; -1 offline (the
// module or the device), unknown code or failed write (the amend value is
// left as it was when nothing was sent).
int WriteModuleValue(const QString& number, int value, int module);
// The raw value a text stands for as the code shows its values (decimals or
// hexadecimal digits): "10.00" of a code with two decimals is 1000. False
// for a text that is not one number.
bool ModuleTextValue(const CFunCode& code, const QString& text, int* value);
// ModuleTextValue, then WriteModuleValue; -1 also for a text that is not one number.
int WriteModuleText(const QString& number, const QString& text, int module);
// The current value the code holds (no transfer); 0 when not found.
unsigned ReadModuleValue(const QString& number, int module);
// Its display text; "0" when not found.
QString GetModuleShowValue(const QString& number, int module);
// The monitor count of the module's code +1 (on) or -1 (off, never below 0).
void SetModuleMonitorState(const QString& number, int on, int module);
// Adds the module's code to the data service's monitor.
void AddModuleMonitor(const QString& number, int module);

// Radix 16, 2 or 10 (the leading decimal integer, as atoi, saturated to the
// int range); -1 for any other radix.
int TextToNumber(const QString& text, int radix);
// Digits from the left, 'A'..'F' and 'a'..'f' as 10..15, every other
// character its code less '0' ("1G" gives 39); 32-bit arithmetic that wraps.
int HexTextToNumber(const QString& text);
// Each character other than '0' sets the bit of its place from the right
// ("101" gives 5, "1x0" gives 6); places beyond bit 31 are left out.
int BinTextToNumber(const QString& text);

}  // namespace trialrun
