/*
 * Builds page 0 of a new Jet 4 file. The fixed bytes, the system TDEF page numbers, the code page,
 * the date-derived password pattern, the sort order and the creation date are written first, and
 * that region is then masked as a whole by applyHeaderMask. Fields written after masking, such as
 * the engine version text and the commit slots, are stored as written.
 */
#include "compose/header_page.h"

#include <cmath>

#include "format/byte_writer.h"
#include "format/header_mask.h"

namespace jet::build {

PageBuffer headerPage(double creationDate) {
    using namespace layout;
    PageBuffer page{};
    ByteWriter out(page);
    out.u8At(0, kPageHeader);
    out.bytesAt(1, kHeaderAfterType);
    out.bytesAt(kHeaderMagic, kHeaderMagicText);
    out.u8At(kHeaderVersion, kVersionJet4);

    out.bytesAt(kHeaderMaskStart, kHeaderMaskedConstants);
    const std::uint32_t systemTables[] = {kMSysObjectsTdefPage, kMSysAcesTdefPage,
                                          kMSysQueriesTdefPage, kMSysRelationshipsTdefPage};
    // One 4-byte entry per system table, in MSysObjects, MSysACEs, MSysQueries, MSysRelationships
    // order.
    for (std::size_t i = 0; i < 4; ++i) out.u32At(kHeaderSystemTdefs + 4 * i, systemTables[i]);
    out.u16At(kHeaderCodePage, kHeaderCodePageWestern);
    out.u32At(kHeaderDatabaseKey, 0);
    // The password field is masked a second time with the creation date's whole days: an empty
    // password (all zeros) is stored as that pattern.
    const auto days =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(std::trunc(creationDate)));
    for (std::size_t i = 0; i < kHeaderPasswordSize; i += 4) out.u32At(kHeaderPassword + i, days);
    out.u32At(kHeaderUnknown6A, kHeaderUnknown6AJetValue);
    out.u16At(kHeaderSortOrder, kSortOrderGeneral);
    out.u8At(kHeaderSortOrderVersion, kSortOrderVersionLegacy);
    out.f64At(kHeaderCreationDate, creationDate);
    applyHeaderMask(page.data());

    // Written after applyHeaderMask, so these fields are not masked.
    out.u32At(kHeaderAfterMask, kHeaderAfterMaskValue);
    out.bytesAt(kHeaderEngineVersionText, kHeaderEngineVersion);
    for (std::size_t slot = 0; slot < kHeaderCommitSlotCount; ++slot)
        out.bytesAt(kHeaderCommitSlots + 2 * slot, kHeaderCommitSlotIdle);
    return page;
}

}  // namespace jet::build
