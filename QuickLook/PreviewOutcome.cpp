/*
 * Carries the outcome of a preview's parse between two processes as one JSON text.
 * encodePreviewParse writes the outcome (a message, a mailbox or a failure) under "outcome", with
 * the sizes and timings beside it. decodePreviewParse reads that text back and checks bounds and
 * counts again instead of relying on the sender. readPreviewParse wraps the decoding, so that an
 * answer that cannot be read becomes a failure to show. Each writing helper has a reading twin,
 * and the two must agree on their keys.
 */
#include "PreviewOutcome.hpp"

#include <boost/json/monotonic_resource.hpp>
#include <sstream>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Json/JsonStream.hpp"
#include "LetterwiseKit/Json/JsonText.hpp"
#include "LetterwiseKit/ParseService/WindowCopy.hpp"
#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/Render/ShownBody.hpp"

namespace letterwise {
namespace {

// These names go to the JSON helpers along with a field's name, to say which record a fault was
// found in.
constexpr std::string_view parseRecord = "PreviewParse";
constexpr std::string_view mailboxRecord = "PreviewOutcome.Mailbox";
constexpr std::string_view failureRecord = "PreviewFailure";

boost::json::object failureJson(const PreviewFailure& failure) {
  boost::json::object o;
  json::putField(o, "problem", failure.problem);
  json::putField(o, "description", failure.description);
  return o;
}

PreviewFailure failureFrom(const boost::json::value& value) {
  const auto& o = json::object(value, failureRecord);
  return {fromJson<MessageProblem>(json::requiredField(o, "problem", failureRecord)),
          json::requireString(o, "description", failureRecord)};
}

// The parsing process sends each list of attachments cut to what a view lists, the rest as
// counts, checked again here as any copy a window is sent.
LoadedMessage loadedFrom(const boost::json::value& value) {
  // The first check works on the raw JSON and so comes before the record is built from it; the
  // other two need the finished record.
  WindowCopy::requireListed(value);
  LoadedMessage loaded = fromJson<LoadedMessage>(value);
  WindowCopy::requireCountedCut(loaded);
  WindowCopy::checkArrived(loaded);
  return loaded;
}

// One of a loaded message and a failure, under its own key.
boost::json::object eitherJson(const std::variant<LoadedMessage, PreviewFailure>& value) {
  boost::json::object o;
  if (const auto* loaded = std::get_if<LoadedMessage>(&value))
    json::putField(o, "loaded", *loaded);
  else
    o["failure"] = failureJson(std::get<PreviewFailure>(value));
  return o;
}

std::variant<LoadedMessage, PreviewFailure> eitherFrom(const boost::json::value& value, std::string_view record) {
  const auto& o = json::object(value, record);
  // "loaded" wins if both keys are present; if neither is, the required "failure" field is
  // reported as the fault.
  if (const auto* loaded = json::optionalField(o, "loaded")) return loadedFrom(*loaded);
  return failureFrom(json::requiredField(o, "failure", record));
}

boost::json::object mailboxJson(const PreviewOutcome::Mailbox& mailbox) {
  const MailboxPreview& preview = mailbox.preview;
  boost::json::object o;
  json::putField(o, "name", preview.name);
  json::putField(o, "mailboxBytes", preview.mailboxBytes);
  boost::json::array rows;
  for (const auto& row : preview.rows) {
    boost::json::object item;
    json::putField(item, "summary", row.summary);
    json::putField(item, "bytes", row.bytes);
    rows.push_back(std::move(item));
  }
  o["rows"] = std::move(rows);
  json::putField(o, "total", preview.total);
  json::putField(o, "totalIsLowerBound", preview.totalIsLowerBound);
  json::putField(o, "firstProblem", preview.firstProblem);
  o["first"] = eitherJson(mailbox.first);
  json::putField(o, "scanMilliseconds", mailbox.scanMilliseconds);
  return o;
}

PreviewOutcome::Mailbox mailboxFrom(const boost::json::value& value) {
  const auto& o = json::object(value, mailboxRecord);
  // Keys match mailboxJson. The checks run as the fields are read, and the first that fails ends
  // the reading, so no half-filled mailbox is returned.
  PreviewOutcome::Mailbox mailbox;
  MailboxPreview& preview = mailbox.preview;
  preview.name = json::requireString(o, "name", mailboxRecord);
  preview.mailboxBytes = json::requireInt64(o, "mailboxBytes", mailboxRecord);
  if (preview.mailboxBytes < 0) json::fail(mailboxRecord, "mailboxBytes", "is below none");
  // The type and the number of rows are settled before any row is turned into a record, so an
  // overlong list costs no summaries.
  const auto& rows = json::requiredField(o, "rows", mailboxRecord);
  if (!rows.is_array()) json::fail(mailboxRecord, "rows", "is not a list");
  // No more rows than the parsing process lists.
  if (static_cast<std::int64_t>(rows.get_array().size()) > MailboxLimits::standard().quickLookListedMessages)
    json::fail(mailboxRecord, "rows", "lists more messages than a preview shows");
  for (const auto& row : rows.get_array()) {
    const auto& item = json::object(row, mailboxRecord);
    preview.rows.push_back({fromJson<MessageSummary>(json::requiredField(item, "summary", mailboxRecord)),
                            json::requireInt64(item, "bytes", mailboxRecord)});
  }
  preview.total = json::requireInt64(o, "total", mailboxRecord);
  // The total may exceed the rows, since only some messages are listed, but not fall short: 3 rows
  // with a total of 3 or 500 pass, with 2 they fail. A negative total fails even with no rows.
  if (preview.total < static_cast<std::int64_t>(preview.rows.size()))
    json::fail(mailboxRecord, "total", "counts fewer messages than are listed");
  preview.totalIsLowerBound = json::requireBool(o, "totalIsLowerBound", mailboxRecord);
  preview.firstProblem = json::require<std::optional<MessageProblem>>(o, "firstProblem", mailboxRecord);
  mailbox.first = eitherFrom(json::requiredField(o, "first", mailboxRecord), mailboxRecord);
  mailbox.scanMilliseconds = json::requireNumber(o, "scanMilliseconds", mailboxRecord);
  return mailbox;
}

}  // namespace

// Call this only from inside a catch block: it rethrows the exception being handled to sort it by
// type, and with none in flight `throw;` ends the process. An Error describes itself by its
// sentence(), another std::exception by what(), and anything else by the detail of the problem
// made from it.
PreviewFailure PreviewFailure::ofCurrentException(const std::filesystem::path& path) {
  try {
    throw;
  } catch (const Error& error) {
    return {MessageProblem::from(error, path), error.sentence()};
  } catch (const std::exception& error) {
    return {MessageProblem::from(error, path), error.what()};
  } catch (...) {
    auto problem = MessageProblem::fromCurrentException(path);
    return {problem, problem.detail};
  }
}

// Mailboxes and failures are built as a JSON tree, a message is streamed. Both paths put "outcome"
// first and the numbers last, and a field added to `o` reaches both.
std::string encodePreviewParse(const PreviewParse& parse) {
  boost::json::object o;
  json::putField(o, "bytes", parse.bytes);
  json::putField(o, "engineStartupMilliseconds", parse.engineStartupMilliseconds);
  // The footprints are unsigned but cross as signed 64-bit numbers, the kind requireInt64 reads;
  // decoding casts them back.
  json::putField(o, "footprintBefore", static_cast<std::int64_t>(parse.footprintBefore));
  json::putField(o, "footprintAfter", static_cast<std::int64_t>(parse.footprintAfter));
  json::putField(o, "footprintPeak", static_cast<std::int64_t>(parse.footprintPeak));
  const auto* message = std::get_if<PreviewOutcome::Message>(&parse.outcome.value);
  if (!message) {
    boost::json::object outcome;
    if (const auto* mailbox = std::get_if<PreviewOutcome::Mailbox>(&parse.outcome.value))
      outcome["mailbox"] = mailboxJson(*mailbox);
    else
      outcome["failure"] = failureJson(std::get<PreviewFailure>(parse.outcome.value));
    // Boost.JSON objects keep the order of insertion, so a new object takes the outcome first and
    // then the fields already gathered in `o`.
    boost::json::object whole;
    whole["outcome"] = std::move(outcome);
    for (const auto& field : o) whole[field.key()] = field.value();
    return json::serializeFinite(whole);
  }
  // A message is written while its record is walked: as a tree first it would cost a few nodes
  // for each of its attachments, a hundred thousand in some winmail.dat files. The same text.
  const std::string rest = json::serializeFinite(o);
  std::ostringstream text;
  json::TextWriter out(text);
  for (char c : std::string_view(R"({"outcome":{"message":)")) out.put(c);
  json::write(out, message->loaded);
  // This closes only the "outcome" object; the outermost one stays open until the last character
  // of `rest`.
  out.put('}');
  out.put(',');
  // Written beside "outcome" and not inside the message, because decodePreviewParse looks for it
  // at the top level. Without a shown body the key is left out altogether.
  if (message->loaded.shownBody) {
    out.string("shownBody");
    out.put(':');
    writeJson(out, *message->loaded.shownBody);
    out.put(',');
  }
  // `rest` is an object of its own, such as {"bytes":5,...}. Without its opening brace it
  // continues the object begun above, and its closing brace ends the whole. The comma written
  // before it is right because `o` always has fields.
  for (char c : std::string_view(rest).substr(1)) out.put(c);
  // The writer is flushed before the text is taken, so that nothing it may still hold is left out.
  out.flush();
  return std::move(text).str();
}

PreviewParse decodePreviewParse(std::string_view text) {
  // Checked before parsing, so an overlong answer costs no tree at all.
  if (text.size() > maxPreviewAnswerBytes) json::fail(parseRecord, "outcome", "is longer than an answer can be");
  // The tree is read into the records and dropped: its nodes, a few for each of a message's
  // attachments, come from one arena and go at once.
  boost::json::monotonic_resource arena;
  // The arena is declared before the value, so it is destroyed after it. The returned records
  // outlive both, so nothing in them may point into the tree.
  const boost::json::value json = parseJson(text, &arena);
  const auto& o = json::object(json, parseRecord);
  PreviewParse parse;
  const auto& outcome = json::object(json::requiredField(o, "outcome", parseRecord), parseRecord);
  // The three kinds are tried in turn: message, mailbox, failure. An outcome with none of them is
  // reported as lacking "failure".
  if (const auto* message = json::optionalField(outcome, "message")) {
    PreviewOutcome::Message shown{loadedFrom(*message)};
    // Drawn by a renderer that reduces as the parsing process does, or not used.
    if (const auto* body = json::optionalField(o, "shownBody"))
      shown.loaded.shownBody =
          std::make_shared<const ShownBody>(shownBodyFromJson(*body, HTMLReducer::standardMaxCharacters));
    parse.outcome.value = std::move(shown);
  } else if (const auto* mailbox = json::optionalField(outcome, "mailbox"))
    parse.outcome.value = mailboxFrom(*mailbox);
  else
    parse.outcome.value = failureFrom(json::requiredField(outcome, "failure", parseRecord));
  // These numbers are required whatever the outcome was, a failure included.
  parse.bytes = json::requireInt64(o, "bytes", parseRecord);
  parse.engineStartupMilliseconds = json::requireNumber(o, "engineStartupMilliseconds", parseRecord);
  parse.footprintBefore = static_cast<std::uint64_t>(json::requireInt64(o, "footprintBefore", parseRecord));
  parse.footprintAfter = static_cast<std::uint64_t>(json::requireInt64(o, "footprintAfter", parseRecord));
  parse.footprintPeak = static_cast<std::uint64_t>(json::requireInt64(o, "footprintPeak", parseRecord));
  return parse;
}

PreviewParse readPreviewParse(std::string_view text) {
  // Whatever went wrong (a malformed answer, a bound passed, memory refused) is the answer's
  // fault, not the file's: it is said as that, in the window's ordinary problem panel.
  std::string description;
  // An exception leaves the half-read record behind in decodePreviewParse, so nothing from a
  // broken answer is shown.
  try {
    return decodePreviewParse(text);
  } catch (const std::exception& error) {
    description = error.what();
  } catch (...) {
    description = "not an exception";
  }
  // A new record: only its outcome is set, and the sizes and timings keep their initial values.
  // The problem holds the fixed wording for an unreadable answer, while the description adds what
  // the exception said.
  PreviewParse parse;
  parse.outcome.value =
      PreviewFailure{MessageProblem(MessageProblem::Kind::internalError, std::string(WindowCopy::unreadableAnswer)),
                     "unreadable answer from the parsing process: " + description};
  return parse;
}

}  // namespace letterwise
