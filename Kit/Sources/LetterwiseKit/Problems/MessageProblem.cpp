/*
 * Turns exceptions into problems of a fixed set of kinds, and problems into the words and actions
 * shown to the user. An exception enters through from, which keeps a MessageProblem as it is,
 * hands system file errors with a known path to opening, and calls the rest damaged;
 * fromCurrentException does the same inside a catch block. UserMessage then picks its sentences by
 * kind and carries the problem's detail along, and forCommandLine adapts the result for a path the
 * user typed. toJson and fromJson carry a problem across as its fields.
 */
#include "LetterwiseKit/Problems/MessageProblem.hpp"

#include <cstring>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Platform/ByteCountFormatter.hpp"
#include "LetterwiseKit/Platform/LinuxWording.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise {
namespace {

constexpr long cocoaNoSuchFile = 4;
constexpr long cocoaReadNoSuchFile = 260;
constexpr long posixNoEntry = 2;

bool isPosixNoEntry(const PlatformErrorInfo& info) {
  return info.domain == PlatformErrorInfo::posixDomain && info.code == posixNoEntry;
}

// A file error also counts as gone when its direct cause is the POSIX "no entry" error. Only that
// one level is looked at; a cause further down is not followed.
bool meansFileGone(const PlatformErrorInfo& info) {
  if (info.domain == PlatformErrorInfo::cocoaDomain && (info.code == cocoaNoSuchFile || info.code == cocoaReadNoSuchFile))
    return true;
  if (isPosixNoEntry(info)) return true;
  return info.underlying && isPosixNoEntry(*info.underlying);
}

// What the system reported, as support reads it here: the name and number of the system's
// error (the file layer's own error domain stands in for a platform's and names nothing on
// Linux); none when only that stand-in is known.
std::string reported(const PlatformErrorInfo& info) {
  const PlatformErrorInfo* system = nullptr;
  if (info.domain == PlatformErrorInfo::posixDomain)
    system = &info;
  else if (info.underlying && info.underlying->domain == PlatformErrorInfo::posixDomain)
    system = info.underlying.get();
  if (system) {
    // strerrorname_np gives null for a number it does not know: code 2 reads "ENOENT 2", while an
    // unknown 9999 reads "errno 9999".
    const char* name = ::strerrorname_np(static_cast<int>(system->code));
    return std::string(name ? name : "errno") + " " + std::to_string(system->code);
  }
  // The empty text tells opening to leave out the parentheses.
  if (info.domain == PlatformErrorInfo::cocoaDomain) return "";
  return info.domain + " " + std::to_string(info.code);
}

std::string describe(const std::exception& error) {
  if (const auto* ours = dynamic_cast<const Error*>(&error)) return ours->sentence();
  return error.what();
}

// Joins the size and the limit with the caller's words, and uses vague ones for a number that is
// not known. With neither known, tooLargeInFolder reads "It is very large; an email in a mailbox
// or folder can be up to a set size."
std::string sizeSentence(const MessageProblem& p, std::string_view middle, std::string_view tail) {
  std::string size = p.size ? formatFileSize(*p.size) : "very large";
  std::string limit = p.limit ? formatFileSize(*p.limit) : "a set size";
  return "It is " + size + std::string(middle) + limit + std::string(tail);
}

}  // namespace

MessageProblem MessageProblem::opening(const std::filesystem::path& path, const std::exception& error) {
  PlatformErrorInfo info;
  if (const auto* platform = dynamic_cast<const PlatformError*>(&error)) {
    info = platform->info;
  } else {
    // Code 0 and no underlying error match none of the tests in meansFileGone, so an exception
    // that is not a PlatformError always becomes cannotOpen here.
    info = PlatformErrorInfo{"LetterwiseErrorDomain", 0, describe(error), nullptr};
  }
  Kind kind = meansFileGone(info) ? Kind::fileGone : Kind::cannotOpen;
  const std::string system = reported(info);
  // The path takes the first line and the description the second, which for a missing file ends in
  // " (ENOENT 2)".
  std::string detail = path.string() + "\n" + info.localizedDescription + (system.empty() ? "" : " (" + system + ")");
  return MessageProblem(kind, detail);
}

MessageProblem MessageProblem::from(const std::exception& error, const std::optional<std::filesystem::path>& path) {
  // Comes first so that a problem found deeper down keeps its own kind, size and limit and is not
  // wrapped as damaged.
  if (const auto* problem = dynamic_cast<const MessageProblem*>(&error)) return *problem;
  if (const auto* platform = dynamic_cast<const PlatformError*>(&error)) {
    const auto& domain = platform->info.domain;
    // Without a path, even a system file error falls through to damaged below, since opening needs
    // a path to name.
    if (path && (domain == PlatformErrorInfo::cocoaDomain || domain == PlatformErrorInfo::posixDomain))
      return opening(*path, error);
  }
  return MessageProblem(Kind::damaged, describe(error));
}

