#pragma once
// The board in-process: bytes in, recorded answers out, events kept in
// memory; and a host that runs whole download transactions against it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SimBoard/Board.h"
#include "SimBoard/DownloadSession.h"

namespace SimBoardTest {

using namespace SimBoard;

struct RecordingLink : Link {
    Bytes out;
    std::vector<std::chrono::milliseconds> pauses;
    void Send(std::span<const std::uint8_t> b) override { out.insert(out.end(), b.begin(), b.end()); }
    void Pause(std::chrono::milliseconds ms) override { pauses.push_back(ms); }
};

inline Bytes Hex(std::string_view text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::vector<std::string> FaultTexts(std::initializer_list<const char*> rules) {
    return {rules.begin(), rules.end()};
}

class Harness {
public:
    explicit Harness(std::vector<std::string> faults = {}, Framing start = Framing::Rom,
                     DownloadOptions options = DefaultDownloadOptions())
        : board(link, log, memory, Plan(faults), start) {
        auto session = std::make_unique<DownloadSession>(board, std::move(options));
        session_ = session.get();
        board.AddHandler(std::move(session));
    }
    DownloadSession& Session() { return *session_; }

    // What the board answers to these bytes.
    Bytes Send(const Bytes& in) {
        link.out.clear();
        board.Receive(in);
        return link.out;
    }
    Bytes Frame(std::uint8_t cmd, const Bytes& data = {}, std::uint8_t seq = 0) {
        return Send(EncodeHostFrame(board.CurrentFraming(), cmd, seq, data));
    }

    std::vector<Json> Events(const std::string& name) const {
        std::vector<Json> out;
        for (const auto& e : log.Kept())
            if (e["event"] == name) out.push_back(e);
        return out;
    }
    std::vector<std::string> ViolationKinds() const {
        std::vector<std::string> out;
        for (const auto& e : Events("violation")) out.push_back(e["kind"]);
        return out;
    }
    Bytes RegionBytes(const std::string& name) const {
        const Region* r = memory.Find(name);
        return r ? r->Read(0, r->Extent()) : Bytes{};
    }

    RecordingLink link;
    EventLog log;
    Memory memory;
    Board board;

private:
    DownloadSession* session_ = nullptr;
    static FaultPlan Plan(const std::vector<std::string>& faults) {
        FaultPlan p;
        for (const auto& f : faults) p.Add(FaultRule::Parse(f));
        return p;
    }
};

inline Bytes Le32(std::uint32_t v) {
    Bytes b;
    SharedDefs::PutLe32(b, v);
    return b;
}

// The reply the board should give, in the framing it speaks now.
inline Bytes Expected(const Harness& h, std::uint8_t cmd, std::uint8_t seq, const Bytes& data = {},
                      std::uint8_t status = kAck) {
    Reply r;
    r.command = cmd;
    r.sequence = seq;
    r.status = status;
    r.data = data;
    return EncodeReply(r, h.board.CurrentFraming());
}

// Sends host bytes and returns the answer, which has `expect` bytes when
// the board behaves.
using Ask = std::function<Bytes(const Bytes& out, std::size_t expect)>;

inline Bytes Answer(Framing framing, std::uint8_t cmd, std::uint8_t seq, const Bytes& data = {}) {
    Reply r;
    r.command = cmd;
    r.sequence = seq;
    r.data = data;
    return EncodeReply(r, framing);
}

// The agent answers done with the loader's id pair.
inline Bytes DoneAnswer(Framing framing) {
    Reply r;
    r.command = Cmd::Done;
    if (framing == Framing::Agent) {
        r.cid = kLoaderCid;
        r.ncid = kLoaderNcid;
    }
    return EncodeReply(r, framing);
}

// One whole transaction as the host runs it: preamble pair, get version,
// select (expecting `id`), verify, data headers and blocks, done. Checks every
// answer; returns the blocks' lengths.
inline std::vector<std::size_t> Transaction(const Ask& ask, Framing framing, const Bytes& data, std::uint32_t id) {
    const std::size_t crc = framing == Framing::Agent ? 4 : 0;
    auto frame = [&](std::uint8_t cmd, const Bytes& payload = {}, std::uint8_t seq = 0) {
        return EncodeHostFrame(framing, cmd, seq, payload);
    };
    const std::uint8_t* word = framing == Framing::Rom ? kRomPreamble : kAgentPreamble;
    // The word twice, sized at once (growing a four-byte vector made the
    // optimiser see a copy past its end).
    Bytes pair(8);
    std::copy_n(word, 4, pair.begin());
    std::copy_n(word, 4, pair.begin() + 4);
    EXPECT_EQ(ask(pair, 4), Bytes(word, word + 4));
    EXPECT_EQ(ask(frame(Cmd::GetVersion), 18 + crc).size(), 18 + crc);
    EXPECT_EQ(ask(frame(Cmd::SelImage), 10 + crc), Answer(framing, Cmd::SelImage, 0, Le32(id)));
    EXPECT_EQ(ask(frame(Cmd::Verify), 6 + crc), Answer(framing, Cmd::Verify, 0));
    std::vector<std::size_t> blocks;
    std::size_t at = 0;
    std::uint8_t seq = 0;
    while (at < data.size()) {
        const Bytes grantReply = ask(frame(Cmd::DataHead, Le32(static_cast<std::uint32_t>(data.size() - at))), 10 + crc);
        EXPECT_EQ(grantReply.size(), 10 + crc);
        if (grantReply.size() != 10 + crc) return blocks;
        const std::uint32_t grant = SharedDefs::getint32(std::span<const std::uint8_t>(grantReply).subspan(6, 4));
        const std::size_t n = std::min<std::size_t>(grant, data.size() - at);
        const Bytes block(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
        EXPECT_EQ(ask(frame(Cmd::Data, block, seq), 6 + crc), Answer(framing, Cmd::Data, static_cast<std::uint8_t>(seq + 1)));
        blocks.push_back(n);
        at += n;
        ++seq;
    }
    EXPECT_EQ(ask(frame(Cmd::Done), 6 + crc), DoneAnswer(framing));
    return blocks;
}

inline std::vector<std::size_t> Transaction(Harness& h, const Bytes& data, std::uint32_t id) {
    return Transaction([&](const Bytes& out, std::size_t) { return h.Send(out); }, h.board.CurrentFraming(), data, id);
}

// An image header as the tool lays it out: header id at 4, body id at 64,
// burn address at 68, body size at 76; 272 bytes.
inline Bytes ImageHeader(std::uint32_t bodyId, std::uint32_t bodySize, std::uint32_t burnAddr = 0) {
    Bytes h(272, 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, 0x10000001);
    put(4, kHeaderId);
    put(64, bodyId);
    put(68, burnAddr);
    put(76, bodySize);
    return h;
}

inline Bytes Pattern(std::size_t n, std::uint8_t seed = 1) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return b;
}

} // namespace SimBoardTest
