// letterwise-preview with an engine whose parse never ends: what a file built to hang the
// parser does, so that the watchdog has something to abandon.

#include <unistd.h>

#include "PreviewProgram.hpp"

namespace {

class EndlessEngine final : public letterwise::MessageParsing {
 public:
  std::string engineName() const override { return "endless"; }
  letterwise::ParsedMessage parse(letterwise::ByteView, const std::string&, letterwise::MailFormat) override {
    // A sleep the confinement allows: a refused call would fail at once and spin instead.
    for (;;) ::sleep(3600);
  }
};

}  // namespace

int main(int argc, char** argv) {
  return letterwise::runPreviewProgram(argc, argv, [](const std::optional<std::string>&) {
    return std::unique_ptr<letterwise::MessageParsing>(std::make_unique<EndlessEngine>());
  });
}
