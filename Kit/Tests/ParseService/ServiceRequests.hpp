/*
 * Builds encoded requests as bytes, decodes the bytes that come back, and supplies an engine whose
 * timing a test can set. The requests name files by index, so the descriptors sent along must
 * stand in the same order. The engine keeps its counts in atomics because parses may run on
 * several threads, and a test reads them afterwards to see how much work overlapped.
 */
#pragma once

// Requests and engines for the tests of the host and the transports.

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "LetterwiseKit/Model/MessageParsing.hpp"
#include "LetterwiseKit/ParseService/ParseEnvelope.hpp"
#include "LetterwiseKit/ParseService/ParseReply.hpp"

namespace letterwise::test {

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes loadRequest(double watchdogSeconds, int file = 0, std::string filename = "message.eml") {
  return bytesOf(encodeParseEnvelope({watchdogSeconds, ParseRequest::load({ByteSpan{file, 0, std::nullopt}, false,
                                                                           std::move(filename), std::nullopt})}));
}

inline Bytes summaryRequest(int files, double watchdogSeconds = 10) {
  std::vector<SummaryItem> items;
  // With 3 files the items name indexes 0, 1 and 2, each from its first byte with no length set.
  for (int file = 0; file < files; ++file) items.push_back({ByteSpan{file, 0, std::nullopt}, false});
  return bytesOf(encodeParseEnvelope({watchdogSeconds, ParseRequest::summarize(std::move(items))}));
}

inline Bytes previewRequest(double watchdogSeconds = 2) {
  return bytesOf(encodeParseEnvelope({watchdogSeconds, ParseRequest::preview({ByteSpan{0, 0, std::nullopt}, false})}));
}

inline ParseReply replyOf(const Bytes& bytes) {
  return decodeParseReply(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Answers with the subject "parsed <file name>", after a pause when asked to; notes how many
// parses ran at once.
class SlowEngine : public MessageParsing {
 public:
  explicit SlowEngine(double seconds = 0) : seconds_(seconds) {}
  std::string engineName() const override { return "slow"; }
  ParsedMessage parse(ByteView, const std::string& filename, MailFormat) override {
    int running = ++running_;
    int seen = mostAtOnce.load();
    // A failed exchange reloads `seen`, so the loop ends once the stored peak is no lower than
    // this call's count. With 2 stored and 3 running it stores 3; a later count of 2 leaves that
    // alone.
    while (running > seen && !mostAtOnce.compare_exchange_weak(seen, running)) {
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds_));
    --running_;
    ++parses;
    ParsedMessage message;
    message.subject = "parsed " + filename;
    return message;
  }

  // Rises after the pause, so a parse still sleeping is not counted yet.
  std::atomic<int> parses{0};
  std::atomic<int> mostAtOnce{0};

 private:
  double seconds_;
  std::atomic<int> running_{0};
};

}  // namespace letterwise::test
