/*
 * Turns each inline image run of a body into a drawn picture or a bracketed placeholder. The
 * constructor indexes the parts by key; attributed() looks the run's key up there, has picture()
 * decode the part or return the remembered result, and sizes a success with fitted(). Budgets,
 * cache and the count of unresolved runs build up over the calls, so what a run becomes can depend
 * on the runs before it.
 */
#include "LetterwiseKit/Render/InlineImageResolver.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise {

InlineImageResolver::InlineImageResolver(const std::vector<InlineImages::Part>& parts,
                                         const InlineImages::Limits& limits, double maxWidth,
                                         std::optional<double> maxHeight, std::int64_t maxDecodedPixels)
    : budget_{limits}, maxWidth_(maxWidth), maxHeight_(maxHeight), maxDecodedPixels_(maxDecodedPixels) {
  // Keyed once, so a body naming many pictures among many parts stays linear.
  for (const auto& candidate : parts) {
    if (!candidate.contentId) continue;
    std::string key = InlineImages::key(*candidate.contentId);
    // Pointers into the caller's vector are kept, so parts must outlive the resolver and not be
    // resized. try_emplace leaves the first part in place when a key repeats.
    if (!key.empty()) parts_.try_emplace(std::move(key), &candidate);
  }
}

const InlineImages::Part* InlineImageResolver::part(const std::string& key) const {
  auto it = parts_.find(key);
  return it == parts_.end() ? nullptr : it->second;
}

std::optional<Bitmap> InlineImageResolver::picture(const std::string& key, const InlineImages::Part* found) {
  // A name no part answers to has nothing to decode, and nothing to remember: a body may name
  // a hundred thousand such pictures.
  if (!found) return std::nullopt;
  auto cached = decoded_.find(key);
  if (cached != decoded_.end()) return cached->second;
  std::optional<Bitmap> bitmap;
  if (!pixelsSpent_) bitmap = budget_.decode(*found);
  if (bitmap) {
    // The cast comes first so that the product is computed in 64 bits. With a budget of 10 pixels,
    // different pictures of 6, 5 and 3 keep the first and drop the second, and the third is not
    // decoded though it would fit.
    const std::int64_t pixels = static_cast<std::int64_t>(bitmap->width()) * bitmap->height();
    // The first picture past the budget spends it: no later one is decoded only to be dropped.
    if (decodedPixels_ + pixels > maxDecodedPixels_) {
      bitmap.reset();
      pixelsSpent_ = true;
    } else {
      decodedPixels_ += pixels;
    }
  }
  decoded_.emplace(key, bitmap);
  return bitmap;
}

// Works in order: the declared sides, a missing one filled in from the pixel ratio, then the width
// limit, then the height cap. A 1200 × 800 picture declared 600 wide becomes 600 × 400, and a
// maxWidth of 500 makes it 500 × 333.
InlineImageResolver::Size InlineImageResolver::fitted(double pixelWidth, double pixelHeight,
                                                      std::optional<double> declaredWidth,
                                                      std::optional<double> declaredHeight, double maxWidth,
                                                      std::optional<double> maxHeight) {
  double width = pixelWidth;
  double height = pixelHeight;
  if (declaredWidth && declaredHeight) {
    width = *declaredWidth;
    height = *declaredHeight;
  } else if (declaredWidth) {
    width = *declaredWidth;
    height = pixelWidth > 0 ? pixelHeight * *declaredWidth / pixelWidth : 0;
  } else if (declaredHeight) {
    height = *declaredHeight;
    width = pixelHeight > 0 ? pixelWidth * *declaredHeight / pixelHeight : 0;
  }
  if (width > maxWidth && width > 0) {
    // Height is scaled first, while width still holds the old value.
    height = height * maxWidth / width;
    width = maxWidth;
  }
  const double cap = maxHeight.value_or(4 * maxWidth);
  if (height > cap && height > 0) {
    width = width * cap / height;
    height = cap;
  }
  // std::round takes halves away from zero; NaN from absurd declared sizes falls to 1.
  auto whole = [](double side) {
    double rounded = std::round(side);
    return rounded >= 1 ? rounded : 1.0;
  };
  return {whole(width), whole(height)};
}

StyledText InlineImageResolver::attributed(const HTMLReducer::Run::InlineImage& image, double fontSize) {
  const std::string key = InlineImages::key(image.contentID);
  const InlineImages::Part* found = key.empty() ? nullptr : part(key);
  if (std::optional<Bitmap> bitmap = key.empty() ? std::nullopt : picture(key, found)) {
    Size size = fitted(bitmap->width(), bitmap->height(), image.width, image.height, maxWidth_, maxHeight_);
    Attributes attributes;
    if (!image.alt.empty()) {
      attributes.set(TextKey::toolTip, VisibleText::make(image.alt, VisibleText::Strictness::identifier, 1000));
    }
    return StyledText::picture(Picture{*bitmap, size.width, size.height}, attributes);
  }
  // Counted before the cap is tested, so placeholdersLeftOut() can tell how many runs came back
  // empty; the 251st is the first of them.
  ++unresolved_;
  if (unresolved_ > static_cast<std::int64_t>(ListCaps::imagePlaceholders)) return {};
  // Labelled again here: a reduction may come from another process.
  std::string label = VisibleText::sentence(image.alt);
  if (label.empty()) {
    label = VisibleText::name(found ? found->filename : "", 80);
  }
  std::string text = "[image";
  if (!label.empty()) text += ": " + label;
  text += " \u2014 ";
  // found is null when no part has the key, and set when a part exists but failed to decode or
  // came after a budget was spent.
  text += found ? "could not be shown" : "not in the message";
  text += "]";
  return StyledText(
      text, {{TextKey::font, Font::system(fontSize)}, {TextKey::foregroundColor, Color{ColorToken::secondaryLabel}}});
}

}  // namespace letterwise
