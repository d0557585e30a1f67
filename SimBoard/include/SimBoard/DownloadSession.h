#pragma once
// The download protocol (id pair CD 32) in both framings: the boot ROM taking
// the agent (header, then body; remap commands), and after the agent's body
// is done, the agent taking images in agent framing, each as a header piece
// and one or more body pieces.
//
// Each piece is one transaction: get version, select image (the board names
// the image it expects next), verify, then data header and data block in
// turns, then done. The image expected next is the header (TIMH) unless a
// header has come whose body is not complete yet; then it is the image id
// that header carries (offset 64), its body size at offset 76 and its burn
// address at offset 68. A header without the header id at offset 4 names the
// agent id (OBMI) and no size.
//
// Retries are answered again without a second effect: a data block sent
// again with the same sequence and bytes, a second done. Anything else out of
// order is logged as a violation and, except where the host could not go on,
// answered as a lenient board would.
#include <cstdint>
#include <optional>
#include <string>

#include "SharedDefs/ShaDigest.h"
#include "SimBoard/EventLog.h"
#include "SimBoard/FrameHandler.h"

namespace SimBoard {

class Board;

struct DownloadOptions {
    Bytes romVersion;   // get-version answer of the boot ROM, 12 bytes
    Bytes agentVersion; // and of the agent
    std::uint32_t grant = 0x1000; // block length granted by every data header
    // The agent answers done with the loader's id pair (4C B3), as the tool
    // expects of it; false answers with CD 32.
    bool agentDoneLoaderIds = true;
};

// The default answers; their first eight bytes are the version number
// little-endian (0x10009 for the boot ROM, 0x2000A for the agent).
DownloadOptions DefaultDownloadOptions();

class DownloadSession : public FrameHandler {
public:
    DownloadSession(Board& board, DownloadOptions options);

    bool Claims(const HostFrame& f) const override { return f.cid == kCid && f.ncid == kNcid; }
    std::optional<Bytes> Handle(const HostFrame& f, const FaultHits& faults) override;
    Bytes Nack(const HostFrame& f, std::uint32_t code) const override;
    void PowerCycle() override;

    // The next select image names the header again, whatever body was in
    // progress: for a command that starts a new image transfer (a burn
    // trigger of the loader protocol).
    void ExpectHeader();

private:
    // One transaction, from get version to done.
    struct Transfer {
        bool versioned = false, selected = false, verified = false, done = false;
        std::uint32_t id = 0;       // as answered to select image
        bool isHeader = false;      // a header piece: kept whole, landed at done
        Bytes header;
        std::string region;         // a body piece lands here at `base`
        std::uint64_t base = 0;
        std::optional<std::uint32_t> total; // the first data header's count
        std::uint64_t received = 0;
        std::optional<std::uint32_t> grant; // granted, block still to come
        std::uint32_t blocks = 0;
        std::optional<std::uint8_t> lastSeq;
        Bytes lastBlock;
        SharedDefs::ShaHasher hash{false};
    };
    // The image whose body the agent is receiving.
    struct Image {
        std::uint32_t id = kAgentId;
        std::optional<std::uint32_t> bodySize;
        std::uint32_t burnAddr = 0;
        std::uint64_t got = 0;
    };

    Reply GetVersion(const HostFrame& f);
    Reply Select(const HostFrame& f, const FaultHits& faults);
    Reply Verify(const HostFrame& f);
    Reply DataHead(const HostFrame& f, const FaultHits& faults);
    Reply Data(const HostFrame& f);
    Reply Done(const HostFrame& f);
    std::optional<Reply> Disconnect(const HostFrame& f);
    Reply Remap(const HostFrame& f);
    void Land(Framing framing);
    void Abandon();
    void Unexpected(const HostFrame& f, const char* why);
    void Violation(const char* kind, const HostFrame& f, Json details = Json::object());

    Board& board_;
    DownloadOptions options_;
    Transfer xfer_;
    Image image_;
    std::uint32_t expect_ = kHeaderId;
    std::optional<std::uint32_t> memAddr_;
    bool lastWasDisconnect_ = false;
};

} // namespace SimBoard
