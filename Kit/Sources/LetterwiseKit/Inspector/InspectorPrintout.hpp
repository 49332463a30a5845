#pragma once

// The inspector where nothing folds, as the command line prints it after a message: the open
// card, then each section that has a body so far, under its own heading with its count.

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"

namespace letterwise {

StyledText inspectorPrintout(const AnalysisRenderer& renderer, const MessageAnalysis& analysis,
                             const ParsedMessage& message);

}  // namespace letterwise
