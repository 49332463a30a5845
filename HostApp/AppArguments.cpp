/*
 * Sorts the words of the command line into options and paths in one pass, and gives up at the
 * first bad option with a sentence for the user.
 */
#include "AppArguments.hpp"

namespace letterwise {

std::variant<AppArguments, std::string> parseAppArguments(const std::vector<std::string>& arguments) {
  AppArguments parsed;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnd || argument.empty() || argument[0] != '-' || argument == "-") {
      parsed.paths.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnd = true;
    } else if (argument == "--screenshot") {
      if (i + 1 == arguments.size()) return std::string("--screenshot needs a file name");
      parsed.screenshot = arguments[++i];
    } else if (argument == "--settings") {
      parsed.settings = std::string();
      // "--settings Fonts a.eml" gives pane "Fonts" and one path; "--settings --screenshot" leaves
      // the pane empty and the loop reads the next option.
      if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-")) parsed.settings = arguments[++i];
    } else {
      return "unknown option " + argument;
    }
  }
  return parsed;
}

}  // namespace letterwise
