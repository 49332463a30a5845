/*
 * Sweeps the mail corpus with the header parsers. topHeaders cuts each message into lower-cased
 * names and unfolded values, and the test sends the Date, Received and authentication headers to
 * their parsers, counting as it goes. The totals are judged only after the last file, so a single
 * unreadable date does not fail the run. Without corpus files the test is skipped.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Analysis/Headers/AuthenticationResults.hpp"
#include "LetterwiseKit/Analysis/Headers/MailDate.hpp"
#include "LetterwiseKit/Analysis/Headers/ReceivedHeaders.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

// The unfolded top-level header lines of a message, enough for a sweep.
std::vector<std::pair<std::string, std::string>> topHeaders(const Bytes& bytes) {
  // Headers beyond the first 65536 bytes are not swept, and one that crosses that limit is cut
  // short.
  std::string text = validUtf8(ByteView(bytes).first(std::min<std::size_t>(bytes.size(), 65536)));
  std::vector<std::pair<std::string, std::string>> headers;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // When the last line has no newline, end is text.size(), so start moves past the end and the
    // loop stops.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    // A leading blank marks a folded line, which must be tested before the colon search, or a
    // colon inside it would start a false header.
    if ((line[0] == ' ' || line[0] == '\t') && !headers.empty()) {
      headers.back().second += " " + line;
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
      headers.emplace_back(unicode::toLowerFull(line.substr(0, colon)), line.substr(colon + 1));
    }
  }
  return headers;
}

// Every header parser must take every real header without failing; most Date headers and
// Received time stamps of real mail read as dates.
TEST(HeaderCorpusTests, ParsersTakeRealHeaders) {
  const auto files = test::corpusFiles({".eml", ".emlx"});
  if (files.empty()) GTEST_SKIP() << "no corpus";
  int dates = 0;
  int datesRead = 0;
  int authRecords = 0;
  int received = 0;
  int receivedWithIP = 0;
  int index = 0;
  for (const auto& path : files) {
    for (const auto& [name, value] : topHeaders(test::readFixture(path))) {
      if (name == "date") {
        ++dates;
        if (MailDate::parse(value)) ++datesRead;
      } else if (name == "received") {
        ++received;
        if (ReceivedParser::parse(value).ip) ++receivedWithIP;
      } else if (AuthenticationParser::isAuthenticationHeader(name)) {
        const auto record = AuthenticationParser::parse(name, value, index++);
        EXPECT_LE(record.results.size(), 64u) << path;
        ++authRecords;
      }
    }
  }
  // Guards the ratio below, which would hold trivially as 0 >= 0 if no Date header were found.
  EXPECT_GT(dates, 0);
  // Nine dates in ten must parse, kept in integers: 9 of 10 gives 90 >= 90 and passes, 8 of 10
  // gives 80 and fails.
  EXPECT_GE(datesRead * 10, dates * 9) << datesRead << " of " << dates;
  EXPECT_GT(receivedWithIP, 0) << "of " << received;
  RecordProperty("authRecords", authRecords);
  RecordProperty("receivedWithIP", receivedWithIP);
}

}  // namespace
}  // namespace letterwise
