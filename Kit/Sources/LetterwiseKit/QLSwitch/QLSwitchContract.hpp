#pragma once

// What the application and the preview-switch helper share: the constants both use, the order
// and result records with their file JSON, and the reading of the plug-in tool's listing. The
// helper compiles this file without the rest of the library, so it leans on Model/, Json/,
// Text/ and Platform/ helpers only.

#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Model/Enum.hpp"

namespace letterwise {

namespace QLSwitch {

inline constexpr std::string_view groupID = "Q4MT2KW7RB.app.letterwise.qlswitch";
inline constexpr std::string_view teamID = "Q4MT2KW7RB";
inline constexpr std::string_view helperBundleID = "app.letterwise.mac.qlswitch";
inline constexpr std::string_view helperName = "LetterwiseQLSwitch.app";
// The helper program lies beside the program that starts it.
inline constexpr std::string_view helperPathInApp = "letterwise-qlswitch";
inline constexpr std::string_view requestFileName = "request.json";
inline constexpr std::string_view resultFileName = "result.json";
inline constexpr std::string_view resultNotification = "Q4MT2KW7RB.app.letterwise.qlswitch.result";
inline constexpr double requestLifetime = 30;
inline constexpr std::string_view markerFileName = "mail-preview-off-by-letterwise";
inline constexpr std::string_view markerText =
    "Letterwise's Quick Look switch turned off Apple Mail's .eml preview for this user.\n";
// The tests' build of the helper points both tools at stand-ins in its build tree; nothing
// read at run time can.
#ifdef LW_QLSWITCH_FAKE_TOOLS
inline constexpr std::string_view pluginkit = LW_QLSWITCH_FAKE_TOOLS "/pluginkit";
inline constexpr std::string_view qlmanage = LW_QLSWITCH_FAKE_TOOLS "/qlmanage";
#else
inline constexpr std::string_view pluginkit = "/usr/bin/pluginkit";
inline constexpr std::string_view qlmanage = "/usr/bin/qlmanage";
#endif
inline constexpr std::string_view mailExtension = "com.apple.mail.MailQuickLookExtension";

// The code-signing requirement the helper must meet, made on first use.
const std::string& helperRequirement();

}  // namespace QLSwitch

enum class QLSwitchRequest { off, on, status };

template <>
struct EnumNames<QLSwitchRequest> {
  static constexpr std::array<std::pair<QLSwitchRequest, std::string_view>, 3> table{{
      {QLSwitchRequest::off, "off"},
      {QLSwitchRequest::on, "on"},
      {QLSwitchRequest::status, "status"},
  }};
};

// The word the plug-in tool's election option takes for the request; none for status.
std::optional<std::string_view> election(QLSwitchRequest request);

enum class MailPreviewElection { ignored, elected, unset, unknown };

template <>
struct EnumNames<MailPreviewElection> {
  static constexpr std::array<std::pair<MailPreviewElection, std::string_view>, 4> table{{
      {MailPreviewElection::ignored, "ignored"},
      {MailPreviewElection::elected, "elected"},
      {MailPreviewElection::unset, "unset"},
      {MailPreviewElection::unknown, "unknown"},
  }};
};

// The mail client's election as the plug-in tool's listing shows it: the mark before the
// extension's identifier on the first line that names it.
MailPreviewElection mailPreviewElection(std::string_view pluginkitListing);
// Whether the mail client's own preview is on; none when the election is unknown.
std::optional<bool> mailPreviewIsOn(MailPreviewElection election);

// request.json.
struct QLSwitchOrder {
  std::string id;  // a UUID in its 36-character text form
  QLSwitchRequest request = QLSwitchRequest::status;
  Date createdAt;

  // An order made at most 30 seconds before `now` and at most 5 seconds after it, with a
  // UUID for its id.
  bool isFresh(Date now) const;

  friend bool operator==(const QLSwitchOrder&, const QLSwitchOrder&) = default;
};

struct QLSwitchTiming {
  Date requestedAt;
  Date helperStartedAt;
  Date commandsFinishedAt;
  std::optional<double> resultWriteSeconds;
  std::optional<Date> appPickedUpAt;

  double helperLaunchSeconds() const { return helperStartedAt.secondsSince1970 - requestedAt.secondsSince1970; }

