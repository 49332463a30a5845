#include "LetterwiseKit/Links/LinkTarget.hpp"

#include <QString>
#include <QUrl>
#include <boost/json.hpp>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {

namespace {

bool isLineBreakOrTab(char32_t c) { return c == U'\t' || c == U'\n' || c == U'\r'; }

// Control characters, and the marks, embeddings, overrides and isolates that reorder text.
bool isRefused(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string toUtf8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

std::optional<LinkTarget> LinkTarget::make(std::string_view text) {
  const std::string joined = unicode::removeScalars(validUtf8(text), isLineBreakOrTab);
  const std::string trimmed = unicode::trimSpacesAndTabs(joined);
  if (trimmed.empty() || trimmed.size() > maxLength) return std::nullopt;
  for (char32_t c : utf8ToCodePoints(trimmed))
    if (isRefused(c)) return std::nullopt;

  const QUrl url(QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size())), QUrl::TolerantMode);
  if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;

  LinkTarget target;
  target.scheme_ = unicode::toLowerFull(toUtf8(url.scheme()));
  if (target.scheme_ == "http" || target.scheme_ == "https") {
    // The ASCII form of the host: a name spelt in look-alike letters of another script then
    // reads as what it is wherever the host is shown.
    const std::string host = unicode::toLowerFull(toUtf8(url.host(QUrl::EncodeUnicode)));
    if (host.empty()) return std::nullopt;
    target.host_ = host;
  } else if (target.scheme_ != "mailto") {
    return std::nullopt;
  }
  target.address_ = toUtf8(url.toString(QUrl::FullyEncoded));
  // Percent-encoding can lengthen the text; a target must pass its own check again.
  if (target.address_.size() > maxLength) return std::nullopt;
  return target;
}

std::optional<std::string> vettedLinkAddress(std::string_view text) {
  auto target = LinkTarget::make(text);
  if (!target) return std::nullopt;
  return target->address();
}

boost::json::value toJson(const LinkTarget& target) { return boost::json::string(target.address()); }

template <>
LinkTarget fromJson<LinkTarget>(const boost::json::value& json) {
  if (!json.is_string()) json::fail("LinkTarget", "", "is not a string");
  auto target = LinkTarget::make(json.get_string());
  if (!target) json::fail("LinkTarget", "", "is not a destination that may be offered");
  return *target;
}

}  // namespace letterwise
