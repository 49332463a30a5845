#pragma once

// The inspector where nothing folds, as the command line prints it after a message: the card
// in its fixed form, then all six sections in order, each under its own heading with its count.

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"

namespace letterwise {

StyledText inspectorPrintout(const AnalysisRenderer& renderer, const MessageAnalysis& analysis,
                             const ParsedMessage& message);

}  // namespace letterwise
