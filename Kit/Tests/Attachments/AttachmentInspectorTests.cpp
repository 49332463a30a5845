/*
 * Runs AttachmentInspector over attachments built in memory and compares the resulting reports
 * with expected values. ZIP and compound-file content comes from the two writers in Support, so no
 * test here reads a sample file. attachment() builds the input and the local inspect() calls the
 * real one with hashing on and no limit; the digest test calls AI::inspect directly because it
 * varies those arguments. The later tests cover the helpers: extension splitting, family lookup,
 * the compatibility rule and the sizes of the extension tables. Tables of cases print a label or
 * key when a row fails.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Attachments/AttachmentInspector.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"
#include "Support/CompoundFileWriter.hpp"
#include "Support/ZipWriter.hpp"

namespace letterwise {
namespace {

using F = DetectedType::Family;
using test::ZipWriter;
namespace AI = AttachmentInspector;

// SHA-256 of zero bytes. An empty attachment must get this digest, not a note that it was left
// unhashed.
const std::string emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// No case in this file has 999 bytes of content, so a report that copied the claimed size would
// fail wherever size is checked.
MessageEvidence::Attachment attachment(std::string filename, Bytes content, std::string declaredType = "") {
  MessageEvidence::Attachment a;
  a.filename = std::move(filename);
  a.declaredType = std::move(declaredType);
  a.size = 999;  // what the message claims; the report counts the bytes present
  a.content = std::move(content);
  return a;
}

// Arguments after the attachment are: take a digest, size limit for hashing, and whether the note
// may add the hint to open the message in Letterwise. With these values every attachment is hashed
// whatever its size.
AttachmentReport inspect(const MessageEvidence::Attachment& a) { return AI::inspect(a, true, std::nullopt, false); }

// The two packages differ by the one vbaProject.bin member, so a difference in macro evidence
// between them under the same file name can come from nothing else.
Bytes wordPackage(bool macros) {
  ZipWriter zip;
  zip.add("[Content_Types].xml", "<Types/>").add("word/document.xml", "<w/>");
  if (macros) zip.add("word/vbaProject.bin", "vba");
  return zip.build();
}

TEST(AttachmentInspectorTests, Digests) {
  struct Case {
    std::string what;
    std::size_t size;
    bool hash;
    std::optional<std::int64_t> limit;
    bool hint;
    std::optional<std::string> note;  // none: a digest is taken
  };
  // A limit of 1000 bytes reads as 1 KB, so the text uses decimal units.
  const std::string over = "too large to hash in preview (over 1 KB)";
  // The limit is inclusive: 1000 bytes at a limit of 1000 are hashed, 1001 are not. Turning
  // hashing off gives the attachment limit note whatever the size, even for 0 bytes or for 10
  // bytes under a limit of 1000, and that note never gains the hint, as the last row shows by
  // asking for it.
  const std::vector<Case> cases{
      {"no cap", 5000, true, std::nullopt, false, std::nullopt},
      {"exactly at the limit", 1000, true, 1000, true, std::nullopt},
      {"one byte over", 1001, true, 1000, false, over},
      {"one byte over, with the hint", 1001, true, 1000, true,
       over + "; open the message in Letterwise to hash it"},
      {"limit used up", 0, false, std::nullopt, false, "not hashed in the preview (attachment limit reached)"},
      {"limit used up, even when small", 10, false, 1000, true, "not hashed in the preview (attachment limit reached)"},
  };
  for (const auto& c : cases) {
    auto report = AI::inspect(attachment("a.bin", Bytes(c.size, 'a')), c.hash, c.limit, c.hint);
    EXPECT_EQ(report.hashNote, c.note) << c.what;
    // A report carries either a digest or a note saying why there is none, never both and never
    // neither.
    EXPECT_EQ(report.sha256.has_value(), !c.note.has_value()) << c.what;
    // The byte count is filled in even when the content was not hashed.
    EXPECT_EQ(report.size, static_cast<std::int64_t>(c.size)) << c.what;
  }
  EXPECT_EQ(inspect(attachment("empty", {})).sha256, emptyDigest);
  // 26214400 is 25 * 1024 * 1024. The content is one byte larger, and the limit is shown in
  // decimal units as 26.2 MB.
  EXPECT_EQ(AI::inspect(attachment("big", Bytes(26214401, 0)), true, 26214400, true).hashNote,
            "too large to hash in preview (over 26.2 MB); open the message in Letterwise to hash it");
}

TEST(AttachmentInspectorTests, MacroEvidence) {
  struct Case {
    std::string what;
    std::string filename;
    Bytes content;
    std::optional<std::string> evidence;
  };
  // Puts the given nodes under a root folder and keeps just the file bytes from the writer's
  // result.
  auto compound = [](std::vector<test::CfbNode> children) {
    return test::writeCompoundFile(test::CfbNode::folder(u"Root Entry", std::move(children))).bytes;
  };
  // Evidence found in the content wins over the file name: Report.docm with a project reports the
  // project, and without one it falls back to the extension. The project's name matches in any
  // case and at any depth, and the text quotes the member name as stored, except that a hidden
  // character such as U+202E is spelled out so it cannot reorder the line. A Macros storage counts
  // in the Word file but not in the Outlook message.
  const std::vector<Case> cases{
      {"docm with a project", "Report.docm", wordPackage(true), "contains a VBA macro project (word/vbaProject.bin)"},
      {"docx without a project", "Report.docx", wordPackage(false), std::nullopt},
      {"the same bytes as docm", "Report.DOCM", wordPackage(false), "is a macro-enabled Office file type (.docm)"},
      {"project in a plain zip", "a.zip", ZipWriter().add("x/VBAPROJECT.BIN").build(),
       "contains a VBA macro project (x/VBAPROJECT.BIN)"},
      {"hidden characters in the member name", "a.zip", ZipWriter().add("a\u202Egnp.vbaProject.bin", "", ZipWriter::utf8Name).build(),
       "contains a VBA macro project (a\u27E8U+202E\u27E9gnp.vbaProject.bin)"},
      {"word 97 with macros", "old.doc",
       compound({test::CfbNode::stream(u"WordDocument", Bytes(10, 0)),
                 test::CfbNode::folder(u"Macros", {test::CfbNode::stream(u"PROJECT", Bytes{1})})}),
       "contains a VBA macro storage"},
      {"word 97 without macros", "old.doc", compound({test::CfbNode::stream(u"WordDocument", Bytes(10, 0))}),
       std::nullopt},
      {"outlook message is not searched", "m.msg",
       compound({test::CfbNode::stream(u"__substg1.0_0037001F", Bytes{1}), test::CfbNode::folder(u"Macros")}),
       std::nullopt},
      {"no extension", "noextension", Bytes{'h', 'i'}, std::nullopt},
      {"macro extension on text", "notes.xlsm", Bytes{'h', 'i'}, "is a macro-enabled Office file type (.xlsm)"},
      {"padded last extension", "notes.txt. XLSM_\u00A0", Bytes{'h', 'i'},
       "is a macro-enabled Office file type (.xlsm)"},
      {"macro extension not last", "notes.docm.txt", Bytes{'h', 'i'}, std::nullopt},
      {"dot alone at the end", "notes.docm.", Bytes{'h', 'i'}, std::nullopt},
  };
  // For the name check only the last extension counts, after trimming and lowercasing: "notes.txt.
  // XLSM_" plus a no-break space gives .xlsm, while notes.docm.txt and "notes.docm." give nothing.
  for (const auto& c : cases) EXPECT_EQ(inspect(attachment(c.filename, c.content)).macroEvidence, c.evidence) << c.what;
}

TEST(AttachmentInspectorTests, ArchiveMembers) {
  ZipWriter big;
  // Member m240 is the single encrypted one. It has to stay past index 199, otherwise the flag
  // checked below could be set from the listed names alone.
  for (int i = 0; i < 250; ++i) big.add("m" + std::to_string(i), "", i == 240 ? ZipWriter::encrypted : 0);
  auto report = inspect(attachment("big.zip", big.build()));
  EXPECT_EQ(report.detected.family, F::zip);
  // ASSERT rather than EXPECT, because front() and back() on an empty vector would be undefined
  // behaviour.
  ASSERT_EQ(report.archiveMembers.size(), 200u);
  EXPECT_EQ(report.archiveMembers.front(), "m0");
  EXPECT_EQ(report.archiveMembers.back(), "m199");
  EXPECT_TRUE(report.archiveMembersTruncated);
  EXPECT_TRUE(report.archiveHasEncryptedMembers);  // beyond the 200 shown

  // Below the cap the names come back complete and in the order they were added.
  auto small = inspect(attachment("s.zip", ZipWriter().add("a.exe").add("b.txt").build()));
  EXPECT_EQ(small.archiveMembers, (std::vector<std::string>{"a.exe", "b.txt"}));
  EXPECT_FALSE(small.archiveMembersTruncated);
  EXPECT_FALSE(small.archiveHasEncryptedMembers);

  // Listing does not depend on the zip family: a ZIP holding a macOS application is classed as
  // executable and still shows its members.
  auto app = inspect(attachment("tool.zip", ZipWriter().add("Tool.app/Contents/Info.plist").build()));
  EXPECT_EQ(app.detected.family, F::executable);
  EXPECT_EQ(app.archiveMembers.size(), 1u);

  // A Word document is a ZIP inside, but its parts are not reported as archive members.
  auto word = inspect(attachment("w.docx", wordPackage(false)));
  EXPECT_TRUE(word.archiveMembers.empty());
  EXPECT_FALSE(word.archiveMembersTruncated);
}

TEST(AttachmentInspectorTests, CopiesTheAttachmentAndJsonRoundTrips) {
  // Four bytes are enough for the PNG label, and the report must say 4, not the claimed 999.
  auto a = attachment("photo.png", {0x89, 'P', 'N', 'G'}, "image/png");
  a.inline_ = true;
  auto report = inspect(a);
  EXPECT_EQ(report.filename, "photo.png");
  EXPECT_EQ(report.declaredType, "image/png");
  EXPECT_EQ(report.size, 4);
  EXPECT_TRUE(report.inline_);
  EXPECT_EQ(report.detected, (DetectedType{F::image, "PNG image", true}));

  auto json = toJson(report);
  const auto& o = json.as_object();
  std::vector<std::string> keys;
  for (const auto& item : o) keys.emplace_back(item.key());
  // Order matters in this comparison. The hash note and the macro evidence are unset in this
  // report, and unset optionals leave no key at all rather than a null.
  EXPECT_EQ(keys, (std::vector<std::string>{"filename", "declaredType", "size", "inline", "detected", "sha256",
                                             "archiveMembers", "archiveMembersTruncated",
                                             "archiveHasEncryptedMembers"}));
  // This round trip goes through serialized text; the ZIP report below converts straight from the
  // JSON value.
  EXPECT_EQ(fromJson<AttachmentReport>(parseJson(serializeJson(json))), report);

  auto zipReport = inspect(attachment("a.zip", ZipWriter().add("x.docm").build()));
  // Set by hand so that the round trip also covers a report whose macro evidence is present.
  zipReport.macroEvidence = "contains a VBA macro storage";
  EXPECT_EQ(fromJson<AttachmentReport>(toJson(zipReport)), zipReport);

  // A copy, so the erase leaves json whole for the next case.
  auto missing = json.as_object();
  missing.erase("archiveMembers");
  EXPECT_THROW(fromJson<AttachmentReport>(missing), JsonError);
  auto badDetected = json.as_object();
  // Label and isSignature are valid, so the unknown family name alone must make the outer report
  // fail to parse.
  badDetected["detected"] = boost::json::object{{"family", "nope"}, {"label", "x"}, {"isSignature", true}};
  EXPECT_THROW(fromJson<AttachmentReport>(badDetected), JsonError);
}

TEST(AttachmentInspectorTests, Extensions) {
  struct Case {
    std::string name;
    std::vector<std::string> extensions;
  };
  // Every piece after the first dot is an extension, and empty pieces are kept: "a..b" gives ""
  // and "b". Spaces, no-break spaces, hyphens and underscores are trimmed from the ends, so
  // "x.-_pdf", a no-break space and "_.Doc" give pdf and doc. Lowercasing covers ASCII letters
  // only: the accented capital keeps its case while XE becomes xe.
  const std::vector<Case> cases{
      {"report.PDF .exe", {"pdf", "exe"}},
      {"Invoice.pdf .exe", {"pdf", "exe"}},
      {"noextension", {}},
      {"", {}},
      {"a..b", {"", "b"}},
      {"trailing.", {""}},
      {"x.-_pdf\u00A0_.Doc", {"pdf", "doc"}},
      {".hidden", {"hidden"}},
      {"caf\u00C9.\u00C9XE", {"\u00E9xe"}},
  };
  for (const auto& c : cases) EXPECT_EQ(AI::extensions(c.name), c.extensions) << c.name;
}

TEST(AttachmentInspectorTests, FamiliesOfExtensionsAndTypes) {
  struct Case {
    std::string key;
    std::optional<F> family;
  };
  // Keys are lowercase and have no dot. The lookup does not fold case, so "PDF" finds nothing;
  // pass it names that extensions() has already lowercased.
  const std::vector<Case> byExtension{
      {"pdf", F::pdf},         {"docm", F::wordDocument}, {"ods", F::spreadsheet}, {"odp", F::presentation},
      {"oft", F::outlookMessage}, {"ico", F::image},      {"aac", F::media},       {"zip", F::zip},
      {"tgz", F::archive},     {"eml", F::text},          {"svg", F::web},         {"exe", F::executable},
      {"appref-ms", F::executable}, {"vhdx", F::diskImage}, {"PDF", std::nullopt}, {"", std::nullopt},
      {"xyz", std::nullopt},
  };
  for (const auto& c : byExtension) EXPECT_EQ(AI::familyOfExtension(c.key), c.family) << c.key;

  // Unlike extensions, MIME types match in any case. Parameters are dropped, and the first
  // non-empty part between semicolons is used, so ";\t text/html ;charset=utf-8" still gives web.
  // A generic type such as application/octet-stream gives no family, hence no expectation to
  // compare with.
  const std::vector<Case> byMime{
      {"Application/PDF; name=x.pdf", F::pdf},
      {"text/csv", F::text},
      {"application/vnd.ms-excel.sheet.macroEnabled.12", F::spreadsheet},
      {"application/vnd.ms-excel", F::spreadsheet},
      {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", F::wordDocument},
      {"application/vnd.oasis.opendocument.text", F::office},
      {"IMAGE/JPEG", F::image},
      {"video/mp4", F::media},
      {";\t text/html ;charset=utf-8", F::web},
      {"application/x-msdownload", F::executable},
      {"application/octet-stream", std::nullopt},
      {"", std::nullopt},
      {";;", std::nullopt},
  };
  for (const auto& c : byMime) EXPECT_EQ(AI::familyOfMIME(c.key), c.family) << c.key;
}

TEST(AttachmentInspectorTests, Compatibility) {
  const DetectedType html{F::web, "HTML document", true};
  const DetectedType pe{F::executable, "Windows executable (PE)", true};
  const DetectedType text{F::text, "text", false};
  const DetectedType binary{F::unknown, "binary data (no known signature)", false};
  const DetectedType ole{F::office, "OLE compound file", true};
  const DetectedType msgFile{F::outlookMessage, "Outlook message (.msg)", true};
  const DetectedType wordPkg{F::wordDocument, "Word document (Office Open XML)", true};
  const DetectedType zip{F::zip, "ZIP archive", true};
  const DetectedType gzip{F::archive, "gzip archive", true};
  const DetectedType jpeg{F::image, "JPEG image", true};
  struct Case {
    F expected;
    DetectedType actual;
    bool compatible;
  };
  // The relation has a direction: an expected archive accepts a ZIP, but an expected ZIP rejects
  // gzip. Text and unrecognised binary, which have no signature, do not contradict an expected
  // PDF, while HTML does. HTML is accepted for a Word document, and a Word package for a
  // spreadsheet or RTF. An Outlook message may show up as a bare OLE compound file but not as a
  // Word package.
  const std::vector<Case> cases{
      {F::wordDocument, html, true},  {F::pdf, pe, false},         {F::pdf, text, true},
      {F::pdf, binary, true},         {F::pdf, html, false},        {F::outlookMessage, ole, true},
      {F::outlookMessage, msgFile, true}, {F::outlookMessage, wordPkg, false}, {F::zip, wordPkg, true},
      {F::zip, gzip, false},          {F::archive, zip, true},      {F::media, jpeg, true},
      {F::image, jpeg, true},         {F::image, pe, false},        {F::text, html, true},
      {F::rtf, wordPkg, true},        {F::spreadsheet, wordPkg, true}, {F::executable, zip, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AI::compatible(c.expected, c.actual), c.compatible)
        << toString(c.expected) << " vs " << c.actual.label;
}

TEST(AttachmentInspectorTests, TablesHaveTheirSizes) {
  // The systems' own tables plus the two Linux launchers.
  EXPECT_EQ(AI::executableExtensions().size(), 53u);
  // The counts are exact, so adding or removing a table entry means changing the number here as
  // well.
  EXPECT_EQ(AI::diskImageExtensions().size(), 6u);
  EXPECT_EQ(AI::macroExtensions().size(), 10u);
  EXPECT_EQ(AI::decoyExtensions().size(), 29u);
  // The table maps an extension without its dot to an explanation. at() throws when the key is
  // gone, which gtest reports as a failure.
  EXPECT_EQ(AI::executableExtensions().at("hta"),
            "an HTML application, which Windows runs with the user's full rights");
}

}  // namespace
}  // namespace letterwise
