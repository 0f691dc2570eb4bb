/*
 * Turns the words of a text command into calls on the servo drive and a one-line reply. The return
 * value says whether the command was recognised, not whether it worked: bad arguments still return
 * true, with a reply that starts with "error:". An unknown word or a wrong word count returns
 * false and leaves the reply untouched.
 */
#include "drivesim/servosimcommands.h"

#include <vector>

#include "drivesim/axismodel.h"
#include "drivesim/servodrive.h"

namespace drivesim {

bool RunServoCommand(CServoDrive& servo, const QStringList& w, QString& reply) {
  if (w.isEmpty()) return false;
  const QString cmd = w[0].toLower();
  if (cmd == "signals" && w.size() == 2) {
    reply = servo.SetSignals(w[1]) ? "ok signals " + w[1] : QStringLiteral("error: the signals are axis or counter");
    return true;
  }
  if (cmd == "axis" && w.size() == 1) {
    QStringList values;
    for (const std::string& name : CAxisModel().ParameterNames()) {
      values << QString::fromStdString(name) + "=" + QString::number(servo.AxisParameter(name));
    }
    reply = values.join(' ');
    return true;
  }
  if (cmd == "axis" && w.size() == 3) {
    bool ok = false;
    const double value = w[2].toDouble(&ok);
    reply = ok && servo.SetAxisParameter(w[1].toStdString(), value)
                ? "ok axis " + w[1]
                : "error: no axis parameter " + w[1] + " takes " + w[2];
    return true;
  }
  if (cmd == "profile" && w.size() >= 2) {
    std::vector<double> levels;
    for (int i = 1; i < w.size(); ++i) {
      bool ok = false;
      // Levels are collected before the drive is touched, so one bad word leaves the current
      // profile as it was.
      levels.push_back(w[i].toDouble(&ok));
      if (!ok) {
        reply = "error: not a speed: " + w[i];
        return true;
      }
    }
    reply = servo.SetAxisProfile(levels) ? QStringLiteral("ok profile") : QStringLiteral("error: no profile");
    return true;
  }
  return false;
}

}  // namespace drivesim
