// Loader operations against an agent whose every byte comes from the input:
// the sync, a memory read in pieces or in 64 KB flash blocks, a test-window
// read, the flash UUID, the eFuse read, the secure download negotiation, the
// run-time control and the burn status, each with its retries on a manual
// clock, so pauses and timeouts cost nothing.
//
// Byte 0 picks the operation (low three bits), how the agent answers (bit
// 3), the line's secure state (bits 4-6: configured, last negotiation
// good, secure mode) and, for the memory read, blocks (bit 7: asked for at
// the agent baud rate of 921,600, in the AP flash); byte 1 the memory read's
// and the test-window read's length and the run-time control's parts. The
// rest is what the agent sends: with bit 3 clear the
// bytes it sends, read in order; with bit 3 set one reply record for each
// frame the tool writes, made into a whole reply to that frame with a good
// CRC unless the record breaks it, so that refusals, other statuses and
// reads broken off halfway are reached as well as damaged frames (the
// records are laid out at AgentPort::Answer).
//
// What the tool writes is read back with the simulated board's own frame
// reader, and what it reads is kept with the request it answers: the tool
// writes only whole, well-formed frames; a read that says OK asked for every
// piece in order (address, length, sequence 0, a re-send repeating its
// piece) and left a file of exactly the data of the replies it took, the
// last answer to each piece, in order, each reply of its piece's length (a
// block one whole block, the last one too); a read that fails leaves no file or
// one of exactly the pieces it took before the failing one; a read whose
// every request got one whole, good reply of its piece's length (a block one
// whole block) that accepts it says OK; an eFuse read that says OK leaves
// its file; a negotiation records its outcome on the line. A reply accepts
// unless its status is the refusal (1). A read the agent refuses in a
// well-formed reply (by its length byte, whatever that is) ends there,
// with the refusal's result: NACK, or StorRDIDError when that is the
// refusal's code; only a refusal whose code says the agent got a damaged
// frame is asked again.
//
// Files go to a folder in memory where there is one: a read-back file is
// made durable with fsync, a cost of the disk and not of the protocol.
#include "BufferPort.h"
#include "QuietLogs.h"
#include "Require.h"
#include "ScratchDir.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "HostMsgs/RunTmCtl.h"
#include "LoaderCalls/LPCManage.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/LpcLineParent.h"
#include "LoaderCalls/LpcTrace.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FlashLayout.h"
#include "SharedDefs/ParaArgs.h"
#include "SimBoard/BoardCrc.h"
#include "SimBoard/FrameReader.h"
#include "SimBoard/LoaderWire.h"
#include "TestSupport/ManualClock.h"

using Fuzz::Require;

namespace {

class Line final : public LoaderCalls::LpcLineParent {
public:
    explicit Line(std::uint8_t secure) : secure(secure) {}
    const std::string& GetModName() const override { return name; }
    int ChkSecDldCfgSup() override { return secure & 1; }
    int ChkSecDldLastNegoSuc() override { return (secure >> 1) & 1; }
    int ChkLastNegoRspSecMd() override { return (secure >> 2) & 1; }
    std::uint8_t GetLPCSecCIDV() override { return 0x5A; }
    std::uint8_t GetLPCSecNCIDV() override { return 0xA5; }

private:
    std::string name = "fuzz";
    std::uint8_t secure;
};

// The line's secure download context: a fixed signature, and the outcome of
// the negotiation as the manager reports it.
class SecureContext final : public LoaderCalls::SecDldCtxLink {
public:
    SharedDefs::Bytes GetSignBytes() override { return SharedDefs::Bytes(64, 0x3C); }
    std::uint16_t GetMapSecLpcCId() override { return 0xA55A; }
    std::int64_t GetBLImgDevelopUpgFlag() override { return 0; }
    std::int64_t ChkSecNegoForceCrTest() override { return 0; }
    void SetSecDldLastNegoSuc() override { outcome = "good"; }
    void SetSecDldLastNegoFail() override { outcome = "failed"; }
    void SetLastNegoRspSecMd(int) override {}

