#include "LetterwiseKit/ParseService/InProcessParseTransport.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace letterwise {

InProcessParseTransport::InProcessParseTransport(std::shared_ptr<ParseServiceHost> host) : host_(std::move(host)) {}

InProcessParseTransport::~InProcessParseTransport() = default;

void InProcessParseTransport::send(Bytes request, std::vector<int> files, double /*timeout*/, Completion completion) {
  // A duplicate that failed stays -1: the host's read of that file fails and says so.
  std::vector<int> duplicates;
  duplicates.reserve(files.size());
  for (int file : files) duplicates.push_back(::fcntl(file, F_DUPFD_CLOEXEC, 0));
  for (int file : files) ::close(file);
  queue_.async([host = host_, request = std::move(request), duplicates = std::move(duplicates),
                completion = std::move(completion)] { completion(host->handle(request, duplicates)); });
}

}  // namespace letterwise
