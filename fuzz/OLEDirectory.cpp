// Any bytes list as a compound file without a crash or a hang: at most `limit` names in
// valid UTF-8, the root's first, and the type detection and attachment inspection that read
// the same directory finishing too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "LetterwiseKit/Attachments/AttachmentInspector.hpp"
#include "LetterwiseKit/Containers/OLEDirectory.hpp"
#include "FuzzCheck.hpp"

using fuzzcheck::isValidUtf8;
using fuzzcheck::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace letterwise;
  ByteView bytes(data, size);
  auto names = OLEDirectory::names(bytes, 5000);
  require(names.size() <= 5000);
  for (const auto& name : names) require(isValidUtf8(name));

  auto few = OLEDirectory::names(bytes, 2);
  require(few.size() == std::min<std::size_t>(names.size(), 2));
  for (std::size_t i = 0; i < few.size(); ++i) require(few[i] == names[i]);

  MessageEvidence::Attachment attachment;
  attachment.filename = "fuzz.doc";
  attachment.content = Bytes(data, data + size);
  auto report = AttachmentInspector::inspect(attachment, false, std::nullopt, false);
  require(report.archiveMembers.size() <= 200);
  require(report.sha256.has_value() != report.hashNote.has_value());
  return 0;
}
