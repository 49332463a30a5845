/*
 * Decides which warnings a message earns and writes their sentences. flags() runs the sender
 * rules, then the attachment rules for each attachment, then the link rules and last the
 * comparison of the two bodies, and the result keeps that order. A rule returns a finished flag or
 * nothing, and the link rules fold many links into one flag per kind. Checks read names with
 * hidden characters removed, while sentences quote text through the VisibleText helpers. Domains
 * are compared in the form reg() gives, so hosts under one registrable domain count as the same.
 */
#include "LetterwiseKit/Analysis/FlagRules.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>

#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"
#include "LetterwiseKit/Analysis/Links/DomainMentions.hpp"
#include "LetterwiseKit/Analysis/Links/Domains.hpp"
#include "LetterwiseKit/Analysis/Links/IPAddress.hpp"
#include "LetterwiseKit/Analysis/Links/LinkInspector.hpp"
#include "LetterwiseKit/Analysis/Links/ReaderForm.hpp"
#include "LetterwiseKit/Attachments/AttachmentInspector.hpp"
#include "LetterwiseKit/HTML/HTMLReducer.hpp"
#include "LetterwiseKit/HTML/PlainTextBody.hpp"
#include "LetterwiseKit/MIME/NativeAddressParser.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::MessageAnalyzer {
namespace {

using Family = DetectedType::Family;
using Kind = Flag::Kind;

// Makes message text fit to stand in a sentence. Without a maxLength no limit is passed on.
std::string shown(std::string_view text, std::optional<std::int64_t> maxLength = std::nullopt) {
  return VisibleText::make(text, VisibleText::Strictness::identifier, maxLength);
}

std::string quoted(std::string_view text) { return "\u201C" + shown(text, 120) + "\u201D"; }

// An attachment or archive-member name, written as every view writes it.
std::string quotedName(std::string_view name) { return "\u201C" + VisibleText::name(name, 120) + "\u201D"; }

std::string reg(std::string_view host) { return Domains::registrable(host); }

// Empty when there is no From or no domain can be read from its address; the rules that compare
// against the sender then stay silent.
std::optional<std::string> fromDomain(const ParsedMessage& message) {
  if (!message.from) return std::nullopt;
  return Domains::domainOfAddress(message.from->email);
}

// A name as the extension and domain checks read it: invisible format characters (a
// zero-width space, a direction control) go, since they hide an extension or a domain from a
// plain comparison without changing what a reader sees, and so do trailing dots and spaces,
// which Windows drops when it saves a file. Sentences still show the name as written.
std::string checkedName(std::string_view name) {
  std::string out = unicode::removeScalars(name, unicode::isFormat);
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  // A name made only of dots and spaces ends up empty.
  return out;
}

// Looks for a domain written in the display name that differs from the sender's. From an address
// at mail.example.com, a name with "example.com" passes and one with "example.org" is flagged. The
// first differing mention makes the flag, so there is at most one.
std::optional<Flag> displayNameImpersonation(const ParsedMessage& message) {
  if (!message.from || !message.from->name || message.from->name->empty()) return std::nullopt;
  const auto domain = fromDomain(message);
  if (!domain) return std::nullopt;
  const std::string own = reg(*domain);
  // Hidden characters go before the search for domains, since one inside a domain would break it
  // up.
  for (const auto& mention : Domains::mentions(Domains::readerForm(checkedName(*message.from->name)), 20)) {
    if (reg(mention.host) == own) continue;
    return Flag{Kind::displayNameImpersonation,
                "The sender\u2019s display name shows " + quoted(mention.text) +
                    ", but the message is from an address at " + shown(own) +
                    "; a display name is free text and can claim to be anyone."};
  }
  return std::nullopt;
}

// Mailing lists put their own address in Reply-To as a matter of course.
std::optional<Flag> replyToOtherDomain(const MessageAnalysis& analysis, const ParsedMessage& message,
                                       const HeaderLookup& values) {
  if (values.has("list-id") || values.has("list-post")) return std::nullopt;
  const auto domain = fromDomain(message);
  if (!domain) return std::nullopt;
  const std::string own = reg(*domain);
  for (const auto& address : analysis.sender.replyTo) {
    const auto replyDomain = Domains::domainOfAddress(address.email);
    // An address without a readable domain is passed over, since there is nothing to compare; the
    // first one that differs is reported.
    if (!replyDomain || reg(*replyDomain) == own) continue;
    return Flag{Kind::replyToOtherDomain,
                "Replies go to " + quoted(address.email) + " at " + shown(reg(*replyDomain)) +
                    ", not to the sender\u2019s domain " + shown(own) +
                    ", so answering would reach someone other than the apparent sender."};
  }
  return std::nullopt;
}

// Mail programs differ on which of two From fields they show: one shows the sender it trusts,
// another the one an attacker added.
std::optional<Flag> fromFieldsDiffer(const HeaderLookup& values) {
  const std::vector<MailAddress> addresses = everyFromAddress(values);
  std::vector<std::string> distinct;
  for (const MailAddress& address : addresses) {
    std::string lower = unicode::toLowerFull(std::string_view(address.email));
    if (std::find(distinct.begin(), distinct.end(), lower) == distinct.end()) distinct.push_back(std::move(lower));
  }
  if (distinct.size() < 2) return std::nullopt;
  std::string listed;
  // The list stops at five but the sentence gives the full count: seven senders are announced as
  // 7, with five named.
  for (std::size_t i = 0; i < distinct.size() && i < 5; ++i) listed += (i ? ", " : "") + quoted(distinct[i]);
  return Flag{Kind::fromFieldsDiffer,
              "The message names " + std::to_string(distinct.size()) + " different senders in its From fields (" +
                  listed +
                  "); mail programs differ on which one they show, so the sender seen here may not be the "
                  "one another program shows."};
}

// The distinct embedding, override and isolate controls of a text, labelled and sorted.
std::vector<std::string> reorderingControls(std::string_view text) {
  std::vector<std::string> labels;
  // The reordering controls lie outside ASCII, so a plain ASCII name needs no decoding.
  if (ascii::isAscii(text)) return labels;
  for (char32_t scalar : utf8ToCodePoints(text)) {
    if (!VisibleText::isReorderingControl(scalar)) continue;
    // A reordering control on its own is shown as nothing but its label, "⟨U+202E⟩".
    auto label = shown(codePointsToUtf8(std::u32string(1, scalar)));
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(std::move(label));
  }
  // Sorted, so the sentence depends on which controls occur and not on their order in the name.
  std::sort(labels.begin(), labels.end());
  return labels;
}

// The yes-or-no form of reorderingControls, which stops at the first hit and builds no labels.
bool hasReorderingControl(std::string_view text) {
  if (ascii::isAscii(text)) return false;
  for (char32_t scalar : utf8ToCodePoints(text))
    if (VisibleText::isReorderingControl(scalar)) return true;
  return false;
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

// Scripts and shortcuts count as programs here, since opening one can start code just as an
// executable does.
bool runsCode(Family family) { return family == Family::executable || family == Family::script || family == Family::shortcut; }

bool isRiskyExtension(std::string_view extension) {
  return AttachmentInspector::executableExtensions().contains(extension) ||
         AttachmentInspector::diskImageExtensions().contains(extension);
}

// An archive member is risky by its extension, by lying inside an .app folder, or by a reordering
// control anywhere in its path. "Tool.app/Contents/Info.plist" is caught by the second test
// although its own extension is harmless.
bool isRiskyMember(std::string_view member) {
  std::string_view path = member;
  // Folder entries end in a slash; without this cut the last component of "Tool.app/" would be
  // empty and have no extension.
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  const std::string_view lastComponent = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto extensions = AttachmentInspector::extensions(checkedName(lastComponent));
  if (!extensions.empty() && isRiskyExtension(extensions.back())) return true;
  if (unicode::toLowerFull(member).find(".app/") != std::string::npos) return true;
  return hasReorderingControl(member);
}

// Where a link goes, as a sentence ends it.
std::string destination(const LinkReport& link) {
  if (!link.host || LinkInspector::isUnreadableHost(*link.host)) return "an address with no readable host";
  return shown(*link.host, 120);
}

// "" for n below 2, else how many more links share the finding.
std::string more(std::size_t n) {
  // 2 gives " (and 1 more link like it)" and 3 gives " (and 2 more links like it)"; the link
  // already named in the sentence is not counted.
  if (n < 2) return "";
  return " (and " + std::to_string(n - 1) + " more link" + (n == 2 ? "" : "s") + " like it)";
}

// The first link with one finding, and how many links have it.
struct LinksWith {
  // Points into the caller's list of links, so it is valid only while that list is unchanged.
  const LinkReport* first = nullptr;
  std::size_t count = 0;

  void add(const LinkReport& link) {
    if (!first) first = &link;
    ++count;
  }
};

// The distinct domains of the web links in one version of the body, in order of first appearance,
// so front() belongs to the first usable link. `formatted` true takes the links that are not from
// the plain text, false those that are.
std::vector<std::string> linkDomains(const std::vector<LinkReport>& links, bool formatted) {
  std::vector<std::string> domains;
  std::unordered_set<std::string> seen;
  for (const auto& link : links) {
    // Both sides are booleans: the link is skipped when it is from the plain text and the
    // formatted ones are wanted, or the other way round.
    if ((link.source == LinkReport::Source::plainText) == formatted) continue;
    if (link.scheme != "http" && link.scheme != "https") continue;
    if (!link.host || link.host->empty()) continue;
    auto domain = reg(*link.host);
    // The set takes a copy, so the string can still be moved into the list.
    if (seen.insert(domain).second) domains.push_back(std::move(domain));
  }
  return domains;
}

// Takes one user-perceived character and looks only at its first code point, so a letter followed
// by a combining accent still counts as a letter.
bool isWordCharacter(std::string_view character) {
  const auto scalars = utf8ToCodePoints(character);
  return !scalars.empty() && (unicode::isAlphabetic(scalars.front()) || unicode::hasNumericType(scalars.front()));
}

// Bounds the memory and time of the comparison: once a set holds this many words, later ones are
// ignored.
constexpr std::size_t maxWords = 4000;

// The distinct words of at least four characters of the first `cap` characters; addresses
// written out ("http…") are left to the link comparison.
std::unordered_set<std::string> wordSet(std::string_view text, std::size_t cap) {
  const std::string lowered = unicode::toLowerFull(text.substr(0, unicode::graphemePrefixLength(text, cap)));
  std::unordered_set<std::string> words;
  std::size_t start = 0;
  std::size_t characters = 0;
  // Closes the word that ends before `end`. Length is counted in characters, not bytes: "été" has
  // 3 and is dropped, though it takes at least 5 bytes. The count goes back to zero even for a
  // dropped word, so the next letter starts a new one.
  auto finishWord = [&](std::size_t end) {
    if (characters >= 4) {
      // A view into `lowered`; the set stores its own copy, so the result does not depend on that
      // string.
      std::string_view word(lowered.data() + start, end - start);
      if (!word.starts_with("http") && words.size() < maxWords) words.emplace(word);
    }
    characters = 0;
  };
  unicode::forEachGrapheme(lowered, [&](std::size_t begin, std::size_t end) {
    // Returns from the callback only; the walk goes on, but each further step costs just this
    // test.
    if (words.size() >= maxWords) return;
    if (isWordCharacter(std::string_view(lowered).substr(begin, end - begin))) {
      if (characters == 0) start = begin;
      ++characters;
    } else {
      finishWord(begin);
    }
  });
  // The last word has no separator after it to close it; "hello world" would otherwise give only
  // "hello".
  finishWord(lowered.size());
  return words;
}

// The byte size is never below the character count, so a text that is short in bytes is settled
// without the slower count.
bool longerThan(std::string_view text, std::size_t characters) {
  return text.size() > characters && unicode::graphemeCount(text) > characters;
}

}  // namespace

// Picks "a" or "an" by sound where the spelling misleads: "HTML" and "SVG" begin with a consonant
// but are read with a vowel first. Otherwise the first letter decides, and u is not among the
// vowels, so "Unix" takes "a".
std::string_view article(std::string_view label) {
  if (label.empty()) return "a";
  for (std::string_view prefix : {"HTML", "MPEG", "RTF", "OLE", "SVG"})
    if (label.starts_with(prefix)) return "an";
  const auto first = unicode::toLowerFull(label.substr(0, unicode::graphemePrefixLength(label, 1)));
  return (first == "a" || first == "e" || first == "i" || first == "o") ? "an" : "a";
}

namespace {

// What the attachment rules read, worked out once per attachment.
struct AttachmentFacts {
  // Borrowed, as is `detected`: the facts must not outlive the report they were made from.
  const AttachmentReport& report;
  const DetectedType& detected;
  // Quoted for a sentence, as written; made when a rule has a sentence to say, as most
  // attachments of a message with many have none.
  const std::string& name() const {
    if (!quoted) quoted = quotedName(report.filename);
    return *quoted;
  }
  // Mutable so that the const name() can fill it on first use; later rules reuse the result.
  mutable std::optional<std::string> quoted;
  std::vector<std::string> extensions;  // of the name as checked
  std::string extension;                // the last one, or ""
  // What the name claims, to be held against `detected`, which is what the content shows.
  std::optional<Family> extensionFamily;
  // Why the attachment counts as a program, when it does.
  std::optional<std::string> programReason;
};

// Content is asked before the name, so a script under a harmless extension is still reported and
// the sentence names what was found inside. When the content is no program, an extension of the
// executable family is enough on its own.
std::optional<std::string> programReason(const DetectedType& detected, const std::string& extension,
                                         std::optional<Family> extensionFamily) {
  if (runsCode(detected.family)) return "its content is " + std::string(article(detected.label)) + " " + detected.label;
  if (extensionFamily != Family::executable) return std::nullopt;
  const auto& table = AttachmentInspector::executableExtensions();
  const auto description = table.find(extension);
  // An extension missing from the table gets the general words "a program".
  return "its extension ." + extension + " makes it " + (description == table.end() ? "a program" : description->second);
}

AttachmentFacts factsOf(const AttachmentReport& report) {
  // The values follow the order of the struct's fields, so a field added in the middle needs a
  // value here too. The last three start empty because each is worked out from the ones before it.
  AttachmentFacts facts{
      report, report.detected, std::nullopt, AttachmentInspector::extensions(checkedName(report.filename)), {}, {}, {}};
  if (!facts.extensions.empty()) facts.extension = facts.extensions.back();
  // For a name without an extension this asks about the empty string.
  facts.extensionFamily = AttachmentInspector::familyOfExtension(facts.extension);
  facts.programReason = programReason(facts.detected, facts.extension, facts.extensionFamily);
  return facts;
}

std::optional<Flag> bidiControlRule(const AttachmentFacts& facts) {
  // Reads the name as written; checkedName would already have removed the controls this rule looks
  // for.
  const auto controls = reorderingControls(facts.report.filename);
  if (controls.empty()) return std::nullopt;
  return Flag{Kind::attachmentBidiControl,
              "The attachment name " + facts.name() + " contains " + joined(controls, ", ") +
                  ", a character that reverses how text is drawn, so the name can look like a different "
                  "file type than it is."};
}

// A name is read for what it says; characters that are not seen can hide part of it.
std::optional<Flag> invisibleCharacterRule(const AttachmentFacts& facts) {
  // Caps the list in the sentence: with 7 characters found, five are listed, followed by " and 2
  // more".
  constexpr std::size_t listed = 5;
  const auto characters = VisibleText::invisibleCharacters(facts.report.filename);
  if (characters.empty()) return std::nullopt;
  std::string list = joined(
      std::vector<std::string>(characters.begin(),
                               characters.begin() + static_cast<std::ptrdiff_t>(std::min(characters.size(), listed))),
      ", ");
  if (characters.size() > listed) list += " and " + std::to_string(characters.size() - listed) + " more";
  return Flag{Kind::attachmentInvisibleCharacter,
              "The attachment name " + facts.name() + " contains " + list +
                  (characters.size() == 1 ? ", a character that is not seen on screen"
                                          : ", characters that are not seen on screen") +
                  ", so the name can read as something other than it is."};
}

std::optional<Flag> executableRule(const AttachmentFacts& facts) {
  if (!facts.programReason) return std::nullopt;
  // The reason completes the phrase after the dash, so programReason has to return a clause
  // starting with "its".
  return Flag{Kind::attachmentExecutable, "The attachment " + facts.name() + " is a program or script \u2014 " +
                                              *facts.programReason + "; opening it can run code on the computer."};
}

// A program on a disk image is flagged as a program only.
std::optional<Flag> diskImageRule(const AttachmentFacts& facts) {
  if (facts.programReason) return std::nullopt;
  // The content has the first word: a recognised image is described by its label, and only
  // otherwise by its extension.
  const bool detectedImage = facts.detected.family == Family::diskImage;
  if (!detectedImage && facts.extensionFamily != Family::diskImage) return std::nullopt;
  const std::string what = detectedImage ? facts.detected.label : "." + facts.extension;
  return Flag{Kind::attachmentDiskImage,
              "The attachment " + facts.name() + " is a disk image (" + what +
                  "); disk images are a common way to deliver programs past download protections."};
}

// Looks at the last two extensions only. "invoice.pdf.exe" gives last = exe and first = pdf, and
// is flagged when the first is in the decoy table and the last in the table of programs or of disk
// images.
std::optional<Flag> doubleExtensionRule(const AttachmentFacts& facts) {
  const auto& extensions = facts.extensions;
  if (extensions.size() < 2) return std::nullopt;
  const auto& last = extensions.back();
  const auto& first = extensions[extensions.size() - 2];
  if (!isRiskyExtension(last) || !AttachmentInspector::decoyExtensions().contains(first)) return std::nullopt;
  return Flag{Kind::attachmentDoubleExtension, "The attachment " + facts.name() +
                                                   " has two extensions; only the last (." + last +
                                                   ") decides what opening it does, while the first (." + first +
                                                   ") is the one a reader tends to notice."};
}

// Holds the content against two claims, the extension and the declared type, each of which can add
// a reason. Both together read "is named .pdf and declared as application/pdf, but its content is
// …", so one flag covers both.
std::optional<Flag> typeMismatchRule(const AttachmentFacts& facts) {
  const DetectedType& detected = facts.detected;
  const auto& extensionFamily = facts.extensionFamily;
  std::vector<std::string> reasons;
  // Program and disk image extensions are left out, as executableRule and diskImageRule already
  // report them by name.
  if (extensionFamily && *extensionFamily != Family::executable && *extensionFamily != Family::diskImage &&
      !AttachmentInspector::compatible(*extensionFamily, detected))
    reasons.push_back("named ." + facts.extension);
  const std::string& declaredType = facts.report.declaredType;
  // A script or shortcut declared as an executable is no mismatch here, since both say that it
  // runs code.
  if (const auto declared = AttachmentInspector::familyOfMIME(declaredType);
      declared && !(runsCode(detected.family) && *declared == Family::executable) &&
      !AttachmentInspector::compatible(*declared, detected))
    reasons.push_back("declared as " + shown(declaredType, 80));
  if (reasons.empty()) return std::nullopt;
  return Flag{Kind::attachmentTypeMismatch, "The attachment " + facts.name() + " is " + joined(reasons, " and ") +
                                                ", but its content is " + std::string(article(detected.label)) + " " +
                                                detected.label + "; what it is called does not describe what it is."};
}

std::optional<Flag> macrosRule(const AttachmentFacts& facts) {
  if (!facts.report.macroEvidence) return std::nullopt;
  // The evidence follows the name directly, so it has to be a phrase that begins with a verb.
  return Flag{Kind::attachmentMacros, "The attachment " + facts.name() + " " + *facts.report.macroEvidence +
                                          "; macros are code that runs inside Office if the reader enables it."};
}

// One flag for the whole archive: it quotes the first risky member and counts the others.
std::optional<Flag> archiveContainsExecutableRule(const AttachmentFacts& facts) {
  const std::string* firstRisky = nullptr;
  std::size_t risky = 0;
  for (const auto& member : facts.report.archiveMembers) {
    if (!isRiskyMember(member)) continue;
    if (!firstRisky) firstRisky = &member;
    ++risky;
  }
  if (!firstRisky) return std::nullopt;
  // Only the start of a long listing is kept, so a count of it would be the listing's cap,
  // not the archive's.
  std::string others;
  // Three risky members read " and 2 more"; when the listing was cut short the number is left out
  // and it reads " and more".
  if (risky > 1)
    others = facts.report.archiveMembersTruncated ? " and more" : " and " + std::to_string(risky - 1) + " more";
  return Flag{Kind::archiveContainsExecutable,
              "The archive " + facts.name() + " contains " + quotedName(*firstRisky) + others +
                  ", a program, script or disk image; extracting and opening it can run code on the "
                  "computer."};
}

using AttachmentRule = std::optional<Flag> (*)(const AttachmentFacts&);

// One rule per flag kind, in the order their flags are listed.
constexpr std::array<AttachmentRule, 8> attachmentRules{
    bidiControlRule,     invisibleCharacterRule, executableRule, diskImageRule,
    doubleExtensionRule, typeMismatchRule,       macrosRule,     archiveContainsExecutableRule,
};

}  // namespace

// Works out the facts once and passes them to each rule in table order. A rule adds at most one
// flag, and several can apply to the same attachment.
std::vector<Flag> attachmentFlags(const AttachmentReport& report) {
  const AttachmentFacts facts = factsOf(report);
  std::vector<Flag> flags;
  for (AttachmentRule rule : attachmentRules)
    if (auto flag = rule(facts)) flags.push_back(std::move(*flag));
  return flags;
}

// Gathers the first link and the count for each finding in one walk, then writes at most one flag
// per kind. A link can count towards several kinds, such as a mismatched text that also leads to a
// bare IP address.
std::vector<Flag> linkFlags(const std::vector<LinkReport>& links) {
  std::vector<Flag> flags;

  // One walk over the links, which a message may hold a million of.
  LinksWith mismatched, lookalikes, ipLinks, shortened;
  std::vector<std::string> names;  // of the shorteners, each once
  for (const auto& link : links) {
    if (link.mismatchedTextHost.has_value()) mismatched.add(link);
    if (link.lookalike.has_value()) lookalikes.add(link);
    if (link.ipHost.has_value()) ipLinks.add(link);
    // The shortener test comes last because it skips the rest of the loop; a check added below it
    // would miss the links without a shortener.
    if (!link.shortener.has_value()) continue;
    shortened.add(link);
    if (std::find(names.begin(), names.end(), *link.shortener) == names.end()) names.push_back(*link.shortener);
  }

  if (mismatched.first) {
    const auto& f = *mismatched.first;
    flags.push_back({Kind::linkTextMismatch,
                     "A link shows " + quoted(*f.mismatchedTextHost) + " but goes to " + destination(f) +
                         more(mismatched.count) + "; " +
                         (f.textDisguised ? "its text holds invisible or look-alike characters, and " : "") +
                         "the text of a link does not have to match where it leads."});
  }

  if (lookalikes.first) {
    const auto& f = *lookalikes.first;
    // The ASCII form of the host is added when the link has one, so the reader can compare it with
    // the form shown.
    const std::string wire = f.asciiHost ? " (on the wire: " + shown(*f.asciiHost, 120) + ")" : "";
    flags.push_back(
        {Kind::linkLookalikeDomain, "A link goes to " + quoted(f.host.value_or("")) + wire + ": " +
                                        VisibleText::make(*f.lookalike, VisibleText::Strictness::prose, 200) +
                                        ", which is how look-alike domains are made" + more(lookalikes.count) + "."});
  }

  if (ipLinks.first) {
    const auto& f = *ipLinks.first;
    // Only an address classified as something other than public gets a note; one that cannot be
    // classified gets none.
    const auto kind = IPAddress::classify(*f.ipHost);
    const std::string note =
        kind && *kind != IPAddress::Kind::publicAddress ? " (" + std::string(toString(*kind)) + ")" : "";
    flags.push_back({Kind::linkIPAddress, "A link goes to the bare IP address " + shown(*f.ipHost) + note +
                                              " instead of a domain name" + more(ipLinks.count) +
                                              "; legitimate senders rarely link that way."});
  }

  if (shortened.first) {
    std::sort(names.begin(), names.end());
    std::vector<std::string> shownNames;
    for (const auto& n : names) shownNames.push_back(shown(n));
    // Links and shorteners are counted apart, and each governs its own words. Three links through
    // one service read "3 links go through the URL shortener …, which hides"; two services give
    // "shorteners" and "which hide".
    const std::size_t n = shortened.count;
    flags.push_back({Kind::linkShortener, (n == 1 ? std::string("A link goes") : std::to_string(n) + " links go") +
                                              " through the URL shortener" + (names.size() >= 2 ? "s" : "") + " " +
                                              joined(shownNames, ", ") + ", which hide" +
                                              (names.size() == 1 ? "s" : "") +
                                              " the destination until the link is followed; the preview does not "
                                              "follow it."});
  }
  return flags;
}

// Compares the formatted and plain versions in two steps, link domains first and words second, and
// returns at the first difference. Without both versions, or with a plain one of white space only,
// there is nothing to compare.
std::optional<Flag> bodyVersionFlags(const ParsedMessage& message, const std::vector<LinkReport>& links,
                                     const AnalysisLimits& limits) {
  if (!message.html || message.html->empty() || !message.text) return std::nullopt;
  if (unicode::trimWhiteSpaceAndNewlines(*message.text).empty()) return std::nullopt;

  const auto formatted = linkDomains(links, true);
  const auto plain = linkDomains(links, false);
  // Both versions need links, and one common domain is enough to pass: example.com and example.org
  // against example.org alone is no difference. The words are then still compared.
  if (!formatted.empty() && !plain.empty() &&
      std::none_of(formatted.begin(), formatted.end(), [&](const std::string& domain) {
        return std::find(plain.begin(), plain.end(), domain) != plain.end();
      })) {
    return Flag{Kind::bodyVersionsDiffer,
                "This email has a formatted version and a plain-text version, and their links go to different "
                "places: " +
                    shown(formatted.front(), 120) + " in the formatted one, " + shown(plain.front(), 120) +
                    " in the plain-text one. A reader sees only one version; compare them with Formatted and Plain "
                    "Text."};
  }

  // However large the limit, the comparison reads only the start of each body.
  constexpr std::int64_t ceiling = 200'000;
  // No limit gives 200000, a limit of 2000000 is cut to 200000, and one of 50 stays 50. A limit of
  // 0 leaves both word sets empty, which ends in no flag.
  const auto cap = static_cast<std::size_t>(std::clamp<std::int64_t>(limits.maxBodyCharactersScanned.value_or(ceiling), 0, ceiling));
  const std::string_view html = *message.html;
  // The HTML is read to four times the cap, since its tags count as characters too. `cut` changes
  // only the closing remark of the sentence, not the verdict.
  const bool cut = longerThan(*message.text, cap) || longerThan(html, 4 * cap);

  HTMLReducer reducer;
  reducer.maxCharacters = static_cast<std::int64_t>(cap);
  // Brings the HTML down to plain text first, so that words are compared with words and not with
  // markup.
  const std::string formattedText =
      PlainTextBody::textFrom(reducer.reduce(html.substr(0, unicode::graphemePrefixLength(html, 4 * cap))));

  const auto a = wordSet(formattedText, cap);
  const auto b = wordSet(*message.text, cap);
  const std::size_t smaller = std::min(a.size(), b.size());
  // With fewer than 12 distinct words on one side, a few chance differences would decide the
  // result.
  if (smaller < 12) return std::nullopt;
  // Measuring against the smaller set keeps a short plain version that is an extract of the long
  // one from being flagged.
  const auto& fewer = a.size() <= b.size() ? a : b;
  const auto& others = a.size() <= b.size() ? b : a;
  const auto shared = std::count_if(fewer.begin(), fewer.end(), [&](const std::string& w) { return others.contains(w); });
  // Strictly less than a fifth: with 20 words in the smaller set, 3 shared words raise the flag
  // and 4 do not.
  if (!(static_cast<double>(shared) < 0.2 * static_cast<double>(smaller))) return std::nullopt;
  return Flag{Kind::bodyVersionsDiffer,
              std::string("This email has a formatted version and a plain-text version that say different things: few "
                          "of the words in one are in the other. A reader sees only one version; compare them with "
                          "Formatted and Plain Text.") +
                  (cut ? " (Only the start of each version was compared.)" : "")};
}

// Collects the addresses of all From fields in order, duplicates included; fromFieldsDiffer
// removes those. A single field with two addresses yields two entries, so it can raise that flag
// as well.
std::vector<MailAddress> everyFromAddress(const HeaderLookup& values) {
  std::vector<MailAddress> addresses;
  for (std::string_view value : values.values("from")) {
    // The parser works on UTF-16, hence the conversion here and back again for the address and the
    // name.
    for (const NativeAddressEntry& entry : NativeAddressParser::parse(utf8ToUtf16(value))) {
      if (!entry.address || entry.address->empty()) continue;
      MailAddress address;
      address.email = utf16ToUtf8(*entry.address);
      // An empty name is left unset, so a caller sees no name instead of a blank one.
      if (!entry.name.empty()) address.name = utf16ToUtf8(entry.name);
      addresses.push_back(std::move(address));
    }
  }
  return addresses;
}

const std::set<Flag::Kind>& disabledForTesting() {
  static const std::set<Flag::Kind> kinds;
  return kinds;
}

// Each sender rule adds at most one flag, while attachments and links can add several. The
// analysis must already hold its sender, attachments, links and limits, because these rules only
// read them.
std::vector<Flag> flags(const MessageAnalysis& analysis, const ParsedMessage& message, const HeaderLookup& values) {
  std::vector<Flag> out;
  if (auto flag = displayNameImpersonation(message)) out.push_back(std::move(*flag));
  if (auto flag = replyToOtherDomain(analysis, message, values)) out.push_back(std::move(*flag));
  if (auto flag = fromFieldsDiffer(values)) out.push_back(std::move(*flag));
  for (const auto& report : analysis.attachments)
    for (auto& flag : attachmentFlags(report)) out.push_back(std::move(flag));
  for (auto& flag : linkFlags(analysis.links)) out.push_back(std::move(flag));
  if (auto flag = bodyVersionFlags(message, analysis.links, analysis.limits)) out.push_back(std::move(*flag));
  const auto& disabled = disabledForTesting();
  // Filters after the rules have run, so a disabled kind is still worked out and then dropped, and
  // the order of the rest is kept.
  std::erase_if(out, [&](const Flag& flag) { return disabled.contains(flag.kind); });
  return out;
}

}  // namespace letterwise::MessageAnalyzer
