/*
 * Defines the finding that the analysis rules produce: a kind for programs to test and a sentence
 * for people to read. The tables below the struct give the names for the kinds and the JSON keys
 * for the fields. They are kept by hand, so a new kind or field has to be added in both places.
 */
#pragma once

// One finding the reader should know about, with the sentence that explains it.

#include <array>
#include <boost/json/value.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/Model/Enum.hpp"

namespace letterwise {

struct Flag {
  // Declared order, which is not the order in which an analysis lists its flags.
  enum class Kind {
    displayNameImpersonation,
    replyToOtherDomain,
    attachmentTypeMismatch,
    attachmentExecutable,
    attachmentDiskImage,
    attachmentDoubleExtension,
    attachmentBidiControl,
    attachmentInvisibleCharacter,
    attachmentMacros,
    archiveContainsExecutable,
    linkTextMismatch,
    linkLookalikeDomain,
    linkIPAddress,
    linkShortener,
    // Covers two cases, links that lead to different domains and texts that share few words; only
    // the sentence tells them apart.
    bodyVersionsDiffer,
    fromFieldsDiffer,
  };

  Kind kind = Kind::displayNameImpersonation;
  std::string sentence;  // one or more whole sentences

  // Compares the sentence too, so two flags of one kind are equal only when their wording matches.
  friend bool operator==(const Flag&, const Flag&) = default;
};

template <>
struct EnumNames<Flag::Kind> {
  using K = Flag::Kind;
  // The size is written out: a new kind needs a row here and a larger count. Too many rows fail to
  // compile, but a missing one leaves an empty entry without an error.
  static constexpr std::array<std::pair<K, std::string_view>, 16> table{{
      {K::displayNameImpersonation, "displayNameImpersonation"},
      {K::replyToOtherDomain, "replyToOtherDomain"},
      {K::attachmentTypeMismatch, "attachmentTypeMismatch"},
      {K::attachmentExecutable, "attachmentExecutable"},
      {K::attachmentDiskImage, "attachmentDiskImage"},
      {K::attachmentDoubleExtension, "attachmentDoubleExtension"},
      {K::attachmentBidiControl, "attachmentBidiControl"},
      {K::attachmentInvisibleCharacter, "attachmentInvisibleCharacter"},
      {K::attachmentMacros, "attachmentMacros"},
      {K::archiveContainsExecutable, "archiveContainsExecutable"},
      {K::linkTextMismatch, "linkTextMismatch"},
      {K::linkLookalikeDomain, "linkLookalikeDomain"},
      {K::linkIPAddress, "linkIPAddress"},
      {K::linkShortener, "linkShortener"},
      {K::bodyVersionsDiffer, "bodyVersionsDiffer"},
      {K::fromFieldsDiffer, "fromFieldsDiffer"},
  }};
};

template <>
struct JsonFieldList<Flag> {
  static constexpr std::string_view name = "Flag";
  // The strings are the keys in the JSON, so renaming one changes the format for whoever reads it.
  static constexpr auto fields = std::tuple{
      jsonField("kind", &Flag::kind),
      jsonField("sentence", &Flag::sentence),
  };
};

boost::json::value toJson(const Flag& flag);
template <> Flag fromJson<Flag>(const boost::json::value&);

}  // namespace letterwise
