#pragma once

// Another process that holds a database's write lock (the byte our processes take turns on) as
// another copy of the program does in the middle of a save, until the holder goes.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace kelvora::test {

// The byte the engine's processes lock (jet::kDatabaseLockOffset; the engine's tests check that
// the two agree).
inline constexpr unsigned long long kEngineLockOffset = 0x80000000ULL;

class OtherProcessLock {
public:
    explicit OtherProcessLock(const std::filesystem::path& file,
                              unsigned long long lockOffset = kEngineLockOffset) {
        int locked[2];
        if (::pipe(locked) != 0 || ::pipe(m_release) != 0) return;
        m_child = ::fork();
        if (m_child == 0) {
            const int fd = ::open(file.c_str(), O_RDWR);
            struct flock request {};
            request.l_type = F_WRLCK;
            request.l_whence = SEEK_SET;
            request.l_start = static_cast<off_t>(lockOffset);
            request.l_len = 1;
            char byte = 'L';
            if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &request) != 0) byte = 'F';
            if (::write(locked[1], &byte, 1) != 1) ::_exit(1);
            ::read(m_release[0], &byte, 1);  // until release() or the end of the test
            ::_exit(0);
        }
        char byte = 0;
        m_held = m_child > 0 && ::read(locked[0], &byte, 1) == 1 && byte == 'L';
        ::close(locked[0]);
        ::close(locked[1]);
    }
    ~OtherProcessLock() { release(); }
    OtherProcessLock(const OtherProcessLock&) = delete;
    OtherProcessLock& operator=(const OtherProcessLock&) = delete;

    // Whether the other process took the lock.
    bool held() const { return m_held; }

    // Ends the other process, which lets the lock go; true when it ended normally.
    bool release() {
        if (m_child <= 0) return false;
        const char byte = 'R';
        const bool told = ::write(m_release[1], &byte, 1) == 1;
        int status = 0;
        const bool ended = ::waitpid(m_child, &status, 0) == m_child;
        ::close(m_release[0]);
        ::close(m_release[1]);
        m_child = -1;
        m_held = false;
        return told && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_child = -1;
    int m_release[2] = {-1, -1};
    bool m_held = false;
};

}  // namespace kelvora::test
