/*
 * Provides fakes of the line and image seams the download manager runs against, byte builders for
 * command and reply frames in the boot ROM framing (agent false) and the agent framing, and
 * helpers that queue expected writes with their replies on a ScriptedPort. Transaction is Sync
 * followed by Establish. Establish scripts the version command, the image-id command, 0x22, then
 * header/block pairs until the data is used up, and finally 0x3A.
 */
#pragma once
// Test doubles of the two seams (an image record, a line), frames built the
// way the peer sees them, and scripts of whole exchanges on a scripted port.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Download/DLDManage.h"
#include "Download/DldSeams.h"
#include "Journal/LogMgr.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/FrameCrc.h"
#include "TestSupport/ScriptedPort.h"

namespace DldTest {

using SharedDefs::Bytes;

inline const std::string kLine = "DldLine";

class FakeLine : public Download::DldLine {
public:
    // The module name is registered with the log manager on construction, so the manager's log
    // calls under kLine have a module to reach.
    FakeLine() { Journal::LogMgr::Instance().AddMod(kLine); }
    std::string ModName() const override { return kLine; }
    int GetDetectPara() const override { return detect; }
    void SetConnPeerInstType(int t) override { peerKinds.push_back(t); }
    int GetLPCNonNegoCIDV() const override { return 0x4C; }
    int GetLPCNonNegoNCIDV() const override { return 0xB3; }

    int detect = 0;
    std::vector<int> peerKinds; // every kind the manager reported, in order
};

class FakeImage : public Download::DldImage {
public:
    FakeImage(std::string type, std::size_t hdlen, std::size_t bodylen, std::string bodypath = "img/body.bin")
        : type(std::move(type)), hdlen(hdlen), bodypath(std::move(bodypath)) {
        auto bytes = std::make_shared<Bytes>(hdlen + bodylen);
        // The pattern i*7 + i/251, cut to a byte, is deterministic, so slices taken at different
        // offsets carry different bytes. Tests may change total and dribble afterwards.
        for (std::size_t i = 0; i < bytes->size(); ++i) bytes->at(i) = static_cast<std::uint8_t>(i * 7 + i / 251);
        data = std::move(bytes);
        total = data->size();
    }
    std::string ImgType() const override { return type; }
    Download::DldImageBytes GetLoaded() const override { return {data, hdlen}; }
    std::uint64_t GetSize() const override { return data->size(); }
    std::uint64_t GetBodySize() const override { return data->size() - hdlen; }
    std::string GetBodyPath() const override { return bodypath; }
    std::uint64_t GetTotalSize() const override { return total; }
    std::uint64_t GetImgBodyDldDribLen() const override { return dribble; }
    // This does nothing, so the percentage code never meets a throw from here.
    void ChkDbgFlxChocOnNoBind() const override {}

