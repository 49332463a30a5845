/*
 * Checks the JSON in which a finished parse travels from the parsing process to the window's
 * process. Most tests build a parse, encode it with encodePreviewParse, decode the text and
 * compare; the others edit the encoded text or its tree in between to play a sender that breaks
 * the rules. decodePreviewParse throws on a record it refuses, while readPreviewParse turns the
 * same refusal into an ordinary failure outcome. Messages are tried both alone and as the first of
 * a mailbox, since a record can carry one in either place.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Analysis/MessageAnalyzer.hpp"
#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/ParseService/WindowCopy.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "LetterwiseKit/Render/ShownBody.hpp"
#include "PreviewOutcome.hpp"

namespace letterwise {
namespace {

// Each kind of outcome comes back from its JSON as it went, figures included, so that the
// window shows and logs what the process that parsed found.
TEST(PreviewOutcomeTests, EveryKindOfParseCrossesWhole) {
  LoadedMessage loaded;
  loaded.message.subject = "Quarterly";
  MailboxPreview preview;
  preview.name = "Old.mbox";
  preview.mailboxFile = "/stays/where/it/was/read";
  preview.mailboxBytes = 4096;
  MessageSummary summary;
  summary.subject = "Note 1";
  preview.rows = {{summary, 120}, {MessageSummary::failed(MessageProblem(MessageProblem::Kind::damaged, "cut")), 9}};
  preview.total = 50000;
  preview.totalIsLowerBound = true;
  preview.firstProblem = MessageProblem(MessageProblem::Kind::tooLargeToPreview, "the first message", 40, 32);
  const PreviewFailure failure{MessageProblem(MessageProblem::Kind::cannotOpen, "pipe.eml"), "not a regular file"};

  // A mailbox's first entry is either a loaded message or a failure, so it appears twice: these
  // four are a message, a mailbox with each kind of first entry, and a failure alone.
  const std::vector<PreviewOutcome> outcomes{
      {PreviewOutcome::Message{loaded}},
      {PreviewOutcome::Mailbox{preview, loaded, 12.5}},
      {PreviewOutcome::Mailbox{preview, failure, 0}},
      {failure},
  };
  for (const auto& outcome : outcomes) {
    PreviewParse parse{outcome, 4096, 210.5, 10u << 20, 30u << 20, 80u << 20};
    const std::string text = encodePreviewParse(parse);
    const PreviewParse back = decodePreviewParse(text);
    // Encoding the decoded parse again compares everything the encoder writes without naming it.
    // It cannot notice what the encoder leaves out, so the mailbox's path is checked on its own
    // below.
    EXPECT_EQ(encodePreviewParse(back), text);
    EXPECT_EQ(back.bytes, 4096);
    EXPECT_EQ(back.engineStartupMilliseconds, 210.5);
    EXPECT_EQ(back.footprintPeak, 80u << 20);
    if (const auto* mailbox = std::get_if<PreviewOutcome::Mailbox>(&back.outcome.value)) {
      EXPECT_EQ(mailbox->preview.rows, preview.rows);
      EXPECT_EQ(mailbox->preview.notice(), preview.notice());
      EXPECT_EQ(mailbox->preview.footer(), preview.footer());
      EXPECT_EQ(mailbox->preview.firstProblem, preview.firstProblem);
      // Where the mailbox lay stays in the process that read it.
      EXPECT_TRUE(mailbox->preview.mailboxFile.empty());
    }
  }
  // An outcome that names no kind is refused; it does not fall back to an empty message or a
  // failure.
  EXPECT_THROW(decodePreviewParse("{\"outcome\":{}}"), JsonError);
}

// A message's record is written in pieces while it is walked, as the same text its JSON tree
// gives.
TEST(PreviewOutcomeTests, AMessageIsWrittenAsItsTreeWouldBe) {
  LoadedMessage loaded;
  // The quotes in the subject make the piecewise writer escape text exactly as the tree's
  // serializer does.
  loaded.message.subject = "Many \"parts\"";
  loaded.message.evidence = MessageEvidence{};
  // Three attachments give the list a first, a middle and a last element, so separators written by
  // hand are compared too.
  for (int i = 0; i < 3; ++i)
    loaded.message.evidence->attachments.push_back(
        {"f" + std::to_string(i) + ".txt", "text/plain", 1, false, std::nullopt, Bytes{static_cast<std::uint8_t>(i)}});
  const PreviewParse parse{{PreviewOutcome::Message{loaded}}, 4096, 210.5, 1, 2, 3};
  // The expected tree is put together field by field, and the two texts must match byte for byte,
  // so escapes, number formats and the order of keys all count.
  boost::json::object outcome;
  json::putField(outcome, "message", loaded);
  boost::json::object tree;
  tree["outcome"] = std::move(outcome);
  json::putField(tree, "bytes", std::int64_t{4096});
  json::putField(tree, "engineStartupMilliseconds", 210.5);
  json::putField(tree, "footprintBefore", std::int64_t{1});
  json::putField(tree, "footprintAfter", std::int64_t{2});
  json::putField(tree, "footprintPeak", std::int64_t{3});
  EXPECT_EQ(encodePreviewParse(parse), serializeJson(tree));
}

// A message of `count` attachments analysed as the preview analyses it: text files, programs
// (which raise flags) and inline pictures, mixed.
LoadedMessage manyAttachments(int count) {
  LoadedMessage loaded;
  ParsedMessage& message = loaded.message;
  message.subject = "Many";
  message.from = MailAddress{std::nullopt, "a@example.com"};
  // The evidence is optional and must hold a value before the loop reaches through it to add
  // attachments.
  message.evidence = MessageEvidence{};
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    MessageEvidence::Attachment part{"f" + n + ".txt", "text/plain", 2, false, std::nullopt, Bytes{'h', 'i'}};
    if (i % 7 == 3) part = {"run" + n + ".exe", "application/octet-stream", 2, false, std::nullopt, Bytes{'M', 'Z'}};
    // This test comes after the one for programs and wins when both match: 31 leaves 3 when
    // divided by 7 and 1 when divided by 5, so it becomes a picture. One part in five is therefore
    // inline, which gives 400 of 2000.
    if (i % 5 == 1) part = {"p" + n + ".png", "image/png", 4, true, "p" + n, Bytes{0x89, 'P', 'N', 'G'}};
    // Inline pictures get no entry in the name list, so 2000 parts give 1600 names. The name is
    // copied here because the next line moves the part away.
    if (!part.inline_) message.attachmentNames.push_back(part.filename);
    message.evidence->attachments.push_back(std::move(part));
  }
  // The analysis runs while the parts still have their contents; these are dropped only
  // afterwards. Both the whole message and its cut copy then go without them, and a comparison of
  // their encoded sizes measures the records alone.
  loaded.analysis = MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, AnalysisLimits::preview);
  WindowCopy::dropAttachmentBytes(loaded.message);
  return loaded;
}

// The reference points into the parse passed in, so that parse must be a variable that outlives
// it. A parse with another outcome makes std::get throw, which fails the calling test.
const LoadedMessage& crossedMessage(const PreviewParse& parse) {
  return std::get<PreviewOutcome::Message>(parse.outcome.value).loaded;
}

// The window is sent only the attachments it lists, and draws from them what it would have
// drawn from all of them: the header block, the card with its counts, the sections with the
// attachments described and the rest counted. The crossing shrinks with them.
TEST(PreviewOutcomeTests, AMessageCrossesWithTheAttachmentsItsViewsList) {
  const MessageRenderer messages{MessageRenderer::Options{}};
  // A fixed locale and UTC keep the rendered text the same on every machine.
  const AnalysisRenderer inspector(13, "en_US", TimeZone::utc());
  InspectorSections all;
  for (InspectorSection section : allCases<InspectorSection>()) all.insert(section);
  // 250 and 251 lie on either side of the list limit. Only 2000 also overflows the name list: 251
  // parts include 50 pictures and so give just 201 names.
  for (int count : {250, 251, 2000}) {
    SCOPED_TRACE(count);
    const LoadedMessage whole = manyAttachments(count);
    LoadedMessage cut = whole;
    WindowCopy::keepListedAttachments(cut);
    const std::string text = encodePreviewParse({{PreviewOutcome::Message{cut}}, 1, 0, 0, 0, 0});
    const PreviewParse parse = decodePreviewParse(text);
    const LoadedMessage& crossed = crossedMessage(parse);
    // The crossing itself must lose nothing: whatever is missing compared with the whole message
    // was taken out by keepListedAttachments.
    EXPECT_EQ(crossed, cut);
    EXPECT_LE(crossed.analysis->attachments.size(), 250u);
    // The flags come from the analysis of all attachments, so a program that is no longer listed
    // still counts here.
    EXPECT_EQ(crossed.analysis->flags, whole.analysis->flags);

    const ParsedMessage& message = crossed.message;
    EXPECT_EQ(messages.headerBlock(message), messages.headerBlock(whole.message));
    for (InspectorCard card : {InspectorCard::fixed, InspectorCard::expanded})
      EXPECT_EQ(inspector.card(*crossed.analysis, message, card), inspector.card(*whole.analysis, whole.message, card));
    EXPECT_EQ(inspector.sections(*crossed.analysis, message, all, false),
              inspector.sections(*whole.analysis, whole.message, all, false));
    EXPECT_EQ(inspector.standalone(InspectorSection::attachments, *crossed.analysis, message),
              inspector.standalone(InspectorSection::attachments, *whole.analysis, whole.message));
    // Of 1600 names 250 are listed, which leaves 1350. The card still counts all 400 inline
    // pictures, although fewer than that can have crossed.
    if (count == 2000) {
      EXPECT_NE(messages.headerBlock(message).plainText().find("1350 more attachments are not listed"),
                std::string::npos);
      EXPECT_NE(inspector.card(*crossed.analysis, message, InspectorCard::fixed).plainText().find("(+400 inline"),
                std::string::npos);
      const std::string uncut = encodePreviewParse({{PreviewOutcome::Message{whole}}, 1, 0, 0, 0, 0});
      // The lists shrink eightfold, from 2000 to 250 entries. Asking for a factor of four leaves
      // room for the parts of the record that do not shrink.
      EXPECT_LT(text.size() * 4, uncut.size());
    }
  }
}

// A process taken over by a file cannot make the window hold more than it lists: a longer
// list, or a count that contradicts the list it goes with, fails the whole parse.
TEST(PreviewOutcomeTests, TheWindowRefusesListsLongerThanItsViewsShow) {
  // 400 parts include 80 pictures and so give 320 names, 70 more than are listed. The lists are
  // thus full and the counts of what was left out are present, ready to be changed below.
  LoadedMessage cut = manyAttachments(400);
  WindowCopy::keepListedAttachments(cut);
  const boost::json::value sent = parseJson(encodePreviewParse({{PreviewOutcome::Message{cut}}, 1, 0, 0, 0, 0}));
  // The unchanged tree must be accepted after the same trip through parseJson and serializeJson;
  // otherwise the refusals below could come from that trip and not from the change.
  EXPECT_NO_THROW(decodePreviewParse(serializeJson(sent)));
  // Returns a reference into the tree it is given, so a change made through it alters that copy of
  // the record. A missing key makes at() throw, so a renamed field cannot quietly turn a case into
  // no change.
  const auto at = [](boost::json::value& parse, std::string_view part) -> boost::json::object& {
    return parse.at("outcome").at("message").at(part).as_object();
  };
  using Change = std::function<void(boost::json::value&)>;
  // Each case breaks one rule by itself. One more entry takes a full list to 251; removing a name
  // leaves 249 beside a count that is only valid with a full list; and 1000 inline parts exceed
  // the 400 attachments the message ever had.
  const std::vector<std::pair<std::string, Change>> changes{
      {"a name more", [&](auto& p) { at(p, "message").at("attachmentNames").as_array().push_back("x"); }},
      {"an evidence more",
       [&](auto& p) {
         auto& list = at(p, "message").at("evidence").at("attachments").as_array();
         list.push_back(list.back());
       }},
      {"a report more",
       [&](auto& p) {
         auto& list = at(p, "analysis").at("attachments").as_array();
         list.push_back(list.back());
       }},
      {"no names left out", [&](auto& p) { at(p, "message")["attachmentNamesLeftOut"] = 0; }},
      {"names left out below none", [&](auto& p) { at(p, "message")["attachmentNamesLeftOut"] = -5; }},
      {"names left out past any file", [&](auto& p) { at(p, "message")["attachmentNamesLeftOut"] = 1ll << 40; }},
      {"a count beside a short list", [&](auto& p) { at(p, "message").at("attachmentNames").as_array().pop_back(); }},
      {"more inline than left out",
       [&](auto& p) { at(p, "analysis").at("attachmentsLeftOut").as_object()["inlineCount"] = 1000; }},
      {"inline below none",
       [&](auto& p) { at(p, "analysis").at("attachmentsLeftOut").as_object()["inlineCount"] = -1; }},
  };
  for (const auto& [name, change] : changes) {
    // Every case starts from a fresh copy, so changes do not pile up.
    boost::json::value changed = sent;
    change(changed);
    EXPECT_THROW(decodePreviewParse(serializeJson(changed)), JsonError) << name;
    // The same message as a mailbox's first.
    boost::json::object mailbox;
    mailbox["name"] = "Old.mbox";
    mailbox["mailboxBytes"] = 1;
    mailbox["rows"] = boost::json::array();
    mailbox["total"] = 1;
    mailbox["totalIsLowerBound"] = false;
    // The changed record is copied in here, before the assignment to the outcome below replaces
    // the place it is read from.
    mailbox["first"] = boost::json::object{{"loaded", changed.at("outcome").at("message")}};
    mailbox["scanMilliseconds"] = 0;
    changed.at("outcome").as_object() = boost::json::object{{"mailbox", mailbox}};
    EXPECT_THROW(decodePreviewParse(serializeJson(changed)), JsonError) << name << " (first of a mailbox)";
  }
}

// The HTML body as the parsing process reduced it crosses beside the message, and a body that
// no reduction here could have made fails the whole parse.
TEST(PreviewOutcomeTests, TheReducedBodyCrossesWithItsMessage) {
  LoadedMessage loaded;
  loaded.message.html = "<p>Hello <img src=\"cid:a@x\"> <b>there</b></p>";
  HTMLReducer reducer;
  // The body is made with the reducer's own character budget, which crosses with it as
  // maxCharacters and is what the second half of the test tampers with.
  loaded.shownBody = std::make_shared<const ShownBody>(
      ShownBody::make(reducer.reduce(*loaded.message.html), reducer.maxCharacters, {}));
  const std::string text = encodePreviewParse(PreviewParse{{PreviewOutcome::Message{loaded}}, 10, 0, 0, 0, 0});
  const PreviewParse back = decodePreviewParse(text);
  const auto& message = std::get<PreviewOutcome::Message>(back.outcome.value);
  ASSERT_NE(message.loaded.shownBody, nullptr);
  // Decoding creates its own body, so the contents are compared and not the pointers.
  EXPECT_EQ(*message.loaded.shownBody, *loaded.shownBody);
  EXPECT_EQ(message.loaded.message, loaded.message);

  std::string otherBudget = text;
  const std::string budget = "\"maxCharacters\":" + std::to_string(reducer.maxCharacters);
  // The edit is made on the text, so the field must be found first: replace() throws when given
  // the position of a failed search. A budget of 5 is not the reducer's, and that alone must sink
  // the parse.
  ASSERT_NE(otherBudget.find(budget), std::string::npos);
  otherBudget.replace(otherBudget.find(budget), budget.size(), "\"maxCharacters\":5");
  EXPECT_THROW(decodePreviewParse(otherBudget), JsonError);
}

// The first bytes of pictures in the forms a taken-over process might send instead of PNG.
const std::vector<std::pair<std::string, Bytes>>& notPNG() {
  // Only leading bytes are given, and none of these is a complete picture. The last holds four of
  // the eight bytes of the PNG signature, so a check that stops after the letters would wrongly
  // let it in.
  static const std::vector<std::pair<std::string, Bytes>> pictures{
      {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0}},
      {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
      {"webp", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '}},
      {"bmp", {'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0}},
      {"heic", {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0}},
      {"png cut short", {0x89, 'P', 'N', 'G'}},
  };
  return pictures;
}

// The window takes only PNG from the process that parsed: a picture in any other form is left
// out of the message, said once in its warnings, before anything could decode it.
TEST(PreviewOutcomeTests, PicturesThatAreNotPNGAreLeftOut) {
  const Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0x0D};
  for (const auto& [type, bytes] : notPNG()) {
    SCOPED_TRACE(type);
    LoadedMessage loaded;
    loaded.message.html = "<img src=\"cid:a\"><img src=\"cid:b\">";
    // All three parts claim to be image/png, so the declared type cannot decide. The second
    // carries the foreign bytes and must go; the third is empty, leaves nothing to decode and
    // stays.
    loaded.message.inlineParts = {{"a", "image/png", 12, true, "a", png},
                                  {"b", "image/png", 9, true, "b", bytes},
                                  {"c", "image/png", 0, true, "c", {}}};
    const PreviewParse sent{{PreviewOutcome::Message{loaded}}, 1, 0, 0, 0, 0};
    const PreviewParse parse = decodePreviewParse(encodePreviewParse(sent));
    const LoadedMessage& arrived = crossedMessage(parse);
    ASSERT_EQ(arrived.message.inlineParts.size(), 2u);
    EXPECT_EQ(arrived.message.inlineParts[0].contentId, "a");
    EXPECT_EQ(arrived.message.inlineParts[1].contentId, "c");
    // Comparing the whole list proves that there is exactly one warning, and that the empty part
    // did not cause another.
    EXPECT_EQ(arrived.message.warnings, std::vector<std::string>{std::string(WindowCopy::notPNGWarning)});

    // The same as a mailbox's first message.
    const PreviewParse mailbox{{PreviewOutcome::Mailbox{MailboxPreview{}, loaded, 0}}, 1, 0, 0, 0, 0};
    const auto back = decodePreviewParse(encodePreviewParse(mailbox));
    const auto& first = std::get<LoadedMessage>(std::get<PreviewOutcome::Mailbox>(back.outcome.value).first);
    EXPECT_EQ(first.message.inlineParts.size(), 2u);
  }
}

// An answer the window cannot read, whatever is wrong with it, ends as the ordinary problem
// panel saying so; nothing is thrown past the reader, and no bound is taken on trust.
TEST(PreviewOutcomeTests, AnAnswerThatCannotBeReadIsAProblemThatSaysSo) {
  LoadedMessage loaded;
  loaded.message.html = "<blockquote><ul><li>deep</li></ul></blockquote>";
  HTMLReducer reducer;
  loaded.shownBody = std::make_shared<const ShownBody>(
      ShownBody::make(reducer.reduce(*loaded.message.html), reducer.maxCharacters, {}));
  const std::string message = encodePreviewParse({{PreviewOutcome::Message{loaded}}, 10, 0, 0, 0, 0});
  MailboxPreview preview;
  preview.name = "Old.mbox";
  preview.total = 1;
  preview.rows = {{MessageSummary{}, 10}};
  const std::string mailbox = encodePreviewParse({{PreviewOutcome::Mailbox{preview, loaded, 0}}, 10, 0, 0, 0, 0});
  // Parses a valid record, applies one change and writes it out again, so each answer built this
  // way differs from an accepted one in a single respect.
  const auto changed = [](const std::string& text, const std::function<void(boost::json::value&)>& change) {
    boost::json::value json = parseJson(text);
    change(json);
    return serializeJson(json);
  };
  // A paragraph is an array read by position: the cases below change the quote depth at index 2
  // and the list depth at index 3. The reduced body sits at the top of the record, beside the
  // outcome.
  const auto firstParagraph = [](boost::json::value& p) -> boost::json::array& {
    return p.at("shownBody").at("paragraphs").as_array().at(0).as_array();
  };
  const auto mailboxOf = [](boost::json::value& p) -> boost::json::object& {
    return p.at("outcome").at("mailbox").as_object();
  };
  const std::vector<std::pair<std::string, std::string>> answers{
      {"nothing", ""},
      {"not JSON", "{\"outcome\":"},
      {"a list", "[]"},
      {"no outcome", "{\"outcome\":{}}"},
      {"nested past any record", std::string(100000, '[') + std::string(100000, ']')},
      {"bytes as text", changed(message, [](auto& p) { p.as_object()["bytes"] = "many"; })},
      {"subject as a number",
       changed(message, [](auto& p) { p.at("outcome").at("message").at("message").as_object()["subject"] = 7; })},
      {"quote depth past the cap", changed(message, [&](auto& p) { firstParagraph(p).at(2) = 2147483647; })},
      {"list depth past the cap",
       changed(message, [&](auto& p) { firstParagraph(p).at(3) = HTMLReducer::maxNestingDepth + 1; })},
      {"depth below none", changed(message, [&](auto& p) { firstParagraph(p).at(2) = -1; })},
      {"rows past the list", changed(mailbox,
                                     [&](auto& p) {
                                       // The single row is repeated until there are 201, one past
                                       // the 200 this case treats as the limit.
                                       auto& rows = mailboxOf(p).at("rows").as_array();
                                       while (rows.size() <= 200) rows.push_back(rows.at(0));
                                       // The total is raised as well, so that the length of the
                                       // list is at fault and not a total smaller than its rows,
                                       // which is the next case.
                                       mailboxOf(p)["total"] = 100000;
                                     })},
      {"a total below its rows", changed(mailbox, [&](auto& p) { mailboxOf(p)["total"] = 0; })},
      {"mailbox bytes below none", changed(mailbox, [&](auto& p) { mailboxOf(p)["mailboxBytes"] = -1; })},
  };
  // Both starting records must decode as they are, or the changed ones would prove nothing.
  EXPECT_NO_THROW(decodePreviewParse(message));
  EXPECT_NO_THROW(decodePreviewParse(mailbox));
  for (const auto& [name, text] : answers) {
    SCOPED_TRACE(name);
    // The strict decoder may throw any type here, since a syntax error and a broken rule need not
    // fail alike. The tolerant reader below must turn each of them into the same failure.
    EXPECT_ANY_THROW(decodePreviewParse(text));
    PreviewParse read;
    ASSERT_NO_THROW(read = readPreviewParse(text));
    const auto* failure = std::get_if<PreviewFailure>(&read.outcome.value);
    ASSERT_NE(failure, nullptr);
    // PreviewWorker::parse relies on this result: after a malformed frame it hands the reader an
    // empty text, the first case in the list, and returns what comes back.
    EXPECT_EQ(failure->problem.detail, WindowCopy::unreadableAnswer);
    EXPECT_EQ(failure->problem.kind, MessageProblem::Kind::internalError);
  }
}

}  // namespace
}  // namespace letterwise