    std::string outcome;
};

using SharedDefs::Bytes;

// One send of a request frame: the bytes the tool read after it, up to its
// next send, and, when replies are made from records, the reply sent to it.
struct Attempt {
    SimBoard::HostFrame frame;
    Bytes answer;
    Bytes sent;
    bool sentWhole = false; // sent as the encoder made it, its CRC good
};

std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The agent's side of the line: replies from the input, and what the tool
// writes read as loader frames.
class AgentPort final : public Fuzz::BufferPort {
public:
    // Raw: the input is the byte stream the agent sends. Framed: the input
    // is one reply record a frame, and the tool reads only the replies made
    // from them.
    AgentPort(std::span<const std::uint8_t> input, SharedDefs::Clock* clock, bool framed)
        : BufferPort(framed ? std::span<const std::uint8_t>() : input, clock),
          records(framed ? input : std::span<const std::uint8_t>()), framed(framed) {}

    std::size_t Write(std::span<const std::uint8_t> data) override {
        reader.Feed(data);
        while (auto item = reader.Next()) {
            if (item->kind == SimBoard::ReaderItem::Kind::Preamble) continue;
            Require(item->kind == SimBoard::ReaderItem::Kind::Frame && item->flaw == SimBoard::Flaw::None,
                    "the tool writes only sync words and well-formed frames");
            attempts.push_back({item->frame, {}, {}});
            if (framed) Answer(item->frame);
        }
        return data.size();
    }
    std::vector<std::uint8_t> Read(std::size_t n) override {
        std::vector<std::uint8_t> got;
        if (framed) {
            const std::size_t take = std::min(n, pending.size() - pendingAt);
            const auto from = pending.begin() + static_cast<std::ptrdiff_t>(pendingAt);
            got.assign(from, from + static_cast<std::ptrdiff_t>(take));
            pendingAt += take;
            // The base has nothing to give: a short read waits its timeout.
            if (take < n) BufferPort::Read(n - take);
        } else {
            got = BufferPort::Read(n);
        }
        if (!attempts.empty()) attempts.back().answer.insert(attempts.back().answer.end(), got.begin(), got.end());
        return got;
    }
    std::size_t InWaiting() override { return framed ? pending.size() - pendingAt : BufferPort::InWaiting(); }
    void FlushInput() override {
        pending.clear();
        pendingAt = 0;
    }

    std::vector<Attempt> attempts;

private:
    std::uint8_t Next() { return at < records.size() ? records[at++] : 0; }

    // One reply record: a flag byte, the further bytes its flags call for in
    // this order, then the reply's data. No record left: the agent is silent.
    //   bits 0-1  status: 0 accepts, 1 refuses, 2 another status, 3 the next byte
    //   bit 2     the data length is the next byte; else, whatever the
    //             status, what an accepting reply to the request carries
    //             (the piece a memory read asks, for a block read a whole
    //             block behind the marker 0xFA: the next byte 65,536 times,
    //             the 148-byte eFuse image, 8 for an identity, else 4: a
    //             refusal's code)
    //   bit 3     the sequence is one off
    //   bit 4     the identity pair is wrong
    //   bit 5     the command code is wrong
    //   bit 6     the CRC is broken
    //   bit 7     the frame is cut: the next byte says how many of its bytes arrive
    // Data bytes past the end of the input are zeros.
    void Answer(const SimBoard::HostFrame& f) {
        if (at >= records.size()) return;
        const std::uint8_t flags = Next();
        SimBoard::LoaderReply r;
        r.command = (flags & 0x20) ? f.command ^ 1 : f.command;
        r.sequence = (flags & 0x08) ? f.sequence + 1 : f.sequence;
        r.cid = (flags & 0x10) ? f.cid ^ 0xFF : f.cid;
        r.ncid = f.ncid;
        const std::uint8_t statuses[] = {SimBoard::kAck, SimBoard::kNack, 2};
        r.status = (flags & 3) == 3 ? Next() : statuses[flags & 3];
        std::size_t len = 4;
        const bool block = !(flags & 0x04) && f.command == SimBoard::LoaderCmd::BlockRead;
        if (flags & 0x04) {
            len = Next();
        } else if (block) {
            len = 0;
            r.lengthByte = SimBoard::kBlockMarker;
        } else if (f.command == SimBoard::LoaderCmd::MemRead && f.data.size() >= 4)
            len = std::min<std::uint32_t>(Le32(f.data, 0), 255);
        else if (f.command == SimBoard::LoaderCmd::EFuseRead)
            len = SimBoard::kEFuseLen;
        else if (f.command == SimBoard::LoaderCmd::Uuid)
            len = 8;
        const std::size_t cut = (flags & 0x80) ? Next() : 0;
        for (std::size_t i = 0; i < len; ++i) r.data.push_back(Next());
        // A whole block from one byte, so that several fit in an input.
        Bytes frame = block ? BlockReply(r, Next()) : SimBoard::EncodeLoaderReply(r);
        if (flags & 0x40) frame.back() ^= 0xFF;
        if (flags & 0x80) frame.resize(cut % frame.size());
        if (pendingAt == pending.size()) FlushInput();
        pending.insert(pending.end(), frame.begin(), frame.end());
        attempts.back().sent = std::move(frame);
        attempts.back().sentWhole = !(flags & 0xC0);
    }

