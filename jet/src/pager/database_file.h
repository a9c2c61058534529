#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jet/file_io.h"
#include "jet/status.h"
#include "pager/journal.h"
#include "pager/page_source.h"

namespace jet {

// The byte our processes lock to take turns on one database: shared for a read, exclusive for
// a write. It lies past Jet's 2 GB limit, so it is never inside a database and outside every
// range Jet itself locks (Jet's semaphores sit at (region << 28), regions 1 to 6).
inline constexpr std::uint64_t kDatabaseLockOffset = 0x80000000ULL;
inline constexpr std::uint64_t kDatabaseLockLength = 1;

// One state of a database file as far as it can be told without reading it: the writes made
// through one DatabaseFile, and the file's identity, size and times from fstat. Two equal tokens
// taken at different moments mean the bytes did not change in between only when the first was
// `settled` (see DatabaseFile::changeToken).
struct FileChangeToken {
    std::uint64_t ownWrites = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool settled = false;

    bool sameState(const FileChangeToken& other) const {
        return ownWrites == other.ownWrites && device == other.device && inode == other.inode &&
               size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
    }
};

// A database file on disk, read and written through a FileIo. Besides serving pages it
//  - takes the advisory lock that keeps our own processes from reading half-written rows;
//  - notices a rollback journal left by a write that was cut short and restores the file
//    from it before anyone reads (see recoverJournal), once the journal has shown that it was
//    written for this file;
//  - re-reads the file's size each time a lock is taken, since other processes append pages.
// Its users are one Database and the result sets it made, which call readPage() to read memo
// values later; those reads take the shared lock and trust a long value only while
// its first page still carries the stamp its descriptor names, since freed long-value pages are
// reset and used again (see "Space" in docs/architecture.md).
class DatabaseFile final : public PageSource {
public:
    // Opens the file (read-write or read-only). Errors: notFound, ioError naming the file.
    static Result<std::shared_ptr<DatabaseFile>> open(const std::filesystem::path& path,
                                                      bool writable, std::shared_ptr<FileIo> io);
    ~DatabaseFile() override;
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;

    const std::string& name() const override { return m_name; }
    std::uint32_t pageCount() const override {
        return static_cast<std::uint32_t>(m_byteSize / layout::kPageSize);
    }
    std::uint64_t byteSize() const override { return m_byteSize; }
    bool writable() const override { return m_writable; }
    // Why nothing may be written into the file as it is now (as of the last size read), or
    // nothing: a file whose size is not a whole number of pages was cut short (a copy that
    // stopped early, a damaged disk), and a write would put its new pages over what is left of
    // the last one.
    std::optional<std::string> damageRefusal() const;
    Status readPage(std::uint32_t pageNumber, PageBuffer& out) const override;

    // Takes the shared lock, waiting for a writer to finish: up to the busy timeout, then
    // failing with busy. A journal left behind by a write
    // that was cut short is rolled back first: with this descriptor when the file is open for
    // writing, else through a second, read-write descriptor. A leftover journal with nothing
    // to undo (torn, invalidated, or the file already as it was) never stands in the way, not
    // even on read-only media. Errors: ioError; a hot journal on a file this process cannot
    // write is refused, and so is a journal that was not written for this file (the message
    // says what was found and what to do); in both cases nothing is read or changed.
    Status lockShared() override;
    // Takes the exclusive lock (read-write files only), rolling back a hot journal first.
    // Errors as lockShared; readOnly for a file opened read-only, one with more than one name
    // (hard link), whose journal could not be found through its other names, and one that
    // damageRefusal() refuses.
    Status lockExclusive();
    void unlock() override;
    // What the opens and locks of this file noticed that stopped nothing but that the user may
    // want to know, in words for the user, each once, oldest first: a leftover journal with
    // nothing to undo that could not be removed (read-only media).
    const std::vector<std::string>& notices() const { return m_notices; }
    // How long a lock waits for another holder before the operation fails with busy (as
    // SQLite's busy timeout); 0 tries once.
    void setBusyTimeout(std::chrono::milliseconds timeout) { m_busyTimeout = timeout; }
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{3000};

