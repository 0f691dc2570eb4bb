// Command registers: the registers whose write makes a drive act (a run
// command, a strobe, a control word, a module command, the monitor's stop),
// as opposed to the parameters a download carries. The pages that command a
// drive write them on a press; a download, an import or a workbook never
// writes one (the parameter list leaves them out of its jobs and of what it
// imports, the transfer worker skips them).
//
// A code of a parameter set is a command register when its address is one of
//  - the set's home-page commands (the controls of its home-page file: the
//    buttons of the Kelq home page and of the drive home page);
//  - the commands of the real-time monitor's buttons (the monitor commands of
//    its special file);
//  - the strobe of a guarded run command among those: a Kelq module acts on
//    its run command (register 0x0D05 of an axis) only when register 0x0D00
//    of that axis is set to 1;
//  - a register that pages command by its address whatever the definitions
//    say: the speed-jog page's control word, the module overview's module
//    command, the monitor's stop;
//  - a code its definition marks `command="1"` (the tuning pages' run, jog
//    and analysis commands, which no button of a home page or the monitor
//    names).
// The parameter set marks its codes when it is loaded (CFunCode::commandRegister).
#pragma once

#include <vector>

#include "paramcatalog/funcode.h"
#include "paramcatalog/paramrecords.h"

namespace cmdreg {

// Registers commanded by their address on every drive that has them.
constexpr unsigned kJogControlWord = 0x0D0B;  // the speed-jog page's control word
constexpr unsigned kModuleCommand = 0x7001;   // the module overview's and the monitor's module command
constexpr unsigned kMonitorStop = 0x2800;     // the monitor's stop (written 0)

// A guarded run command: register 0x0D05 of an axis (0x0D05 + n x 0x2000).
inline bool IsGuardedRunCommand(unsigned address) { return (address & 0x1FFF) == 0x0D05; }
// The axis base of a guarded run command's register.
inline unsigned GuardedBase(unsigned address) { return address - 0x0D05; }
// The strobe of that axis: := 1 makes the module act on what its run command holds.
inline unsigned GuardedStrobe(unsigned address) { return GuardedBase(address) + 0x0D00; }

// Every command register a set with these home-page controls and monitor
// commands has (either may be null), sorted, each once.
std::vector<unsigned> CommandRegisters(const std::vector<CFunCode>* controls, const tagMonitorControl* monitor);

// Whether the set marked the code a command register.
inline bool IsCommandRegister(const CFunCode& code) { return code.commandRegister != 0; }

}  // namespace cmdreg
