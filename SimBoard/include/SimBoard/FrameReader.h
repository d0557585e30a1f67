#pragma once
// Cuts the bytes the host writes into preamble words and command frames, in
// the framing the board currently speaks. Frames are taken as they come; a
// frame whose header cannot be trusted (bad length CRC, absurd length) makes
// the reader drop everything up to the next quiet gap on the line, which is
// how the host separates a retry from the broken frame before it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "SimBoard/WireFrame.h"

namespace SimBoard {

enum class Flaw {
    None,
    BadLenCrc,    // agent framing: the length's CRC-8 does not match
    BadCrc,       // CRC-32 (agent) or additive checksum (boot ROM) does not match
    WrongFraming, // a frame in the other framing
};

struct ReaderItem {
    enum class Kind {
        Preamble,  // one preamble word; `framing` tells which
        Frame,     // a command frame, possibly flawed
        Garbage,   // bytes that start no frame
        Truncated, // a frame the line went quiet in the middle of
    };
    Kind kind = Kind::Garbage;
    Framing framing = Framing::Rom;
    bool sync = false; // Preamble: the loader's sync word (it belongs to agent framing)
    HostFrame frame;  // Frame: the frame; a header-only frame when BadLenCrc
    Flaw flaw = Flaw::None;
    Bytes bytes;      // Garbage, Truncated: the bytes dropped
};

class FrameReader {
public:
    // Largest data part accepted in boot ROM framing, where the header has no
    // check: a longer one is taken for garbage.
    static constexpr std::uint32_t kMaxRomData = 1u << 20;

    void SetFraming(Framing f) { framing_ = f; }
    Framing GetFraming() const { return framing_; }

    void Feed(std::span<const std::uint8_t> bytes);
    // The next complete item, if any.
    std::optional<ReaderItem> Next();
    // The line went quiet: what is left is a truncated frame or garbage.
    std::optional<ReaderItem> QuietGap();
    // Bytes held back waiting for more, or a drop in progress.
    bool Pending() const { return !buf_.empty() || !garbage_.empty() || dropping_; }
    void Clear();

private:
    // One look at the front of buf_: an item, more bytes needed, or a byte
    // moved to the garbage.
    enum class Step { Item, Wait, Progress };
    Step StepPreamble(std::optional<ReaderItem>& out);
    Step StepRom(std::optional<ReaderItem>& out);
    Step StepAgent(std::optional<ReaderItem>& out);
    Step Emit(std::optional<ReaderItem>& out, std::size_t dataLen, std::size_t total, Flaw flaw);
    void ToGarbage();
    std::optional<ReaderItem> TakeGarbage();
    ReaderItem TakeFrame(std::size_t dataLen, std::size_t total, Flaw flaw);

    Framing framing_ = Framing::Rom;
    Bytes buf_;
    Bytes garbage_;
    bool dropping_ = false;
};

} // namespace SimBoard
