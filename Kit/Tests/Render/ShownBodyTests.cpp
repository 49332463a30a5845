/*
 * Checks that a ShownBody, the reduced HTML body together with its budget and pictures, draws the
 * same text as the message it came from, and that it survives the trip through JSON. manyPictures
 * builds the messages and shownBodyOf reduces them. The first test hands the result to
 * MessageRenderer and compares it with a drawing made without it. The second writes it as JSON,
 * reads it back, then edits the JSON to see bad values refused. The reader has to be given the
 * same character budget that the body was made with.
 */
#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>
#include <sstream>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "LetterwiseKit/Render/ShownBody.hpp"

namespace letterwise {
namespace {

// The content id is stored in angle brackets while the HTML names it bare after "cid:", so a match
// depends on the brackets being disregarded. The size is taken from the encoded bytes to agree
// with the content.
MessageEvidence::Attachment picture(const std::string& contentId, std::uint32_t color) {
  MessageEvidence::Attachment part;
  part.filename = contentId + ".png";
  part.contentId = "<" + contentId + ">";
  part.content = *ImageCodec::encodePNG(Bitmap::filled(4, 3, color));
  part.size = static_cast<std::int64_t>(part.content.size());
  return part;
}

// Passes on the reducer's own maxCharacters, so the recorded budget is the one the reduction
// really ran under. A message without HTML is reduced as an empty string.
ShownBody shownBodyOf(const ParsedMessage& message) {
  const HTMLReducer reducer;
  return ShownBody::make(reducer.reduce(message.html.value_or("")), reducer.maxCharacters, message.inlineParts);
}

// Pictures of the message's own parts among many more that name none, with text between them,
// in one paragraph and several; a picture's placeholder when it names no part.
ParsedMessage manyPictures(int absent) {
  ParsedMessage message;
  std::string html = "<p>Pictures:</p><p>";
  // For absent = 1000 this writes 1000 pictures that name no part and, at i = 0, 100, ... 900, ten
  // that name one of the three parts. Paragraphs break after i = 0, 300, 600 and 900.
  for (int i = 0; i < absent; ++i) {
    html += "<img src=\"cid:gone" + std::to_string(i) + "@x\"" + (i % 7 == 0 ? " alt=\"lost\"" : "") + ">";
    if (i % 100 == 0)
      html += " <b>word " + std::to_string(i) + "</b> <img src=\"cid:here" + std::to_string(i % 3) + "@x\">";
    if (i % 300 == 0) html += "</p><p>";
  }
  // The remote picture is one more that is not shown, but it names no cid and is counted in
  // omittedImages, apart from absentPicturesLeftOut.
  message.html = html + " end</p><img src=\"https://x.example/a.png\">";
  // Adding i gives the colours 0xff0000ff, 0xff000100 and 0xff000101, so no two parts hold the
  // same picture.
  for (int i = 0; i < 3; ++i)
    message.inlineParts.push_back(picture("here" + std::to_string(i) + "@x", 0xff0000ffu + i));
  return message;
}

TEST(ShownBodyTests, TheCarriedBodyDrawsWhatTheHTMLDraws) {
  struct Case {
    const char* name;
    ParsedMessage message;
    std::int64_t leftOut;
  };
  ParsedMessage besideText;
  besideText.html = "<div><img src=\"https://x.example/a.png\" alt=\"\"></div>";
  besideText.text = "Hi";
  ParsedMessage cut = manyPictures(10);
  // The first paragraph leaves two characters of the budget, so the cut falls before the pictures
  // and none of them is counted as left out.
  cut.html = "<p>" + std::string(HTMLReducer::standardMaxCharacters - 2, 'x') + "</p>" + *cut.html;
  const Case cases[] = {
      {"few pictures", manyPictures(40), 0},
      {"as many as get placeholders", manyPictures(250), 0},
      {"more than get placeholders", manyPictures(1000), 750},
      {"nothing shown beside a plain part", besideText, 0},
      {"a body past its budget", cut, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ShownBody shown = shownBodyOf(c.message);
    EXPECT_EQ(shown.absentPicturesLeftOut, c.leftOut);
    const MessageRenderer renderer;
    for (BodyView view : {BodyView::formatted, BodyView::plainText}) {
      const StyledText drawn = renderer.bodyAttributedString(c.message, view);
      // The carried body must lead to the same drawing in both views, including the choice between
      // the HTML and a plain part beside it.
      EXPECT_EQ(renderer.bodyAttributedString(c.message, view, &shown), drawn) << drawn.plainText();
    }
  }
  // Past the placeholders every picture naming no part is left out of the record.
  const ShownBody many = shownBodyOf(manyPictures(1000));
  std::size_t pictureRuns = 0;
  for (const auto& paragraph : many.reduced.paragraphs)
    for (const auto& run : paragraph.runs) pictureRuns += run.image.has_value();
  // 250 pictures without a part keep their placeholders, and the ten that name a part are kept
  // however many absent ones surround them.
  EXPECT_EQ(pictureRuns, 250u + 10u);
  const std::string plain =
      MessageRenderer().bodyAttributedString(manyPictures(1000), BodyView::formatted, &many).plainText();
  // 1001 is the 1000 absent pictures plus the remote one. Of the 1000, 250 have placeholders,
  // which leaves the 750 of the next check.
  EXPECT_NE(plain.find("1001 images not shown."), std::string::npos) << plain;
  EXPECT_NE(plain.find("750 more image placeholders are not listed."), std::string::npos);
}

TEST(ShownBodyTests, ItCrossesAsItWasAndNothingElseIsRead) {
  const std::int64_t budget = HTMLReducer::standardMaxCharacters;
  // 400 absent pictures pass the 250 placeholders, so the count left out is not zero; the HTML
  // added below brings in a heading, a list, a link, preformatted text and a sized picture, so
  // more fields hold something other than their defaults.
  ParsedMessage message = manyPictures(400);
  *message.html +=
      "<h2>Head</h2><ul><li><a href=\"https://a.example/x\">elsewhere</a></li></ul><hr><pre>code</pre>"
      "<img src=\"cid:here1@x\" width=\"40\" height=\"20.5\" alt=\"chart\">";
  const ShownBody shown = shownBodyOf(message);
  EXPECT_EQ(shownBodyFromJson(toJson(shown), budget), shown);
  std::ostringstream streamed;
  json::TextWriter out(streamed);
  writeJson(out, shown);
  out.flush();
  // The streaming writer and the JSON tree are two ways to the same text and must agree byte for
  // byte, so a field changed in one has to change in the other.
  EXPECT_EQ(streamed.str(), boost::json::serialize(toJson(shown)));

  // As dense as a reduction gets: a paragraph and a blank one for each character, and runs
  // holding the longest characters.
  std::string accented = "e";
  // Each accent is two bytes, so this one visible character takes 1 + 31 * 2 = 63 bytes. The
  // reader's limits must leave room for that and not count a byte per character.
  for (int i = 0; i < 31; ++i) accented += "\xCC\x81";
  std::string dense;
  for (int i = 0; i < 100; ++i) dense += "<p>" + (i % 2 ? std::string("a") : accented) + "</p>";
  const HTMLReducer small{50};
  const ShownBody densest = ShownBody::make(small.reduce(dense), 50, {});
  EXPECT_TRUE(densest.reduced.truncated);
  EXPECT_EQ(shownBodyFromJson(toJson(densest), 50), densest);

  const std::string good = boost::json::serialize(toJson(shownBodyOf(manyPictures(2))));
  // Changes the first match only, in the good JSON unless another text is given, which lets two
  // edits be chained. A pattern that is not found fails the test, since the unedited text would
  // show nothing about the case.
  auto replaced = [&](std::string_view from, std::string_view to, std::string text = {}) {
    if (text.empty()) text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string text;
    std::int64_t budget;
  };
  // Forty empty paragraphs under a budget of 4. The recorded maxCharacters matches the budget
  // passed in, so the refusal comes from the number of paragraphs.
  std::string manyParagraphs =
      R"({"maxCharacters":4,"absentPicturesLeftOut":0,"omittedImages":0,"truncated":false,"flattenedParagraphs":0,)"
      R"("paragraphs":[)";
  for (int i = 0; i < 40; ++i) manyParagraphs += std::string(i ? "," : "") + R"([1,0,0,0,null,[]])";
  // A paragraph is an array of kind, heading level, quote depth, list depth, marker and runs; a
  // run starts with text, style and role. Most cases put one value just past its range, such as
  // heading level 7 or depth 33. The last case lowers maxCharacters to 10 as well, so that its
  // 2000 characters are refused for their length and not for a budget that differs.
  const Case refused[] = {
      {"another budget", good, budget - 1},
      {"a role past the last", replaced(R"(,0,3,null,[)", R"(,0,4,null,[)"), budget},
      {"a style past the last", replaced(R"(",0,3,null,[)", R"(",32,3,null,[)"), budget},
      {"a kind past the last", replaced(R"([[1,0,0,0,)", R"([[4,0,0,0,)"), budget},
      {"a heading level past six", replaced(R"([[1,0,0,0,)", R"([[1,7,0,0,)"), budget},
      {"a depth below zero", replaced(R"([[1,0,0,0,)", R"([[1,0,-1,0,)"), budget},
      {"a quote deeper than a reduction nests", replaced(R"([[1,0,0,0,)", R"([[1,0,33,0,)"), budget},
      {"a list deeper than a reduction nests", replaced(R"([[1,0,0,0,)", R"([[1,0,0,33,)"), budget},
      {"a count of flattened paragraphs below zero",
       replaced(R"("flattenedParagraphs":0)", R"("flattenedParagraphs":-1)"), budget},
      {"a run of the wrong length", replaced(R"(,0,3,null,[)", R"(,0,3,[)"), budget},
      {"a count below zero", replaced(R"("omittedImages":1)", R"("omittedImages":-1)"), budget},
      {"a size that is text", replaced(R"(",null,null,")", R"(","1",null,")"), budget},
      {"a run that is not a list", replaced(R"([["Pictures:",0,0,null,null]])", R"(["Pictures:"])"), budget},
      {"a long list marker", replaced(R"([[1,0,0,0,null)", R"([[1,0,0,0,")" + std::string(40, '1') + "\""), budget},
      {"more paragraphs than a budget makes", manyParagraphs + "]}", 4},
      {"more text than a budget makes",
       replaced(R"("Pictures:")", "\"" + std::string(2000, 'x') + "\"",
                replaced(R"("maxCharacters":400000)", R"("maxCharacters":10)")),
       10},
  };
  // The unedited JSON must be read without error, or the refusals below would prove nothing about
  // their edits.
  EXPECT_NO_THROW(shownBodyFromJson(parseJson(good), budget));
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(shownBodyFromJson(parseJson(c.text), c.budget), JsonError) << c.text.substr(0, 300);
  }
}

}  // namespace
}  // namespace letterwise
