#include <iostream>

#include "Commands.hpp"
#include "LetterwiseKit/EmlHandling/LiveSystem.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"
#include "LetterwiseKit/Settings/EmlChoice.hpp"

namespace letterwise::app {

int runEmlApp(const Arguments& arguments) {
  if (!arguments.empty()) throw UsageError{"eml-app takes no arguments."};
  // Only reads: nothing is asked of the system, so the queue for its answers never runs.
  ManualMainQueue mainQueue;
  const auto ownApp = ownApplication();
  LiveHandlerSystem system(mainQueue, ownApp);
  LiveManagedPreferences managed;
  auto store = UserDefaultsEmlSettingsStore::standard();
  auto eml = EmlHandlingModel::make(system, managed, store, ownApp, [](double, std::function<void()>) {});
  auto choice = EmlChoiceModel::make(eml, nullptr);
  choice->refresh();

  std::string name = "No app";
  const auto opens = choice->opens();
  if (auto* other = std::get_if<EmlChoiceModel::OpensOther>(&opens))
    name = other->name;
  else if (std::holds_alternative<EmlChoiceModel::OpensLetterwise>(opens))
    name = "Letterwise";
  // The settings offer no button that would name an app that is not there.
  std::cout << "Opens in " << name << "\n"
            << (choice->hasReturnTarget() ? choice->useMailTitle() : "No app to go back to") << "\n";
  return exitSuccess;
}

}  // namespace letterwise::app

// What letterwise finds when it loads this module for its eml-app command.
extern "C" __attribute__((visibility("default"))) int letterwiseRunEmlApp(const letterwise::app::Arguments* arguments) {
  return letterwise::app::runEmlApp(*arguments);
}
