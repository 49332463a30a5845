#pragma once

// The pictures of one rendering, taken only from the message's own parts: each content ID is
// decoded at most once (a failure is remembered too), within the byte and picture budget and a
// budget of decoded pixels, and sized to the reading column. A picture that cannot be shown
// becomes a short bracketed text and is counted. One resolver serves one rendering.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "LetterwiseKit/HTML/HTMLReducer.hpp"
#include "LetterwiseKit/Images/InlineImages.hpp"
#include "LetterwiseKit/Platform/StyledText.hpp"
#include "LetterwiseKit/Render/ListCaps.hpp"

namespace letterwise {

class InlineImageResolver {
 public:
  InlineImageResolver(const std::vector<InlineImages::Part>& parts, const InlineImages::Limits& limits, double maxWidth,
                      std::optional<double> maxHeight, std::int64_t maxDecodedPixels);

  // The picture, or its placeholder in the secondary colour at the font size; nothing past the
  // first ListCaps::imagePlaceholders placeholders.
  StyledText attributed(const HTMLReducer::Run::InlineImage& image, double fontSize);

  // Runs that became placeholder text, or would have past the cap.
  std::int64_t unresolved() const { return unresolved_; }
  // Runs past the cap, which became nothing.
  std::int64_t placeholdersLeftOut() const {
    return std::max<std::int64_t>(0, unresolved_ - static_cast<std::int64_t>(ListCaps::imagePlaceholders));
  }
  const InlineImages::Budget& budget() const { return budget_; }
  std::int64_t decodedPixels() const { return decodedPixels_; }

  // The size a picture of W × H pixels is shown at, in whole points of at least 1.
  struct Size {
    double width;
    double height;
    friend bool operator==(const Size&, const Size&) = default;
  };
  static Size fitted(double pixelWidth, double pixelHeight, std::optional<double> declaredWidth,
                     std::optional<double> declaredHeight, double maxWidth, std::optional<double> maxHeight);

 private:
  const InlineImages::Part* part(const std::string& key) const;
  std::optional<Bitmap> picture(const std::string& key, const InlineImages::Part* part);

  std::unordered_map<std::string, const InlineImages::Part*> parts_;  // the first part of each key
  InlineImages::Budget budget_;
  double maxWidth_;
  std::optional<double> maxHeight_;
  std::int64_t maxDecodedPixels_;
  std::int64_t decodedPixels_ = 0;
  bool pixelsSpent_ = false;
  std::unordered_map<std::string, std::optional<Bitmap>> decoded_;
  std::int64_t unresolved_ = 0;
};

}  // namespace letterwise
