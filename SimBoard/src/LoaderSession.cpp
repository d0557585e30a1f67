/*
 * Answers the loader frames the host sends to the board's agent. Handle checks negotiation and the
 * id pair, then passes the frame to Dispatch, whose handlers return an Answer of status, data and
 * an optional length byte. Handle then applies injected faults and encodes the reply. Across
 * frames the session keeps the negotiation flag, the secure id pair, a pending burn and the last
 * burn status, and PowerCycle clears all of them. Protocol breaches go to the board log as
 * violations and are mostly answered with a NACK carrying a 32-bit reason.
 */
#include "SimBoard/LoaderSession.h"

#include "SharedDefs/ShaDigest.h"
#include "LoaderFields.h"
#include "SimBoard/Board.h"

namespace SimBoard {

using namespace LoaderFields;

namespace {
Json Hex(std::span<const std::uint8_t> b) { return HexText(b.data(), b.size()); }
} // namespace

// Only the byte answers are set here; the flash windows and secure keep LoaderOptions' own initial
// values.
LoaderOptions DefaultLoaderOptions() {
    LoaderOptions o;
    o.uuid = {0x55, 0x49, 0x44, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
    o.chipId = {0x01, 0x80, 0x02, 0x00};
    o.fbVersion = {0x01, 0x00, 0x00, 0x00};
    return o;
}

LoaderSession::LoaderSession(Board& board, LoaderOptions options) : board_(board), options_(std::move(options)) {}

// A secure board needs a new Nego after this, and any pending burn or remembered burn status is
// dropped.
void LoaderSession::PowerCycle() {
    negotiated_ = false;
    securePair_.reset();
    burn_.reset();
    lastStatus_.reset();
}

// The pair a command must carry: the secure one once negotiated in secure
// mode, but never for the negotiation itself.
std::pair<std::uint8_t, std::uint8_t> LoaderSession::PairFor(std::uint8_t command) const {
    // Only Nego sets securePair_, and only in secure mode, so a non-secure session always uses the
    // fixed pair.
    if (securePair_ && command != LoaderCmd::Nego) return *securePair_;
    return {kLoaderCid, kLoaderNcid};
}

bool LoaderSession::Claims(const HostFrame& f) const {
    if (board_.CurrentFraming() != Framing::Agent) return false;
    const std::pair ids{f.cid, f.ncid};
    // Comparing with an empty securePair_ never matches, so before negotiation only the fixed pair
    // is claimed.
    return ids == std::pair{kLoaderCid, kLoaderNcid} || ids == securePair_;
}

// One id byte intact: a loader frame whose other byte was damaged.
bool LoaderSession::Answers(const HostFrame& f) const {
    if (board_.CurrentFraming() != Framing::Agent) return false;
    const auto [cid, ncid] = PairFor(f.command);
    // Looser than Claims: one byte matching the expected pair is enough, so a frame with one
    // damaged id byte still counts as the loader's, and Handle then refuses it with wrong-ids.
    return f.cid == cid || f.ncid == ncid || Claims(f);
}

LoaderReply LoaderSession::ReplyTo(const HostFrame& f) const {
    LoaderReply r;
    r.command = f.command;
    r.sequence = f.sequence;
    std::tie(r.cid, r.ncid) = PairFor(f.command);
    return r;
}

// Builds a fully encoded NACK with the reason code as data. Refuse builds the same content as an
// Answer for Handle to encode.
Bytes LoaderSession::Nack(const HostFrame& f, std::uint32_t code) const {
    LoaderReply r = ReplyTo(f);
    r.status = kNack;
    SharedDefs::PutLe32(r.data, code);
    return EncodeLoaderReply(r);
}

LoaderSession::Answer LoaderSession::Refuse(std::uint32_t code) const {
    Answer a;
    a.status = kNack;
    SharedDefs::PutLe32(a.data, code);
    return a;
}

void LoaderSession::Note(const char* kind, const HostFrame& f, Json details) {
    Json d = {{"framing", FramingName(board_.CurrentFraming())}, {"cmd", LoaderFrameName(f)}};
    // Details are merged after framing and cmd, so a detail with either key replaces it.
    for (auto& [k, v] : details.items()) d[k] = v;
    board_.Log().Violation(kind, std::move(d));
}

LoaderSession::Answer LoaderSession::Violation(const char* kind, const HostFrame& f, Json details, std::uint32_t code) {
    Note(kind, f, std::move(details));
    return Refuse(code);
}

void LoaderSession::Landed(const HostFrame& f, const Place& at, std::span<const std::uint8_t> bytes) {
    const Bytes digest = SharedDefs::ShaDigest(bytes);
    board_.Log().Write({{"event", "landed"},
                        {"framing", FramingName(board_.CurrentFraming())},
                        {"cmd", LoaderFrameName(f)},
                        {"region", at.region},
                        {"offset", at.offset},
                        {"length", bytes.size()},
                        {"sha256", Hex(digest)}});
}

std::optional<Bytes> LoaderSession::Handle(const HostFrame& f, const FaultHits& faults) {
    Answer a;
    const auto [cid, ncid] = PairFor(f.command);
    // In secure mode, any command before Nego is refused as not negotiated, even with correct ids.
    // Nego itself is then checked against the fixed pair.
    if (options_.secure && !negotiated_ && f.command != LoaderCmd::Nego)
        a = Violation("not-negotiated", f, Json::object(), LoaderNack::NotNegotiated);
    else if (f.cid != cid || f.ncid != ncid)
        a = Violation("wrong-ids", f, {{"cid", f.cid}, {"ncid", f.ncid}, {"expected", Hex(Bytes{cid, ncid})}},
                      LoaderNack::CommandId);
    else
        a = Dispatch(f);
    // The burn still happened; only the status the host reads is another.
    if (auto status = faults.Arg(FaultKind::Status); status && f.command == LoaderCmd::BurnStatus && a.status == kAck) {
        // The Status fault swaps only the status word of an acked burn-status reply. lastStatus_
        // keeps the real result, so a repeat query without the fault gets it.
        a.data.clear();
        SharedDefs::PutLe32(a.data, *status);
    }
    LoaderReply r = ReplyTo(f);
    r.status = a.status;
    r.data = std::move(a.data);
    r.lengthByte = a.lengthByte;
    // Empty and Zzzz both drop the data and any length-byte override. Zzzz then puts kResetZz in
    // its place, with the length byte computed from it.
    if (faults.Has(FaultKind::Empty) || faults.Has(FaultKind::Zzzz)) {
        r.data.clear();
        r.lengthByte.reset();
    }
    if (faults.Has(FaultKind::Zzzz)) r.data.assign(std::begin(kResetZz), std::end(kResetZz));
    // A well-formed reply that carries less than was asked.
    if (auto keep = faults.Arg(FaultKind::Cut); keep && *keep < r.data.size()) {
        // Cut applies only when it really shortens the data. For example, a keep of 3 on 16 bytes
        // leaves 3 bytes and a length byte of 3.
        r.data.resize(*keep);
        r.lengthByte.reset();
    }
    if (auto status = faults.Arg(FaultKind::RStatus)) r.status = static_cast<std::uint8_t>(*status);
    // The Ids fault takes cid from bits 8 to 15 and ncid from the low byte, so 0x1234 gives cid
    // 0x12 and ncid 0x34.
    if (auto ids = faults.Arg(FaultKind::Ids)) {
        r.cid = static_cast<std::uint8_t>(*ids >> 8);
        r.ncid = static_cast<std::uint8_t>(*ids);
    }
    return EncodeLoaderReply(r);
}

LoaderSession::Answer LoaderSession::Dispatch(const HostFrame& f) {
    switch (f.command) {
    case LoaderCmd::Erase: return Erase(f);
    case LoaderCmd::MemRead: return MemRead(f);
    case LoaderCmd::MemWrite: return MemWrite(f);
    case LoaderCmd::BlockRead: return BlockRead(f);
    case LoaderCmd::Uuid: return Uuid(f);
    case LoaderCmd::Fetch: return Fetch(f);
    case LoaderCmd::EFuseRead: return EFuseRead(f);
    case LoaderCmd::EFuseBurn: return EFuseBurn(f);
    case LoaderCmd::BurnOne: return BurnOne(f);
    case LoaderCmd::BurnStatus: return QueryBurn(f);
    case LoaderCmd::KeepAlive: return {};
    case LoaderCmd::SysReset: return SysReset(f);
    case LoaderCmd::Nego: return Nego(f);
    case LoaderCmd::Extend: return Extend(f);
    default: return Violation("unexpected-command", f, {{"why", "not a loader command"}}, LoaderNack::Unknown);
    }
}

// Request: force-test word, 64 signature bytes, the offered id pair (68, 69),
// 2 reserved, the development-upgrade flag (72), 7 reserved. Reply: the
// agent's 16 state bytes, a 32-bit result bitmap, success, result mode.
LoaderSession::Answer LoaderSession::Nego(const HostFrame& f) {
    constexpr std::size_t kRequestLen = 80;
    if (f.data.size() != kRequestLen)
        return Violation("wrong-length", f, {{"length", f.data.size()}, {"expected", kRequestLen}}, LoaderNack::Parameter);
    const std::uint8_t lo = f.data[68], hi = f.data[69];
    const std::uint8_t secure = options_.secure ? 1 : 0;
    // Any well-sized Nego marks the session negotiated. Only in secure mode does it install the
    // offered pair, and a later Nego replaces it. The Nego reply still carries the fixed pair,
    // because PairFor exempts Nego.
    negotiated_ = true;
    if (options_.secure) securePair_ = std::pair{lo, hi};
    board_.Log().Write({{"event", "negotiated"},
                        {"mode", secure},
                        {"cid", lo},
                        {"ncid", hi},
                        {"force_test", Le32At(f.data, 0)},
                        {"develop_upgrade", f.data[72]}});
    Answer a;
    // The 22-byte reply echoes the offered pair at bytes 7 and 8 and sets its state flags to the
    // secure byte. A non-secure board therefore answers all zeros apart from those two bytes and
    // the success byte at 20.
    a.data.assign(22, 0);
    a.data[0] = secure; // fuse security
    a.data[4] = secure; // secure context valid
    a.data[5] = secure; // creation required
    a.data[6] = secure; // creation result
    a.data[7] = lo;
    a.data[8] = hi;
    a.data[20] = 1;      // success; bitmap (16 to 19) stays 0
    a.data[21] = secure; // result mode
    return a;
}

// The storage element: identifier 1, storage id.
LoaderSession::Answer LoaderSession::Uuid(const HostFrame& f) {
    if (f.data.size() != 2 || f.data[0] != 1)
        return Violation("wrong-length", f, {{"hex", Hex(f.data)}, {"expected", "01 and a storage id"}},
                         LoaderNack::Parameter);
    // Only storage id 0xE0 has a UUID. The request is also refused when --uuid was "-", which
    // leaves options_.uuid empty.
    if (f.data[1] != 0xE0 || options_.uuid.empty()) return Refuse(LoaderNack::StorageId);
    Answer a;
    a.data = options_.uuid;
    return a;
}

LoaderSession::Answer LoaderSession::Fetch(const HostFrame& f) {
    // Bytes after the instruction word are accepted and ignored. An answer option set to "-" gives
    // empty data rather than a NACK.
    if (f.data.size() < 4)
        return Violation("wrong-length", f, {{"length", f.data.size()}, {"expected", 4}}, LoaderNack::Parameter);
    const std::uint32_t inst = Le32At(f.data, 0);
    Answer a;
    if (inst == 1)
        a.data = options_.chipId;
    else if (inst == 2)
        a.data = options_.fbVersion;
    else
        return Violation("unknown-instruction", f, {{"instruction", inst}}, LoaderNack::Parameter);
    return a;
}

// The image's first 116 bytes as fused, then their SHA-256.
LoaderSession::Answer LoaderSession::EFuseRead(const HostFrame& f) {
    if (f.data.size() != 4 || Le32At(f.data, 0) != 0)
        return Violation("wrong-length", f, {{"hex", Hex(f.data)}, {"expected", "00000000"}}, LoaderNack::Parameter);
    const Region* fuses = board_.Mem().Find("efuse");
    Answer a;
    // A board without an efuse region answers zeros, still followed by the digest of those zeros.
    a.data = fuses ? fuses->Read(0, kEFuseHashed) : Bytes(kEFuseHashed, 0);
    const Bytes digest = SharedDefs::ShaDigest(a.data);
    a.data.insert(a.data.end(), digest.begin(), digest.end());
    return a;
}

LoaderSession::Answer LoaderSession::EFuseBurn(const HostFrame& f) {
    if (f.data.size() != kEFuseLen)
        return Violation("wrong-length", f, {{"length", f.data.size()}, {"expected", kEFuseLen}}, LoaderNack::Parameter);
    const std::span<const std::uint8_t> image(f.data);
    // The image must carry the SHA-256 of its first kEFuseHashed bytes right after them. A
    // mismatch returns before the region is cleared, so the old fuses stay intact.
    const Bytes digest = SharedDefs::ShaDigest(image.first(kEFuseHashed));
    if (!std::equal(digest.begin(), digest.end(), image.begin() + kEFuseHashed))
        return Violation("bad-digest", f, {{"digest", Hex(image.subspan(kEFuseHashed))}, {"expected", Hex(digest)}},
                         LoaderNack::Parameter);
    board_.Mem().Clear("efuse");
    board_.Mem().Write("efuse", 0, image);
    Landed(f, {"efuse", 0}, image);
    return {};
}

LoaderSession::Answer LoaderSession::SysReset(const HostFrame& f) {
    // Extra data is only logged; the reset and its acknowledgement still happen.
    if (!f.data.empty()) Note("wrong-length", f, {{"length", f.data.size()}, {"expected", 0}});
    board_.PowerCycleAfterReply();
    Answer a;
    a.data.assign(std::begin(kResetAck), std::end(kResetAck));
    return a;
}

} // namespace SimBoard
