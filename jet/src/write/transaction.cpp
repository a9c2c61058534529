#include "write/transaction.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace jet {

namespace {

// Makes a journal's creation or removal durable. A folder that cannot be flushed at all
// (EINVAL, ENOTSUP: some network shares) counts as flushed: the file's own flush is all there is.
int syncFolderOf(FileIo& io, const std::filesystem::path& path) {
    const int error =
        io.syncFolder(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
    return error == EINVAL || error == ENOTSUP ? 0 : error;
}

}  // namespace

Transaction::Transaction(DatabaseFile& file)
    : m_file(file),
      m_originalSize(file.byteSize()),
      m_originalPages(file.pageCount()),
      m_pageCount(file.pageCount()) {}

Status Transaction::readPage(std::uint32_t pageNumber, PageBuffer& out) const {
    if (pageNumber >= m_pageCount) return pastEnd(pageNumber);
    if (const auto it = m_changed.find(pageNumber); it != m_changed.end()) {
        out = *it->second;
        return {};
    }
    return m_file.readPage(pageNumber, out);
}

Result<PageBuffer*> Transaction::page(std::uint32_t pageNumber) {
    if (const auto it = m_changed.find(pageNumber); it != m_changed.end()) return it->second.get();
    if (pageNumber >= m_pageCount) return pastEnd(pageNumber);
    auto original = std::make_unique<PageBuffer>();
    JET_TRY(m_file.readPage(pageNumber, *original));
    auto copy = std::make_unique<PageBuffer>(*original);
    PageBuffer* result = copy.get();
    m_originals.emplace(pageNumber, std::move(original));
    m_changed.emplace(pageNumber, std::move(copy));
    return result;
}

Result<std::uint32_t> Transaction::appendPage() {
    if (m_pageCount >= layout::kMaxPages)
        return Status(
            StatusCode::invalidArgument,
            "the change was not made: the database would grow past Jet's limit of 2 GB (\"" +
                name() + "\")");
    const std::uint32_t pageNumber = m_pageCount++;
    m_changed.emplace(pageNumber, std::make_unique<PageBuffer>());
    return pageNumber;
}

JournalImage Transaction::journalImage() const {
    JournalImage image;
    image.originalSize = m_originalSize;
    image.newSize = byteSize();
    for (const auto& [pageNumber, bytes] : m_originals) {
        JournalPage& page = image.pages.emplace_back();
        page.pageNumber = pageNumber;
        page.before = *bytes;
        page.after = sectorFingerprints(*m_changed.at(pageNumber));
    }
    return image;
}

Status Transaction::writeJournal(const JournalImage& image) {
    FileIo& io = m_file.io();
    const std::filesystem::path& path = m_file.journalPath();
    auto created = m_file.createJournal();
    JET_TRY(created);
    m_journal = *created;
    const std::vector<std::uint8_t> bytes = image.encode();
    int error = io.write(m_journal, bytes.data(), bytes.size(), 0);
    const char* what = "write";
    if (error == 0) {
        error = io.sync(m_journal);
        what = "flush";
    }
    // The journal only protects the file once its name is on disk too. Some file systems
    // (network shares) cannot flush a folder at all; there the journal's own flush is all
    // there is.
    if (error == 0) {
        error = syncFolderOf(io, path);
        what = "flush the folder of";
    }
    if (error != 0)
        return {StatusCode::ioError, std::string("cannot ") + what + " the rollback journal \"" +
                                         path.string() + "\": " + std::strerror(error)};
    return {};
}

Status Transaction::writePages() {
    for (const auto& [pageNumber, bytes] : m_changed)
        JET_TRY(m_file.writeBytes(std::uint64_t{pageNumber} * layout::kPageSize, bytes->data(),
                                  bytes->size()));
    return m_file.sync();
}

// The write counts as done once the journal's invalidation is on disk: after that a crash keeps
// the new pages, before it the journal brings the old ones back. The database's own flush has
// succeeded by then, so the new pages cannot be lost behind an invalid journal.
Status Transaction::finishJournal() {
    FileIo& io = m_file.io();
    m_invalidating = true;
    const std::array<std::uint8_t, kJournalMagicSize> zeros{};
    int error = io.write(m_journal, zeros.data(), zeros.size(), 0);
    if (error == 0) error = io.sync(m_journal);
    if (error != 0)
        return {StatusCode::ioError, "cannot close the rollback journal \"" +
                                         m_file.journalPath().string() +
                                         "\": " + std::strerror(error)};
    closeJournal();
    // An invalid journal left behind is harmless: the next writer or reader removes it.
    io.remove(m_file.journalPath());
    return {};
}

void Transaction::closeJournal() {
    if (m_journal >= 0) m_file.io().close(m_journal);
    m_journal = -1;
}

void Transaction::discardJournal() {
    if (m_journal < 0) return;  // not ours: it was never created
    closeJournal();
    m_file.io().remove(m_file.journalPath());
}

// The journal must read as valid on disk before the first old page goes back, and stay so
// until the last one is flushed: otherwise a second failure, or a crash, would leave the file
// half old, half new with nothing to repair it.
Status Transaction::rollBack(const JournalImage& image, const Status& failure) {
    FileIo& io = m_file.io();
    if (m_invalidating) {
        const auto magic = journalMagic();
        int error = io.write(m_journal, magic.data(), magic.size(), 0);
        if (error == 0) error = io.sync(m_journal);
        if (error != 0) {
            // Every new page is on disk (the database's flush succeeded before the journal was
            // touched), but whether the journal still reads as valid cannot be told. Removing
            // it settles the change as done.
            closeJournal();
            int removed = io.remove(m_file.journalPath());
            if (removed == 0) removed = syncFolderOf(io, m_file.journalPath());
            m_file.refreshSize();
            if (removed == 0) return {};
            return {failure.code(),
                    failure.message() +
                        "; the change is in the database, but the journal could not be "
                        "settled, so the next open may still undo the change as a whole"};
        }
    }
    const Status restored = m_file.applyJournal(m_file.descriptor(), image);
    m_file.refreshSize();
    if (restored.ok()) {
        discardJournal();
        return {failure.code(), failure.message() + "; the database was left as it was before"};
    }
    closeJournal();
    return {failure.code(), failure.message() +
                                "; the change will be undone when the database is next "
                                "opened (" +
                                restored.message() + ")"};
}

Status Transaction::commit() {
    if (m_changed.empty()) return {};
    const JournalImage image = journalImage();
    if (Status status = writeJournal(image); !status.ok()) {
        // Nothing in the database has changed yet.
        discardJournal();
        m_file.refreshSize();
        return status;
    }
    Status status = writePages();
    if (status.ok()) status = finishJournal();
    if (status.ok()) {
        // The change is made: a size that cannot be read now is read again at the next lock.
        m_file.refreshSize();
        return {};
    }
    return rollBack(image, status);
}

}  // namespace jet
