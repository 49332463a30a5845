/*
 * Paints laid-out pages onto a paged device and, for a PDF, hands that device a temporary file
 * that takes the target's name last. Both ways of writing a PDF meet in the overload that takes a
 * pending file, which paints through run() and then checks the result through the same descriptor.
 * Only the overload that takes a path commits; a caller with its own pending file must call
 * commit() itself, or the destructor removes what was written.
 */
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

// Reads at offset 0 with pread, so the descriptor's position, left at the end by the writing,
// neither matters nor moves. A file shorter than five bytes fails.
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
  // With 10 pages, first 0 and last 0 become 1 to 10, and last 25 becomes 10.
  first = std::max(first, 1);
  last = last <= 0 ? pages.pageCount() : std::min(last, pages.pageCount());
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // The pages are in points; the device may count finer dots.
  const double scale = device.logicalDpiX() / 72.0;
  for (int page = first; page <= last; ++page) {
    // A new device page is begun only between pages, since begin() already opened the first; the
    // PDF gets no blank page at its end.
    if (page > first && !device.newPage()) {
      painter.end();
      return false;
    }
    painter.save();
    // Scaling comes first so that the shift below is in points: at 144 dots per inch the scale is
    // 2.
    painter.scale(scale, scale);
    painter.translate(0, -pages.rectForPage(page).top());
    pages.drawPage(painter, page);
    painter.restore();
  }
  return painter.end();
}

MessageExport::PendingPDF::PendingPDF(const std::filesystem::path& url) : url_(url) {
  const std::filesystem::path folder = url.parent_path().empty() ? std::filesystem::path(".") : url.parent_path();
  std::string pattern = (folder / (std::string(temporaryPrefix) + "XXXXXX.pdf")).string();
  // The 4 is the length of ".pdf", which stays behind the replaced X's; the name chosen is written
  // back into pattern.
  fd_ = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
  if (fd_ >= 0) path_ = pattern;
}

MessageExport::PendingPDF::~PendingPDF() {
  if (fd_ >= 0) ::close(fd_);
  if (fd_ >= 0 && !committed_) ::unlink(path_.c_str());
}

void MessageExport::PendingPDF::commit() {
  // A file of the user's own, readable as their other files are; private only while half made.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A mask of 022 gives mode 0644. The data is synced before the rename, so the target's name
  // never moves to unwritten contents.
  if (!made() || ::fchmod(fd_, 0666 & ~mask) != 0 || ::fsync(fd_) != 0 || ::rename(path_.c_str(), url_.c_str()) != 0)
    throw Failure("could not write " + url_.string());
  committed_ = true;
}

int MessageExport::writePDF(const PrintPagesView& pages, ExportPaper paper, const PendingPDF& file) {
  if (!file.made()) throw Failure("could not write " + file.url().string());
  const Operation job = operation(pages, paper, file.url());
  const Attributes pdf = attributes(pages.document().title());
  bool ran = false;
  {
    QFile out;
    // The descriptor must outlive this QFile, as the check below and commit() still use it.
    if (out.open(file.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
      QPdfWriter writer(&out);
      writer.setPageLayout(job.pageLayout);
      writer.setResolution(72);
      writer.setTitle(QString::fromStdString(pdf.title));
      writer.setCreator(QString::fromStdString(pdf.creator));
      ran = run(pages, writer);
    }
    // Empties QFile's buffer into the descriptor before startsAsPDF() reads it.
    ran = ran && out.flush();
  }
  if (!ran) throw Failure("the print operation did not run");
  if (!startsAsPDF(file.fd())) throw Failure("no PDF was written to " + file.path().filename().string());
  return pages.pageCount();
}

int MessageExport::writePDF(const PrintPagesView& pages, ExportPaper paper, const std::filesystem::path& url) {
  PendingPDF file(url);
  const int count = writePDF(pages, paper, file);
  file.commit();
  return count;
}

}  // namespace letterwise
