#pragma once

// The rules that raise flags, each with its ready-made sentence. Every text taken from the
// message is made visible (VisibleText) before it goes into a sentence.

#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"
#include "LetterwiseKit/Analysis/Flag.hpp"
#include "LetterwiseKit/Analysis/Headers/HeaderLookup.hpp"
#include "LetterwiseKit/Analysis/Links/LinkReport.hpp"
#include "LetterwiseKit/Analysis/MessageAnalysis.hpp"
#include "LetterwiseKit/Attachments/AttachmentReport.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise::MessageAnalyzer {

// The flags of an analysis built up to its flags: sender rules, then each attachment's,
// then the links', then the body versions'.
std::vector<Flag> flags(const MessageAnalysis& analysis, const ParsedMessage& message, const HeaderLookup& values);

// Zero to six flags for one attachment; the inspector also shows them beside it.
std::vector<Flag> attachmentFlags(const AttachmentReport& report);

// At most one flag per group: text mismatch, look-alike, bare IP, shortener.
std::vector<Flag> linkFlags(const std::vector<LinkReport>& links);

std::optional<Flag> bodyVersionFlags(const ParsedMessage& message, const std::vector<LinkReport>& links,
                                    const AnalysisLimits& limits);

// The addresses of every From field, in the order the fields come, each with its display name
// when it has one; a field without an address adds nothing.
std::vector<MailAddress> everyFromAddress(const HeaderLookup& values);

// "a" or "an" before a type label.
std::string_view article(std::string_view label);

// Kinds dropped from every result; empty, and nothing in the program adds to it.
const std::set<Flag::Kind>& disabledForTesting();

}  // namespace letterwise::MessageAnalyzer