    // A block reply of one byte repeated. The encoder's CRC over 64 KB costs
    // more than the tool's whole read of it, and inputs send the same few
    // blocks over and over: the last ones made are kept.
    static Bytes BlockReply(SimBoard::LoaderReply& r, std::uint8_t fill) {
        static std::map<std::array<std::uint8_t, 7>, Bytes> made;
        const std::array<std::uint8_t, 7> key{r.command, r.sequence, r.cid, r.ncid, r.status, *r.lengthByte, fill};
        if (const auto found = made.find(key); found != made.end()) return found->second;
        if (made.size() >= 64) made.clear();
        r.data.assign(SimBoard::kBlockLen, fill);
        return made.emplace(key, SimBoard::EncodeLoaderReply(r)).first->second;
    }

    std::span<const std::uint8_t> records;
    std::size_t at = 0;
    bool framed;
    Bytes pending;          // replies made, read from pendingAt on
    std::size_t pendingAt = 0;
    SimBoard::FrameReader reader = [] {
        SimBoard::FrameReader r;
        r.SetFraming(SimBoard::Framing::Agent);
        return r;
    }();
};

// The data of the reply the tool read after the attempt, when those bytes
// are exactly one good reply that accepts it: command, sequence, ids, a
// status other than the refusal, length, data, CRC-32 of all before (known
// good when they are the reply the encoder made whole). A block read's
// length byte 0xFA stands for a whole block.
std::optional<std::span<const std::uint8_t>> ReplyData(const Attempt& a) {
    const Bytes& r = a.answer;
    if (r.size() < 10) return std::nullopt;
    const bool block = a.frame.command == SimBoard::LoaderCmd::BlockRead && r[5] == SimBoard::kBlockMarker;
    const std::size_t len = block ? SimBoard::kBlockLen : r[5];
    if (r.size() != 10 + len) return std::nullopt;
    const bool made = a.sentWhole && r == a.sent;
    if (!made && SimBoard::Crc32(std::span(r.data(), 6 + len)) != Le32(r, 6 + len)) return std::nullopt;
    if (r[0] != a.frame.command || r[1] != a.frame.sequence || r[2] != a.frame.cid || r[3] != a.frame.ncid ||
        r[4] == SimBoard::kNack)
        return std::nullopt;
    return std::span(r).subspan(6, len);
}

// Whether the agent sent the attempt one whole, good reply that accepts it
// and carries want bytes, a block one whole block behind its marker. A reply
// made whole from its record has a good CRC, so none is reckoned here.
bool GoodWholeReplySent(const Attempt& a, std::size_t want, bool block) {
    const Bytes& r = a.sent;
    if (!a.sentWhole || r.size() < 10) return false;
    if (block ? r[5] != SimBoard::kBlockMarker || want != SimBoard::kBlockLen : r[5] != want) return false;
    return r.size() == 10 + want && r[0] == a.frame.command && r[1] == a.frame.sequence && r[2] == a.frame.cid &&
           r[3] == a.frame.ncid && r[4] != SimBoard::kNack;
}

// Whether every request of a read got such a reply; want gives the length
// its piece asks. False for a read that sent nothing.
template <typename Want>
bool EveryRequestAnsweredWhole(const std::vector<Attempt>& attempts, bool block, Want want) {
    return !attempts.empty() && std::ranges::all_of(attempts, [&](const Attempt& a) {
               return GoodWholeReplySent(a, want(a.frame), block);
           });
}

// The length a memory read's request asks for: its first word.
std::size_t AskedLength(const SimBoard::HostFrame& f) { return f.data.size() >= 4 ? Le32(f.data, 0) : 0; }

// The attempts grouped by request: a re-send repeats its request's frame.
// The last attempt of each is the one whose reply the tool took.
std::vector<const Attempt*> Taken(const std::vector<Attempt>& attempts) {
    std::vector<const Attempt*> taken;
    for (std::size_t i = 0; i < attempts.size(); ++i)
        if (i + 1 == attempts.size() || attempts[i + 1].frame.raw != attempts[i].frame.raw)
            taken.push_back(&attempts[i]);
    return taken;
}

// Lower-case hexadecimal digits without leading zeros.
std::string HexDigits(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

Bytes FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in) return {};
    Bytes out(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return out;
}

// Whether the file holds exactly the pieces, one after the other.
bool HoldsInOrder(const std::string& name, const std::vector<std::span<const std::uint8_t>>& pieces) {
    const Bytes got = FileBytes(name);
    std::span<const std::uint8_t> rest(got);
    for (const auto piece : pieces) {
        if (rest.size() < piece.size() || !std::ranges::equal(rest.first(piece.size()), piece)) return false;
        rest = rest.subspan(piece.size());
    }
    return rest.empty();
}

bool Exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(name, ec);
}

