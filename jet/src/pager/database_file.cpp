#include "pager/database_file.h"

#include "format/byte_reader.h"

#include <algorithm>
#include <chrono>

#include <fcntl.h>

#include <cstdio>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace jet {

namespace {

std::string quoteName(const std::string& text) {
    return "\"" + text + "\"";
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

Result<std::shared_ptr<DatabaseFile>> DatabaseFile::open(const std::filesystem::path& path,
                                                         bool writable,
                                                         std::shared_ptr<FileIo> io) {
    const std::string name = path.string();
    int descriptor = -1;
    if (const int error = io->open(path, writable ? O_RDWR : O_RDONLY, 0, descriptor); error != 0) {
        if (error == ENOENT)
            return Status(StatusCode::notFound,
                          "cannot open " + quoteName(name) + ": no such file");
        return Status(StatusCode::ioError, "cannot open " + quoteName(name) +
                                               (writable ? " for writing: " : ": ") +
                                               std::strerror(error));
    }
    std::uint64_t size = 0;
    if (const int error = io->size(descriptor, size); error != 0) {
        io->close(descriptor);
        return Status(StatusCode::ioError,
                      "cannot read the size of " + quoteName(name) + ": " + std::strerror(error));
    }
    if (size / layout::kPageSize > UINT32_MAX) {
        io->close(descriptor);
        return Status(StatusCode::notJet4,
                      quoteName(name) + " is too large to be a Jet 4 database");
    }
    return std::shared_ptr<DatabaseFile>(
        new DatabaseFile(path, std::move(io), descriptor, writable, size));
}

DatabaseFile::DatabaseFile(std::filesystem::path path, std::shared_ptr<FileIo> io, int descriptor,
                           bool writable, std::uint64_t byteSize)
    : m_path(std::move(path)),
      m_journalPath(journalPathFor(m_path)),
      m_name(m_path.string()),
      m_io(std::move(io)),
      m_descriptor(descriptor),
      m_writable(writable),
      m_byteSize(byteSize) {}

DatabaseFile::~DatabaseFile() {
    m_io->close(m_descriptor);
}

Status DatabaseFile::ioError(const std::string& what, int error) const {
    return {StatusCode::ioError, what + " (" + quoteName(m_name) + "): " + std::strerror(error)};
}

Status DatabaseFile::readPage(std::uint32_t pageNumber, PageBuffer& out) const {
    if (pageNumber >= pageCount()) return pastEnd(pageNumber);
    std::size_t done = 0;
    const int error = m_io->read(m_descriptor, out.data(), out.size(),
                                 std::uint64_t{pageNumber} * layout::kPageSize, done);
    if (error != 0)
        return {StatusCode::ioError, "cannot read page " + std::to_string(pageNumber) + " of " +
                                         quoteName(m_name) + ": " + std::strerror(error)};
    if (done != out.size())
        return {StatusCode::ioError, "page " + std::to_string(pageNumber) + " of " +
                                         quoteName(m_name) +
                                         " ends early (the file shrank while open)"};
    return {};
}

Status DatabaseFile::refreshSize() {
    std::uint64_t size = 0;
    if (const int error = m_io->size(m_descriptor, size); error != 0)
        return ioError("cannot read the size of the database", error);
    m_byteSize = size;
    return {};
}

Status DatabaseFile::lock(FileIo::Lock kind) {
    return lockWaiting(m_descriptor, kind);
}

// fcntl cannot wait for a lock with a time limit, so the lock is tried, and tried again after
// pauses that grow from 1 ms to 10 ms, until the busy timeout has passed. (A process that
// takes the lock again at once after each release can keep a waiter out that long; then the
// waiter reports busy rather than wait on.)
Status DatabaseFile::lockWaiting(int descriptor, FileIo::Lock kind) const {
    const auto deadline = std::chrono::steady_clock::now() + m_busyTimeout;
    std::chrono::milliseconds pause{1};
    for (;;) {
        const int error =
            m_io->lock(descriptor, kind, kDatabaseLockOffset, kDatabaseLockLength, false);
        if (error == 0) return {};
        if (error != EAGAIN) return ioError("cannot lock the database", error);
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            const auto seconds = std::chrono::duration<double>(m_busyTimeout).count();
            char waited[32];
            std::snprintf(waited, sizeof waited, "%.3g", seconds);
            return {StatusCode::busy,
                    quoteName(m_name) + " is busy: another program kept it locked" +
                        (m_busyTimeout.count() > 0 ? std::string(" for ") + waited + " seconds"
                                                   : std::string()) +
                        " (in the middle of a change, or holding the file). Nothing was read "
                        "or changed; try again in a moment"};
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds{10});
    }
}

void DatabaseFile::unlock() {
    m_io->lock(m_descriptor, FileIo::Lock::unlock, kDatabaseLockOffset, kDatabaseLockLength, false);
}

Status DatabaseFile::lockShared() {
    JET_TRY(lock(FileIo::Lock::shared));
    // A writer holds the exclusive lock for as long as its journal exists, so a journal seen
    // under the shared lock was left by a writer that died or failed half-way, and it cannot
    // change while we look at it.
    const int exists = m_io->exists(m_journalPath);
    if (exists == ENOENT) {
        if (const Status status = refreshSize(); !status.ok()) {
            unlock();
            return status;
        }
        return {};
    }
    if (exists != 0) {
        unlock();
        return ioError("cannot look for the rollback journal " + quoteName(m_journalPath.string()),
                       exists);
    }
    const Result<JournalFinding> finding = examineJournal(m_descriptor);
    if (!finding.ok()) {
        unlock();
        return finding.status();
    }
    if (finding->kind == JournalFinding::Kind::nothingToUndo) {
        // No writer of ours can be under way while we hold the shared lock (a writer keeps its
        // journal only under the exclusive one), so a leftover with nothing in it to undo goes,
        // from read-only opens too; where it cannot (read-only media) it does no harm, and the
        // user is told it is there.
        // Readers share the lock: another one may have removed it first (ENOENT).
        if (const int error = m_io->remove(m_journalPath); error == 0) {
            m_io->syncFolder(folderOf(m_journalPath));
        } else if (error != ENOENT) {
            std::string notice = "the rollback journal " + quoteName(m_journalPath.string()) +
                                 " beside " + quoteName(m_name) +
                                 ", left by a change that was cut short, has nothing to undo "
                                 "but could not be removed: " +
                                 std::strerror(error) +
                                 ". It does no harm; delete it where the folder can be written";
            if (std::find(m_notices.begin(), m_notices.end(), notice) == m_notices.end())
                m_notices.push_back(std::move(notice));
        }
    } else if (finding->kind == JournalFinding::Kind::undo) {
        unlock();
        if (m_writable) {
            JET_TRY(lock(FileIo::Lock::exclusive));
            const Status recovered = recoverJournal(m_descriptor);
            unlock();
            JET_TRY(recovered);
        } else {
            JET_TRY(recoverWithSecondDescriptor());
        }
        JET_TRY(lock(FileIo::Lock::shared));
    }
    if (const Status status = refreshSize(); !status.ok()) {
        unlock();
        return status;
    }
    return {};
}

std::optional<std::string> DatabaseFile::damageRefusal() const {
    const std::uint64_t size = m_byteSize;
    if (size % layout::kPageSize == 0) return std::nullopt;
    return "it is damaged: its size, " + std::to_string(size) +
           " bytes, is not a whole number of " + std::to_string(layout::kPageSize) +
           "-byte pages, so its last page is cut short";
}

Status DatabaseFile::lockExclusive() {
    if (!m_writable) return {StatusCode::readOnly, quoteName(m_name) + " is open read-only"};
    FileIo::FileStatus info;
    if (const int error = m_io->status(m_descriptor, info); error != 0)
        return ioError("cannot read the status of the database", error);
    if (info.links > 1)
        return {StatusCode::readOnly,
                quoteName(m_name) + " has " + std::to_string(info.links) +
                    " names (hard links), and a change cut short through one of them could not "
                    "be found through the others; it is not changed here. Work on a copy of the "
                    "file, or remove its other names"};
    JET_TRY(lock(FileIo::Lock::exclusive));
    Status status = recoverJournal(m_descriptor);
    if (status.ok()) status = refreshSize();
    if (status.ok())
        if (const auto damage = damageRefusal())
            status = {StatusCode::readOnly, quoteName(m_name) + " is not changed here: " + *damage +
                                                ". Restore it from a backup copy"};
    if (!status.ok()) unlock();
    return status;
}

// A read-only open still has to put the file right before reading it: the pages a dead writer
// left half-written would otherwise be read as they are. That takes write access; without it
// the open is refused rather than showing damaged rows.
Status DatabaseFile::recoverWithSecondDescriptor() {
    int descriptor = -1;
    if (const int error = m_io->open(m_path, O_RDWR, 0, descriptor); error != 0)
        return {StatusCode::ioError,
                quoteName(m_name) + " holds a change that was cut short (its rollback journal " +
                    quoteName(m_journalPath.string()) +
                    " is still there) and this program may not write to the file to undo it (" +
                    std::strerror(error) +
                    "); open it once with write access so that the change can be rolled back"};
    Status status = lockWaiting(descriptor, FileIo::Lock::exclusive);
    if (status.ok()) status = recoverJournal(descriptor);
    m_io->close(descriptor);  // closing releases its lock
    return status;
}

Result<int> DatabaseFile::createJournal() {
    FileIo::FileStatus info;
    if (const int error = m_io->status(m_descriptor, info); error != 0)
        return ioError("cannot read the permissions of the database", error);
    int descriptor = -1;
    const int error = m_io->open(m_journalPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                                 static_cast<int>(info.permissions), descriptor);
    if (error == 0) return descriptor;
    std::string why = std::strerror(error);
    if (error == EEXIST)
        why =
            "something by that name is already there and is not a journal this program can "
            "clear away; move it elsewhere";
    return Status(StatusCode::ioError, "cannot create the rollback journal " +
                                           quoteName(m_journalPath.string()) + ": " + why);
}

Status DatabaseFile::foreignJournal(const std::string& finding) const {
    const std::string journal = quoteName(m_journalPath.string());
    return {StatusCode::ioError,
            "the rollback journal " + journal + " was not written for " + quoteName(m_name) + " (" +
                finding +
                "), so it was not applied and neither file was changed. This happens when the "
                "database is restored from a backup or copied in after a change to it was cut "
                "short. If the database is the one you mean to keep, move " +
                journal + " elsewhere and open it again"};
}

Result<DatabaseFile::JournalFinding> DatabaseFile::examineJournal(int descriptor) const {
    JournalFinding finding;
    int journal = -1;
    if (const int error = m_io->open(m_journalPath, O_RDONLY | O_NOFOLLOW, 0, journal);
        error != 0) {
        if (error == ENOENT) return finding;
        // A symbolic link is never a journal we wrote: we neither follow nor remove it.
        if (error == ELOOP) return finding;
        return ioError("cannot open the rollback journal " + quoteName(m_journalPath.string()),
                       error);
    }
    std::uint64_t size = 0;
    std::vector<std::uint8_t> bytes;
    int error = m_io->size(journal, size);
    if (error == 0 && size <= kLargestJournal) {
        bytes.resize(static_cast<std::size_t>(size));
        std::size_t done = 0;
        error = m_io->read(journal, bytes.data(), bytes.size(), 0, done);
        if (error == 0) bytes.resize(done);
    }
    m_io->close(journal);
    if (error != 0)
        return ioError("cannot read the rollback journal " + quoteName(m_journalPath.string()),
                       error);
    finding.kind = JournalFinding::Kind::nothingToUndo;
    finding.image = JournalImage::decode(bytes);
    // A torn or invalidated journal was cut short before the database was touched, or after
    // every new page was on disk: there is nothing to undo either way. Unless the file shows
    // otherwise: then the journal was damaged after it was written.
    if (!finding.image) {
        JET_TRY(checkUnreadableJournal(bytes, descriptor));
        return finding;
    }

    std::uint64_t fileSize = 0;
    if (const int sizeError = m_io->size(descriptor, fileSize); sizeError != 0)
        return ioError("cannot read the size of the database", sizeError);
    const JournalImage& image = *finding.image;
    if (fileSize < image.originalSize || fileSize > image.newSize)
        return foreignJournal("the database is " + std::to_string(fileSize) +
                              " bytes long, and the change it records would have left it between " +
                              std::to_string(image.originalSize) + " and " +
                              std::to_string(image.newSize) + " bytes");
    bool changed = fileSize != image.originalSize;
    PageBuffer current{};
    for (const JournalPage& page : image.pages) {
        std::size_t done = 0;
        if (const int readError =
                m_io->read(descriptor, current.data(), current.size(),
                           std::uint64_t{page.pageNumber} * layout::kPageSize, done);
            readError != 0)
            return ioError("cannot read page " + std::to_string(page.pageNumber) +
                               " to check it against the rollback journal",
                           readError);
        if (done != current.size() || !page.fits(current))
            return foreignJournal("page " + std::to_string(page.pageNumber) +
                                  " holds neither the bytes it had before the interrupted change "
                                  "nor those the change wrote");
        if (current != page.before) changed = true;
    }
    if (changed) finding.kind = JournalFinding::Kind::undo;
    return finding;
}

// A journal is on disk, whole and flushed, before the first page of the database changes, and
// it is invalidated only after the last one is on disk. So one that does not read as whole but
// still carries its mark was mostly torn while it was written, the database untouched: nothing
// to undo. Unless the file shows that the write it records went ahead: a size between the old
// and the new one the journal records, or a page sector that holds what the journal says the
// write put there and differs from the bytes the journal says were there before, where the
// journal's own sectors were not lost (a sector lost from a torn journal reads as zeros, and the
// untouched page differs from it there only). Then the journal was damaged after it was
// written, and the file cannot be put back.
namespace {

// Whether the journal's byte at `offset` may have been lost in a cut: a disk loses whole
// sectors of a file that was not flushed, and they read back as zeros.
bool mayBeLost(std::span<const std::uint8_t> journal, std::uint64_t offset) {
    const std::uint64_t begin = offset / kJournalSectorSize * kJournalSectorSize;
    const std::uint64_t end = std::min<std::uint64_t>(begin + kJournalSectorSize, journal.size());
    return std::all_of(journal.begin() + static_cast<std::ptrdiff_t>(begin),
                       journal.begin() + static_cast<std::ptrdiff_t>(end),
                       [](std::uint8_t b) { return b == 0; });
}

}  // namespace

Status DatabaseFile::checkUnreadableJournal(std::span<const std::uint8_t> journal,
                                            int descriptor) const {
    const auto magic = journalMagic();
    if (journal.size() < kJournalHeaderSize ||
        !std::equal(magic.begin(), magic.end(), journal.begin()))
        return {};
    const ByteReader in(journal);
    std::uint32_t pageCount = 0;
    std::int64_t originalSize = 0;
    std::int64_t newSize = 0;
    in.u32At(12, pageCount);
    in.i64At(16, originalSize);
    in.i64At(24, newSize);
    std::uint64_t fileSize = 0;
    if (const int error = m_io->size(descriptor, fileSize); error != 0)
        return ioError("cannot read the size of the database", error);
    std::string found;
    if (originalSize >= 0 && newSize > originalSize &&
        fileSize > static_cast<std::uint64_t>(originalSize) &&
        fileSize <= static_cast<std::uint64_t>(newSize))
        found = "the database is " + std::to_string(fileSize) + " bytes long, not the " +
                std::to_string(originalSize) + " bytes it had before";
    PageBuffer current{};
    constexpr std::size_t kFingerprints = 4;
    constexpr std::size_t kBefore = kFingerprints + 8 * kJournalSectorsPerPage;
    for (std::uint64_t i = 0; i < pageCount && found.empty(); ++i) {
        const std::uint64_t at = kJournalHeaderSize + i * kJournalRecordSize;
        if (at + kJournalRecordSize > journal.size()) break;
        std::uint32_t pageNumber = 0;
        in.u32At(at, pageNumber);
        const std::uint64_t offset = std::uint64_t{pageNumber} * layout::kPageSize;
        if (offset + layout::kPageSize > fileSize) continue;
        std::size_t done = 0;
        if (const int error = m_io->read(descriptor, current.data(), current.size(), offset, done);
            error != 0)
            return ioError("cannot read page " + std::to_string(pageNumber) +
                               " to check it against the rollback journal",
                           error);
        if (done != current.size()) continue;
        const SectorFingerprints now = sectorFingerprints(current);
        for (std::size_t sector = 0; sector < kJournalSectorsPerPage; ++sector) {
            std::int64_t after = 0;
            in.i64At(at + kFingerprints + 8 * sector, after);
            const auto before =
                journal.subspan(at + kBefore + sector * kJournalSectorSize, kJournalSectorSize);
            if (now[sector] != static_cast<std::uint64_t>(after)) continue;
            const std::uint8_t* bytes = current.data() + sector * kJournalSectorSize;
            for (std::size_t k = 0; k < kJournalSectorSize && found.empty(); ++k)
                if (bytes[k] != before[k] &&
                    !mayBeLost(journal, at + kBefore + sector * kJournalSectorSize + k))
                    found =
                        "page " + std::to_string(pageNumber) + " holds what that write put there";
            if (!found.empty()) break;
        }
    }
    if (found.empty()) return {};
    const std::string name = quoteName(m_journalPath.string());
    return {StatusCode::ioError,
            "the rollback journal " + name + " is damaged (it does not read whole), and " +
                quoteName(m_name) + " was changed by the write it records, which was cut short (" +
                found +
                "), so the file cannot be put back as it was; neither file was changed. "
                "Restore the database from a backup copy; or, to open it as it is (it may "
                "be damaged), move " +
                name + " elsewhere"};
}

Status DatabaseFile::applyJournal(int descriptor, const JournalImage& image) {
    ++m_ownWrites;
    for (const JournalPage& page : image.pages) {
        if (const int error = m_io->write(descriptor, page.before.data(), page.before.size(),
                                          std::uint64_t{page.pageNumber} * layout::kPageSize);
            error != 0)
            return ioError("cannot restore page " + std::to_string(page.pageNumber) +
                               " from the rollback journal",
                           error);
    }
    if (const int error = m_io->truncate(descriptor, image.originalSize); error != 0)
        return ioError("cannot cut the database back to its size before the interrupted change",
                       error);
    if (const int error = m_io->sync(descriptor); error != 0)
        return ioError("cannot flush the restored database", error);
    return {};
}

Status DatabaseFile::recoverJournal(int descriptor) {
    const Result<JournalFinding> finding = examineJournal(descriptor);
    JET_TRY(finding);
    if (finding->kind == JournalFinding::Kind::none) return {};
    // The journal stays valid on disk until the file is known to hold the old pages again, so a
    // crash in the middle of this starts it over.
    if (finding->kind == JournalFinding::Kind::undo)
        JET_TRY(applyJournal(descriptor, *finding->image));
    // A journal that cannot be removed does no harm: the next look finds nothing in it to undo.
    if (const int error = m_io->remove(m_journalPath); error == 0)
        m_io->syncFolder(folderOf(m_journalPath));
    return {};
}

std::optional<FileChangeToken> DatabaseFile::changeToken() const {
    FileIo::FileStatus info;
    if (m_io->status(m_descriptor, info) != 0 || info.modifiedNs == 0 || info.changedNs == 0)
        return std::nullopt;
    FileChangeToken token;
    token.ownWrites = m_ownWrites;
    token.device = info.device;
    token.inode = info.inode;
    token.size = info.size;
    token.modifiedNs = info.modifiedNs;
    token.changedNs = info.changedNs;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t ticks = info.kernelClockTimes ? kFineTicksNs : kCoarseTicksNs;
    token.settled = std::max(info.modifiedNs, info.changedNs) < now - ticks;
    return token;
}

Status DatabaseFile::writeBytes(std::uint64_t offset, const void* bytes, std::size_t size) {
    ++m_ownWrites;
    if (const int error = m_io->write(m_descriptor, bytes, size, offset); error != 0)
        return ioError("cannot write to the database at byte " + std::to_string(offset), error);
    return {};
}

Status DatabaseFile::truncate(std::uint64_t size) {
    ++m_ownWrites;
    if (const int error = m_io->truncate(m_descriptor, size); error != 0)
        return ioError("cannot change the size of the database", error);
    return {};
}

Status DatabaseFile::sync() {
    if (const int error = m_io->sync(m_descriptor); error != 0)
        return ioError("cannot flush the database to disk", error);
    return {};
}

}  // namespace jet
