#include "LetterwiseKit/Export/MessageExport.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <array>
#include <cstring>

#include "LetterwiseKit/Export/ExportWords.hpp"

namespace letterwise {

namespace {

// Removes the temporary file when the export ends without handing it over.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& folder) {
    std::string pattern = (folder / (std::string(MessageExport::temporaryPrefix) + "XXXXXX.pdf")).string();
    fd_ = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (fd_ >= 0) path_ = pattern;
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool made() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // The file has been renamed away: nothing is left to remove.
  void handedOver() { path_.clear(); }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

bool startsAsPDF(int fd) {
  std::array<char, 5> head{};
  ssize_t got = ::pread(fd, head.data(), head.size(), 0);
  return got == static_cast<ssize_t>(head.size()) && std::memcmp(head.data(), "%PDF-", head.size()) == 0;
}

}  // namespace

QPageLayout MessageExport::printInfo(ExportPaper paper) {
  // Qt keeps page sizes in whole points: A4 is 595 × 842 to a print system, a fraction of a
  // point beyond the pages drawn on it.
  const QPageSize pageSize(paper == ExportPaper::letter() ? QPageSize::Letter : QPageSize::A4);
  return QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

MessageExport::Operation MessageExport::operation(const PrintPagesView& pages, ExportPaper paper,
                                                  const std::optional<std::filesystem::path>& savingTo) {
  Operation operation;
  operation.pageLayout = printInfo(paper);
  operation.jobTitle = pages.document().title();
  operation.savingTo = savingTo;
  operation.showsPrintPanel = !savingTo;
  operation.showsProgressPanel = false;
  return operation;
}

MessageExport::Attributes MessageExport::attributes(std::string title) {
  return {std::move(title), std::string(ExportWords::creator)};
}

bool MessageExport::run(const PrintPagesView& pages, QPagedPaintDevice& device, int first, int last) {
  first = std::max(first, 1);
  last = last <= 0 ? pages.pageCount() : std::min(last, pages.pageCount());
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // The pages are in points; the device may count finer dots.
  const double scale = device.logicalDpiX() / 72.0;
  for (int page = first; page <= last; ++page) {
    if (page > first && !device.newPage()) {
      painter.end();
      return false;
    }
    painter.save();
    painter.scale(scale, scale);
    painter.translate(0, -pages.rectForPage(page).top());
    pages.drawPage(painter, page);
    painter.restore();
  }
  return painter.end();
}

int MessageExport::writePDF(const PrintPagesView& pages, ExportPaper paper, const std::filesystem::path& url) {
  const std::filesystem::path folder = url.parent_path().empty() ? std::filesystem::path(".") : url.parent_path();
  TemporaryFile temporary(folder);
  if (!temporary.made()) throw Failure("could not write " + url.string());

  const Operation job = operation(pages, paper, temporary.path());
  const Attributes pdf = attributes(pages.document().title());
  bool ran = false;
  {
    QFile file;
    if (file.open(temporary.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
      QPdfWriter writer(&file);
      writer.setPageLayout(job.pageLayout);
      writer.setResolution(72);
      writer.setTitle(QString::fromStdString(pdf.title));
      writer.setCreator(QString::fromStdString(pdf.creator));
      ran = run(pages, writer);
    }
    ran = ran && file.flush();
  }
  if (!ran) throw Failure("the print operation did not run");
  if (!startsAsPDF(temporary.fd())) throw Failure("no PDF was written to " + temporary.path().filename().string());
  // A file of the user's own, readable as their other files are; private only while half made.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(temporary.fd(), 0666 & ~mask) != 0 || ::fsync(temporary.fd()) != 0 ||
      ::rename(temporary.path().c_str(), url.c_str()) != 0)
    throw Failure("could not write " + url.string());
  temporary.handedOver();
  return pages.pageCount();
}

}  // namespace letterwise
