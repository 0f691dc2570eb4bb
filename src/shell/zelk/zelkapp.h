// CZelkApp: the start-up and shutdown of the workbench.
//
//   CZelkApp app;                       // after the QApplication
//   if (!app.InitInstance(args)) return app.ExitInstance();
//   qApp->exec();
//   app.DestroyFrame();
//   return app.ExitInstance();
//
// Start-up: one instance per user (a lock file in the user folder; the lock
// of a run that crashed is taken over), the profile ("Quorvane"/"Zelk", four
// recent files, updated whenever a project is shown), the ".inx" association for the user, the language texts and
// the user store, the main frame; then the installed catalogues and a
// project: the one named on the command line, else the most recent one,
// else the default industry and the project dialog; finally the device tree,
// menus, bars and the selected device's home page.
// Shutdown releases the process-wide objects in a fixed order.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class CMainFrame;
class QLockFile;

class CZelkApp {
 public:
  // Recent files the profile keeps.
  static constexpr int kRecentFiles = 4;

  CZelkApp();
  ~CZelkApp();

  // `args` are the program's arguments without the program name; the first
  // one that is not an option names a project file. False ends the program.
  bool InitInstance(const QStringList& args);
  // Destroys the main frame if it still exists (after the event loop).
  void DestroyFrame();
  int ExitInstance();

  CMainFrame* Frame() const { return frame_; }
  bool AlreadyRunning() const { return alreadyRunning_; }
  QString ProgramFolder() const { return programFolder_; }
  // The shutdown's steps in the order they ran (tests).
  const QStringList& ShutdownSteps() const { return shutdownSteps_; }

  // The lock file of the single instance.
  static QString LockFilePath();
  // Where the per-user association is written: <data home>/applications and
  // <data home>/mime (default: the desktop's data home; tests point elsewhere).
  static void SetDataHome(const QString& folder);
  static QString DataHome();
  // Writes the desktop entry and MIME type of ".inx" for `program` when they
  // are missing or name another program; 1 written, 0 already right, -1 failed.
  static int RegisterAssociation(const QString& program);
  // The profile: <user folder>/Quorvane/Zelk.ini (the user folder keeps
  // every setting of the workbench, and tests get their own).
  static QString ProfilePath();
  // The recent files of the profile (newest first) and adding one.
  static QStringList RecentFiles();
  static void AddRecentFile(const QString& path);

 private:
  bool OpenStartProject(const QString& commandLineProject);

  std::unique_ptr<QLockFile> lock_;
  CMainFrame* frame_ = nullptr;
  bool alreadyRunning_ = false;
  QString programFolder_;
  QStringList shutdownSteps_;
};