  friend bool operator==(const QLSwitchTiming&, const QLSwitchTiming&) = default;
};

struct QLSwitchToolRun {
  std::string tool;
  std::vector<std::string> arguments;
  std::int32_t status = 0;  // -1 when the tool was refused or could not start
  std::string output;       // standard output and standard error together
  std::optional<double> seconds;

  // Captured bytes as text: invalid UTF-8 replaced, trailing white space and line ends
  // dropped, leading white space kept.
  static std::string recordedOutput(ByteView bytes);

  friend bool operator==(const QLSwitchToolRun&, const QLSwitchToolRun&) = default;
};

// result.json.
struct QLSwitchResult {
  std::optional<std::string> id;
  std::string request;
  Date finishedAt;
  bool ok = false;
  MailPreviewElection before = MailPreviewElection::unknown;
  MailPreviewElection after = MailPreviewElection::unknown;
  bool switchedByLetterwise = false;
  bool sandboxed = false;
  std::string message;
  std::vector<QLSwitchToolRun> runs;
  std::optional<QLSwitchTiming> timing;

  // The state at the end of the run: the last listing of a complete order when it ran and
  // can be read, else `after`.
  MailPreviewElection election() const;

  friend bool operator==(const QLSwitchResult&, const QLSwitchResult&) = default;
};

// The files' JSON: dates count seconds since 1970, absent optionals are left out.
template <>
struct JsonFieldList<QLSwitchOrder> {
  static constexpr std::string_view name = "QLSwitchOrder";
  static constexpr auto fields = std::tuple{
      jsonField("createdAt", &QLSwitchOrder::createdAt, json::unixDate),
      jsonField("id", &QLSwitchOrder::id),
      jsonField("request", &QLSwitchOrder::request),
  };
};

template <>
struct JsonFieldList<QLSwitchTiming> {
  static constexpr std::string_view name = "QLSwitchTiming";
  static constexpr auto fields = std::tuple{
      jsonField("appPickedUpAt", &QLSwitchTiming::appPickedUpAt, json::unixDate),
      jsonField("commandsFinishedAt", &QLSwitchTiming::commandsFinishedAt, json::unixDate),
      jsonField("helperStartedAt", &QLSwitchTiming::helperStartedAt, json::unixDate),
      jsonField("requestedAt", &QLSwitchTiming::requestedAt, json::unixDate),
      jsonField("resultWriteSeconds", &QLSwitchTiming::resultWriteSeconds),
  };
};

template <>
struct JsonFieldList<QLSwitchToolRun> {
  static constexpr std::string_view name = "QLSwitchToolRun";
  static constexpr auto fields = std::tuple{
      jsonField("arguments", &QLSwitchToolRun::arguments), jsonField("output", &QLSwitchToolRun::output),
      jsonField("seconds", &QLSwitchToolRun::seconds),     jsonField("status", &QLSwitchToolRun::status),
      jsonField("tool", &QLSwitchToolRun::tool),
  };
};

template <>
struct JsonFieldList<QLSwitchResult> {
  static constexpr std::string_view name = "QLSwitchResult";
  static constexpr auto fields = std::tuple{
      jsonField("after", &QLSwitchResult::after),
      jsonField("before", &QLSwitchResult::before),
      jsonField("finishedAt", &QLSwitchResult::finishedAt, json::unixDate),
      jsonField("id", &QLSwitchResult::id),
      jsonField("message", &QLSwitchResult::message),
      jsonField("ok", &QLSwitchResult::ok),
      jsonField("request", &QLSwitchResult::request),
      jsonField("runs", &QLSwitchResult::runs),
      jsonField("sandboxed", &QLSwitchResult::sandboxed),
      jsonField("switchedByLetterwise", &QLSwitchResult::switchedByLetterwise),
      jsonField("timing", &QLSwitchResult::timing),
  };
};

boost::json::value toJson(const QLSwitchOrder& order);
boost::json::value toJson(const QLSwitchTiming& timing);
boost::json::value toJson(const QLSwitchToolRun& run);
boost::json::value toJson(const QLSwitchResult& result);
template <>
QLSwitchOrder fromJson<QLSwitchOrder>(const boost::json::value& json);
template <>
QLSwitchTiming fromJson<QLSwitchTiming>(const boost::json::value& json);
template <>
QLSwitchToolRun fromJson<QLSwitchToolRun>(const boost::json::value& json);
template <>
QLSwitchResult fromJson<QLSwitchResult>(const boost::json::value& json);

}  // namespace letterwise
