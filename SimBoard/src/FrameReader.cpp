/*
 * Splits the incoming byte stream into items: preamble or sync words, host frames, runs of
 * garbage, and leftovers at a quiet gap. Feed appends bytes and Next returns one item at a time,
 * each Step function looking at the front of buf_ to move a byte to garbage, wait for more, or
 * produce an item. Frames in the other framing are still decoded and flagged WrongFraming, and
 * checksum mismatches are flagged rather than dropped. Garbage collected before an item goes out
 * first. After an agent frame with a bad length CRC, input is discarded until QuietGap.
 */
#include "SimBoard/FrameReader.h"

#include <algorithm>

#include "SimBoard/BoardCrc.h"
#include "SimBoard/LoaderWire.h"

namespace SimBoard {

namespace {
// Every frame starts with 8 header bytes: command, sequence, cid, ncid and a little-endian length
// word.
constexpr std::size_t kHeader = 8;
// Agent frames and ROM data frames end in a 4-byte check word.
constexpr std::size_t kTrailer = 4;
constexpr std::size_t kMaxGarbage = 4096;

std::uint32_t Le32At(const Bytes& b, std::size_t at) {
    return SharedDefs::getint32(std::span<const std::uint8_t>(b).subspan(at, 4));
}

// The CRC-8 of the length word's three low bytes must equal its top byte; callers make sure at
// least 8 bytes are buffered.
bool LenCrcHolds(const Bytes& b) { return Crc8(std::span<const std::uint8_t>(b).subspan(4, 3)) == b[7]; }

// CRC-32 of an agent-framing frame of `total` bytes, the CRC-8 byte counted as zero.
std::uint32_t AgentFcs(const Bytes& b, std::size_t total) {
    // The CRC is chained over bytes 0 to 6, then a zero in place of byte 7, then the data; for
    // example, a total of 20 covers 8 data bytes.
    const std::uint8_t zero = 0;
    std::uint32_t c = Crc32(std::span<const std::uint8_t>(b).first(7));
    c = Crc32(std::span<const std::uint8_t>(&zero, 1), c);
    return Crc32(std::span<const std::uint8_t>(b).subspan(kHeader, total - kHeader - kTrailer), c);
}
} // namespace

void FrameReader::Feed(std::span<const std::uint8_t> bytes) {
    // While dropping after a bad length CRC, input is discarded until QuietGap or Clear.
    if (dropping_) return;
    buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

void FrameReader::Clear() {
    buf_.clear();
    garbage_.clear();
    dropping_ = false;
}

std::optional<ReaderItem> FrameReader::TakeGarbage() {
    if (garbage_.empty()) return std::nullopt;
    ReaderItem item;
    item.kind = ReaderItem::Kind::Garbage;
    item.framing = framing_;
    item.bytes = std::move(garbage_);
    garbage_.clear();
    return item;
}

ReaderItem FrameReader::TakeFrame(std::size_t dataLen, std::size_t total, Flaw flaw) {
    ReaderItem item;
    item.kind = ReaderItem::Kind::Frame;
    item.flaw = flaw;
    HostFrame& f = item.frame;
    const bool otherFraming = flaw == Flaw::WrongFraming;
    // The reader's framing is flipped for frames flagged WrongFraming, so the frame reports the
    // framing it was actually sent in.
    f.framing = (framing_ == Framing::Rom) != otherFraming ? Framing::Rom : Framing::Agent;
    item.framing = f.framing;
    f.command = buf_[0];
    f.sequence = buf_[1];
    f.cid = buf_[2];
    f.ncid = buf_[3];
    const std::uint32_t word = Le32At(buf_, 4);
    // In agent framing only the 24 bits below the CRC-8 byte are the length.
    f.length = f.framing == Framing::Rom ? word : word & 0xFFFFFF;
    // Data is capped at what the frame holds, so the header-only item of a bad length CRC carries
    // no data.
    const std::size_t avail = std::min(dataLen, total > kHeader ? total - kHeader : 0);
    f.data.assign(buf_.begin() + kHeader, buf_.begin() + static_cast<long>(kHeader + avail));
    f.raw.assign(buf_.begin(), buf_.begin() + static_cast<long>(total));
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<long>(total));
    return item;
}

std::optional<ReaderItem> FrameReader::Next() {
    for (;;) {
        // A long run of garbage is told in parts; a short one waits for more
        // or a quiet gap.
        if (garbage_.size() >= kMaxGarbage) return TakeGarbage();
        if (dropping_ || buf_.empty()) return std::nullopt;
        std::optional<ReaderItem> item;
        // A byte that could start a preamble or sync word is handled before frame parsing.
        const bool word = buf_[0] == kRomPreamble[0] || buf_[0] == kAgentPreamble[0] || buf_[0] == kSyncWord[0];
        const Step step = word ? StepPreamble(item) : framing_ == Framing::Rom ? StepRom(item) : StepAgent(item);
        // Progress means a byte moved to garbage, so the loop looks at the new front.
        if (step == Step::Item) return item;
        if (step == Step::Wait) return std::nullopt;
    }
}

void FrameReader::ToGarbage() {
    garbage_.push_back(buf_[0]);
    buf_.erase(buf_.begin());
}

// Garbage collected before an item goes out first; the item stays in buf_.
FrameReader::Step FrameReader::Emit(std::optional<ReaderItem>& out, std::size_t dataLen, std::size_t total, Flaw flaw) {
    out = garbage_.empty() ? TakeFrame(dataLen, total, flaw) : *TakeGarbage();
    return Step::Item;
}

FrameReader::Step FrameReader::StepPreamble(std::optional<ReaderItem>& out) {
    const std::uint8_t* word = buf_[0] == kRomPreamble[0]    ? kRomPreamble
                               : buf_[0] == kAgentPreamble[0] ? kAgentPreamble
                                                              : kSyncWord;
    const std::size_t n = std::min<std::size_t>(4, buf_.size());
    // Only the bytes that have arrived are compared, so a partial word waits instead of turning
    // into garbage.
    if (!std::equal(buf_.begin(), buf_.begin() + static_cast<long>(n), word)) {
        // A loader frame may begin with the agent word's first byte (the
        // system reset, 0xAA); its length CRC tells it from garbage.
        if (framing_ == Framing::Agent && word == kAgentPreamble) {
            // The CRC-8 can decide only once the full 8-byte header is buffered.
            if (buf_.size() < kHeader) return Step::Wait;
            if (LenCrcHolds(buf_)) return StepAgent(out);
        }
        // Otherwise only the first byte becomes garbage, and scanning resumes at the next byte.
        ToGarbage();
        return Step::Progress;
    }
    if (n < 4) return Step::Wait;
    // Garbage goes out first, and the word stays in buf_ for the next call.
    if (!garbage_.empty()) {
        out = TakeGarbage();
        return Step::Item;
    }
    buf_.erase(buf_.begin(), buf_.begin() + 4);
    ReaderItem item;
    item.kind = ReaderItem::Kind::Preamble;
    // Sync words are reported with agent framing.
    item.framing = word == kRomPreamble ? Framing::Rom : Framing::Agent;
    item.sync = word == kSyncWord;
    out = std::move(item);
    return Step::Item;
}

FrameReader::Step FrameReader::StepRom(std::optional<ReaderItem>& out) {
    const std::uint8_t b0 = buf_[0];
    // In ROM framing, a byte that is not a download command cannot begin a frame.
    if (!IsDownloadCommand(b0)) {
        ToGarbage();
        return Step::Progress;
    }
    if (buf_.size() < kHeader) return Step::Wait;
    const std::uint32_t word = Le32At(buf_, 4);
    // A nonzero byte 7 that matches the CRC-8 of the length bytes marks the frame as agent
    // framing.
    if (buf_[7] != 0 && LenCrcHolds(buf_)) {
        // The length word carries a valid CRC-8: an agent-framing frame.
        const std::size_t total = kHeader + (word & 0xFFFFFF) + kTrailer;
        if (buf_.size() < total) return Step::Wait;
        return Emit(out, word & 0xFFFFFF, total, Flaw::WrongFraming);
    }
    // An oversized length cannot be a ROM frame, so dropping one byte resyncs instead of waiting
    // for bytes that may never come.
    if (word > kMaxRomData) {
        ToGarbage();
        return Step::Progress;
    }
    const bool isData = b0 == Cmd::Data;
    // Only ROM data frames carry a trailer: the byte sum of header and data, wrapping at 32 bits.
    // For example, 8 data bytes give a total of 20.
    const std::size_t total = kHeader + word + (isData ? kTrailer : 0);
    if (buf_.size() < total) return Step::Wait;
    if (isData) {
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < total - kTrailer; ++i) sum += buf_[i];
        return Emit(out, word, total, sum == Le32At(buf_, total - kTrailer) ? Flaw::None : Flaw::BadCrc);
    }
    // A length-0 frame followed at once by its agent-framing CRC-32.
    if (word == 0 && buf_.size() >= kHeader + kTrailer && Le32At(buf_, kHeader) == AgentFcs(buf_, kHeader + kTrailer))
        return Emit(out, 0, kHeader + kTrailer, Flaw::WrongFraming);
    // Any other ROM frame ends right after its data.
    return Emit(out, word, total, Flaw::None);
}