// How a memory read asks: in pieces of up to 240 bytes, each answered with
// exactly its bytes, or in 64 KB blocks of the AP flash at their offsets,
// each answered with a whole block (the last one too, though the range
// covers only its start).
struct ReadShape {
    std::uint8_t command;
    std::uint32_t step;
    bool blocks;
};
constexpr ReadShape kPieces{SimBoard::LoaderCmd::MemRead, 240, false};
constexpr ReadShape kBlocks{SimBoard::LoaderCmd::BlockRead, 0x10000, true};

// Whether f asks for the want bytes at `at`: length then address, or one
// block at that offset of the AP flash (storage element 1, id 0xE0).
bool AsksFor(const ReadShape& shape, const SimBoard::HostFrame& f, std::uint32_t at, std::uint32_t want) {
    if (!shape.blocks) return f.data.size() == 8 && Le32(f.data, 0) == want && Le32(f.data, 4) == at;
    return f.data.size() == 10 && Le32(f.data, 0) == 1 && Le32(f.data, 4) == at && f.data[8] == 1 && f.data[9] == 0xE0;
}

// A memory read of len bytes at addr (an offset for blocks): one request a
// piece, in order, each at sequence 0. When it says OK, each piece was
// answered with exactly its bytes (a block with a whole block) and the file
// is their concatenation. When it fails, every request but the last was
// answered so (the read went on after it), and the file holds those pieces
// and the last one when that too was answered so, or is absent when that is
// nothing.
void CheckMemoryRead(const std::vector<Attempt>& attempts, const ReadShape& shape, std::uint32_t addr,
                     std::uint32_t len, const std::string& file, bool ok) {
    std::vector<std::span<const std::uint8_t>> replied;
    std::uint32_t done = 0;
    const std::vector<const Attempt*> taken = Taken(attempts);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const SimBoard::HostFrame& f = taken[i]->frame;
        Require(f.command == shape.command && f.sequence == 0,
                "a memory read sends requests of its own kind, each at sequence 0");
        Require(done < len, "a memory read asks for no piece beyond its length");
        const std::uint32_t want = std::min<std::uint32_t>(shape.step, len - done);
        Require(AsksFor(shape, f, addr + done, want), "each request asks for the next piece: its length, then its address");
        const auto data = ReplyData(*taken[i]);
        const bool whole = data && data->size() == (shape.blocks ? shape.step : want);
        if (!ok && i + 1 == taken.size() && !whole) break;
        Require(whole, !ok          ? "a read asks for the next piece only after a whole reply of the last one"
                       : shape.blocks ? "a block read that says OK took 65,536 bytes per block"
                                      : "a read that says OK took a whole reply of each piece's length");
        replied.push_back(*data);
        done += want;
    }
    if (EveryRequestAnsweredWhole(attempts, shape.blocks,
                                  [&](const SimBoard::HostFrame& f) { return shape.blocks ? shape.step : AskedLength(f); }))
        Require(ok, "a read whose every request got one whole, good reply of its length says OK");
    if (ok) {
        Require(done == len, "a read that says OK asked for every piece");
        Require(HoldsInOrder(file, replied), "the read-back file holds the replied data, every piece in order");
    } else if (replied.empty()) {
        Require(!Exists(file), "a read that fails before its first piece leaves no file");
    } else {
        Require(HoldsInOrder(file, replied), "a read that fails leaves the pieces it took, in order");
    }
}

