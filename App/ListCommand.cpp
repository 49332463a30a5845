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
#include "LetterwiseKit/Mailbox/MailboxModel.hpp"
#include "LetterwiseKit/ParseService/ParseClient.hpp"
#include "LetterwiseKit/ParseService/ParseServiceBroker.hpp"
#include "LetterwiseKit/ParseService/ParseServiceInterface.hpp"
#include "LetterwiseKit/ParseService/XPCParseTransport.hpp"
#include "LetterwiseKit/Confinement/ConfinedProcess.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise::app {
namespace {

struct ListRequest {
  std::string path;
  bool subfolders = false;
  std::optional<std::string> query;
};

ListRequest request(const Arguments& arguments) {
  ListRequest request;
  std::optional<std::string> path;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--subfolders") {
      request.subfolders = true;
    } else if (argument == "--search") {
      if (i + 1 == arguments.size()) throw UsageError{"--search takes the text to look for."};
      request.query = arguments[++i];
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
// stops it, through the broker: this process is confined and can start no program itself.
std::unique_ptr<ParseTransport> serviceTransport(MainQueue& mainQueue,
                                                 const std::shared_ptr<ParseServiceBroker>& broker) {
  const std::string name(ParseServiceInterface::serviceName);
  return std::make_unique<XPCParseTransport>(mainQueue, name, [broker, name] {
    auto connection = std::make_shared<ServiceConnection>(
        name, [broker](bool previousEnded) { return broker->connect(previousEnded); }, broker->offersService());
    connection->setAbandonHandler([broker] { broker->kill(); });
    return connection;
  });
}

int listConfined(const ListRequest& list, const std::shared_ptr<ParseServiceBroker>& broker) {
  // Kept for the life of the process, as a program's main queue is: the service connection's
  // thread may still post to it while the program ends.
  static ManualMainQueue& mainQueue = *new ManualMainQueue();
  ParseClient client(serviceTransport(mainQueue, broker), ParseClient::Timing::standard(), mainQueue);
  // Made after the client, so it goes first.
  auto model = MailboxModel::make(client, mainQueue);
  bool idle = false;
  model->onIdle = [&idle] { idle = true; };
  model->add({list.path}, list.subfolders);
  mainQueue.runUntil([&idle] { return idle; }, std::numeric_limits<double>::infinity());
  if (list.query) {
    // No body has been read yet, so the search looks at subjects, senders and recipients.
    model->setScope(MailboxModel::SearchScope::all);
    model->setQuery(*list.query);
  }

  const std::vector<std::string> notices = model->notices();
  if (model->isEmpty()) {
    // Nothing could be listed: the notices say why.
    std::string why;
    for (const auto& notice : notices) why += VisibleText::sentence(notice) + "\n";
    for (const auto& detail : model->noticeDetails()) why += "  " + VisibleText::sentence(detail) + "\n";
    std::cerr << why;
    return exitFailure;
  }
  const TimeZone zone = TimeZone::current();
  std::string out = model->listTitle() + "\n";
  for (std::int64_t id : model->visible()) {
    const auto& row = model->rows()[static_cast<std::size_t>(id)];
    out += rowLine(row.summary.value_or(MessageSummary{}), row.location, zone);
  }
  out += noticeLines(notices, model->noticeDetails());
  std::cout << out;
  model->close();
  return exitSuccess;
}

}  // namespace

int runList(const Arguments& arguments) {
  const ListRequest list = request(arguments);
  auto broker = std::make_shared<ParseServiceBroker>(
      ParseServiceLauncher::forService(std::string(ParseServiceInterface::serviceName)));
  // What is listed is read where it lies, and nothing else; the files found go to the service.
  return ConfinedProcess::run([&] { return listConfined(list, broker); }, {list.path}, Sandbox::Program::listing);
}

}  // namespace letterwise::app
