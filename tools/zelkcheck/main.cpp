// zelkcheck: shows what the installed workbench finds on this machine: its
// program and user folders, the log, the installed languages and their texts.
#include <QCoreApplication>
#include <QTextStream>

#include "journal/userdebuglog.h"
#include "log/log.h"
#include "textbank/lanservices.h"
#include "win/paths.h"
#include "win/profile.h"

// Prints its findings as plain lines on standard output, in the order paths, settings, languages,
// sample texts. The singletons used on the way are deleted by hand at the end, with the log last.
// The exit status is 1 when no language is installed, else 0.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  CLog* log = CLog::Instance();
  log->Info("zelkcheck started");

  out << "Program folder : " << win::ProgramFolder() << "\n";
  out << "User folder    : " << win::UserFolder() << "\n";
  out << "Log file       : " << log->LogFilePath() << "\n";
  const QString logConfig = win::ProgramFolder() + "config/LogConfig.ini";
  // The third argument counts when the key is absent, so without an entry the monitor thread shows
  // as on and the simulation as off.
  out << "Monitor thread : " << (GetPrivateProfileInt("Config", "SrvThreadFlg", 1, logConfig) ? "on" : "off")
      << ", simulation: " << (GetPrivateProfileInt("Config", "SimDataFlg", 0, logConfig) ? "on" : "off") << "\n";

  ISysLanServices* lan = CSingleton<ISysLanServices>::Instance();
  const int count = lan->LoadLanguageTexts();
  const auto* list = lan->GetLanguageList();
  out << "Languages      : " << list->size() << " installed, current " << lan->GetCurLanguage() << " (" << count
      << " texts)\n";
  for (size_t i = 0; i < list->size(); ++i) {
    const tagLanInfo& l = (*list)[i];
    out << "  [" << i << "] " << l.name << "  definitions " << l.fileName << ", help suffix " << l.suffix << "\n";
  }
  out << "Sample texts   : 356 \"" << lan->GetLanText(356) << "\", 897 \"" << lan->GetLanText(897) << "\"\n";
  out.flush();

  // Settled before the language service is deleted below, because the list was obtained from that
  // service.
  const int rc = list->empty() ? 1 : 0;
  CUserDebugLog::Instance()->AddUserLog(-1, 2, "zelkcheck", 0);
  CSingleton<ISysLanServices>::DeleteSingleton();
  CUserDebugLog::DeleteSingleton();
  CLog::DeleteSingleton();
  return rc;
}