// The refusal's code when the agent sent the attempt exactly one good
// refusal of it, by its length byte.
std::optional<std::uint32_t> Refusal(const Attempt& a) {
    const Bytes& r = a.sent;
    if (r.size() < 10 || r.size() != 10u + r[5]) return std::nullopt;
    if (SimBoard::Crc32(std::span(r.data(), 6u + r[5])) != Le32(r, 6u + r[5])) return std::nullopt;
    if (r[0] != a.frame.command || r[1] != a.frame.sequence || r[2] != a.frame.cid || r[3] != a.frame.ncid ||
        r[4] != SimBoard::kNack)
        return std::nullopt;
    return r[5] == 4 ? Le32(r, 6) : 0;
}

// A read refused in a well-formed reply stops there with the refusal's
// result; a refusal that reports a damaged frame is asked again.
void CheckRefusals(const std::vector<Attempt>& attempts, int ret) {
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        const std::optional<std::uint32_t> code = Refusal(attempts[i]);
        if (!code) continue;
        const auto damaged = {SharedDefs::CrcCheckError, SharedDefs::CommandIDError, SharedDefs::LenCrcCheckError};
        if (std::find(damaged.begin(), damaged.end(), static_cast<int>(*code)) != damaged.end()) continue;
        Require(i + 1 == attempts.size(), "nothing is asked after a refusal");
        Require(ret == (*code == static_cast<std::uint32_t>(SharedDefs::StorRDIDError) ? SharedDefs::StorRDIDError
                                                                                       : LoaderCalls::NACK),
                "a read the agent refuses fails with the refusal's code");
    }
}

// A test-window read of len bytes at addr: one request for the whole
// length; when it says OK, its reply carried exactly len bytes and the file
// holds them; when it fails, it leaves no file.
void CheckTestWindowRead(const std::vector<Attempt>& attempts, std::uint32_t addr, std::uint32_t len,
                         const std::string& file, bool ok) {
    const std::vector<const Attempt*> taken = Taken(attempts);
    if (EveryRequestAnsweredWhole(attempts, false, [&](const SimBoard::HostFrame&) { return std::size_t{len}; }))
        Require(ok, "a test-window read whose request got one whole, good reply of its length says OK");
    if (!ok) {
        Require(!Exists(file), "a test-window read that fails leaves no file");
        return;
    }
    Require(taken.size() == 1, "a test-window read is one request");
    Require(AsksFor(kPieces, taken[0]->frame, addr, len), "a test-window read asks for its whole length at once");
    const auto data = ReplyData(*taken[0]);
    Require(data && data->size() == len, "a test-window read that says OK took a reply of the length it asked");
    Require(std::ranges::equal(FileBytes(file), *data), "the test-window file holds the replied data");
}

// Read-back files are named relative to the working folder: a run works in
// the scratch folder and leaves the fuzzer's own folder as it found it.
class InScratch {
public:
    InScratch() : back(std::filesystem::current_path()) { std::filesystem::current_path(Fuzz::ScratchDir::Path()); }
    ~InScratch() { std::filesystem::current_path(back); }
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

private:
    std::filesystem::path back;
};

} // namespace

