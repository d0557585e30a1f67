/*
 * Runs the board's side of the line. Received bytes pass through the optional boot ROM detector,
 * but only in boot ROM framing, and then through the frame reader. Preambles are answered with an
 * echo or the establishment answer. Each frame goes to the first handler that claims it, and
 * flawed frames are NACKed by the handler whose protocol they resemble. Every answer goes through
 * Deliver, which applies the fault rules matched under the answer's name. A pending reset or
 * framing switch takes effect only after the frame that raised it is answered, and while holding,
 * both parsing and that step wait for Release.
 */
#include "SimBoard/Board.h"

#include <algorithm>

#include "SimBoard/LoaderWire.h"

namespace SimBoard {

namespace {
// Enough of a stray byte run to recognise it in the log.
Json HexHead(const Bytes& b) {
    // Caps the hex at 64 bytes, so a long run of garbage leaves a bounded log entry.
    constexpr std::size_t kShown = 64;
    return HexText(b.data(), std::min(b.size(), kShown));
}
} // namespace

Board::Board(Link& link, EventLog& log, Memory& memory, FaultPlan faults, Framing start)
    : link_(link), log_(log), memory_(memory), faults_(std::move(faults)) {
    reader_.SetFraming(start);
}

void Board::AddHandler(std::unique_ptr<FrameHandler> handler) { handlers_.push_back(std::move(handler)); }

// With a zero boot time, calling Tick straight after PowerUp sends the banner at once.
void Board::EnableDetect(DetectOptions options) {
    detect_ = std::make_unique<RomDetect>(link_, log_, std::move(options));
    detect_->PowerUp();
    detect_->Tick();
}

std::optional<RomDetect::Clock::time_point> Board::WakeAt() const {
    return detect_ ? detect_->WakeAt() : std::nullopt;
}

void Board::Tick() {
    if (detect_) detect_->Tick();
}

void Board::Receive(std::span<const std::uint8_t> bytes) {
    if (detect_ && reader_.GetFraming() == Framing::Rom) {
        detect_->Receive(
            bytes, [this](std::span<const std::uint8_t> rest) { Feed(rest); },
            [this](Bytes reply, const std::string& name) {
                Deliver(std::move(reply), faults_.Match(name, Framing::Rom), name);
            });
        return;
    }
    Feed(bytes);
}

void Board::Feed(std::span<const std::uint8_t> bytes) {
    reader_.Feed(bytes);
    // Items left unparsed while holding stay in the reader; Release resumes them with an empty
    // Feed. After a vanish fault nothing is parsed again.
    while (!gone_ && !holding_) {
        auto item = reader_.Next();
        if (!item) break;
        Process(std::move(*item));
    }
}

// Ends a quiet stretch: held probe bytes are parsed like any others, then the reader gives up
// anything the silence cut short.
void Board::QuietGap() {
    if (holding_) return;
    // Bytes held back as a possible probe are parsed like any others.
    if (detect_ && detect_->Pending()) Feed(detect_->TakeHeld());
    while (!gone_) {
        auto item = reader_.QuietGap();
        if (!item) break;
        Process(std::move(*item));
    }
}

// Drops unsent held and parked answers and restarts the detector's deaf boot time.
void Board::PowerCycle() {
    reader_.Clear();
    reader_.SetFraming(Framing::Rom);
    pendingFraming_.reset();
    pairOpen_ = false;
    // A reset loses whatever answers were still to go.
    holding_ = false;
    held_.clear();
    parked_.clear();
    for (auto& h : handlers_) h->PowerCycle();
    log_.Write({{"event", "power-cycle"}});
    if (detect_) detect_->PowerUp();
}

void Board::Process(ReaderItem item) {
    const Framing framing = reader_.GetFraming();
    switch (item.kind) {
    case ReaderItem::Kind::Preamble:
        OnPreamble(item);
        break;
    case ReaderItem::Kind::Frame:
        // A frame or garbage between two preambles breaks the pair, so the next preamble opens a
        // new one.
        pairOpen_ = false;
        OnFrame(item);
        break;
    case ReaderItem::Kind::Garbage:
    case ReaderItem::Kind::Truncated:
        pairOpen_ = false;
        log_.Violation(item.kind == ReaderItem::Kind::Garbage ? "garbage" : "truncated-frame",
                       {{"framing", FramingName(framing)}, {"length", item.bytes.size()}, {"hex", HexHead(item.bytes)}});
        break;
    }
    // While holding, the deferred reset or framing switch waits for Release, so it happens only
    // after the held answers go out.
    if (!holding_) FinishFrame();
}

void Board::FinishFrame() {
    // The reset comes first. PowerCycle clears any pending framing switch, so a frame that asked
    // for both ends in boot ROM framing.
    if (pendingReset_) {
        pendingReset_ = false;
        PowerCycle();
    }
    if (pendingFraming_) {
        reader_.SetFraming(*pendingFraming_);
        log_.Write({{"event", "framing"}, {"framing", FramingName(*pendingFraming_)}});
        pendingFraming_.reset();
    }
}

void Board::Release() {
    if (!holding_) return;
    holding_ = false;
    log_.Write({{"event", "released"}, {"answers", held_.size()}});
    for (const auto& bytes : held_) link_.Send(bytes);
    held_.clear();
    FinishFrame();
    // Parsing resumes on bytes that arrived during the hold.
    Feed({});
}

void Board::OnPreamble(const ReaderItem& item) {
    const Framing framing = reader_.GetFraming();
    const Framing word = item.framing;
    if (word != framing) {
        pairOpen_ = false;
        log_.Violation("wrong-preamble",
                       {{"framing", FramingName(framing)}, {"word", item.sync ? "sync" : FramingName(word)}});
        return;
    }
    // Preambles come in pairs. Three in a row are answered, then swallowed, then answered. A word
    // in the other framing breaks the pair and draws no answer.
    if (pairOpen_) {
        pairOpen_ = false;
        return;
    }
    pairOpen_ = true;
    // The loader's sync word is answered like a preamble pair, and counted apart.
    const char* name = item.sync ? "sync" : "preamble";
    Json event = {{"event", "preamble"}, {"framing", FramingName(framing)}};
    if (item.sync) event["word"] = "sync";
    log_.Write(std::move(event));
    const FaultHits hits = faults_.Match(name, framing);
    const std::uint8_t* w = item.sync ? kSyncWord : framing == Framing::Rom ? kRomPreamble : kAgentPreamble;
    // The establishment answer is given when a fault rule demands it, or for a boot ROM preamble
    // once the detector has answered a probe. It is never given for the sync word unless a rule
    // asks for it.
    const bool established = hits.Has(FaultKind::Estab) ||
                             (!item.sync && detect_ && detect_->Established() && framing == Framing::Rom);
    Bytes answer = established ? Bytes(std::begin(kEstabAnswer), std::end(kEstabAnswer)) : Bytes(w, w + 4);
    Deliver(std::move(answer), hits, name);
}

// The first registered handler that claims the frame wins, so the order of AddHandler calls
// decides overlaps.
FrameHandler* Board::HandlerFor(const HostFrame& f) const {
    for (const auto& h : handlers_)
        if (h->Claims(f)) return h.get();
    return nullptr;
}

FrameHandler* Board::RefuserFor(const HostFrame& f) const {
    for (const auto& h : handlers_)
        if (h->Answers(f)) return h.get();
    // With no handlers at all, nothing refuses the frame: it is named by CommandName and gets no
    // reply.
    return handlers_.empty() ? nullptr : handlers_.front().get();
}

void Board::OnFrame(const ReaderItem& item) {
    const HostFrame& f = item.frame;
    const Framing framing = reader_.GetFraming();
    FrameHandler* handler = HandlerFor(f);
    // A frame with broken ids is refused in the form of the protocol it
    // resembles, the download form when none.
    FrameHandler* answering = handler ? handler : RefuserFor(f);
    const std::string name = answering ? answering->Name(f) : CommandName(f.command);
    log_.Write({{"event", "command"},
                {"framing", FramingName(framing)},
                {"cmd", name},
                {"seq", f.sequence},
                {"length", f.length}});
    const FaultHits hits = faults_.Match(name, framing);

    auto nack = [&](std::uint32_t code) -> std::optional<Bytes> {
        if (!answering) return std::nullopt;
        return answering->Nack(f, code);
    };
    std::optional<Bytes> reply;
    // Flaws are judged before the ids, so a frame with a bad CRC and wrong ids is NACKed for the
    // CRC. A wrong-framing frame draws no reply. A fault rule's NACK code replaces the handler's
    // answer only for a sound frame.
    switch (item.flaw) {
    case Flaw::WrongFraming:
        log_.Violation("wrong-framing",
                       {{"framing", FramingName(framing)}, {"frame", FramingName(item.framing)}, {"cmd", name}});
        break;
    case Flaw::BadLenCrc:
        log_.Violation("bad-length-crc", {{"framing", FramingName(framing)}, {"cmd", name}});
        reply = nack(NackCode::LenCrc);
        break;
    case Flaw::BadCrc:
        log_.Violation(framing == Framing::Rom ? "bad-checksum" : "bad-crc",
                       {{"framing", FramingName(framing)}, {"cmd", name}, {"seq", f.sequence}});
        reply = nack(NackCode::Crc);
        break;
    case Flaw::None:
        if (!handler) {
            log_.Violation("wrong-ids", {{"framing", FramingName(framing)}, {"cmd", name}, {"cid", f.cid}, {"ncid", f.ncid}});
            reply = nack(NackCode::CommandId);
        } else if (auto code = hits.Arg(FaultKind::Nack)) {
            reply = handler->Nack(f, *code);
        } else {
            reply = handler->Handle(f, hits);
        }
        break;
    }
    Deliver(std::move(reply), hits, name);
}

// Answers parked under this name that are now due go out before this one. A vanish fault silences
// the board for good. Hold is set before sending, so this answer is itself the first one held. A
// delay pauses even when the answer is then dropped or absent.
void Board::Deliver(std::optional<Bytes> reply, const FaultHits& hits, const std::string& name) {
    SendParkedDue(name);
    for (const auto& f : hits.fired)
        log_.Write({{"event", "fault"}, {"rule", f.rule.text}, {"cmd", name}, {"occurrence", f.occurrence}});
    if (hits.Has(FaultKind::Vanish)) {
        gone_ = true;
        return;
    }
    if (hits.Has(FaultKind::Hold) && !holding_) {
        holding_ = true;
        log_.Write({{"event", "held"}, {"cmd", name}});
    }
    if (auto ms = hits.Arg(FaultKind::Delay)) link_.Pause(std::chrono::milliseconds(*ms));
    if (!reply || hits.Has(FaultKind::Drop)) return;
    Bytes bytes = std::move(*reply);
    // The reset marker replaces the answer before the later faults apply. On agent framing a
    // BadCrc fault then flips the marker's last byte, and Short 3 leaves 3 bytes of the marker.
    if (hits.Has(FaultKind::Reset)) bytes.assign(std::begin(kResetMarker), std::end(kResetMarker));
    // Only agent-framing replies carry a check value; its last byte is spoilt.
    if (hits.Has(FaultKind::BadCrc) && reader_.GetFraming() == Framing::Agent && !bytes.empty()) bytes.back() ^= 0xFF;
    if (auto n = hits.Arg(FaultKind::Short)) bytes.resize(std::min<std::size_t>(*n, bytes.size()));
    // The answer is parked until that many later answers under the same name have been delivered.
    // With After 2 on data, the second data answer after this one releases it just before its own.
    if (auto frames = hits.Arg(FaultKind::After)) {
        parked_.push_back({name, *frames, std::move(bytes)});
        return;
    }
    Send(std::move(bytes));
}

// While holding, answers queue in order and go out only on Release.
void Board::Send(Bytes bytes) {
    if (holding_)
        held_.push_back(std::move(bytes));
    else
        link_.Send(bytes);
}

// Every answer under this name counts down each matching parked entry, preamble and probe answers
// included. An entry is sent when its count reaches zero.
void Board::SendParkedDue(const std::string& name) {
    for (auto it = parked_.begin(); it != parked_.end();) {
        if (it->command == name && --it->framesLeft == 0) {
            Send(std::move(it->answer));
            it = parked_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace SimBoard
