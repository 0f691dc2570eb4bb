// zelk: the workbench.
//
//   zelk [project.inx]
//
// With ZELK_STARTUP_PROBE=1 in the environment the program prints
// "zelk: shown <ms since the epoch>" once the main window is shown with its
// project and ends (bench/startup measures the start-up with it).
#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <cstdio>

#include "mainframe.h"
#include "win/cnumber.h"
#include "zelkapp.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  // QApplication took the locale from the environment; numbers keep their '.'.
  win::PinNumericLocale();
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  CZelkApp app;
  if (!app.InitInstance(args)) return app.ExitInstance();
  if (qEnvironmentVariableIntValue("ZELK_STARTUP_PROBE") == 1) {
    QTimer::singleShot(0, [] {
      // Shown means painted: the pending events and one full paint first.
      QCoreApplication::processEvents();
      if (CMainFrame* frame = CMainFrame::Current()) frame->repaint();
      std::printf("zelk: shown %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
      std::fflush(stdout);
      if (CMainFrame* frame = CMainFrame::Current()) frame->close();
    });
  }
  qapp.exec();
  app.DestroyFrame();
  return app.ExitInstance();
}