// Freed memory is held back so that a use after free is caught; what one
// input frees fits in 16 MB many times over. The default 256 MB has every
// input fault in fresh pages for its 64 KB blocks, which cost more than the
// exchange itself.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
    // The loader's traces, raw data on from the start, would spell every
    // 64 KB block out in hexadecimal for a log that takes nothing.
    LoaderCalls::Trace().SetMask(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const InScratch scratch;
    TestSupport::ManualClock clock;
    auto port =
        std::make_shared<AgentPort>(std::span<const std::uint8_t>(data + 2, size - 2), &clock, (data[0] & 8) != 0);
    Line line(data[0] >> 4);
    LoaderCalls::LPCManage mgr(line, clock);
    SharedDefs::ParaArgs args;
    args.ser = port;
    args.LineId = 0;

    int ret = 0;
    switch (data[0] & 7) {
    case 0: mgr.LPCSyncProcessHandler(*port); break;
    case 1: {
        // Blocks: up to four, from an offset that is no block boundary.
        const bool blocks = (data[0] & 0x80) != 0;
        constexpr std::uint32_t kBlockOffset = 0x10100;
        if (blocks) {
            args.flhstep64k = 1;
            args.agbaud = 921600;
        }
        args.memaddr = blocks ? SharedDefs::APFlashBaseAddr + kBlockOffset : 0x20000;
        args.memlen = blocks ? 1 + data[1] * 0x400u : 1 + data[1] * 4u;
        args.memrbf = "mem.bin";
        std::filesystem::remove(args.memrbf);
        ret = mgr.LPCMemRd(args);
        const bool ok = ret == 0;
        CheckMemoryRead(port->attempts, blocks ? kBlocks : kPieces, blocks ? kBlockOffset : 0x20000,
                        static_cast<std::uint32_t>(*args.memlen), "mem.bin", ok);
        break;
    }
    case 2:
        args.uuidrbf = "uuid.bin";
        std::filesystem::remove(args.uuidrbf);
        if ((ret = mgr.LPCReadUUID(args)) == 0) {
            const std::vector<const Attempt*> taken = Taken(port->attempts);
            Require(taken.size() == 1 && taken[0]->frame.command == SimBoard::LoaderCmd::Uuid &&
                        taken[0]->frame.sequence == 0,
                    "an identity read sends one identity request at sequence 0");
            const auto id = ReplyData(*taken[0]);
            Require(id && !id->empty() && std::ranges::equal(FileBytes("uuid.bin"), *id),
                    "an identity read that says OK leaves exactly the replied identity");
        }
        break;
    case 3:
        args.efuserbf = "efuse.bin";
        std::filesystem::remove("line0_efuse.bin");
        if ((ret = mgr.LPCEFuseRead(args)) == 0)
            Require(Exists("line0_efuse.bin"), "an eFuse read that says OK has its file");
        break;
    case 7: {
        // One reply of at most 255 bytes, at a test-window address.
        constexpr std::uint32_t kWindowAddr = 0xFF000010;
        args.memaddr = kWindowAddr;
        args.memlen = data[1];
        args.memrbf = "tw.bin";
        const std::string file = "0tw.bin_0xff000010_0x" + HexDigits(data[1]) + ".bin";
        std::filesystem::remove(file);
        ret = mgr.LPCMemRd(args);
        CheckTestWindowRead(port->attempts, kWindowAddr, data[1], file, ret == 0);
        break;
    }
    case 4: {
        SecureContext ctx;
        const int ret = mgr.LPCSecDldCtxNegoCall(args, ctx);
        if (ret == 0) Require(ctx.outcome == "good", "a negotiation that says OK is recorded as good");
        if (ret == SharedDefs::SECDldCtxNegoNotSucError)
            Require(ctx.outcome == "failed", "a refused negotiation is recorded as failed");
        break;
    }
    case 5: {
        HostMsgs::PrRunTmCtlParaCls para;
        para.SetRunTmCtlEn(1);
        para.SetChipCtlParaEn(data[1] & 1);
        para.SetBoardCtlParaEn((data[1] >> 1) & 1);
        mgr.LPCETCRunTmCfg(args, para);
        break;
    }
    default: mgr.LPCGetBurnStat(args); break;
    }
    const std::uint8_t op = data[0] & 7;
    if ((data[0] & 8) && (op == 1 || op == 2 || op == 3 || op == 7)) CheckRefusals(port->attempts, ret);
    return 0;
}