    std::string type;
    std::shared_ptr<const Bytes> data;
    std::size_t hdlen;
    std::string bodypath;
    std::uint64_t total;
    std::uint64_t dribble = 0;
};

inline Bytes Le32(std::uint32_t v) {
    Bytes b;
    SharedDefs::PutLe32(b, v);
    return b;
}

inline Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A command frame as the peer must receive it.
inline Bytes CmdFrame(bool agent, std::uint8_t cmd, std::uint8_t seq, const Bytes& payload = {}) {
    // In boot ROM framing a frame is four id bytes, a little-endian payload length and the
    // payload, with a 32-bit byte sum appended only for 0x32. For example, 0x20 with sequence 0
    // and no payload is 20 00 CD 32 00 00 00 00, eight bytes.
    Bytes f{cmd, seq, 0xCD, 0x32};
    if (!agent) {
        SharedDefs::PutLe32(f, static_cast<std::uint32_t>(payload.size()));
        f = Cat(f, payload);
        if (cmd == 0x32) {
            std::uint32_t sum = 0;
            for (auto b : f) sum += b;
            SharedDefs::PutLe32(f, sum);
        }
        return f;
    }
    // In agent framing the length field holds CalLenWithCrc8 of the payload size. The crc32 is
    // taken over the frame with byte 7, the length field's top byte, set to zero.
    SharedDefs::PutLe32(f, SharedDefs::CalLenWithCrc8(payload.size()));
    f = Cat(f, payload);
    Bytes forCrc = f;
    forCrc[7] = 0;
    SharedDefs::PutLe32(f, SharedDefs::crc32(forCrc));
    return f;
}

// A reply frame as the peer sends it; ids default to the download pair.
inline Bytes RspFrame(bool agent, std::uint8_t cmd, std::uint8_t seq, std::uint8_t status, const Bytes& data = {},
                      std::uint8_t cid = 0xCD, std::uint8_t ncid = 0x32) {
    // A reply is cmd, seq, the two ids, the status, a one-byte data length and the data, with a
    // crc32 of all of it appended in agent framing. Data over 255 bytes would not fit the length
    // byte.
    Bytes f{cmd, seq, cid, ncid, status, static_cast<std::uint8_t>(data.size())};
    f = Cat(f, data);
    if (agent) SharedDefs::PutLe32(f, SharedDefs::crc32(f));
    return f;
}

inline const Bytes kRomWord{0x00, 0xD3, 0x02, 0x2B};
inline const Bytes kAgentWord{0xAA, 0xD3, 0x02, 0x2B};
inline const Bytes kGlobalReset{0x2B, 0x02, 0xD3, 0xEE};
inline const Bytes kVersion12{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x01, 0x02, 0x03, 0x04};

// One exchange: the command the host must write, the reply it gets.
inline void Exchange(TestSupport::ScriptedPort& port, bool agent, std::uint8_t cmd, std::uint8_t seq,
                     const Bytes& payload, const Bytes& reply) {
    port.ExpectWrite(CmdFrame(agent, cmd, seq, payload)).Reply(reply);
}

inline void Ok(TestSupport::ScriptedPort& port, bool agent, std::uint8_t cmd, std::uint8_t seq,
               const Bytes& payload = {}, const Bytes& data = {}) {
    // A successful reply echoes the command's sequence, except for 0x32, whose reply carries seq +
    // 1.
    const std::uint8_t rseq = cmd == 0x32 ? static_cast<std::uint8_t>(seq + 1) : seq;
    Exchange(port, agent, cmd, seq, payload, RspFrame(agent, cmd, rseq, 0, data));
}

inline void Sync(TestSupport::ScriptedPort& port, const Bytes& word) {
    // The host writes the word twice and the peer echoes it once.
    port.ExpectWrite(Cat(word, word)).Reply(word);
}

// A whole establishment of data under imageId with a peer that grants
// `grant` bytes at every header.
inline void Establish(TestSupport::ScriptedPort& port, bool agent, const std::uint8_t* data, std::size_t len,
                      std::uint32_t imageId, std::uint32_t grant) {
    // With len 10000 and grant 4096, the headers announce 10000, 5904 and 1808, and the blocks go
    // with sequences 0, 1 and 2. Headers always use sequence 0. The grant must be nonzero when len
    // is, or the loop never advances.
    Ok(port, agent, 0x20, 0, {}, kVersion12);
    Ok(port, agent, 0x21, 0, {}, Le32(imageId));
    Ok(port, agent, 0x22, 0);
    std::size_t off = 0;
    std::uint8_t seq = 0;
    while (off < len) {
        Ok(port, agent, 0x31, 0, Le32(static_cast<std::uint32_t>(len - off)), Le32(grant));
        const std::size_t n = std::min<std::size_t>(grant, len - off);
        Ok(port, agent, 0x32, seq++, Bytes(data + off, data + off + n));
        off += n;
    }
    Ok(port, agent, 0x3A, 0);
}

// Sync then establishment: one transaction of the drivers.
inline void Transaction(TestSupport::ScriptedPort& port, bool agent, const std::uint8_t* data, std::size_t len,
                        std::uint32_t imageId, std::uint32_t grant) {
    // The sync word follows the framing: kAgentWord for the agent, kRomWord for the boot ROM.
    Sync(port, agent ? kAgentWord : kRomWord);
    Establish(port, agent, data, len, imageId, grant);
}

} // namespace DldTest
