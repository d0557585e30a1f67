// Flash, memory and burns of the loader session.
#include <algorithm>
#include <cctype>

#include "SharedDefs/ShaDigest.h"
#include "LoaderFields.h"
#include "SimBoard/Board.h"
#include "SimBoard/LoaderSession.h"

namespace SimBoard {

using namespace LoaderFields;

namespace {
constexpr std::uint64_t kAddressSpace = 1ull << 32;

// Ranges the agent refuses to read or write, [start, end).
constexpr std::pair<std::uint64_t, std::uint64_t> kHoles[] = {
    {0x00100000, 0x00400000}, {0x00444000, 0x00800000}, {0x44180000, 0x80000000},
    {0x90000000, 0xE0000000}, {0x20000000, 0x44000000}, {0xF0000000, 0x100000000},
};

// Addresses with 0xFF in the top byte are the test window, open to reads and writes.
bool Refused(std::uint64_t addr, std::uint64_t len) {
    // A range is refused if it starts inside any hole, or starts below one and runs into it. For
    // example, addr 0x000FFF00 with len 0x200 ends at 0x100100 and hits the first hole. A range
    // ending exactly at a hole's start passes. The holes need no order, since every one is
    // checked.
    if ((addr & 0xFF000000) == 0xFF000000) return false;
    for (const auto& [start, end] : kHoles) {
        if (addr >= start && addr < end) return true;
        if (addr < start && addr + len > start) return true;
    }
    return false;
}

Bytes Le32(std::uint32_t v) {
    Bytes b;
    SharedDefs::PutLe32(b, v);
    return b;
}

std::string ImageRegion(std::uint32_t id) { return "agent." + IdText(id); }
} // namespace

std::optional<LoaderSession::Place> LoaderSession::InStorage(const HostFrame& f, const std::string& region,
                                                             std::uint64_t limit, std::uint64_t offset,
                                                             std::uint64_t len) {
    // 64-bit sums keep 32-bit offsets and lengths from wrapping. With an AP size of 0x400000,
    // offset 0x3FF000 with len 0x2000 ends at 0x401000 and is refused.
    if (offset + len > limit) {
        Note("out-of-range", f, {{"region", region}, {"offset", offset}, {"length", len}, {"size", limit}});
        return std::nullopt;
    }
    return Place{region, offset};
}

std::optional<LoaderSession::Place> LoaderSession::Locate(const HostFrame& f, std::uint64_t addr, std::uint64_t len,
                                                          bool flashOnly) {
    // The AP window is tried before CP. Once a window holds the start address, the whole range
    // must fit in that window: a range running past the window's end is refused, not continued in
    // memory.
    for (const auto& [w, region] : {std::pair{options_.ap, "ap_flash"}, std::pair{options_.cp, "cp_flash"}})
        if (w.Holds(addr)) return InStorage(f, region, w.size, addr - w.base, len);
    // Erase passes flashOnly, so it never reaches plain memory. Other commands fall back to the
    // "mem" region, using the linear address as the offset.
    if (flashOnly || addr + len > kAddressSpace) {
        Note("out-of-range", f, {{"addr", addr}, {"length", len}, {"why", flashOnly ? "not in a flash window" : "beyond 32 bits"}});
        return std::nullopt;
    }
    return Place{"mem", addr};
}

// A name field: its length byte, then 15 bytes of name padded with zeros.
// The name also names a dump file, so it is held to letters, digits, - and _.
std::optional<std::string> LoaderSession::ExtName(const HostFrame& f, std::span<const std::uint8_t> field) {
    // Every caller passes a 16-byte field. The length must be 1 to 15 and the bytes after the name
    // must be zero. Length 3 with "abc" and twelve zeros gives "abc"; length 0 or a non-zero pad
    // byte is refused.
    const std::size_t len = field[0];
    const auto name = field.subspan(1, 15);
    const bool fits = len >= 1 && len <= name.size();
    const bool padded = fits && std::all_of(name.begin() + static_cast<long>(len), name.end(), [](auto b) { return b == 0; });
    const bool plain = fits && std::all_of(name.begin(), name.begin() + static_cast<long>(len), [](auto b) {
                           return std::isalnum(b) || b == '-' || b == '_';
                       });
    if (!fits || !padded || !plain) {
        Note("bad-name", f, {{"length", len}, {"hex", HexText(name.data(), name.size())}});
        return std::nullopt;
    }
    return std::string(name.begin(), name.begin() + static_cast<long>(len));
}

void LoaderSession::Fill(const HostFrame& f, const Place& at, std::uint64_t len) {
    // The 0xFF buffer holds at most one block and is reused for every chunk. An erase of 2.5
    // blocks takes three writes, the last of half a block. A zero length writes nothing but is
    // still logged.
    const Bytes erased(std::min<std::uint64_t>(len, kBlockLen), 0xFF);
    for (std::uint64_t done = 0; done < len; done += erased.size())
        board_.Mem().Write(at.region, at.offset + done,
                           std::span(erased).first(static_cast<std::size_t>(std::min<std::uint64_t>(erased.size(), len - done))));
    board_.Log().Write({{"event", "erased"},
                        {"cmd", LoaderFrameName(f)},
                        {"region", at.region},
                        {"offset", at.offset},
                        {"length", len}});
}

// Length, then address.
LoaderSession::Answer LoaderSession::Erase(const HostFrame& f) {
    if (f.data.size() != 8)
        return Violation("wrong-length", f, {{"length", f.data.size()}, {"expected", 8}}, LoaderNack::Parameter);
    const std::uint32_t len = Le32At(f.data, 0), addr = Le32At(f.data, 4);
    // Unlike MemRead and MemWrite, erase skips the hole check but is confined to the flash
    // windows.
    const auto at = Locate(f, addr, len, true);
    if (!at) return Refuse(LoaderNack::Parameter);
    Fill(f, *at, len);
    return {};
}

// Length, then address; the data come back in one ordinary reply.
LoaderSession::Answer LoaderSession::MemRead(const HostFrame& f) {
    if (f.data.size() != 8)
        return Violation("wrong-length", f, {{"length", f.data.size()}, {"expected", 8}}, LoaderNack::Parameter);
    const std::uint32_t len = Le32At(f.data, 0), addr = Le32At(f.data, 4);
    // The cap keeps the data within the one-byte reply length, which EncodeLoaderReply enforces by
    // throwing.
    if (len > 0xFF)
        return Violation("wrong-length", f, {{"length", len}, {"why", "more than one reply holds"}}, LoaderNack::Parameter);
    // Holes are checked on the linear address, before Locate maps it to a region.
    if (Refused(addr, len)) return Violation("refused-address", f, {{"addr", addr}, {"length", len}}, LoaderNack::Parameter);
    const auto at = Locate(f, addr, len, false);
    if (!at) return Refuse(LoaderNack::Parameter);
    const Region* r = board_.Mem().Find(at->region);
    Answer a;
    // A region never written reads as zeros.
    a.data = r ? r->Read(at->offset, len) : Bytes(len, 0);
    return a;
}

// Length, address, then the bytes.
LoaderSession::Answer LoaderSession::MemWrite(const HostFrame& f) {
    // The first word must equal the byte count after the 8-byte head; for example, 24 data bytes
    // carry a length of 16.
    if (f.data.size() < 8 || Le32At(f.data, 0) != f.data.size() - 8)
        return Violation("wrong-length", f, {{"hex", HexText(f.data.data(), std::min<std::size_t>(f.data.size(), 8))},
                                             {"data", f.data.size() < 8 ? 0 : f.data.size() - 8}},
                         LoaderNack::Parameter);
    const std::uint32_t addr = Le32At(f.data, 4);
    const auto bytes = std::span<const std::uint8_t>(f.data).subspan(8);
    if (Refused(addr, bytes.size()))
        return Violation("refused-address", f, {{"addr", addr}, {"length", bytes.size()}}, LoaderNack::Parameter);
    const auto at = Locate(f, addr, bytes.size(), false);
    if (!at) return Refuse(LoaderNack::Parameter);
    board_.Mem().Write(at->region, at->offset, bytes);
    Landed(f, *at, bytes);
    return {};
}

// Block count (1), offset, then the storage element (1, id) and, for an
// external storage, its element (2, three reserved bytes, the name field).
LoaderSession::Answer LoaderSession::BlockRead(const HostFrame& f) {
    const std::span<const std::uint8_t> d(f.data);
    std::size_t at = 8;
    std::optional<std::uint8_t> storage;
    std::optional<std::string> name;
    // Both elements are optional and must appear in this order after the 8-byte head. at counts
    // the bytes they use, and the frame must end exactly there.
    if (d.size() >= at + 2 && d[at] == 1) {
        storage = d[at + 1];
        at += 2;
    }
    if (d.size() >= at + 20 && d[at] == 2) {
        // Non-zero reserved bytes are only logged.
        if (d[at + 1] != 0 || d[at + 2] != 0 || d[at + 3] != 0) Note("wrong-reserved", f, {{"hex", HexText(&d[at + 1], 3)}});
        name = ExtName(f, d.subspan(at + 4, 16));
        if (!name) return Refuse(LoaderNack::Parameter);
        at += 20;
    }
    // The block count must be 1. Bytes not taken by a recognized element make the length wrong.
    if (d.size() != at || Le32At(d, 0) != 1)
        return Violation("wrong-length", f, {{"hex", HexText(d.data(), std::min<std::size_t>(d.size(), 8))}, {"length", d.size()}},
                         LoaderNack::Parameter);
    const std::uint32_t offset = Le32At(d, 4);
    std::optional<Place> place;
    // 0xE0 and 0xE1 select AP and CP flash and must come without a name, while 0xEF requires the
    // name element. InStorage checks only that the offset lies inside the storage.
    if (storage == 0xE0 && !name)
        place = InStorage(f, "ap_flash", options_.ap.size, offset, 1);
    else if (storage == 0xE1 && !name)
        place = InStorage(f, "cp_flash", options_.cp.size, offset, 1);
    else if (storage == 0xEF && name)
        place = InStorage(f, "ext." + *name, kExtLimit, offset, 1);
    else
        return Violation("bad-storage", f, {{"storage", storage.value_or(0)}, {"named", name.has_value()}}, LoaderNack::Parameter);
    if (!place) return Refuse(LoaderNack::Parameter);
    const Region* r = board_.Mem().Find(place->region);
    Answer a;
    // A full kBlockLen block is read from the offset. Setting kBlockMarker as the length byte lets
    // EncodeLoaderReply accept data longer than 255 bytes.
    a.data = r ? r->Read(offset, kBlockLen) : Bytes(kBlockLen, 0);
    a.lengthByte = kBlockMarker;
    return a;
}

// A burn names the image whose transfer follows: what an earlier transfer of
// that image left is forgotten, so only the coming one can be burned.
void LoaderSession::ForgetImage(std::uint32_t id) {
    // Clearing lastStatus_ as well ensures the next burn-status query reports only a fresh burn.
    board_.Mem().Clear(ImageRegion(id));
    board_.Mem().Clear(ImageRegion(id) + ".header");
    lastStatus_.reset();
}

// Image id, then optionally the storage element (1, AP or CP flash).
LoaderSession::Answer LoaderSession::BurnOne(const HostFrame& f) {
    const std::span<const std::uint8_t> d(f.data);
    // 4 bytes carry only the image id. 6 bytes add the storage element, which must be 1 followed
    // by 0xE0 or 0xE1.
    if (d.size() != 4 && d.size() != 6)
        return Violation("wrong-length", f, {{"length", d.size()}, {"expected", "4 or 6"}}, LoaderNack::Parameter);
    PendingBurn p;
    p.id = Le32At(d, 0);
    if (d.size() == 6) {
        if (d[4] != 1 || (d[5] != 0xE0 && d[5] != 0xE1))
            return Violation("bad-storage", f, {{"hex", HexText(&d[4], 2)}}, LoaderNack::Parameter);
        p.storage = d[5];
    }
    ForgetImage(p.id);
    // A new trigger replaces any pending burn that was never queried.
    burn_ = p;
    return {};
}

// Burns what the trigger announced; a query repeated without a new trigger
// (its answer was lost) is answered again.
LoaderSession::Answer LoaderSession::QueryBurn(const HostFrame& f) {
    if (!f.data.empty()) Note("wrong-length", f, {{"length", f.data.size()}, {"expected", 0}});
    // A pending burn runs once and is cleared. Later queries without a new trigger repeat
    // lastStatus_; with no trigger at all, the answer is Incomplete.
    if (burn_) {
        lastStatus_ = Burn(f, *burn_);
        burn_.reset();
    } else if (!lastStatus_) {
        Note("unexpected-command", f, {{"why", "burn status without a burn trigger"}});
    }
    Answer a;
    a.data = Le32(lastStatus_.value_or(BurnStatus::Incomplete));
    return a;
}

std::uint32_t LoaderSession::Burn(const HostFrame& f, const PendingBurn& p) {
    const Region* header = board_.Mem().Find(ImageRegion(p.id) + ".header");
    const Region* body = board_.Mem().Find(ImageRegion(p.id));
    const Bytes head = header ? header->Read(0, 80) : Bytes{};
    // The header must hold at least 80 bytes. Its word at 68 is the burn address and its word at
    // 76 the image size.
    if (!header || header->Extent() < 80) {
        Note("incomplete-image", f, {{"image", IdText(p.id)}, {"why", "no header"}});
        return BurnStatus::Incomplete;
    }
    const std::uint32_t addr = Le32At(head, 68), size = Le32At(head, 76);
    const std::uint64_t got = body ? body->Extent() : 0;
    // The body must match the announced size exactly, neither shorter nor longer.
    if (got != size) {
        Note("incomplete-image", f, {{"image", IdText(p.id)}, {"announced", size}, {"received", got}});
        return BurnStatus::Incomplete;
    }
    std::optional<Place> place;
    // An external region set by ExtBurn uses its stored offset. A storage byte from BurnOne maps
    // the header address into that flash window. Otherwise the linear address goes through Locate,
    // without the hole check.
    if (!p.region.empty()) {
        // A size named in ExtBurn that differs from the header is only logged; the header's size
        // is used.
        if (p.size && *p.size != size) Note("wrong-length", f, {{"image", IdText(p.id)}, {"announced", *p.size}, {"body", size}});
        place = InStorage(f, p.region, kExtLimit, p.offset, size);
    } else if (p.storage == 0xE1) {
        place = InStorage(f, "cp_flash", options_.cp.size, OffsetIn(addr, options_.cp.base), size);
    } else if (p.storage == 0xE0) {
        place = InStorage(f, "ap_flash", options_.ap.size, OffsetIn(addr, options_.ap.base), size);
    } else {
        place = Locate(f, addr, size, false);
    }
    // Any failed placement, such as a range past the storage end, reports NoRoom and writes
    // nothing.
    if (!place) return BurnStatus::NoRoom;
    const Bytes bytes = body ? body->Read(0, size) : Bytes{};
    board_.Mem().Write(place->region, place->offset, bytes);
    const Bytes digest = SharedDefs::ShaDigest(bytes);
    board_.Log().Write({{"event", "burned"},
                        {"image", IdText(p.id)},
                        {"region", place->region},
                        {"offset", place->offset},
                        {"length", bytes.size()},
                        {"sha256", HexText(digest.data(), digest.size())}});
    return BurnStatus::Ok;
}

} // namespace SimBoard