    // Writing, for a Transaction that holds the exclusive lock. Errors: ioError naming the file.
    Status writeBytes(std::uint64_t offset, const void* bytes, std::size_t size);
    Status truncate(std::uint64_t size);
    Status sync();
    // Re-reads the file's size (after writes, or when another process may have appended).
    Status refreshSize();

    // The file's state now, for caches of what was read from it; call it under a lock. Any write
    // through this object changes it, and so does any write by anyone else, since the kernel
    // moves a file's modification and change times with every write (the change time cannot be
    // set back). A file system keeps those times in ticks (a jiffy on ext4 and its kind, 2 s on
    // FAT), so a write in the tick of the last one may leave them as they were: the token is
    // settled only when both times lie further in the past than a tick can span (kFineTicksNs
    // where the kernel's clock stamps them, kCoarseTicksNs elsewhere). Nothing when fstat fails
    // or gives no times: then nothing read may be kept.
    std::optional<FileChangeToken> changeToken() const;
    static constexpr std::int64_t kFineTicksNs = 100'000'000;
    static constexpr std::int64_t kCoarseTicksNs = 3'000'000'000;

    FileIo& io() const { return *m_io; }
    int descriptor() const { return m_descriptor; }
    const std::filesystem::path& path() const { return m_path; }
    // "<file>-journal" beside the file's real path: every path that reaches the file (through
    // symbolic links, relative or absolute) names the same journal.
    const std::filesystem::path& journalPath() const { return m_journalPath; }

    // Creates the journal for a write, exclusively (a leftover is never reused or truncated),
    // never through a symbolic link, with the database's permission bits. Returns its
    // descriptor, open for writing. Errors: ioError naming the journal.
    Result<int> createJournal();

    // Puts back the pages of a valid journal, cuts the file to its old size, flushes, and only
    // then removes the journal; a journal with nothing to undo is only removed. `descriptor`
    // must be open for writing and hold the exclusive lock. No journal: nothing to do. Errors:
    // ioError; a journal written for another file is left, with the file, as it is.
    Status recoverJournal(int descriptor);
    // Writes `image` back into the file through `descriptor` and flushes it.
    Status applyJournal(int descriptor, const JournalImage& image);

    // What a journal beside the file holds, checked against the file through `descriptor`.
    struct JournalFinding {
        enum class Kind {
            none,           // no journal
            nothingToUndo,  // torn, invalidated, empty, or the file already holds the old pages
            undo,           // a change was cut short: the old pages have to go back
        };
        Kind kind = Kind::none;
        std::optional<JournalImage> image;
    };
    // Errors: ioError when the journal or the file cannot be read, or when the journal was not
    // written for this file.
    Result<JournalFinding> examineJournal(int descriptor) const;

private:
    DatabaseFile(std::filesystem::path path, std::shared_ptr<FileIo> io, int descriptor,
                 bool writable, std::uint64_t byteSize);
    Status lock(FileIo::Lock kind);
    // Takes `kind` on `descriptor`, waiting up to the busy timeout for other holders.
    Status lockWaiting(int descriptor, FileIo::Lock kind) const;
    Status recoverWithSecondDescriptor();
    Status ioError(const std::string& what, int error) const;

    Status foreignJournal(const std::string& finding) const;
    // For a journal that does not decode: an error when the file shows that it was changed
    // by the write the journal recorded (the journal was damaged afterwards).
    Status checkUnreadableJournal(std::span<const std::uint8_t> journal, int descriptor) const;

    std::filesystem::path m_path;
    std::filesystem::path m_journalPath;
    std::string m_name;
    std::shared_ptr<FileIo> m_io;
    int m_descriptor;
    bool m_writable;
    std::uint64_t m_byteSize;
    std::uint64_t m_ownWrites = 0;  // writes, truncations and restores made here
    std::chrono::milliseconds m_busyTimeout = kDefaultBusyTimeout;
    std::vector<std::string> m_notices;
};

// Holds a lock on a DatabaseFile for one operation and releases it when it goes.
class FileLockGuard {
public:
    explicit FileLockGuard(DatabaseFile* file) : m_file(file) {}
    ~FileLockGuard() {
        if (m_file != nullptr) m_file->unlock();
    }
    FileLockGuard(const FileLockGuard&) = delete;
    FileLockGuard& operator=(const FileLockGuard&) = delete;

private:
    DatabaseFile* m_file;
};

}  // namespace jet
