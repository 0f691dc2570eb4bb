// drivesim: a simulated drive on a pseudo-terminal.
//
//   drivesim [--model builtin|FILE] [--station N] [--com N] [--fault NAME [COUNT]] [--bus S1,S2,...]
//            [--wn S1,S2,...] [--servo] [--tq170] [--tq210plus] [--rz330] [--kelq S1,S2,...]
//
// With --servo the drive answers as a servo drive: its own error frame, the
// access word, the word order, the oscilloscope and the analyses; its motor
// moves (the axis model) unless --signals counter asks for the counters the
// tests know.
// With --tq170 it answers as a TQ170 inverter (station 0xAC): its parameter
// frames, the oscilloscope's commands and its 68-byte stream; the model is
// then the TQ170 sample inverter's definitions unless --model says otherwise.
// With --bus the line carries a module bus instead of one drive: a BM-IO16
// module at each station given, and the operator panel at 0xF7; a station
// written S=rectifier, S=inverter or S=servo is a drive module of a TQ470
// rack instead, with its run model and watchdog (drivesim/moduledrive.h);
// an inverter or servo module also answers the mechanism test (tq470module.h).
// --bus together with --tq170 keeps the TQ170 inverter on the line beside the
// modules (a line that carries both, as an industry line does).
// With --tq210plus the line carries a TQ210Plus inverter on the bus protocol
// (station 1). Every bus station has its recording oscilloscope. With --wn
// the line carries a WN system: WN-M modules at the stations named, each with
// the motor, identification and rectifier model of drivesim/wnmodule.h.
//
// --com N names the pty as serial port COMn in config/ports.ini of the
// program folder while the drive runs (the entry is removed at the end), so
// the workbench reaches the drive as COMn.
// The register model comes from the servo sample drive's definitions in the
// program folder (device/Elehydraulic_ProductLine/QS7/...), from another definition FILE, or
// from the small built-in table.
// Prints "PTY <path>" once the drive answers on <path>, then takes commands,
// one per line, from standard input until "quit", end of input followed by
// SIGINT/SIGTERM, or a signal:
//   fault NAME [COUNT]   set a fault (none, silence, bad_crc, short_reply,
//                        long_reply, late_reply, error_reply, duplicate_reply,
//                        stray_before, stray_after, other_station) for COUNT
//                        requests, or for all when COUNT is left out
//   late MS | error CODE | short N | long N | gap MS    the faults' parameters
//                        (gap: between a reply and its duplicate)
//   set ADDRESS VALUE | get ADDRESS            a register code's raw value
//   station N | stats | help | quit
//   drop                 hang the line up and open a new one (prints PTY again)
//   mech ...             the servo's mechanism (servoanalyses.h): "mech" lists
//                        it, "mech NAME VALUE" sets a plant parameter, "mech
//                        source counter|mechanism", "mech capability N" (H2F60),
//                        "mech distorted N" (H2F58), "mech closed F" and "mech
//                        open F" print the response the analyses measure at F Hz
// --mech NAME=VALUE[,NAME=VALUE...] sets plant parameters at the start (with --servo).
//   fault CODE           (a number) the drives' fault: their fault registers hold it
//                        (0 clears them; the servo reports it in H0B-51, which
//                        the monitor reads, H0B-50 says "fault", its state word
//                        H2F-28 and H30-00 say so too, and its motion stops; H0B-34,
//                        which its fault recorder reads, holds it as the newest
//                        record's; the RZ330 adds it to its fault records; the TQ170
//                        inverter holds it in U0-11, U0-10 says "fault", and its
//                        output stops) and their recordings armed on the fault
//                        trigger fire; a line whose drives keep no fault code
//                        answers with an error. The drives' own resets clear it
//                        (the servo's H0C-51 := 1, the RZ330's H0D-01 := 1, the
//                        TQ170's command 7).
//   oscfault NAME [FRAME] [COUNT]   a fault of the recordings' upload
//                        (osc_checksum, osc_header_busy, osc_silence, osc_nothing, none)
//   signals axis|mechanism|counter  what the servo's values follow (--servo)
//   axis NAME VALUE      set a parameter of the servo's axis model
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <set>

