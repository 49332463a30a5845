#pragma once

// Messages and documents shared by the export tests: en_US in New York, exported on
// 2024-03-05 at 23:30 local time (04:30 the next day in UTC).

#include <QGuiApplication>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LetterwiseKit/Export/MessagePrintDocument.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "Support/OffscreenApplication.hpp"

namespace letterwise::ExportFixtures {

// Text layout needs Qt's fonts: one application on the offscreen display.
inline void ensureGuiApplication() { test::ensureOffscreenApplication<QGuiApplication>(); }

// What a command writes to its standard output (the PDF tools of poppler-utils).
inline std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), got);
  ::pclose(pipe);
  return out;
}

inline const TimeZone& newYork() {
  static const TimeZone zone = *TimeZone::named("America/New_York");
  return zone;
}

// 2024-03-05 23:30 in New York.
inline Date exportDate() { return Date::fromUnixSeconds(1709699400); }

inline MessagePrintDocument::Options options() {
  locale::setCurrent("en_US");
  MessagePrintDocument::Options options;
  options.locale = "en_US";
  options.timeZone = newYork();
  options.exportDate = exportDate();
  return options;
}

inline ParsedMessage message(std::string subject, std::string text = "Hello.") {
  ParsedMessage message;
  message.subject = std::move(subject);
  message.from = MailAddress{"Ann Example", "ann@example.com"};
  message.text = std::move(text);
  return message;
}

inline MessagePrintDocument document(ParsedMessage message, std::optional<MessageAnalysis> analysis = std::nullopt) {
  return MessagePrintDocument(LoadedMessage{std::move(message), std::move(analysis)}, "note.eml", BodyView::formatted,
                              options());
}

// A message whose body needs many pages: `lines` short paragraphs.
inline ParsedMessage longMessage(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "Line " + std::to_string(i) + "\n";
  return message("Long", text);
}

}  // namespace letterwise::ExportFixtures
