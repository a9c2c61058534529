/*
 * Implements FileIo over POSIX calls on Linux. Every method returns 0 on success or the errno of
 * the call that failed, and calls that a signal can interrupt are retried on EINTR. Reads and
 * writes use pread and pwrite at explicit offsets, so no shared file position is involved.
 * systemFileIo hands out one shared instance for the whole process.
 */
#include "jet/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

namespace jet {

namespace {

class SystemFileIo final : public FileIo {
public:
    int open(const std::filesystem::path& path, int flags, int mode, int& descriptor) override {
        int fd = -1;
        do {
            // O_CLOEXEC keeps the descriptor from passing into a program started by exec.
            fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return errno;
        // open applies the process umask to mode, so a file created exclusively gets its mode set
        // again with fchmod. If that fails, the new file is closed and unlinked so it is not left
        // behind with other permissions, and the fchmod error is returned.
        if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) &&
            ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(path.c_str());
            return error;
        }
        descriptor = fd;
        return 0;
    }

    int close(int descriptor) override { return ::close(descriptor) == 0 ? 0 : errno; }

    int read(int descriptor, void* buffer, std::size_t size, std::uint64_t offset,
             std::size_t& done) override {
        // End of file stops the loop and still returns 0, so a short read shows only in done:
        // asking for 4096 bytes 100 bytes before the end gives done 100.
        done = 0;
        auto* out = static_cast<std::uint8_t*>(buffer);
        while (done < size) {
            const ssize_t got =
                ::pread(descriptor, out + done, size - done, static_cast<off_t>(offset + done));
            if (got < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (got == 0) break;
            done += static_cast<std::size_t>(got);
        }
        return 0;
    }

    int write(int descriptor, const void* buffer, std::size_t size, std::uint64_t offset) override {
        const auto* in = static_cast<const std::uint8_t*>(buffer);
        std::size_t done = 0;
        // pwrite may write less than asked; the loop continues from where it stopped until all
        // size bytes are written or a call fails.
        while (done < size) {
            const ssize_t wrote =
                ::pwrite(descriptor, in + done, size - done, static_cast<off_t>(offset + done));
            if (wrote < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += static_cast<std::size_t>(wrote);
        }
        return 0;
    }

    int sync(int descriptor) override {
        int result = 0;
        do {
            result = ::fsync(descriptor);
        } while (result != 0 && errno == EINTR);
        return result == 0 ? 0 : errno;
    }

    int truncate(int descriptor, std::uint64_t size) override {
        int result = 0;
        do {
            result = ::ftruncate(descriptor, static_cast<off_t>(size));
        } while (result != 0 && errno == EINTR);
        return result == 0 ? 0 : errno;
    }

    int size(int descriptor, std::uint64_t& size) override {
        struct stat info {};
        if (::fstat(descriptor, &info) != 0) return errno;
        size = static_cast<std::uint64_t>(info.st_size);
        return 0;
    }

    int status(int descriptor, FileStatus& status) override {
        struct stat info {};
        if (::fstat(descriptor, &info) != 0) return errno;
        status.size = static_cast<std::uint64_t>(info.st_size);
        // Only the nine permission bits are kept; the file type and set-id bits are dropped.
        status.permissions = static_cast<std::uint32_t>(info.st_mode & 0777);
        status.links = static_cast<std::uint64_t>(info.st_nlink);
        status.device = static_cast<std::uint64_t>(info.st_dev);
        status.inode = static_cast<std::uint64_t>(info.st_ino);
        constexpr std::int64_t kBillion = 1000000000;
        // Both times are nanoseconds since the Unix epoch.
        status.modifiedNs =
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * kBillion + info.st_mtim.tv_nsec;
        status.changedNs =
            static_cast<std::int64_t>(info.st_ctim.tv_sec) * kBillion + info.st_ctim.tv_nsec;
        struct statfs volume {};
        // If fstatfs fails, or the file system is not one listed, kernelClockTimes keeps whatever
        // value the caller's status held.
        if (::fstatfs(descriptor, &volume) == 0) {
            switch (static_cast<unsigned long>(volume.f_type)) {
                case 0xEF53:      // ext2, ext3, ext4
                case 0x58465342:  // XFS
                case 0x9123683E:  // Btrfs
                case 0xF2F52010:  // F2FS
                case 0x01021994:  // tmpfs
                    status.kernelClockTimes = true;
                    break;
                default:
                    break;
            }
        }
        return 0;
    }

    int remove(const std::filesystem::path& path) override {
        return ::unlink(path.c_str()) == 0 ? 0 : errno;
    }

    // Returns 0 when the path can be stat'ed, otherwise its errno, such as ENOENT when nothing is
    // there.
    int exists(const std::filesystem::path& path) override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? 0 : errno;
    }

    // Syncing the directory itself makes the creation, removal or renaming of its entries durable,
    // which syncing the files alone does not; open here adds O_CLOEXEC and the EINTR retry.
    int syncFolder(const std::filesystem::path& folder) override {
        int fd = -1;
        if (const int error = open(folder, O_RDONLY | O_DIRECTORY, 0, fd); error != 0) return error;
        const int error = sync(fd);
        ::close(fd);
        return error;
    }

    int lock(int descriptor, Lock kind, std::uint64_t offset, std::uint64_t length,
             bool wait) override {
        struct flock request {};
        // Open file description locks belong to the descriptor's open file, not to the process, so
        // closing another descriptor for the same file does not drop them; a length of 0 covers up
        // to the end of the file, however far it grows.
        request.l_type = kind == Lock::unlock ? F_UNLCK : kind == Lock::shared ? F_RDLCK : F_WRLCK;
        request.l_whence = SEEK_SET;
        request.l_start = static_cast<off_t>(offset);
        request.l_len = static_cast<off_t>(length);
        request.l_pid = 0;  // required for OFD locks
        int result = 0;
        do {
            result = ::fcntl(descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &request);
        } while (result != 0 && errno == EINTR);
        if (result == 0) return 0;
        // A conflicting lock can be reported as EACCES or EAGAIN; both come back as EAGAIN so
        // callers test one code.
        return errno == EACCES ? EAGAIN : errno;
    }
};

}  // namespace

std::shared_ptr<FileIo> systemFileIo() {
    // A function-local static is initialised once, even when the first calls are concurrent, and
    // every caller shares it.
    static const std::shared_ptr<FileIo> instance = std::make_shared<SystemFileIo>();
    return instance;
}

}  // namespace jet
