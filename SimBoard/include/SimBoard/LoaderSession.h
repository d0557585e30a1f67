#pragma once
// The running agent's loader commands, against the board's memory.
//
// Frames carry the fixed id pair 4C B3; after a negotiation in which the
// agent chose secure mode every command but the negotiation carries the pair
// the host offered in it (bytes 68 and 69 of the request). A board with
// security on refuses everything but the negotiation until one succeeded.
//
// Memory: linear addresses inside the AP or CP flash window land in
// "ap_flash" or "cp_flash" at their offset in the window, other addresses in
// "mem"; an external storage is "ext.<NAME>"; the eFuse image is "efuse".
// A burn-one trigger (or the external burn trigger) names the image whose
// transfer follows; the burn status query burns the transferred body
// ("agent.<ID>") at the burn address of its header and answers 0, or a
// non-zero status when the body is not complete or does not fit.
//
// Host mistakes are logged as violations and refused (README lists them).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "SimBoard/EventLog.h"
#include "SimBoard/FrameHandler.h"
#include "SimBoard/LoaderWire.h"

namespace SimBoard {

class Board;

struct FlashWindow {
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    bool Holds(std::uint64_t addr) const { return addr >= base && addr < base + size; }
};

struct LoaderOptions {
    FlashWindow ap{0x800000, 0x400000};
    FlashWindow cp{0x8800000, 0x100000};
    Bytes uuid;      // AP flash UUID; empty: the agent cannot read one
    Bytes chipId;    // fetch instruction 1
    Bytes fbVersion; // fetch instruction 2
    bool secure = false; // security fused on: negotiate first, then secure mode
};

LoaderOptions DefaultLoaderOptions();

// Burn statuses the agent reports.
namespace BurnStatus {
inline constexpr std::uint32_t Ok = 0;
inline constexpr std::uint32_t Incomplete = 1; // the body did not arrive whole
inline constexpr std::uint32_t NoRoom = 2;     // it does not fit its storage
} // namespace BurnStatus

class LoaderSession : public FrameHandler {
public:
    LoaderSession(Board& board, LoaderOptions options);

    bool Claims(const HostFrame& f) const override;
    bool Answers(const HostFrame& f) const override;
    std::string Name(const HostFrame& f) const override { return LoaderFrameName(f); }
    std::optional<Bytes> Handle(const HostFrame& f, const FaultHits& faults) override;
    Bytes Nack(const HostFrame& f, std::uint32_t code) const override;
    void PowerCycle() override;

private:
    struct Answer {
        std::uint8_t status = kAck;
        Bytes data;
        std::optional<std::uint8_t> lengthByte;
    };
    struct Place {
        std::string region;
        std::uint64_t offset = 0;
    };
    // What the next burn status query burns.
    struct PendingBurn {
        std::uint32_t id = 0;
        std::string region;            // external storage; empty: by address
        std::optional<std::uint8_t> storage; // burn-one storage id
        std::uint64_t offset = 0;      // external storage offset
        std::optional<std::uint32_t> size; // announced size (external burn)
    };

    std::pair<std::uint8_t, std::uint8_t> PairFor(std::uint8_t command) const;
    LoaderReply ReplyTo(const HostFrame& f) const;
    Answer Dispatch(const HostFrame& f);
    Answer Refuse(std::uint32_t code) const;
    Answer Violation(const char* kind, const HostFrame& f, Json details, std::uint32_t code);
    void Note(const char* kind, const HostFrame& f, Json details = Json::object());
    void Landed(const HostFrame& f, const Place& at, std::span<const std::uint8_t> bytes);

    // LoaderSession.cpp: identity, eFuse, negotiation, reset.
    Answer Nego(const HostFrame& f);
    Answer Uuid(const HostFrame& f);
    Answer Fetch(const HostFrame& f);
    Answer EFuseRead(const HostFrame& f);
    Answer EFuseBurn(const HostFrame& f);
    Answer SysReset(const HostFrame& f);

    // LoaderStorage.cpp: flash, memory and burns.
    std::optional<Place> Locate(const HostFrame& f, std::uint64_t addr, std::uint64_t len, bool flashOnly);
    std::optional<Place> InStorage(const HostFrame& f, const std::string& region, std::uint64_t limit,
                                   std::uint64_t offset, std::uint64_t len);
    std::optional<std::string> ExtName(const HostFrame& f, std::span<const std::uint8_t> field);
    void Fill(const HostFrame& f, const Place& at, std::uint64_t len);
    Answer Erase(const HostFrame& f);
    Answer MemRead(const HostFrame& f);
    Answer MemWrite(const HostFrame& f);
    Answer BlockRead(const HostFrame& f);
    Answer BurnOne(const HostFrame& f);
    Answer QueryBurn(const HostFrame& f);
    std::uint32_t Burn(const HostFrame& f, const PendingBurn& p);
    void ForgetImage(std::uint32_t id);

    // LoaderExtended.cpp: the second-level commands.
    Answer Extend(const HostFrame& f);
    Answer TermMode(const HostFrame& f, std::span<const std::uint8_t> p);
    Answer RunTimeCfg(const HostFrame& f, std::span<const std::uint8_t> p);
    Answer TurnSecDld(const HostFrame& f, std::span<const std::uint8_t> p);
    Answer ExtErase(const HostFrame& f, std::span<const std::uint8_t> p);
    Answer ExtBurn(const HostFrame& f, std::span<const std::uint8_t> p);

    Board& board_;
    LoaderOptions options_;
    bool negotiated_ = false;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> securePair_;
    std::optional<PendingBurn> burn_;
    std::optional<std::uint32_t> lastStatus_;
};

} // namespace SimBoard
