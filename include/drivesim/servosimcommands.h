// The simulated drive program's commands for its servo drive, one line of
// words each:
//   signals axis|counter   what the servo's values follow (CServoDrive::SetSignals)
//   axis                   the axis model's parameters and their values
//   axis NAME VALUE        sets one (CServoDrive::SetAxisParameter)
//   profile RPM [RPM ...]  the speed reference's levels
#pragma once

#include <QString>
#include <QStringList>

namespace drivesim {

class CServoDrive;

// Runs the command when it is one of the above and puts the answer in
// `reply` ("ok ...", "error: ..." or the values); false for another command.
bool RunServoCommand(CServoDrive& servo, const QStringList& words, QString& reply);

}  // namespace drivesim