// Call it only while an exception is being handled: the bare throw raises that exception again to
// learn its type, and with none active it ends the program through std::terminate. What does not
// derive from std::exception becomes internalError.
MessageProblem MessageProblem::fromCurrentException(const std::optional<std::filesystem::path>& path) {
  try {
    throw;
  } catch (const std::exception& error) {
    return from(error, path);
  } catch (...) {
    return MessageProblem(Kind::internalError, "An unknown error was raised.");
  }
}

UserMessage MessageProblem::userMessage() const { return UserMessage(*this); }

boost::json::value toJson(const MessageProblem& p) { return json::writeFields(p); }

template <>
MessageProblem fromJson<MessageProblem>(const boost::json::value& v) {
  return json::readFields(v, MessageProblem(MessageProblem::Kind::internalError, {}));
}

// Each kind must set headline and reason. The next step and the actions stay empty where a case
// does not set them, as with the next step of fileGone. The switch has no default, so a new kind
// needs its own case or its message has no text.
UserMessage::UserMessage(const MessageProblem& p) : details(p.detail) {
  using K = MessageProblem::Kind;
  const std::string openAlone = "To read it, open the file on its own with File ▸ Open….";
  switch (p.kind) {
    case K::fileGone:
      headline = "This email is no longer in the folder.";
      reason = "It was moved or deleted after Letterwise opened the folder. Security software sometimes removes emails it thinks are dangerous.";
      actions = {Action::removeFromList, Action::reopenFolder};
      break;
    case K::cannotOpen:
      headline = "Letterwise isn’t allowed to open this email.";
      reason =
          std::string(onLinux("macOS stopped Letterwise from reading the file. It may be locked, or its folder may "
                              "have been moved somewhere Letterwise can’t see."));
      nextStep = "Open the folder again with File ▸ Open Folder…, which gives Letterwise permission to read it.";
      actions = {Action::reopenFolder};
      break;
    // Also the kind that from gives to errors it cannot place, so the reason allows for a file
    // that is not an email at all.
    case K::damaged:
      headline = "This email can’t be opened.";
      reason = "The file is damaged, or it isn’t an email file Letterwise can read.";
      nextStep = "Letterwise reads " + std::string(supportedFormats()) + ". If you have another copy of this email, try that one.";
      break;
    case K::tooLargeInFolder:
      headline = "This email is too large to open from the list.";
      reason = sizeSentence(p, "; an email in a mailbox or folder can be up to ", ".");
      nextStep = openAlone;
      break;
    case K::tooLargeToList:
      headline = "This email is too large to show in the list.";
      reason = sizeSentence(p, "; Outlook messages over ", " aren’t read to make the list.");
      nextStep = openAlone;
      break;
    case K::tooLargeToPreview:
      headline = "This email is too large to preview.";
      reason = sizeSentence(p, onLinux("; the Space bar preview shows emails up to "), ".");
      nextStep = "Open it in Letterwise to read it.";
      break;
    // Unlike the other size kinds, this one names no size or limit, so those fields of the problem
    // have no effect on its text.
    case K::tooLargeToRead:
      headline = "This email is too large for Letterwise to read.";
      reason = "It holds more than Letterwise can read at once. The file is not known to be damaged.";
      break;
    case K::stopped:
      headline = std::string(onLinux("Letterwise stopped reading this file to keep your Mac safe."));
      reason = "Reading it took too long or failed partway, which happens with damaged files and with files made to be hard to read. Nothing else was affected.";
      actions = {Action::tryAgain};
      break;
    case K::internalError:
      headline = "Letterwise couldn’t read this email.";
      reason = "Something went wrong inside Letterwise, not with the email.";
      nextStep = "Try again. If it keeps happening, quit Letterwise and open it again.";
      actions = {Action::tryAgain};
      break;
  }
}

// Starts from the window's message, then drops the actions for every kind and rewrites the text of
// fileGone alone. givenPathMessage builds on the result.
UserMessage UserMessage::forCommandLine(const MessageProblem& problem) {
  UserMessage message(problem);
  message.actions.clear();
  // The window's sentence speaks of a folder Letterwise opened earlier; here the user named a
  // path just now.
  if (problem.kind == MessageProblem::Kind::fileGone) {
    message.headline = "Letterwise can’t find this file.";
    message.reason = "Nothing is at that path: it may have been moved, renamed or deleted, or its name mistyped.";
    message.nextStep.reset();
  }
  return message;
}

// Leaves out the details and the actions; a missing next step adds no trailing space.
std::string UserMessage::summary() const {
  std::string text = headline + " " + reason;
  if (nextStep) text += " " + *nextStep;
  return text;
}

std::string_view UserMessage::supportedFormats() {
  return "Outlook (.msg, .oft), email (.eml, .emlx), .mht, winmail.dat, and mailboxes (.mbox or an Apple Mail folder)";
}

std::string_view UserMessage::title(Action action) {
  switch (action) {
    case Action::removeFromList: return "Remove from list";
    case Action::reopenFolder: return "Reopen folder";
    case Action::tryAgain: return "Try again";
  }
  // Reached only by a value outside the three cases above, which gets an empty title.
  return {};
}

}  // namespace letterwise
