// The second-level commands that travel inside the extended command (0xE0):
// code, payload length, payload.
#include "LoaderFields.h"
#include "SimBoard/Board.h"
#include "SimBoard/LoaderSession.h"

namespace SimBoard {

using namespace LoaderFields;

namespace {
// Run-time configuration result, first byte: overall, chip element, board element.
constexpr std::uint8_t kCfgOk = 1, kChipOk = 2, kBoardOk = 4;
} // namespace

// The data is a 32-bit sub-command code, a 32-bit payload length, then the payload. The announced
// length must equal the bytes after the first eight, so 10 data bytes need an announced 2. With
// fewer than 8 bytes, 0 is logged as the announced length instead of reading past the end.
LoaderSession::Answer LoaderSession::Extend(const HostFrame& f) {
    const std::span<const std::uint8_t> d(f.data);
    if (d.size() < 8 || Le32At(d, 4) != d.size() - 8)
        return Violation("wrong-length", f, {{"length", d.size()}, {"announced", d.size() < 8 ? 0 : Le32At(d, 4)}},
                         LoaderNack::Parameter);
    const auto payload = d.subspan(8);
    switch (Le32At(d, 0)) {
    case ExtCmd::TermMode: return TermMode(f, payload);
    case ExtCmd::RunTimeCfg: return RunTimeCfg(f, payload);
    case ExtCmd::TurnSecDld: return TurnSecDld(f, payload);
    case ExtCmd::ExtErase: return ExtErase(f, payload);
    case ExtCmd::ExtBurn: return ExtBurn(f, payload);
    default:
        return Violation("unexpected-command", f, {{"extended", Le32At(d, 0)}, {"why", "not an extended command"}},
                         LoaderNack::Unknown);
    }
}

// Element 1, then the mode byte.
LoaderSession::Answer LoaderSession::TermMode(const HostFrame& f, std::span<const std::uint8_t> p) {
    // Anything other than two bytes starting with element id 1 is refused. The mode byte is only
    // logged, never checked or kept.
    if (p.size() != 2 || p[0] != 1)
        return Violation("bad-element", f, {{"hex", HexText(p.data(), p.size())}}, LoaderNack::Parameter);
    board_.Log().Write({{"event", "term-mode"}, {"mode", p[1]}});
    return {};
}

// Elements: chip 0x20 (2 bytes: verify bit and CP size in MB, AP size in
// MB), board 0x21 (3 bytes: I/O voltage, power control bits, GPIO). The
// chip element passes when no check is asked or both sizes are the board's.
LoaderSession::Answer LoaderSession::RunTimeCfg(const HostFrame& f, std::span<const std::uint8_t> p) {
    Json event = {{"event", "runtime-config"}};
    // The result starts with only the overall bit set. Each valid element adds its own bit, and a
    // failed size check clears the overall bit, so an empty payload answers 1.
    std::uint8_t result = kCfgOk;
    for (std::size_t at = 0; at < p.size();) {
        const std::uint8_t iei = p[at];
        // When the length byte is missing, len is taken as 0 so the known check fails instead of
        // reading past the payload.
        const std::size_t len = at + 1 < p.size() ? p[at + 1] : 0;
        const bool known = (iei == 0x20 && len == 2) || (iei == 0x21 && len == 3);
        // An unknown or truncated element stops parsing and zeroes the whole result, so later
        // elements are ignored.
        if (!known || at + 2 + len > p.size()) {
            Note("bad-element", f, {{"offset", at}, {"hex", HexText(p.data() + at, p.size() - at)}});
            result = 0;
            break;
        }
        const auto c = p.subspan(at + 2, len);
        if (iei == 0x20) {
            const bool verify = c[0] & 1;
            const unsigned cpMb = c[0] >> 1, apMb = c[1];
            // Sizes compare in whole megabytes. With windows of 0x400000 (AP) and 0x100000 (CP), a
            // verifying host must send c[0] = 3 (CP 1 MB plus the verify bit) and c[1] = 4.
            const bool sizesHold = apMb == options_.ap.size >> 20 && cpMb == options_.cp.size >> 20;
            event.update({{"verify", verify}, {"ap_mb", apMb}, {"cp_mb", cpMb}});
            if (!verify || sizesHold)
                result |= kChipOk;
            else
                result &= static_cast<std::uint8_t>(~kCfgOk);
        } else {
            // Set reserved bits in the power byte are only logged; the board element still counts
            // as valid.
            if (c[1] & 0xF8) Note("wrong-reserved", f, {{"element", "board"}, {"hex", HexText(c.data(), c.size())}});
            event.update({{"io_voltage", c[0]},
                          {"ext_power_ctl", c[1] & 1},
                          {"ext_power_level", (c[1] >> 1) & 1},
                          {"ext_freq_seq", (c[1] >> 2) & 1},
                          {"ext_power_gpio", c[2]}});
            result |= kBoardOk;
        }
        at += 2 + len;
    }
    event["result"] = result;
    board_.Log().Write(std::move(event));
    Answer a;
    // The reply is four bytes: the result byte, then three zeros.
    a.data = {result, 0, 0, 0};
    return a;
}

// Configure or test, test type, test delay, limit in production, 28 reserved.
LoaderSession::Answer LoaderSession::TurnSecDld(const HostFrame& f, std::span<const std::uint8_t> p) {
    constexpr std::size_t kCellLen = 32;
    // Exactly 32 bytes are required. Only the first four are logged, and the session state is
    // untouched.
    if (p.size() != kCellLen)
        return Violation("wrong-length", f, {{"length", p.size()}, {"expected", kCellLen}}, LoaderNack::Parameter);
    board_.Log().Write(
        {{"event", "secure-switch"}, {"cfg_or_test", p[0]}, {"test_type", p[1]}, {"test_delay", p[2]}, {"limit", p[3]}});
    return {};
}

// 0x12, name field, storage base, offset, size.
LoaderSession::Answer LoaderSession::ExtErase(const HostFrame& f, std::span<const std::uint8_t> p) {
    // The 29 bytes are the 0x12 tag, a 16-byte name field, then base, offset and size as 32-bit
    // words.
    if (p.size() != 29 || p[0] != 0x12)
        return Violation("bad-element", f, {{"hex", HexText(p.data(), std::min<std::size_t>(p.size(), 2))}, {"length", p.size()}},
                         LoaderNack::Parameter);
    const auto name = ExtName(f, p.subspan(1, 16));
    if (!name) return Refuse(LoaderNack::Parameter);
    const std::uint32_t base = Le32At(p, 17), offset = Le32At(p, 21), size = Le32At(p, 25);
    // The erase goes to the external region named by the field, bounded by kExtLimit. OffsetIn
    // takes the offset as either linear or already relative: base 0x1000 with offset 0x1800 gives
    // 0x800, while offset 0x800 stays 0x800.
    const auto at = InStorage(f, "ext." + *name, kExtLimit, OffsetIn(offset, base), size);
    if (!at) return Refuse(LoaderNack::Parameter);
    Fill(f, *at, size);
    return {};
}

// 0x10, name field, image id, storage base, burn address, size.
LoaderSession::Answer LoaderSession::ExtBurn(const HostFrame& f, std::span<const std::uint8_t> p) {
    // The 33 bytes are the 0x10 tag, a 16-byte name field, then image id, base, burn address and
    // size.
    if (p.size() != 33 || p[0] != 0x10)
        return Violation("bad-element", f, {{"hex", HexText(p.data(), std::min<std::size_t>(p.size(), 2))}, {"length", p.size()}},
                         LoaderNack::Parameter);
    const auto name = ExtName(f, p.subspan(1, 16));
    if (!name) return Refuse(LoaderNack::Parameter);
    PendingBurn b;
    b.id = Le32At(p, 17);
    const std::uint32_t base = Le32At(p, 21), addr = Le32At(p, 25);
    b.region = "ext." + *name;
    b.offset = OffsetIn(addr, base);
    b.size = Le32At(p, 29);
    // Nothing is written here. The next burn-status query writes the image transferred after this
    // trigger, once ForgetImage has cleared the earlier transfer's leftovers.
    ForgetImage(b.id);
    burn_ = b;
    return {};
}

} // namespace SimBoard
