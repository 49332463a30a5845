// letterwise: opens saved e-mail files offline and shows what they hold.

#include <functional>
#include <iostream>
#include <map>

#include "Commands.hpp"
#include "LetterwiseKit/Confinement/ConfinedProcess.hpp"
#include "LetterwiseKit/Platform/ProcessMemory.hpp"
#include "LetterwiseKit/Platform/SharedModule.hpp"
#include "LetterwiseKit/Problems/GivenPath.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace {

using letterwise::app::Arguments;

// A command in a module of its own: printing needs Qt Gui, the .eml default GIO, and no other
// command loads either.
int runModule(const char* module, const char* symbol, const Arguments& arguments) {
  using Function = int (*)(const Arguments*);
  // The module is looked up when the command runs, not when the command table is built, so
  // choosing "list" never gets here.
  void* entry = letterwise::SharedModule::entry(module, symbol);
  // The cast checks nothing: the named function must take a const Arguments pointer and return an
  // int exit status, or the call is undefined. The arguments stay owned by main.
  return reinterpret_cast<Function>(entry)(&arguments);
}

// Has the signature the command table wants, so main calls a command in a module the same way as a
// built-in one.
int runExportModule(const Arguments& arguments) {
  return runModule(letterwise::SharedModule::exportCommand, "letterwiseRunExport", arguments);
}

int runEmlAppModule(const Arguments& arguments) {
  return runModule(letterwise::SharedModule::emlAppCommand, "letterwiseRunEmlApp", arguments);
}

// Built on the first call and returned by reference, so each call yields the same map. main relies
// on that when it compares the iterator from one call with end() from another.
const std::map<std::string, std::function<int(const Arguments&)>>& commands() {
  static const std::map<std::string, std::function<int(const Arguments&)>> table{
      {"detect", letterwise::app::runDetect},
      {"parse", letterwise::app::runParse},
      {"load", letterwise::app::runLoad},
      {"sources", letterwise::app::runSources},
      {"list", letterwise::app::runList},
      {"show", letterwise::app::runShow},
      {"export", runExportModule},
      {"eml-app", runEmlAppModule},
  };
  return table;
}

// The text is written by hand and nothing ties it to the table in commands(): a command added,
// renamed or given a new option has to be changed here too.
void printUsage() {
  std::cerr << "Usage: letterwise COMMAND [OPTIONS] PATH\n"
               "Commands:\n"
               "  detect FILE   print the message format of FILE\n"
               "  parse [--engine jsc|native] FILE\n"
               "                print what FILE holds as JSON, read by the given engine\n"
               "  load [--preview] FILE\n"
               "                print FILE's message and its analysis as JSON; --preview keeps\n"
               "                to the preview's size limit and analysis caps\n"
               "  show [--body original|formatted|plain] [--inspector] FILE\n"
               "                print FILE's header block and body as a reader sees them, in the\n"
               "                given view (formatted when none is given), styled on a terminal;\n"
               "                --inspector adds the message inspector's card and its six\n"
               "                sections after them\n"
               "  export [--appendix] FILE OUT.pdf\n"
               "                write FILE's message as a PDF on the paper of the locale, in the\n"
               "                body view the reader opens it in; --appendix adds the message\n"
               "                inspector's sections as the last pages\n"
               "  sources [--subfolders] PATH\n"
               "                print the tree of mailboxes and folders that PATH opens into, its\n"
               "                message count, notices and failure; --subfolders also lists the\n"
               "                message files of folders inside it\n"
               "  list [--subfolders] [--search QUERY] PATH\n"
               "                open PATH as a mailbox window does and print the list's title,\n"
               "                one row per message (newest first) and its notices; --search\n"
               "                keeps the rows whose subject, sender or recipients hold QUERY,\n"
               "                letter case ignored\n"
               "  eml-app       print the app that opens .eml files on a double-click, then the\n"
               "                title of the button that goes back to the app used before, or\n"
               "                that there is none\n";
}

}  // namespace

// Picks the command by the first word and passes it the rest. Mistakes found before a command
// starts return from main; once one has started, its status or its failure leaves through
// ConfinedProcess::end.
int main(int argc, char** argv) {
  using namespace letterwise;
  if (argc < 2) {
    printUsage();
    return app::exitUsage;
  }
  std::string name = argv[1];
  auto command = commands().find(name);
  if (command == commands().end()) {
    std::cerr << "letterwise: there is no command \"" << name << "\".\n";
    printUsage();
    return app::exitUsage;
  }
  // Each command reads what it was given once and ends.
  ProcessMemory::keepFreedMemory();
  // For "letterwise list --subfolders box" the name is "list" and this holds "--subfolders" and
  // "box"; with a command alone both pointers are equal and it is empty. It is made outside the
  // try block because the last handler reads it.
  Arguments arguments(argv + 2, argv + argc);
  try {
    ConfinedProcess::end(command->second(arguments));
  } catch (const app::UsageError& error) {
    // This handler has to stand before the catch-all, which would otherwise take usage errors too
    // and report them without the usage text.
    std::cerr << "letterwise: " << error.sentence << "\n";
    printUsage();
    ConfinedProcess::end(app::exitUsage);
  } catch (...) {
    std::optional<std::filesystem::path> path;
    // Calling back() on an empty container is undefined, so a command given no arguments leaves
    // the path unset.
    if (!arguments.empty()) path = arguments.back();
    // The exception is not passed along but taken from the current one, which exists only while a
    // handler runs, so this call must stay inside the catch block.
    MessageProblem problem = MessageProblem::fromCurrentException(path);
    UserMessage message = givenPathMessage(problem, path);
    std::cerr << message.summary() << "\n" << message.details << "\n";
    ConfinedProcess::end(app::exitFailure);
  }
}
