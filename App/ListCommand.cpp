#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Commands.hpp"
#include "LetterwiseKit/Mailbox/SourceBuilder.hpp"
#include "LetterwiseKit/ParseService/ParseClient.hpp"
#include "LetterwiseKit/ParseService/ParseServiceInterface.hpp"
#include "LetterwiseKit/ParseService/XPCParseTransport.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise::app {
namespace {

struct ListRequest {
  std::string path;
  bool subfolders = false;
};

ListRequest request(const Arguments& arguments) {
  ListRequest request;
  std::optional<std::string> path;
  for (const auto& argument : arguments) {
    if (argument == "--subfolders") {
      request.subfolders = true;
    } else if (!path) {
      path = argument;
    } else {
      throw UsageError{"list takes one file or folder."};
    }
  }
  if (!path) throw UsageError{"list takes one file or folder."};
  request.path = *path;
  return request;
}

// "2024-03-05 14:07" in the zone, 16 spaces without a date, so the columns line up.
std::string dateColumn(const std::optional<Date>& date, const TimeZone& zone) {
  constexpr std::size_t width = 16;
  if (!date || !std::isfinite(date->secondsSince1970)) return std::string(width, ' ');
  double local = date->milliseconds() + zone.offsetAt(date->milliseconds());
  auto seconds = static_cast<long long>(std::floor(local / 1000.0));
  auto days = std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
  std::chrono::year_month_day day(days);
  long long ofDay = seconds - static_cast<long long>(days.time_since_epoch().count()) * 86400;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()), ofDay / 3600, ofDay % 3600 / 60);
  std::string column = text;
  column.resize(std::max(column.size(), width), ' ');
  return column;
}

// Where a row's message lies, for a row that has nothing else to show.
std::string placeOf(const MessageLocation& location) {
  std::string place = MessageRenderer::singleLine(location.url.filename().string());
  if (location.kind == MessageLocation::Case::mbox) place += " at byte " + std::to_string(location.start);
  return place;
}

// One line per message: date, sender, subject and the attachment mark, or where it lies and
// why it cannot be listed. Everything from the file passes the one-line rule, so no control
// character reaches the terminal.
std::string rowLine(const MessageSummary& summary, const MessageLocation& location, const TimeZone& zone) {
  std::string line = dateColumn(summary.date, zone) + "  ";
  if (summary.failure) {
    return line + placeOf(location) + "  failed (" + std::string(toString(summary.failure->kind)) +
           "): " + MessageRenderer::singleLine(summary.failure->detail) + "\n";
  }
  line += summary.from ? MessageRenderer::singleLine(MessageRenderer::display(*summary.from)) : "(no sender)";
  std::string subject = MessageRenderer::singleLine(summary.subject);
  line += "  " + (subject.empty() ? "(no subject)" : subject);
  if (summary.hasAttachments) line += "  [attachments]";
  return line + "\n";
}

// The separate, confined parse service, started on the first request and again after a file
// stops it.
std::unique_ptr<ParseTransport> serviceTransport(MainQueue& mainQueue) {
  return std::make_unique<XPCParseTransport>(mainQueue, std::string(ParseServiceInterface::serviceName), nullptr);
}

}  // namespace

int runList(const Arguments& arguments) {
  const ListRequest list = request(arguments);
  const MailboxLimits limits = MailboxLimits::standard();
  const BuiltSource built = SourceBuilder::build(list.path, list.subfolders, limits);

  // Kept for the life of the process, as a program's main queue is: the service connection's
  // thread may still post to it while the program ends.
  static ManualMainQueue& mainQueue = *new ManualMainQueue();
  ParseClient client(serviceTransport(mainQueue), ParseClient::Timing::standard(), mainQueue);
  const TimeZone zone = TimeZone::current();
  const ParseClient::Owner owner = ParseClient::newOwner();
  const auto batchSize = static_cast<std::size_t>(std::max<std::int64_t>(1, limits.summaryBatchSize));
  std::size_t failed = 0;
  // Batches complete in the order they were queued, so each prints as it arrives.
  for (std::size_t first = 0; first < built.messages.size(); first += batchSize) {
    std::size_t end = std::min(first + batchSize, built.messages.size());
    std::vector<MessageLocation> locations;
    for (std::size_t i = first; i < end; ++i) locations.push_back(built.messages[i].location);
    client.summarize(locations, owner, [&built, &zone, &failed, first](std::vector<MessageSummary> rows) {
      std::string out;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].failure) ++failed;
        out += rowLine(rows[i], built.messages[first + i].location, zone);
      }
      std::cout << out << std::flush;
    });
  }
  mainQueue.runUntil([&client] { return client.isIdle(); }, std::numeric_limits<double>::infinity());

  std::string out = std::to_string(built.messages.size()) + (built.messages.size() == 1 ? " message" : " messages");
  if (failed > 0) out += ", " + std::to_string(failed) + " could not be listed";
  out += "\n";
  for (const auto& notice : built.notices) out += "notice: " + notice + "\n";
  for (const auto& detail : built.noticeDetails) out += "  " + detail + "\n";
  std::cout << out;
  if (built.failure) {
    std::cerr << *built.failure << "\n";
    return exitFailure;
  }
  return exitSuccess;
}

}  // namespace letterwise::app
