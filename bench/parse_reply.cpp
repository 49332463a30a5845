// The parse service's largest answers: a loaded message whose pictures, in Base64, make a
// reply of about 60 MB. Encoding is the service's toJson and serializer, decoding the
// client's parser and fromJson; both must stay well under a second.
#include <benchmark/benchmark.h>

#include <random>

#include <boost/json.hpp>

#include "LetterwiseKit/ParseService/ParseReply.hpp"

namespace {

using namespace letterwise;

constexpr std::size_t pictureCount = 30;
constexpr std::size_t pictureBytes = 1'500'000;  // 45 MB of bytes, 60 MB of Base64

ParseReply largeReply() {
  std::mt19937 random(7);
  LoadedMessage loaded;
  loaded.message.subject = "Pictures";
  loaded.message.html = std::string(200'000, 'x');
  for (std::size_t i = 0; i < pictureCount; ++i) {
    Bytes content(pictureBytes);
    for (auto& byte : content) byte = static_cast<std::uint8_t>(random());
    loaded.message.inlineParts.push_back({"picture" + std::to_string(i) + ".png", "image/png",
                                          static_cast<std::int64_t>(pictureBytes), true, "p" + std::to_string(i),
                                          std::move(content)});
  }
  return ParseReply::loaded(std::move(loaded));
}

void BM_EncodeLargeReply(benchmark::State& state) {
  const ParseReply reply = largeReply();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string text = encodeParseReply(reply);
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["replyMB"] = static_cast<double>(size) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_EncodeLargeReply)->Unit(benchmark::kMillisecond);

// The two halves of encoding apart: the JSON value with its Base64 strings, then its text.
void BM_LargeReplyToJson(benchmark::State& state) {
  const ParseReply reply = largeReply();
  for (auto _ : state) {
    boost::json::value json = toJson(reply);
    benchmark::DoNotOptimize(&json);
  }
}
BENCHMARK(BM_LargeReplyToJson)->Unit(benchmark::kMillisecond);

void BM_SerializeLargeReply(benchmark::State& state) {
  const boost::json::value json = toJson(largeReply());
  for (auto _ : state) {
    std::string text = boost::json::serialize(json);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_SerializeLargeReply)->Unit(benchmark::kMillisecond);

void BM_DecodeLargeReply(benchmark::State& state) {
  const std::string text = encodeParseReply(largeReply());
  for (auto _ : state) {
    ParseReply reply = decodeParseReply(text);
    benchmark::DoNotOptimize(&reply);
  }
  state.counters["replyMB"] = static_cast<double>(text.size()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeLargeReply)->Unit(benchmark::kMillisecond);

}  // namespace
