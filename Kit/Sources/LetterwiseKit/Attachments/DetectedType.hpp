#pragma once

#include <array>
#include <boost/json/value.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/Model/Enum.hpp"

namespace letterwise {

// What an attachment's bytes really are, whatever its name or declared type says.
struct DetectedType {
  // The broad kinds the attachment rules reason about. `office` is an Office package or
  // compound file of no more specific kind, `zip` a plain ZIP archive, `archive` any other.
  enum class Family {
    pdf,
    wordDocument,
    spreadsheet,
    presentation,
    office,
    outlookMessage,
    rtf,
    image,
    media,
    archive,
    zip,
    diskImage,
    executable,
    script,
    shortcut,
    web,
    text,
    unknown,
  };

  Family family = Family::unknown;
  std::string label;         // what the reader sees, e.g. "Windows executable (PE)"
  bool isSignature = false;  // false only for the text-sniffing fallbacks

  friend bool operator==(const DetectedType&, const DetectedType&) = default;
};

template <>
struct EnumNames<DetectedType::Family> {
  using F = DetectedType::Family;
  static constexpr std::array<std::pair<F, std::string_view>, 18> table{{
      {F::pdf, "pdf"},
      {F::wordDocument, "wordDocument"},
      {F::spreadsheet, "spreadsheet"},
      {F::presentation, "presentation"},
      {F::office, "office"},
      {F::outlookMessage, "outlookMessage"},
      {F::rtf, "rtf"},
      {F::image, "image"},
      {F::media, "media"},
      {F::archive, "archive"},
      {F::zip, "zip"},
      {F::diskImage, "diskImage"},
      {F::executable, "executable"},
      {F::script, "script"},
      {F::shortcut, "shortcut"},
      {F::web, "web"},
      {F::text, "text"},
      {F::unknown, "unknown"},
  }};
};

template <>
struct JsonFieldList<DetectedType> {
  using R = DetectedType;
  static constexpr std::string_view name = "DetectedType";
  static constexpr auto fields = std::tuple{
      jsonField("family", &R::family),
      jsonField("label", &R::label),
      jsonField("isSignature", &R::isSignature),
  };
};

boost::json::value toJson(const DetectedType& type);
template <> DetectedType fromJson<DetectedType>(const boost::json::value&);

}  // namespace letterwise