#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "drivesim/definitionloader.h"
#include "drivesim/drivesim.h"
#include "drivesim/kelqinverter.h"
#include "drivesim/kelqstation.h"
#include "drivesim/moduledrive.h"
#include "drivesim/recordingscope.h"
#include "drivesim/rz330drive.h"
#include "drivesim/servoanalyses.h"
#include "drivesim/servodrive.h"
#include "drivesim/servosimcommands.h"
#include "drivesim/simbus.h"
#include "drivesim/tq170drive.h"
#include "drivesim/wnmodule.h"
#include "win/paths.h"
#include "win/profile.h"

namespace {

using drivesim::CDriveSim;

// The WN modules of a WN system on the line (--wn).
std::vector<std::unique_ptr<drivesim::CWnModule>> g_wn;
// The recording oscilloscopes of the bus stations on the line.
std::vector<std::unique_ptr<drivesim::CRecordingScope>> g_scopes;
std::vector<std::unique_ptr<drivesim::CKelqFaultMemory>> g_kelq;  // the Kelq modules' fault memories
std::vector<std::unique_ptr<drivesim::CKelqInverter>> g_kelqRun;  // the Kelq inverters' run models

void Print(const QString& line) {
  std::printf("%s\n", line.toLocal8Bit().constData());
  std::fflush(stdout);
}

bool ParseNumber(const QString& text, qint64& value) {
  bool ok = false;
  value = text.startsWith("0x", Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
  return ok;
}

const char* kHelp =
    "commands: fault NAME [COUNT] | late MS | error CODE | short N | long N | gap MS | set ADDRESS VALUE | "
    "get ADDRESS | station N | stats | drop | fault CODE | oscfault NAME [FRAME] [COUNT] | "
    "signals axis|mechanism|counter | axis [NAME VALUE] | profile RPM... | mech ... | quit";

drivesim::CServoDrive* g_servo = nullptr;  // the line's servo drive, when there is one
drivesim::CRZ330Drive* g_rz330 = nullptr;  // the line's RZ330, when it is one
drivesim::CTq170Drive* g_tq170 = nullptr;  // the line's TQ170 inverter, when it has one

// Runs one command line; false when the program should end.
bool RunCommand(CDriveSim& sim, const QString& line, drivesim::CServoDrive* servo = nullptr) {
  const QStringList w = line.simplified().split(' ', Qt::SkipEmptyParts);
  if (w.isEmpty()) return true;
  if (g_servo) {
    QString reply;
    if (drivesim::RunServoCommand(*g_servo, w, reply)) {
      Print(reply);
      return true;
    }
  }
  const QString cmd = w[0].toLower();
  qint64 a = 0, b = 0;
  if (cmd == "quit" || cmd == "exit") return false;
  if (cmd == "drop") {
    sim.Stop();  // the line hangs up
    QString error;
    if (!sim.Start(&error)) {
      Print("error: " + error);
      return false;
    }
    Print("PTY " + sim.PtyPath());
  } else if (cmd == "help") {
    Print(kHelp);
  } else if (cmd == "fault" && w.size() >= 2 && ParseNumber(w[1], a)) {
    // Every drive of the line that keeps a fault code takes it; a line
    // without one says so rather than pretending.
    bool taken = false;
    for (auto& scope : g_scopes) taken = scope->Fault(static_cast<int>(a)) || taken;
    if (g_rz330) g_rz330->RaiseFault(static_cast<WORD>(a & 0xFFFF));
    else if (g_servo) g_servo->SetFault(static_cast<WORD>(a & 0xFFFF));
    if (g_tq170) g_tq170->SetFault(static_cast<WORD>(a & 0xFFFF));
    taken = taken || g_rz330 || g_servo || g_tq170;
    Print(taken ? "ok fault " + w[1] : QString("error: no drive on this line keeps a fault code; nothing changed"));
  } else if (cmd == "oscfault" && w.size() >= 2) {
    const int frame = w.size() >= 3 && ParseNumber(w[2], a) ? static_cast<int>(a) : 0;
    const int count = w.size() >= 4 && ParseNumber(w[3], b) ? static_cast<int>(b) : 1;
    bool ok = !g_scopes.empty();
    for (auto& scope : g_scopes) ok = scope->SetFault(w[1], frame, count) && ok;
    Print(ok ? "ok oscfault " + w[1] : QString("error: no such recording fault"));
  } else if (cmd == "fault" && w.size() >= 2) {
    drivesim::SimFault f;
    if (!drivesim::ParseFaultName(w[1], f)) {
      Print("error: faults are " + drivesim::FaultNames().join(", "));
    } else {
      const int count = w.size() >= 3 && ParseNumber(w[2], b) ? static_cast<int>(b) : -1;
      sim.Faults().Set(f, count);
      Print("ok fault " + w[1]);
    }
  } else if (w.size() >= 2 && ParseNumber(w[1], a) &&
             (cmd == "late" || cmd == "error" || cmd == "short" || cmd == "long" || cmd == "gap" || cmd == "station")) {
    if (cmd == "late") sim.Faults().SetLateMs(static_cast<int>(a));
    if (cmd == "gap") sim.Faults().SetDuplicateGapMs(static_cast<int>(a));
    if (cmd == "error") sim.Faults().SetErrorCode(static_cast<BYTE>(a));
    if (cmd == "short") sim.Faults().SetShortBy(static_cast<int>(a));
    if (cmd == "long") sim.Faults().SetLongBy(static_cast<int>(a));
    if (cmd == "station") sim.Responder().SetStation(static_cast<BYTE>(a));
    Print("ok " + cmd);
  } else if (cmd == "set" && w.size() >= 3 && ParseNumber(w[1], a) && ParseNumber(w[2], b)) {
    Print(sim.Model().SetValue(static_cast<WORD>(a), b) ? "ok set" : "error: no such register");
  } else if (cmd == "get" && w.size() >= 2 && ParseNumber(w[1], a)) {
    Print(sim.Model().GetValue(static_cast<WORD>(a), b) ? QString("value %1").arg(b) : "error: no such register");
  } else if (cmd == "mech") {
    Print(servo ? drivesim::MechanismCommand(*servo, w.mid(1)) : QString("error: not a servo drive (--servo)"));
  } else if (cmd == "stats") {
    const auto& r = sim.Responder();
    Print(QString("requests %1 replies %2 dropped %3 fault %4")
              .arg(r.Requests())
              .arg(r.Replies())
              .arg(r.Dropped())
              .arg(drivesim::FaultName(sim.Faults().Current())));
  } else {
    Print(QString("error: ") + kHelp);
  }
  return true;
}

const char* kUsage =
    "usage: drivesim [--model builtin|FILE] [--station N] [--com N] [--fault NAME [COUNT]] [--bus S1,S2,...] "
    "[--servo [--signals axis|mechanism|counter]] [--tq170] [--tq210plus] [--baud N] [--mech NAME=VALUE,...]";

// The write end of the stop-signal pipe (set once, before the handler).
int g_stopWrite = -1;

void OnStopSignal(int) {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = write(g_stopWrite, &b, 1);
}

// A pipe that becomes readable when SIGINT, SIGTERM or SIGHUP arrives; its read end.
int StopSignalPipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  g_stopWrite = fds[1];
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  return fds[0];
}

QString PortsFile() { return win::ProgramFolder() + "config/ports.ini"; }

// Loads the model named on the command line, or the sample drive's (the
// servo's, or the TQ170 inverter's).
bool LoadModel(CDriveSim& sim, const QString& model, bool tq170, bool rz330) {
  if (model == "builtin") return true;  // the drive starts with it
  const char* definition = tq170   ? drivesim::kTq170Definition
                           : rz330 ? drivesim::kRZ330Definition
                                   : drivesim::kServoDefinition;
  const QString file = model.isEmpty() ? win::ProgramFolder() + definition : model;
  drivesim::CDefinitionModelLoader loader(file, tq170 ? drivesim::kTq170Family : drivesim::kServoFamily);
  QString error;
  if (!sim.LoadModel(loader, &error)) {
    std::fprintf(stderr, "drivesim: %s\n", error.toLocal8Bit().constData());
    return false;
  }
  std::fprintf(stderr, "drivesim: %zu codes from %s\n", sim.Model().CodeCount(), file.toLocal8Bit().constData());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CDriveSim sim;
  QString model;
  int com = 0;
  std::unique_ptr<drivesim::CSimBus> bus;                        // destroyed before the line
  std::vector<std::unique_ptr<drivesim::CModuleDrive>> modules;  // drive modules of the bus, destroyed before it
  std::unique_ptr<drivesim::CServoDrive> servo;
  std::unique_ptr<drivesim::CRZ330Drive> rz330;
  std::unique_ptr<drivesim::CTq170Drive> tq170;
  QStringList mechanism;  // NAME=VALUE
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    qint64 n = 0;
    if (arg == "--model" && i + 1 < argc) {
      model = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--com" && i + 1 < argc && ParseNumber(QString::fromLocal8Bit(argv[i + 1]), n) && n > 0) {
      com = static_cast<int>(n);
      ++i;
    } else if (arg == "--station" && i + 1 < argc && ParseNumber(QString::fromLocal8Bit(argv[i + 1]), n)) {
      sim.Responder().SetStation(static_cast<BYTE>(n));
      ++i;
    } else if (arg == "--fault" && i + 1 < argc) {
      QString line = QString("fault ") + argv[++i];
      if (i + 1 < argc && ParseNumber(QString::fromLocal8Bit(argv[i + 1]), n)) line += QString(" ") + argv[++i];
      RunCommand(sim, line);
    } else if (arg == "--bus" && i + 1 < argc && !bus) {
      bus = std::make_unique<drivesim::CSimBus>();
      bus->SetOwnPace(true);        // the modules' samples keep the drive's time
      std::set<int> driveStations;  // stations of drive modules (they have no recording scope)
      for (const QString& s : QString::fromLocal8Bit(argv[++i]).split(',', Qt::SkipEmptyParts)) {
        // "S" a BM-IO16 module at station S; "S=KIND" a drive module (rectifier, inverter, servo).
        const QStringList parts = s.split('=');
        drivesim::EModuleKind kind{};
        const bool drive = parts.size() == 2 && drivesim::ModuleKindFromWord(parts[1], kind);
        bool ok = ParseNumber(parts[0], n) && n >= 1 && n <= 247 && (parts.size() == 1 || drive);
        if (ok && drive) {
          modules.push_back(std::make_unique<drivesim::CModuleDrive>(bus->AddStation(static_cast<BYTE>(n)), kind));
          ok = modules.back()->Loaded();
          // Inverter and servo modules answer the mechanism analysis as a TQ470's do.
          if (ok) modules.back()->WithMechanismTest();
          driveStations.insert(static_cast<int>(n));
        } else if (ok) {
          ok = bus->AddStation(static_cast<BYTE>(n)).LoadSampleModel();
        }
        if (!ok) {
          std::fprintf(stderr, "drivesim: no bus module at station %s\n", s.toLocal8Bit().constData());
          return 2;
        }
      }
      for (drivesim::CBusStation* station : bus->Stations()) {
        if (station->Station() == drivesim::kPanelStation || driveStations.count(station->Station())) continue;
        auto scope = std::make_unique<drivesim::CRecordingScope>(*station, 0);
        scope->LoadAppConfig(
            drivesim::CRecordingScope::AppConfigOf(win::ProgramFolder() + drivesim::kBusModuleDefinition));
        scope->LoadFaultRegister(win::ProgramFolder() + drivesim::kBusModuleDefinition);
        g_scopes.push_back(std::move(scope));
      }
      bus->AttachTo(sim);
    } else if (arg == "--wn" && i + 1 < argc && !bus) {
      // A WN system: WN-M modules with their motor model at the stations named.
      bus = std::make_unique<drivesim::CSimBus>();
      bus->SetOwnPace(true);  // the modules' samples keep the drive's time
      for (const QString& s : QString::fromLocal8Bit(argv[++i]).split(',', Qt::SkipEmptyParts)) {
        drivesim::CDefinitionModelLoader loader(win::ProgramFolder() + drivesim::kWnModuleDefinition,
                                                QString::fromLatin1(drivesim::kWnModuleFamily));
        if (!ParseNumber(s, n) || n < 1 || n > 247 || !bus->AddStation(static_cast<BYTE>(n)).LoadModel(loader)) {
          std::fprintf(stderr, "drivesim: no WN module at station %s\n", s.toLocal8Bit().constData());
          return 2;
        }
        g_wn.push_back(std::make_unique<drivesim::CWnModule>(*bus->Station(static_cast<BYTE>(n))));
      }
      bus->AttachTo(sim);
    } else if (arg == "--kelq" && i + 1 < argc && !bus) {
      // Kelq modules: a rectifier at the first station, inverters of two models after it,
      // each with its nameplate version and its fault memory; the inverters run (kelqinverter.h).
      bus = std::make_unique<drivesim::CSimBus>();
      bus->SetOwnPace(true);  // the modules' samples keep the drive's time
      int k = 0;
      for (const QString& s : QString::fromLocal8Bit(argv[++i]).split(',', Qt::SkipEmptyParts)) {
        const char* detail = k == 0 ? "Rectifier/KQ-R100" : k % 2 ? "Inverter/KQ-I200" : "Inverter/KQ-I400";
        drivesim::CDefinitionModelLoader loader(
            win::ProgramFolder() + "device/VivuZazudu_DEZir/Module/" + detail + "/FuncCodeInf 1.0/FunCodeInf.xml",
            "VivuZazudu_DEZir");
        if (!ParseNumber(s, n) || n < 1 || n > 247 || !bus->AddStation(static_cast<BYTE>(n)).LoadModel(loader)) {
          std::fprintf(stderr, "drivesim: no Kelq module at station %s\n", s.toLocal8Bit().constData());
          g_kelq.clear();
          g_kelqRun.clear();
          return 2;
        }
        drivesim::CBusStation& station = *bus->Station(static_cast<BYTE>(n));
        std::vector<BYTE> plate(drivesim::kNameplateBytes, 0);
        plate[7] = static_cast<BYTE>(10 + k);  // V1.0, V1.1 ...
        station.SetNameplate(plate);
        auto memory = std::make_unique<drivesim::CKelqFaultMemory>(station);
        drivesim::tagKelqSnap snap;
        snap.code = static_cast<std::int16_t>(20 + k);
        snap.setHz = 5000;
        snap.busVoltage = 5400;
        memory->SetBlock(drivesim::kKelqRecordBlock, drivesim::KelqRecord(3, snap, snap));
        memory->SetBlock(drivesim::kKelqOrderBlock, drivesim::KelqOrder({static_cast<std::uint16_t>(20 + k)}));
        g_kelq.push_back(std::move(memory));
        if (k > 0) g_kelqRun.push_back(std::make_unique<drivesim::CKelqInverter>(station));
        ++k;
      }
      bus->AttachTo(sim);
    } else if (arg == "--tq210plus" && !bus) {
      bus = std::make_unique<drivesim::CSimBus>();
      bus->SetOwnPace(true);  // the modules' samples keep the drive's time
      QString error;
      drivesim::CBusStation& station = bus->AddStation(drivesim::kTq210PlusStation);
      if (!drivesim::LoadRecordingDrive(station, win::ProgramFolder() + drivesim::kTq210PlusDefinition, &error)) {
        std::fprintf(stderr, "drivesim: %s\n", error.toLocal8Bit().constData());
        return 1;
      }
      auto scope = std::make_unique<drivesim::CRecordingScope>(station);
      scope->LoadAppConfig(
          drivesim::CRecordingScope::AppConfigOf(win::ProgramFolder() + drivesim::kTq210PlusDefinition));
      scope->LoadFaultRegister(win::ProgramFolder() + drivesim::kTq210PlusDefinition);
      g_scopes.push_back(std::move(scope));
      bus->AttachTo(sim);
    } else if (arg == "--baud" && i + 1 < argc && ParseNumber(QString::fromLocal8Bit(argv[i + 1]), n) && n > 0) {
      sim.SetLineBaud(static_cast<unsigned>(n));  // pace the line as a serial line of that baud
      ++i;
    } else if (arg == "--servo" && !servo) {
      servo = std::make_unique<drivesim::CServoDrive>(sim);
      servo->SetSignals("axis");  // a drive that moves
      g_servo = servo.get();
    } else if (arg == "--rz330" && !servo && !rz330) {
      rz330 = std::make_unique<drivesim::CRZ330Drive>(sim);  // the servo with records, handshake and calibrations
      g_servo = &rz330->Servo();
      g_rz330 = rz330.get();
    } else if (arg == "--signals" && i + 1 < argc && servo) {
      if (!servo->SetSignals(QString::fromLocal8Bit(argv[++i]))) {
        std::fprintf(stderr, "drivesim: the signals are axis, mechanism or counter\n");
        return 2;
      }
    } else if (arg == "--mech" && i + 1 < argc) {
      mechanism += QString::fromLocal8Bit(argv[++i]).split(',', Qt::SkipEmptyParts);
    } else if (arg == "--tq170" && !tq170) {
      tq170 = std::make_unique<drivesim::CTq170Drive>(sim);
      g_tq170 = tq170.get();
    } else {
      std::fprintf(stderr, "%s\n%s\n", kUsage, kHelp);
      return 2;
    }
  }
  // A bus brings its own modules; a TQ170 inverter may share the line with them (a
  // multi-drop line: the inverter answers at its own station, the modules at theirs).
  if (bus && tq170) sim.SetOwnStationEnabled(true);
  if ((!bus || tq170) && !LoadModel(sim, model, tq170 != nullptr, rz330 != nullptr)) return 1;
  for (const QString& setting : mechanism) {
    const QStringList nv = setting.split('=');
    bool ok = false;
    if (!servo || nv.size() != 2 || !servo->SetMechanismParam(nv[0], nv[1].toDouble(&ok)) || !ok) {
      std::fprintf(stderr, "drivesim: --mech %s: %s\n", setting.toLocal8Bit().constData(),
                   servo ? "not a parameter of the mechanism" : "needs --servo");
      return 2;
    }
  }

