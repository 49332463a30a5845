/*
 * Follows a failure from the exception that reports it to the words a user reads.
 * MessageProblem::from turns a platform or parse error into a kind with a detail, and UserMessage
 * picks headline, reason, next step and actions by that kind. The detail travels along unchanged
 * and comes out as the message's details. The JSON form must bring the same problem back. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise {
namespace {

using Kind = MessageProblem::Kind;

// The text is fixed so that the tests can compare whole details; only domain, code and the
// optional underlying error vary.
PlatformError error(std::string domain, long code, std::shared_ptr<const PlatformErrorInfo> underlying = nullptr) {
  return PlatformError(PlatformErrorInfo{std::move(domain), code, "Something failed.", std::move(underlying)});
}

TEST(MessageProblemTests, OpeningErrorsBecomeFileGoneOrCannotOpen) {
  const std::filesystem::path path = "/mail/a.eml";
  auto posixNoEntry = std::make_shared<const PlatformErrorInfo>(error("NSPOSIXErrorDomain", 2).info);
  struct Case {
    PlatformError error;
    Kind kind;
  };
  // The fourth case has its cause one level down: both its kind and the " (ENOENT 2)" in its
  // detail come from the underlying POSIX error, not from the outer code 256.
  std::vector<Case> cases{
      {error("NSCocoaErrorDomain", 4), Kind::fileGone},
      {error("NSCocoaErrorDomain", 260), Kind::fileGone},
      {error("NSPOSIXErrorDomain", 2), Kind::fileGone},
      {error("NSCocoaErrorDomain", 256, posixNoEntry), Kind::fileGone},
      {error("NSPOSIXErrorDomain", 1), Kind::cannotOpen},
      {error("NSPOSIXErrorDomain", 13), Kind::cannotOpen},
      {error("NSCocoaErrorDomain", 257), Kind::cannotOpen},
  };
  // The details name what the system reported, never the file layer's stand-in domain.
  const std::vector<std::string> reported{"", "", " (ENOENT 2)", " (ENOENT 2)", " (EPERM 1)", " (EACCES 13)", ""};
  // Cases and reported texts are paired by index, so a new case needs its text at the same place;
  // without one, reported[i] would read past the end.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    auto problem = MessageProblem::from(c.error, path);
    EXPECT_EQ(problem.kind, c.kind) << c.error.info.domain << " " << c.error.info.code;
    EXPECT_EQ(problem.detail, "/mail/a.eml\nSomething failed." + reported[i]);
    EXPECT_FALSE(problem.size);
  }
  // The same code 2 that gives fileGone above counts as damaged when no path is passed, and the
  // detail then has neither the path line nor the error's name.
  auto withoutPath = MessageProblem::from(error("NSPOSIXErrorDomain", 2));
  EXPECT_EQ(withoutPath.kind, Kind::damaged);
  EXPECT_EQ(withoutPath.detail, "Something failed.");
}

TEST(MessageProblemTests, ReadingAMissingFileIsFileGone) {
  std::filesystem::path path = "/nonexistent/letterwise/missing.eml";
  try {
    readWholeFile(path);
    // Reached only if nothing was thrown. FAIL returns from the test and throws nothing, so the
    // handler below doesn't hide it.
    FAIL();
  } catch (const std::exception& e) {
    auto problem = MessageProblem::from(e, path);
    EXPECT_EQ(problem.kind, Kind::fileGone);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // detail begins with the path's line. The system's own wording after it is left open.
    EXPECT_EQ(problem.detail.rfind(path.string() + "\n", 0), 0u);
    EXPECT_TRUE(problem.detail.ends_with(" (ENOENT 2)")) << problem.detail;
    EXPECT_EQ(problem.detail.find("Domain"), std::string::npos);
    // On the command line the user named the path just now: no folder was opened before.
    const UserMessage said = UserMessage::forCommandLine(problem);
    EXPECT_EQ(
        said.summary(),
        "Letterwise can’t find this file. Nothing is at that path: it may have been moved, renamed or deleted, or "
        "its name mistyped.");
    EXPECT_TRUE(said.actions.empty());
    EXPECT_EQ(said.details, problem.detail);
    EXPECT_EQ(UserMessage::forCommandLine(MessageProblem(Kind::damaged, "x")).headline, "This email can’t be opened.");
  }
}

TEST(MessageProblemTests, ParseErrorsAreDamagedAndProblemsPassUnchanged) {
  // Unlike an opening error, a parse error keeps its text alone as the detail: the path passed
  // here isn't put before it.
  auto damaged = MessageProblem::from(MailParseError("The file is empty."), std::filesystem::path("/x"));
  EXPECT_EQ(damaged, MessageProblem(Kind::damaged, "The file is empty."));
  EXPECT_EQ(damaged.userMessage().headline, "This email can’t be opened.");
  EXPECT_EQ(*damaged.userMessage().nextStep,
            "Letterwise reads Outlook (.msg, .oft), email (.eml, .emlx), .mht, winmail.dat, and mailboxes (.mbox or an "
            "Apple Mail folder). If you have another copy of this email, try that one.");

  // A problem is itself an exception, so it can reach from() a second time. It must keep its kind,
  // size and limit there, and gain no path line.
  MessageProblem original(Kind::tooLargeToList, "big", 10, 5);
  EXPECT_EQ(MessageProblem::from(original, std::filesystem::path("/x")), original);
  EXPECT_STREQ(original.what(), "big");
}

TEST(MessageProblemTests, UserMessageTable) {
  struct Case {
    Kind kind;
    std::string headline;
    bool hasNextStep;
    std::vector<UserMessage::Action> actions;
  };
  using A = UserMessage::Action;
  // Actions are compared in order, so fileGone must offer removing before reopening. For the next
  // step only its presence is checked.
  std::vector<Case> cases{
      {Kind::fileGone, "This email is no longer in the folder.", false, {A::removeFromList, A::reopenFolder}},
      {Kind::cannotOpen, "Letterwise isn’t allowed to open this email.", true, {A::reopenFolder}},
      {Kind::damaged, "This email can’t be opened.", true, {}},
      {Kind::tooLargeInFolder, "This email is too large to open from the list.", true, {}},
      {Kind::tooLargeToList, "This email is too large to show in the list.", true, {}},
      {Kind::tooLargeToPreview, "This email is too large to preview.", true, {}},
      {Kind::stopped, "Letterwise stopped reading this file to keep your computer safe.", false, {A::tryAgain}},
      {Kind::internalError, "Letterwise couldn’t read this email.", true, {A::tryAgain}},
      {Kind::tooLargeToRead, "This email is too large for Letterwise to read.", false, {}},
  };
  for (const auto& c : cases) {
    UserMessage m(MessageProblem(c.kind, "detail"));
    EXPECT_EQ(m.headline, c.headline);
    EXPECT_EQ(m.nextStep.has_value(), c.hasNextStep) << c.headline;
    EXPECT_EQ(m.actions, c.actions) << c.headline;
    EXPECT_EQ(m.details, "detail");
  }
  EXPECT_EQ(UserMessage::title(A::removeFromList), "Remove from list");
  EXPECT_EQ(UserMessage::title(A::tryAgain), "Try again");
}

TEST(MessageProblemTests, SizeSentencesAndSummary) {
  // Sizes are given in decimal megabytes, rounded to one place: 31457280 bytes are 31.457 MB,
  // shown as 31.5. A whole number drops its decimal, as 40 MB does below.
  UserMessage sized(MessageProblem(Kind::tooLargeToList, "d", 31457280, 26214400));
  EXPECT_EQ(sized.reason, "It is 31.5 MB; Outlook messages over 26.2 MB aren’t read to make the list.");
  UserMessage unsized(MessageProblem(Kind::tooLargeToList, "d"));
  EXPECT_EQ(unsized.reason, "It is very large; Outlook messages over a set size aren’t read to make the list.");
  UserMessage preview(MessageProblem(Kind::tooLargeToPreview, "d", 40000000, 33554432));
  EXPECT_EQ(preview.reason, "It is 40 MB; the preview shows emails up to 33.6 MB.");

  // The summary joins its sentences with single spaces. This kind has no next step, so nothing,
  // not even a space, may follow the reason.
  UserMessage gone(MessageProblem(Kind::fileGone, "d"));
  EXPECT_EQ(gone.summary(), gone.headline + " " + gone.reason);
  UserMessage refused(MessageProblem(Kind::cannotOpen, "d"));
  EXPECT_EQ(refused.summary(), refused.headline + " " + refused.reason + " " + *refused.nextStep);
}

TEST(MessageProblemTests, JsonForm) {
  // Compared as text, which fixes the order of the keys and shows that an unset size and limit are
  // left out, not written as null.
  EXPECT_EQ(serializeJson(toJson(MessageProblem(Kind::stopped, "x"))), R"({"kind":"stopped","detail":"x"})");
  MessageProblem sized(Kind::tooLargeInFolder, "y", 5, 4);
  EXPECT_EQ(fromJson<MessageProblem>(toJson(sized)), sized);
  // A null size is read as an absent one, and an empty detail is accepted; the next check shows
  // that a missing detail isn't.
  EXPECT_EQ(fromJson<MessageProblem>(parseJson(R"({"kind":"stopped","detail":"","size":null})")),
            MessageProblem(Kind::stopped, ""));
  EXPECT_THROW(fromJson<MessageProblem>(parseJson(R"({"kind":"stopped"})")), JsonError);
  // An unknown kind is an error and isn't replaced by some default kind.
  EXPECT_THROW(fromJson<MessageProblem>(parseJson(R"({"kind":"lost","detail":""})")), JsonError);
}

}  // namespace
}  // namespace letterwise