FrameReader::Step FrameReader::StepAgent(std::optional<ReaderItem>& out) {
    if (buf_.size() < kHeader) return Step::Wait;
    const std::uint8_t b0 = buf_[0];
    const std::uint32_t word = Le32At(buf_, 4);
    // A length that fails its CRC means either a ROM-framing frame or a corrupt header.
    if (!LenCrcHolds(buf_)) {
        if (buf_[7] == 0 && IsDownloadCommand(b0) && word <= kMaxRomData) {
            // A boot ROM framing frame: its length has no CRC-8.
            const std::size_t total = kHeader + word + (b0 == Cmd::Data ? kTrailer : 0);
            if (buf_.size() < total) return Step::Wait;
            return Emit(out, word, total, Flaw::WrongFraming);
        }
        if (!garbage_.empty()) {
            out = TakeGarbage();
            return Step::Item;
        }
        // With no way to find the frame's end, the header is reported alone, everything buffered
        // is dropped, and later input is ignored until a quiet gap.
        out = TakeFrame(0, kHeader, Flaw::BadLenCrc);
        buf_.clear();
        dropping_ = true;
        return Step::Item;
    }
    const std::size_t len = word & 0xFFFFFF;
    // For example, a length of 4 gives a total of 16, with the CRC-32 in bytes 12 to 15.
    const std::size_t total = kHeader + len + kTrailer;
    if (buf_.size() < total) return Step::Wait;
    const bool ok = AgentFcs(buf_, total) == Le32At(buf_, total - kTrailer);
    return Emit(out, len, total, ok ? Flaw::None : Flaw::BadCrc);
}

std::optional<ReaderItem> FrameReader::QuietGap() {
    // Garbage is flushed first, so any buffered leftovers come out on the next call.
    if (auto g = TakeGarbage()) return g;
    // Silence ends dropping.
    dropping_ = false;
    if (buf_.empty()) return std::nullopt;
    // In agent framing a boot ROM frame of length 0 is a valid-looking header
    // whose CRC-32 never comes.
    if (framing_ == Framing::Agent && buf_.size() == kHeader && IsDownloadCommand(buf_[0]) && Le32At(buf_, 4) == 0)
        return TakeFrame(0, kHeader, Flaw::WrongFraming);
    // Whatever else is left was cut short and is handed over whole as Truncated, which empties
    // buf_.
    ReaderItem item;
    item.kind = ReaderItem::Kind::Truncated;
    item.framing = framing_;
    item.bytes = std::move(buf_);
    buf_.clear();
    return item;
}

} // namespace SimBoard
