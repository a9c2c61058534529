#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "format/fingerprint.h"
#include "pager/page_source.h"

namespace jet {

// The rollback journal kept beside a database while a write is under way ("<file>-journal"):
// the file's size before and after the write, and for every existing page the write changes,
// its original bytes and a fingerprint of each 512-byte sector the write puts there. Written
// and flushed before the first database page changes; invalidated once every page is on disk.
//
// A valid journal found later means a write was cut short, but it is only applied to the file
// it was written for: every journalled page must hold, sector by sector, either its old bytes
// or the new ones (a cut can leave a page half old, half new, never anything else), and the
// file's size must lie between its old and new sizes. A file restored from a backup, or a
// journal copied in from elsewhere, fails that test and is left alone.
//
// Bytes (little-endian):
//   0   8  "KJETJRN2"
//   8   4  page size (4096)
//   12  4  number of page records N
//   16  8  file size before the write
//   24  8  file size after the write
//   32  N x { 4 page number, 8 x 8 fingerprints of the new sectors, 4096 original bytes }
//   end 8  FNV-1a 64 checksum of every byte before it
// A journal that is shorter or longer than N records say, or whose checksum does not match, was
// torn while being written (before any database page changed) and holds nothing to undo.
inline constexpr std::size_t kJournalSectorSize = 512;
inline constexpr std::size_t kJournalSectorsPerPage = layout::kPageSize / kJournalSectorSize;

using SectorFingerprints = std::array<std::uint64_t, kJournalSectorsPerPage>;

SectorFingerprints sectorFingerprints(std::span<const std::uint8_t, layout::kPageSize> page);

struct JournalPage {
    std::uint32_t pageNumber = 0;
    PageBuffer before{};
    SectorFingerprints after{};

    // Whether `current` is a state a cut write can leave this page in: every sector holds
    // either its old bytes or those the write put there.
    bool fits(std::span<const std::uint8_t, layout::kPageSize> current) const;
};

struct JournalImage {
    std::uint64_t originalSize = 0;
    std::uint64_t newSize = 0;
    std::vector<JournalPage> pages;

    std::vector<std::uint8_t> encode() const;
    // nullopt for anything but a complete, matching journal.
    static std::optional<JournalImage> decode(std::span<const std::uint8_t> bytes);
};

inline constexpr std::size_t kJournalMagicSize = 8;
inline constexpr std::size_t kJournalHeaderSize = 32;
inline constexpr std::size_t kJournalRecordSize =
    4 + kJournalSectorsPerPage * 8 + layout::kPageSize;
inline constexpr std::size_t kJournalChecksumSize = 8;
// A journal never holds more pages than a Jet file can have; anything larger is not ours.
inline constexpr std::uint64_t kLargestJournal =
    kJournalHeaderSize + std::uint64_t{layout::kMaxPages} * kJournalRecordSize +
    kJournalChecksumSize;

// "<file>-journal" beside the database's real path, so that a symbolic link, a relative path and
// an absolute one all name the one journal. When the real path cannot be told (the file is
// gone), the path as given is the best there is.
std::filesystem::path journalPathFor(const std::filesystem::path& database);

// The journal's first bytes, which commit overwrites with zeros and a failed commit puts back.
std::span<const std::uint8_t, kJournalMagicSize> journalMagic();

}  // namespace jet