  // Stop signals arrive through a pipe, beside standard input. A handler
  // (not a blocked mask and signalfd) takes them, because threads that the
  // libraries start before main() would otherwise take a signal's default
  // action and end the drive without removing its ports entry.
  const int sigfd = StopSignalPipe();

  QString error;
  if (!sim.Start(&error)) {
    std::fprintf(stderr, "drivesim: %s\n", error.toLocal8Bit().constData());
    return 1;
  }
  const QString comKey = QStringLiteral("COM%1").arg(com);
  if (com > 0 && !WritePrivateProfileString("Ports", comKey, sim.PtyPath(), PortsFile())) {
    std::fprintf(stderr, "drivesim: cannot write %s\n", PortsFile().toLocal8Bit().constData());
  }
  Print("PTY " + sim.PtyPath());

  bool stdinOpen = true;
  std::string line;
  for (;;) {
    pollfd p[2] = {{sigfd, POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) continue;
    if (p[0].revents) break;
    if (!(p[1].revents & (POLLIN | POLLHUP))) continue;
    char buf[512];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      stdinOpen = false;  // keep answering until a signal
      continue;
    }
    line.append(buf, static_cast<std::size_t>(n));
    bool quit = false;
    for (std::size_t nl; !quit && (nl = line.find('\n')) != std::string::npos;) {
      quit = !RunCommand(sim, QString::fromLocal8Bit(line.substr(0, nl)), servo.get());
      line.erase(0, nl + 1);
    }
    if (quit) break;
  }
  if (com > 0 && GetPrivateProfileString("Ports", comKey, QString(), PortsFile()) == sim.PtyPath()) {
    WritePrivateProfileString("Ports", comKey, QString(), PortsFile());
  }
  g_scopes.clear();
  g_wn.clear();
  sim.Stop();
  g_kelqRun.clear();
  g_kelq.clear();  // before the bus and its stations go
  close(sigfd);
  return 0;
}
