/*
 * Plays the board's side of an image download. Handle dispatches each host frame by command, logs
 * most protocol violations without refusing the frame, and encodes the reply in the current
 * framing. Per-piece progress lives in xfer_: version, select, verify, data headers and blocks,
 * then done. image_ and expect_ carry over between pieces: a header piece comes first, its fields
 * set the body's id, burn address and size, and the body may arrive in several pieces appended at
 * image_.got. A completed boot-ROM body moves the board toward agent framing.
 */
#include "SimBoard/DownloadSession.h"

#include "SimBoard/Board.h"

namespace SimBoard {

namespace {
// The number goes out as eight little-endian bytes followed by four zero bytes, 12 bytes in all.
Bytes VersionBytes(std::uint64_t number) {
    Bytes b;
    SharedDefs::PutLe64(b, number);
    SharedDefs::PutLe32(b, 0);
    return b;
}

Bytes Le32Bytes(std::uint32_t v) {
    Bytes b;
    SharedDefs::PutLe32(b, v);
    return b;
}

// Reads a little-endian word at offset at, or 0 when fewer than four bytes remain there, so short
// payloads are never read past their end.
std::uint32_t Le32Or0(const Bytes& b, std::size_t at = 0) {
    return b.size() >= at + 4 ? SharedDefs::getint32(std::span<const std::uint8_t>(b).subspan(at, 4)) : 0;
}

// These defaults apply when the header is not recognised: id kAgentId, no body size and burn
// address 0.
struct HeaderFacts {
    std::uint32_t id = kAgentId;
    std::optional<std::uint32_t> bodySize;
    std::uint32_t burnAddr = 0;
};

HeaderFacts ReadHeader(const Bytes& h) {
    HeaderFacts facts;
    // A header is recognised only if it has at least 80 bytes and kHeaderId at offset 4; the id is
    // then read from offset 64, the burn address from 68 and the body size from 76.
    if (h.size() >= 80 && Le32Or0(h, 4) == kHeaderId) {
        facts.id = Le32Or0(h, 64);
        facts.burnAddr = Le32Or0(h, 68);
        facts.bodySize = Le32Or0(h, 76);
    }
    return facts;
}

std::string DigestText(const Bytes& d) { return HexText(d.data(), d.size()); }
} // namespace

DownloadOptions DefaultDownloadOptions() {
    DownloadOptions o;
    // GetVersion answers with romVersion in ROM framing and with agentVersion otherwise.
    o.romVersion = VersionBytes(0x10009);
    o.agentVersion = VersionBytes(0x2000A);
    return o;
}

DownloadSession::DownloadSession(Board& board, DownloadOptions options) : board_(board), options_(std::move(options)) {}

// Beyond what ExpectHeader resets, a power cycle also forgets the AssMem address and any pending
// disconnect pair.
void DownloadSession::PowerCycle() {
    ExpectHeader();
    memAddr_.reset();
    lastWasDisconnect_ = false;
}

void DownloadSession::ExpectHeader() {
    // A partly received piece is logged before its state is wiped.
    Abandon();
    xfer_ = Transfer{};
    image_ = Image{};
    // The next Select will treat its piece as a header.
    expect_ = kHeaderId;
}

Bytes DownloadSession::Nack(const HostFrame& f, std::uint32_t code) const {
    return EncodeReply(MakeNack(f, code), board_.CurrentFraming());
}

void DownloadSession::Violation(const char* kind, const HostFrame& f, Json details) {
    Json d = {{"framing", FramingName(board_.CurrentFraming())}, {"cmd", CommandName(f.command)}};
    // Caller details are merged after framing and cmd, so a detail with one of those keys replaces
    // it.
    for (auto& [k, v] : details.items()) d[k] = v;
    board_.Log().Violation(kind, std::move(d));
}

void DownloadSession::Unexpected(const HostFrame& f, const char* why) {
    Violation("unexpected-command", f, {{"why", why}});
}

std::optional<Bytes> DownloadSession::Handle(const HostFrame& f, const FaultHits& faults) {
    const Framing framing = board_.CurrentFraming();
    // Any other command breaks a disconnect pair, so the next Disconnect is answered again.
    if (f.command != Cmd::Disconnect) lastWasDisconnect_ = false;
    // Only data blocks carry a running sequence and every other command should send 0; a nonzero
    // value is logged and the frame is still handled.
    if (f.command != Cmd::Data && f.sequence != 0) Violation("wrong-sequence", f, {{"expected", 0}, {"seq", f.sequence}});

    std::optional<Reply> reply;
    switch (f.command) {
    case Cmd::GetVersion: reply = GetVersion(f); break;
    case Cmd::SelImage: reply = Select(f, faults); break;
    case Cmd::Verify: reply = Verify(f); break;
    case Cmd::DataHead: reply = DataHead(f, faults); break;
    case Cmd::Data: reply = Data(f); break;
    case Cmd::Done: reply = Done(f); break;
    case Cmd::Disconnect: reply = Disconnect(f); break;
    case Cmd::AssMem:
    case Cmd::WriteMem:
    case Cmd::ReadMem: reply = Remap(f); break;
    default:
        Unexpected(f, "not a download command");
        // A non-download command gets NACK 0x80 at once, bypassing the Done id override and the
        // Ids fault below.
        return Nack(f, 0x80);
    }
    // Only the second of two consecutive disconnects yields no reply.
    if (!reply) return std::nullopt;
    // With agentDoneLoaderIds set, Done in agent framing answers with the loader ids. An Ids fault
    // applied next overrides even that, taking the high byte as cid and the low byte as ncid; for
    // example, 0x1234 gives cid 0x12 and ncid 0x34.
    if (f.command == Cmd::Done && framing == Framing::Agent && options_.agentDoneLoaderIds) {
        reply->cid = kLoaderCid;
        reply->ncid = kLoaderNcid;
    }
    if (auto ids = faults.Arg(FaultKind::Ids)) {
        reply->cid = static_cast<std::uint8_t>(*ids >> 8);
        reply->ncid = static_cast<std::uint8_t>(*ids);
    }
    return EncodeReply(*reply, framing);
}

void DownloadSession::Abandon() {
    // A piece is logged only if it got some data but no Done; announced shows 0 when no data
    // header arrived.
    if (xfer_.received > 0 && !xfer_.done)
        board_.Log().Write({{"event", "abandoned"},
                            {"framing", FramingName(board_.CurrentFraming())},
                            {"image", IdText(xfer_.id)},
                            {"received", xfer_.received},
                            {"announced", xfer_.total.value_or(0)}});
}

Reply DownloadSession::GetVersion(const HostFrame& f) {
    if (f.length != 0) Violation("wrong-length", f, {{"length", f.length}, {"expected", 0}});
    // GetVersion starts a fresh piece; any piece in progress is logged as abandoned and forgotten.
    Abandon();
    xfer_ = Transfer{};
    xfer_.versioned = true;
    return MakeReply(f, kAck, board_.CurrentFraming() == Framing::Rom ? options_.romVersion : options_.agentVersion);
}

Reply DownloadSession::Select(const HostFrame& f, const FaultHits& faults) {
    if (!xfer_.versioned) Unexpected(f, "select image before get version");
    // A second Select before any data counts as a retry and leaves the region and its base as they
    // were.
    const bool retry = xfer_.selected && xfer_.received == 0;
    xfer_.selected = true;
    // A SelId fault changes only the id echoed back; isHeader still follows expect_.
    xfer_.id = faults.Arg(FaultKind::SelId).value_or(expect_);
    xfer_.isHeader = expect_ == kHeaderId;
    if (!xfer_.isHeader && !retry) {
        const bool rom = board_.CurrentFraming() == Framing::Rom;
        // ROM bodies go to one region at offset 0. Agent bodies go to a per-image region at the
        // number of bytes already received, so successive pieces concatenate.
        xfer_.region = rom ? "rom.body" : "agent." + IdText(image_.id);
        xfer_.base = rom ? 0 : image_.got;
        // Only a piece at base 0 clears its region, so later agent pieces keep what earlier ones
        // wrote.
        if (xfer_.base == 0) board_.Mem().Clear(xfer_.region);
    }
    return MakeReply(f, kAck, Le32Bytes(xfer_.id));
}

Reply DownloadSession::Verify(const HostFrame& f) {
    if (!xfer_.selected) Unexpected(f, "verify before select image");
    xfer_.verified = true;
    return MakeReply(f, kAck);
}

Reply DownloadSession::DataHead(const HostFrame& f, const FaultHits& faults) {
    if (!xfer_.verified) Unexpected(f, "data header before verify");
    // For a short payload, Le32Or0 gives 0, so the checks below still have a value to compare.
    const std::uint32_t remain = Le32Or0(f.data);
    if (f.data.size() != 4) {
        Violation("wrong-length", f, {{"length", f.data.size()}, {"expected", 4}});
    } else if (!xfer_.total) {
        xfer_.total = remain;
        if (remain == 0) Violation("wrong-length", f, {{"why", "nothing announced"}});
    } else if (remain != *xfer_.total - xfer_.received) {
        Violation("wrong-remain", f, {{"announced", remain}, {"expected", *xfer_.total - xfer_.received}});
    }
    // A Grant fault, 0 included, overrides the configured grant. The grant is echoed back and then
    // used up by the next data block.
    xfer_.grant = faults.Arg(FaultKind::Grant).value_or(options_.grant);
    return MakeReply(f, kAck, Le32Bytes(*xfer_.grant));
}

// Accepts one block per data header. A block identical to the last one, arriving with no grant
// outstanding, is acked without being stored again.
Reply DownloadSession::Data(const HostFrame& f) {
    // The same block again: its answer was lost on the way.
    if (!xfer_.grant && xfer_.lastSeq == f.sequence && xfer_.lastBlock == f.data) return MakeReply(f, kAck);
    // Block n, counting from 0, must carry n mod 256, so the 257th block carries 0 again.
    const std::uint8_t expected = static_cast<std::uint8_t>(xfer_.blocks);
    if (f.sequence != expected) {
        Violation("wrong-sequence", f, {{"expected", expected}, {"seq", f.sequence}});
        // A wrong sequence is the only refusal here: the block is not stored and no counter moves.
        return MakeNack(f, NackCode::Sequence);
    }
    // Grant, empty-block and size problems are only logged, and the block is still stored.
    if (!xfer_.grant)
        Unexpected(f, "data block without a data header");
    else if (f.data.size() > *xfer_.grant)
        Violation("over-grant", f, {{"granted", *xfer_.grant}, {"length", f.data.size()}});
    if (f.data.empty()) Violation("wrong-length", f, {{"why", "empty data block"}});
    if (xfer_.total && xfer_.received + f.data.size() > *xfer_.total)
        Violation("wrong-length", f, {{"why", "beyond the announced size"}, {"announced", *xfer_.total}});

    // Header bytes are kept until Land parses them. Body bytes go straight to the region at base
    // plus the bytes received so far.
    if (xfer_.isHeader)
        xfer_.header.insert(xfer_.header.end(), f.data.begin(), f.data.end());
    else if (!xfer_.region.empty())
        board_.Mem().Write(xfer_.region, xfer_.base + xfer_.received, f.data);
    // The running hash covers only this piece and feeds its landed event.
    xfer_.hash.Update(f.data);
    xfer_.received += f.data.size();
    ++xfer_.blocks;
    xfer_.lastSeq = f.sequence;
    xfer_.lastBlock = f.data;
    // Clearing the grant makes a following block without a data header a violation, and it also
    // arms the duplicate check above.
    xfer_.grant.reset();
    return MakeReply(f, kAck);
}

Reply DownloadSession::Done(const HostFrame& f) {
    // A repeated Done after landing is only acked, so Land runs at most once per piece.
    if (xfer_.done) return MakeReply(f, kAck);
    if (!xfer_.selected) {
        Unexpected(f, "done before select image");
        // Done without Select is acked, but nothing lands.
        return MakeReply(f, kAck);
    }
    if (!xfer_.total || xfer_.received != *xfer_.total)
        Violation("incomplete-image", f, {{"announced", xfer_.total.value_or(0)}, {"received", xfer_.received}});
    // Even an incomplete piece lands, after the violation has been logged.
    Land(board_.CurrentFraming());
    xfer_.done = true;
    return MakeReply(f, kAck);
}

// The piece is complete: it lands, and the board learns what comes next.
void DownloadSession::Land(Framing framing) {
    // A header piece replaces its region wholesale and sets image_ and expect_ from its fields, so
    // the next Select downloads the body under the header's id.
    const bool rom = framing == Framing::Rom;
    const std::string digest = DigestText(xfer_.hash.Final());
    Json landed = {{"event", "landed"}, {"framing", FramingName(framing)}};
    if (xfer_.isHeader) {
        const HeaderFacts facts = ReadHeader(xfer_.header);
        xfer_.region = rom ? "rom.header" : "agent." + IdText(facts.id) + ".header";
        board_.Mem().Clear(xfer_.region);
        board_.Mem().Write(xfer_.region, 0, xfer_.header);
        image_ = Image{facts.id, facts.bodySize, facts.burnAddr, 0};
        expect_ = facts.id;
        landed.update({{"region", xfer_.region}, {"offset", 0}, {"length", xfer_.received}, {"sha256", digest},
                       {"image", IdText(facts.id)}});
        board_.Log().Write(std::move(landed));
        return;
    }
    landed.update({{"region", xfer_.region}, {"offset", xfer_.base}, {"length", xfer_.received}, {"sha256", digest},
                   {"image", IdText(xfer_.id)}});
    if (!rom) landed["burnaddr"] = image_.burnAddr;
    board_.Log().Write(std::move(landed));
    // An agent body stays open until the pieces together reach the header's body size; for
    // example, a size of 3000 in pieces of 1000 lands twice before finishing. ROM bodies and
    // bodies without a known size finish at once.
    image_.got += xfer_.received;
    if (!rom && image_.bodySize && image_.got < *image_.bodySize) return;

    // The whole body is in.
    const Region* region = board_.Mem().Find(xfer_.region);
    // The image event hashes the whole region from 0 to its extent, not just the last piece.
    const Bytes all = region ? region->Read(0, region->Extent()) : Bytes{};
    Json done = {{"event", "image"}, {"region", xfer_.region}, {"image", IdText(xfer_.id)}, {"length", all.size()},
                 {"sha256", DigestText(SharedDefs::ShaDigest(all))}};
    if (!rom) done["burnaddr"] = image_.burnAddr;
    board_.Log().Write(std::move(done));
    // The session goes back to expecting a header for the next image.
    expect_ = kHeaderId;
    image_ = Image{};
    // Only a completed ROM body moves the board toward agent framing.
    if (rom) board_.SwitchFramingAfterReply(Framing::Agent);
}

std::optional<Reply> DownloadSession::Disconnect(const HostFrame& f) {
    // Sent twice in a row per attempt, answered once.
    if (lastWasDisconnect_) {
        lastWasDisconnect_ = false;
        return std::nullopt;
    }
    lastWasDisconnect_ = true;
    // The first disconnect resets to expecting a header, abandoning any piece in progress.
    ExpectHeader();
    return MakeReply(f, kAck);
}

Reply DownloadSession::Remap(const HostFrame& f) {
    // Memory commands are still carried out in agent framing, but they are logged as unexpected.
    if (board_.CurrentFraming() != Framing::Rom) Unexpected(f, "memory command in agent framing");
    if (f.command != Cmd::ReadMem && f.data.size() != 4)
        Violation("wrong-length", f, {{"length", f.data.size()}, {"expected", 4}});
    if (f.command == Cmd::AssMem) {
        // AssMem sets the address for later WriteMem and ReadMem commands; a short payload sets it
        // to 0.
        memAddr_ = Le32Or0(f.data);
        return MakeReply(f, kAck);
    }
    if (!memAddr_) Unexpected(f, "memory access before an address was assigned");
    // Without an assigned address, access goes to address 0.
    const std::uint32_t addr = memAddr_.value_or(0);
    if (f.command == Cmd::ReadMem) {
        const Region* mem = board_.Mem().Find("rom.mem");
        // When region rom.mem does not exist yet, the reply is four zero bytes.
        return MakeReply(f, kAck, mem ? mem->Read(addr, 4) : Bytes(4, 0));
    }
    // WriteMem writes however many bytes arrived, not only four, and logs them as landed together
    // with their hex.
    board_.Mem().Write("rom.mem", addr, f.data);
    board_.Log().Write({{"event", "landed"},
                        {"framing", FramingName(board_.CurrentFraming())},
                        {"region", "rom.mem"},
                        {"offset", addr},
                        {"length", f.data.size()},
                        {"sha256", DigestText(SharedDefs::ShaDigest(f.data))},
                        {"hex", HexText(f.data.data(), f.data.size())}});
    return MakeReply(f, kAck);
}

} // namespace SimBoard
