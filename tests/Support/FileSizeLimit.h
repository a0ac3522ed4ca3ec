#pragma once
// Natively, a file-size limit that makes writes fail part-way.
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>

namespace Kova::Testing {

// While it lives, no file of this process can grow past ABytes: a write
// beyond fails (EFBIG) instead of stopping the process.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t ABytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = ABytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    signal(SIGXFSZ, FOldHandler);
  }

private:
  rlimit FOld{};
  void (*FOldHandler)(int);
};

}  // namespace Kova::Testing
#endif
