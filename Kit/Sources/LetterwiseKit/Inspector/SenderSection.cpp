// The Sender section: who the message says it is from, who sent it for them, where replies
// and bounces would go, and the analysis's notes on these addresses.

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Inspector/InspectorRuns.hpp"

namespace letterwise {

using namespace InspectorRuns;

StyledText AnalysisRenderer::senderBody(const MessageAnalysis& analysis, const ParsedMessage& message) const {
  StyledText body;
  if (message.from) {
    const auto& name = message.from->name;
    body.append(rowLine("Display name:", name ? "“" + prose(*name, 200) + "”" : "none"));
    body.append(rowLine("From address:", identifier(message.from->email, 200)));
  } else {
    body.append(rowLine("From:", "not recorded in this file"));
  }
  body.append(rowLine("Sender:", message.sender ? address(*message.sender) : "none (the From address sent it)"));

  std::string replyTo;
  for (const auto& replyAddress : listed(analysis.sender.replyTo)) {
    if (!replyTo.empty()) replyTo += ", ";
    replyTo += address(replyAddress);
  }
  body.append(rowLine("Reply-To:", analysis.sender.replyTo.empty() ? "none (replies go to From)" : replyTo));

  const auto& returnPath = analysis.sender.returnPath;
  body.append(rowLine("Return-Path:", returnPath ? identifier(*returnPath, 200) : "not recorded in this file"));
  for (const auto& note : analysis.sender.notes) body.append(noteLine(prose(note, 400) + "\n"));
  return body;
}

}  // namespace letterwise
