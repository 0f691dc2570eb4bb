#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <chrono>

#include "drivesim/drivesim.h"
#include "ptyclient.h"
#include "simtestsupport.h"
#include "win/paths.h"
#include "win/profile.h"

namespace drivesim {
namespace {

const Bytes kRead = WithCrc({1, 0x03, 0x02, 0x03, 0x00, 0x01});  // H02-03
const Bytes kReply = WithCrc({1, 0x03, 0x02, 0x0B, 0xB8});       // 3000

TEST(DriveSim, AnswersOnItsPtyAndAcrossClients) {
  CDriveSim sim;
  ASSERT_TRUE(sim.Start());
  ASSERT_TRUE(sim.PtyPath().startsWith("/dev/pts/")) << sim.PtyPath().toStdString();
  for (int client = 0; client < 2; ++client) {
    PtyClient c(sim.PtyPath());
    ASSERT_TRUE(c.IsOpen());
    ASSERT_TRUE(c.Write(kRead));
    EXPECT_EQ(c.Read(kReply.size(), 2000), kReply);
  }
  EXPECT_TRUE(sim.WaitForRequests(2, 1000));
  sim.Stop();
  EXPECT_TRUE(sim.PtyPath().isEmpty());
  EXPECT_FALSE(sim.IsRunning());
}

TEST(DriveSim, SilenceAndLateRepliesOnTheLine) {
  CDriveSim sim;
  ASSERT_TRUE(sim.Start());
  PtyClient c(sim.PtyPath());
  sim.Faults().Set(SimFault::Silence, 1);
  ASSERT_TRUE(c.Write(kRead));
  ASSERT_TRUE(sim.WaitForRequests(1, 2000));
  EXPECT_TRUE(c.Read(1, 50).empty());

  sim.Faults().Set(SimFault::LateReply, 1);
  sim.Faults().SetLateMs(150);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(c.Write(kRead));
  EXPECT_EQ(c.Read(kReply.size(), 3000), kReply);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

TEST(DriveSim, StopEndsALateReplyAtOnce) {
  CDriveSim sim;
  ASSERT_TRUE(sim.Start());
  PtyClient c(sim.PtyPath());
  sim.Faults().Set(SimFault::LateReply);
  sim.Faults().SetLateMs(60000);
  ASSERT_TRUE(c.Write(kRead));
  ASSERT_TRUE(sim.WaitForRequests(1, 2000));
  const auto start = std::chrono::steady_clock::now();
  sim.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// QProcess starts its child sharing the parent's memory until the exec
// (vfork-like). ThreadSanitizer cannot follow that: it loses the locks the
// parent's main thread takes afterwards and reports false races in every
// later test of the program. The program's own tests run in the other builds.
#if defined(__SANITIZE_THREAD__)
#define SKIP_WITH_THREAD_SANITIZER() GTEST_SKIP() << "QProcess under ThreadSanitizer"
#else
#define SKIP_WITH_THREAD_SANITIZER() (void)0
#endif

// Starts the program and returns the pty path of its first line (empty on failure).
QString StartProgram(QProcess& p, const QStringList& args) {
  p.start(win::ProgramFolder() + "drivesim", args);
  if (!p.waitForStarted(5000) || !p.waitForReadyRead(5000)) return QString();
  const QString first = QString::fromLocal8Bit(p.readLine()).trimmed();
  return first.startsWith("PTY /dev/pts/") ? first.mid(4) : QString();
}

TEST(DriveSimProgram, PrintsItsPtyAndTakesCommands) {
  SKIP_WITH_THREAD_SANITIZER();
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  QProcess p;
  const QString pty = StartProgram(p, {"--model", "builtin", "--station", "1"});
  ASSERT_FALSE(pty.isEmpty());
  {
    PtyClient c(pty);
    ASSERT_TRUE(c.Write(kRead));
    EXPECT_EQ(c.Read(kReply.size(), 2000), kReply);

    p.write("fault error_reply 1\n");
    ASSERT_TRUE(p.waitForReadyRead(5000));
    EXPECT_EQ(QString::fromLocal8Bit(p.readLine()).trimmed(), "ok fault error_reply");
    ASSERT_TRUE(c.Write(kRead));
    const Bytes error = WithCrc({1, 0x83, 0x04});
    EXPECT_EQ(c.Read(error.size(), 2000), error);

    p.write("set 0x0203 -5\nget 515\nfault nonsense\n");
    QByteArray out;
    while (out.count('\n') < 3 && p.waitForReadyRead(5000)) out += p.readAll();
    EXPECT_TRUE(out.contains("ok set")) << out.toStdString();
    EXPECT_TRUE(out.contains("value -5")) << out.toStdString();
    EXPECT_TRUE(out.contains("error: faults are none, silence")) << out.toStdString();
  }
  p.write("quit\n");
  ASSERT_TRUE(p.waitForFinished(5000));
  EXPECT_EQ(p.exitCode(), 0);
}

TEST(DriveSimProgram, ServesTheServoDefinitionByDefault) {
  SKIP_WITH_THREAD_SANITIZER();
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  QProcess p;
  const QString pty = StartProgram(p, {"--com", "87"});
  ASSERT_FALSE(pty.isEmpty());
  {
    PtyClient c(pty);
    const Bytes read = WithCrc({1, 0x03, 0x00, 0x1F, 0x00, 0x02});  // H00-31, 32 bits, 8388608
    ASSERT_TRUE(c.Write(read));
    EXPECT_EQ(c.Read(9, 2000), WithCrc({1, 0x03, 0x04, 0x00, 0x80, 0x00, 0x00}));
  }
  // The serial port map names the pty while the drive runs, and no longer after.
  EXPECT_EQ(GetPrivateProfileString("Ports", "COM87", "", win::ProgramFolder() + "config/ports.ini"), pty);
  p.write("quit\n");
  ASSERT_TRUE(p.waitForFinished(5000));
  EXPECT_TRUE(p.readAllStandardError().contains("codes from"));
  EXPECT_EQ(GetPrivateProfileString("Ports", "COM87", "", win::ProgramFolder() + "config/ports.ini"), "");
}

TEST(DriveSimProgram, RefusesAMissingModel) {
  SKIP_WITH_THREAD_SANITIZER();
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  QProcess p;
  p.start(win::ProgramFolder() + "drivesim", {"--model", "/nonexistent.xml"});
  ASSERT_TRUE(p.waitForFinished(5000));
  EXPECT_EQ(p.exitCode(), 1);
}

// `fault CODE`: a drive that keeps a fault code takes it (the TQ170
// inverter in U0-11, its state U0-10 "fault"); a line whose drives keep none
// (Kelq modules) says that nothing changed instead of "ok".
TEST(DriveSimProgram, AFaultCodeReachesTheDrivesThatKeepOneAndIsRefusedWhereNone) {
  SKIP_WITH_THREAD_SANITIZER();
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  const auto tell = [](QProcess& p, const QByteArray& commands, int lines) {
    p.write(commands);
    QByteArray out;
    while (out.count('\n') < lines && p.waitForReadyRead(5000)) out += p.readAll();
    return QString::fromLocal8Bit(out).trimmed().split('\n');
  };
  {
    QProcess p;
    ASSERT_FALSE(StartProgram(p, {"--tq170"}).isEmpty());
    EXPECT_EQ(tell(p, "fault 12\nget 0x700B\nget 0x700A\n", 3), (QStringList{"ok fault 12", "value 12", "value 3"}));
    EXPECT_EQ(tell(p, "fault 0\nget 0x700B\nget 0x700A\n", 3), (QStringList{"ok fault 0", "value 0", "value 0"}));
    p.write("quit\n");
    ASSERT_TRUE(p.waitForFinished(5000));
  }
  {
    QProcess p;
    ASSERT_FALSE(StartProgram(p, {"--kelq", "1,2"}).isEmpty());
    const QStringList said = tell(p, "fault 12\n", 1);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith("error:") && said[0].contains("nothing changed")) << said[0].toStdString();
    p.write("quit\n");
    ASSERT_TRUE(p.waitForFinished(5000));
  }
}

}  // namespace
}  // namespace drivesim
