/*
 * Prints the tree of sources built from one path, indented by depth, with a message count for each
 * node, then a total and the notices. The command line is checked before confinement; building and
 * printing both run inside it.
 */
#include <iostream>
#include <string>
#include <vector>

#include "Commands.hpp"
#include "LetterwiseKit/Mailbox/SourceBuilder.hpp"
#include "LetterwiseKit/Confinement/ConfinedProcess.hpp"

namespace letterwise::app {

namespace {

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

int printSources(const std::string& path, bool subfolders) {
  BuiltSource built = SourceBuilder::build(path, subfolders, MailboxLimits::standard());

  std::vector<std::size_t> listed(built.nodes.size(), 0);
  // A message counts only for the node it names, so a parent's number leaves out the messages of
  // nodes below it.
  for (const auto& message : built.messages) ++listed[static_cast<std::size_t>(message.node)];
  std::string out;
  for (std::size_t i = 0; i < built.nodes.size(); ++i) {
    const SourceNode& node = built.nodes[i];
    // Two spaces for each level: a node at depth 2 starts after four.
    out.append(static_cast<std::size_t>(node.depth) * 2, ' ');
    out += VisibleText::name(node.displayName()) + "  (" + std::string(toString(node.kind)) + ", " +
           plural(listed[i], "message", "messages") + ")\n";
  }
  out += plural(built.messages.size(), "message location", "message locations") + "\n";
  out += noticeLines(built.notices, built.noticeDetails);
  std::cout << out;
  // Checked after the listing is printed, so whatever was built before the failure still reaches
  // standard output.
  if (built.failure) {
    std::cerr << VisibleText::sentence(*built.failure) << "\n";
    return exitFailure;
  }
  return exitSuccess;
}

}  // namespace

int runSources(const Arguments& arguments) {
  const SwitchAndPath command = switchAndPath(arguments, "--subfolders", "sources takes one file or folder.");
  const bool subfolders = command.switched;
  const std::string& path = command.path;
  // What is listed is read where it lies, and nothing else.
  return ConfinedProcess::run([&] { return printSources(path, subfolders); }, {path}, Sandbox::Program::sources);
}

}  // namespace letterwise::app
