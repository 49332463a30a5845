#pragma once

// Turns one attachment into its report (real type, digest, macro evidence, archive
// members) and holds the extension and MIME-type knowledge that the attachment flags use.
// No state: constant tables, built once on first use, and pure functions.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Attachments/AttachmentReport.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise {
namespace AttachmentInspector {

using Family = DetectedType::Family;

// `hash` false: the caller's count of hashed attachments is used up. `maxHashBytes` none:
// no size cap. `fullHashingHint`: the too-large note tells the reader that opening the
// message in the application hashes it.
AttachmentReport inspect(const MessageEvidence::Attachment& attachment, bool hash,
                         std::optional<std::int64_t> maxHashBytes, bool fullHashingHint);

// The lower-cased extensions of a file name, outermost last: "report.PDF .exe" gives
// pdf and exe; a name without a dot gives none; "a..b" gives "" and "b".
std::vector<std::string> extensions(std::string_view filename);

// What a lower-cased extension promises; none for an extension we do not know.
std::optional<Family> familyOfExtension(std::string_view extension);

// What a declared MIME type promises, parameters and letter case ignored.
std::optional<Family> familyOfMIME(std::string_view declaredType);

// Whether content of the actual type may honestly go by a name or declared type that
// promises `expected`.
bool compatible(Family expected, const DetectedType& actual);

// Extensions of programs and scripts, each with words that complete "… makes it ___".
const std::map<std::string, std::string, std::less<>>& executableExtensions();
const std::set<std::string, std::less<>>& diskImageExtensions();
const std::set<std::string, std::less<>>& macroExtensions();
// The harmless-looking types that a double extension hides a program behind.
const std::set<std::string, std::less<>>& decoyExtensions();

}  // namespace AttachmentInspector
}  // namespace letterwise
