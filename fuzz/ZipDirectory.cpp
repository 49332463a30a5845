// Any bytes list as a ZIP without a crash or a hang: at most `limit` entries, names in
// valid UTF-8, a shorter limit giving a prefix of a longer one, and the type detection
// and attachment inspection that read the same listing finishing too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "LetterwiseKit/Attachments/AttachmentInspector.hpp"
#include "LetterwiseKit/Containers/ZipDirectory.hpp"
#include "FuzzCheck.hpp"

using fuzzcheck::isValidUtf8;
using fuzzcheck::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace letterwise;
  ByteView bytes(data, size);
  auto full = ZipDirectory::read(bytes, 10000);
  require(full.entries.size() <= 10000);
  for (const auto& entry : full.entries) require(isValidUtf8(entry.name));

  auto few = ZipDirectory::read(bytes, 3);
  require(few.entries.size() <= 3);
  for (std::size_t i = 0; i < few.entries.size(); ++i) require(few.entries[i] == full.entries[i]);
  if (full.entries.size() > 3) require(few.truncated);

  MessageEvidence::Attachment attachment;
  attachment.filename = "fuzz.zip";
  attachment.content = Bytes(data, data + size);
  auto report = AttachmentInspector::inspect(attachment, true, 1 << 20, true);
  require(report.archiveMembers.size() <= 200);
  require(report.sha256.has_value() != report.hashNote.has_value());
  return 0;
}
