#include <QApplication>
#include <iostream>

#include "AppArguments.hpp"
#include "HostApplication.hpp"
#include "LetterwiseKit/Platform/ProcessEnd.hpp"

int main(int argc, char** argv) {
  using namespace letterwise;
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto parsed = parseAppArguments(words);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    std::cerr << "letterwise-app: " << *error << "\n" << appUsage << std::endl;
    return 2;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("letterwise-app"));
  QApplication::setDesktopFileName(QStringLiteral("letterwise"));
  // Never destroyed: a parse may still be running when the last window closes, and the
  // parse service ends with this process.
  auto* host = new HostApplication(std::get<AppArguments>(std::move(parsed)));
  if (auto status = host->start()) endProcessNow(*status);
  endProcessNow(application.exec());
}
