#pragma once
// The board running its agent with the loader session beside the download
// session, fed raw loader frames; replies taken apart for the checks.
#include "BoardHarness.h"
#include "SimBoard/BoardCrc.h"
#include "SimBoard/LoaderSession.h"

namespace SimBoardTest {

class LoaderHarness : public Harness {
public:
    explicit LoaderHarness(std::vector<std::string> faults = {}, LoaderOptions options = DefaultLoaderOptions(),
                           DownloadOptions download = DefaultDownloadOptions())
        : Harness(std::move(faults), Framing::Agent, std::move(download)) {
        board.AddHandler(std::make_unique<LoaderSession>(board, std::move(options)));
    }
    Bytes Loader(std::uint8_t cmd, const Bytes& data = {}, std::uint8_t cid = kLoaderCid, std::uint8_t ncid = kLoaderNcid) {
        return Send(EncodeHostFrame(Framing::Agent, cmd, 0, data, cid, ncid));
    }
    Bytes Extended(std::uint32_t code, const Bytes& payload) {
        Bytes data = Le32(code);
        SharedDefs::PutLe32(data, static_cast<std::uint32_t>(payload.size()));
        data.insert(data.end(), payload.begin(), payload.end());
        return Loader(LoaderCmd::Extend, data);
    }
};

// A loader reply taken apart; `crcOk` tells whether its CRC-32 holds.
struct Taken {
    std::uint8_t command = 0, sequence = 0, cid = 0, ncid = 0, status = 0xEE, length = 0;
    Bytes data;
    bool crcOk = false;
    std::uint32_t Code() const { return data.size() == 4 ? SharedDefs::getint32(data) : 0xFFFFFFFF; }
};

inline Taken Take(const Bytes& reply) {
    Taken t;
    if (reply.size() < 10) return t;
    t.command = reply[0];
    t.sequence = reply[1];
    t.cid = reply[2];
    t.ncid = reply[3];
    t.status = reply[4];
    t.length = reply[5];
    t.data.assign(reply.begin() + 6, reply.end() - 4);
    const std::span<const std::uint8_t> all(reply);
    t.crcOk = Crc32(all.first(reply.size() - 4)) == SharedDefs::getint32(all.last(4));
    return t;
}

// The data of an accepted reply, or a failure naming what came instead.
inline Bytes Accepted(const Bytes& reply) {
    const Taken t = Take(reply);
    EXPECT_TRUE(t.crcOk && t.status == kAck) << HexText(reply.data(), std::min<std::size_t>(reply.size(), 16));
    return t.data;
}

inline std::uint32_t Refusal(const Bytes& reply) {
    const Taken t = Take(reply);
    EXPECT_TRUE(t.crcOk && t.status == kNack) << HexText(reply.data(), std::min<std::size_t>(reply.size(), 16));
    return t.Code();
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Memory write and read cells: length, address[, data].
inline Bytes WriteCell(std::uint32_t addr, const Bytes& data) {
    return Cat({Le32(static_cast<std::uint32_t>(data.size())), Le32(addr), data});
}
inline Bytes ReadCell(std::uint32_t addr, std::uint32_t len) { return Cat({Le32(len), Le32(addr)}); }

// A name field: its length byte and 15 bytes of name padded with zeros.
inline Bytes NameField(const std::string& name) {
    // Sized at once (growing a one-byte vector made the optimiser see a copy
    // past its end).
    Bytes f(1 + name.size());
    f[0] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), f.begin() + 1);
    f.resize(16, 0);
    return f;
}

} // namespace SimBoardTest
