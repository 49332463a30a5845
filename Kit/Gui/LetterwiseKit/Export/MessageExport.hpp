#pragma once

// Laid-out pages to a print job or a PDF file. The page layout has no margins (the pages draw
// their own); a print operation paints one device page per laid-out page; a PDF is written
// whole into a private temporary file beside the target and only then renamed onto it, so a
// failed export never leaves a broken file where the user looks for it.

#include <QPageLayout>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "LetterwiseKit/Export/ExportPaper.hpp"
#include "LetterwiseKit/Export/PrintPagesView.hpp"
#include "LetterwiseKit/Model/Error.hpp"

class QPagedPaintDevice;

namespace letterwise {

struct MessageExport {
  // What the save panel opens with.
  struct Request {
    std::string suggestedName;
    std::optional<std::filesystem::path> directory;
    std::string title;

    friend bool operator==(const Request&, const Request&) = default;
  };

  // What the save panel gives back.
  struct Choice {
    std::filesystem::path url;
    bool includeAppendix = false;

    friend bool operator==(const Choice&, const Choice&) = default;
  };

  class Failure : public SentenceError {
   public:
    using SentenceError::SentenceError;
  };

  struct Attributes {
    std::string title;
    std::string creator;

    friend bool operator==(const Attributes&, const Attributes&) = default;
  };

  // A print job for one pages view: painted onto whatever paged device carries it out.
  struct Operation {
    QPageLayout pageLayout;
    std::string jobTitle;
    std::optional<std::filesystem::path> savingTo;  // a PDF file instead of a printer
    bool showsPrintPanel = true;
    bool showsProgressPanel = false;
  };

  static constexpr std::string_view temporaryPrefix = "letterwise-export-";

  // The paper, portrait, no margins.
  static QPageLayout printInfo(ExportPaper paper);
  static Operation operation(const PrintPagesView& pages, ExportPaper paper,
                             const std::optional<std::filesystem::path>& savingTo);
  static Attributes attributes(std::string title);

  // Paints pages first through last (clamped to the pages there are) onto the device, one
  // device page each, scaled from points to the device's resolution; the device already has
  // the operation's page layout, or the one the user chose for it. False when the device
  // cannot be painted on.
  static bool run(const PrintPagesView& pages, QPagedPaintDevice& device, int first = 1, int last = 0);

  // The number of pages written; throws Failure.
  static int writePDF(const PrintPagesView& pages, ExportPaper paper, const std::filesystem::path& url);

  // The new file beside the target that a PDF is written into, private while half made; it
  // is removed when it goes without having taken the target's name.
  class PendingPDF {
   public:
    // Made in the target's folder; made() is false when it could not be.
    explicit PendingPDF(const std::filesystem::path& url);
    ~PendingPDF();
    PendingPDF(const PendingPDF&) = delete;
    PendingPDF& operator=(const PendingPDF&) = delete;

    bool made() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::filesystem::path& url() const { return url_; }
    const std::filesystem::path& path() const { return path_; }

    // Gives the whole file the mode of the user's other files, writes it through and gives it
    // the target's name; throws Failure "could not write URL".
    void commit();

   private:
    std::filesystem::path url_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool committed_ = false;
  };

  // The pages written as a PDF into the pending file, which is left as it is; the number of
  // pages. Needs nothing but the file's descriptor, so a process that can open no path can
  // write it. Throws Failure.
  static int writePDF(const PrintPagesView& pages, ExportPaper paper, const PendingPDF& file);
};

}  // namespace letterwise
