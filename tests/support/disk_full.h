#pragma once
// A full disk for this process while a DiskFull lives: no file it writes can grow beyond `bytes`,
// and a write past that fails (EFBIG where a full disk gives ENOSPC). It needs no mount of its
// own, so it works in any test process; pipes and the database server are not affected.
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace tabel::test {

class DiskFull {
public:
    explicit DiskFull(qint64 bytes = 0)
    {
#ifdef Q_OS_UNIX
        ::getrlimit(RLIMIT_FSIZE, &before_);
        // the write fails instead of the signal ending the process
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
#else
        Q_UNUSED(bytes)
#endif
    }
    ~DiskFull()
    {
#ifdef Q_OS_UNIX
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, handler_);
#endif
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

    // Whether this system can stand in a full disk so (a test skips where it cannot).
    static constexpr bool available()
    {
#ifdef Q_OS_UNIX
        return true;
#else
        return false;
#endif
    }

private:
#ifdef Q_OS_UNIX
    rlimit before_ {};
    void (*handler_)(int) = nullptr;
#endif
};

} // namespace tabel::test
