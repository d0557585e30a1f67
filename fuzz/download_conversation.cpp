// Whole image downloads against a board whose every byte comes from the
// input: the preamble sync, the address remap, the establishment and its
// grant loop, in boot ROM framing (the agent image, header then body) or in
// agent framing (an image into the running agent, in pieces). The clock is
// manual, so the retry pauses and timeouts cost nothing.
//
// The first four bytes set the run: byte 0 bit 0 picks the agent framing
// transfer, bit 1 an address remap, bits 2-3 the boot ROM detection mode
// (1 and 2 establish without a sync first); byte 1 the header length, byte 2
// the body length, byte 3 the first, shorter body piece. The rest is what the
// board sends, read in order.
//
// What the tool writes is read back with the simulated board's own frame
// reader: only preamble words and whole, well-formed frames. A download that
// says OK has sent every byte of the image, in order, and its status record
// agrees with the result code.
#include "BufferPort.h"
#include "DownloadLine.h"
#include "QuietLogs.h"
#include "Require.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Download/DLDManage.h"
#include "SharedDefs/Constants.h"
#include "SimBoard/FrameReader.h"
#include "TestSupport/ManualClock.h"

using Fuzz::Require;

namespace {

using SharedDefs::Bytes;

class SampleImage final : public Download::DldImage {
public:
    SampleImage(std::size_t hdlen, std::size_t bodylen, std::uint64_t dribble)
        : bytes(std::make_shared<Bytes>(hdlen + bodylen)), hdlen(hdlen), dribble(dribble) {
        for (std::size_t i = 0; i < bytes->size(); ++i) (*bytes)[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    std::string ImgType() const override { return "fuzz"; }
    Download::DldImageBytes GetLoaded() const override { return {bytes, hdlen}; }
    std::uint64_t GetSize() const override { return bytes->size(); }
    std::uint64_t GetBodySize() const override { return bytes->size() - hdlen; }
    std::string GetBodyPath() const override { return "body.bin"; }
    std::uint64_t GetTotalSize() const override { return bytes->size(); }
    std::uint64_t GetImgBodyDldDribLen() const override { return dribble; }
    void ChkDbgFlxChocOnNoBind() const override {}

    const std::shared_ptr<Bytes> bytes;

private:
    std::size_t hdlen;
    std::uint64_t dribble;
};

// The board's side of the line: replies from the input, and what the tool
// writes read as frames in the framing the line is in at each write.
class BoardPort final : public Fuzz::BufferPort {
public:
    using BufferPort::BufferPort;

    std::size_t Write(std::span<const std::uint8_t> data) override {
        reader.SetFraming(step == 0 ? SimBoard::Framing::Rom : SimBoard::Framing::Agent);
        reader.Feed(data);
        while (auto item = reader.Next()) {
            Require(item->kind == SimBoard::ReaderItem::Kind::Preamble ||
                        (item->kind == SimBoard::ReaderItem::Kind::Frame && item->flaw == SimBoard::Flaw::None),
                    "the tool writes only preamble words and well-formed frames");
            if (item->kind == SimBoard::ReaderItem::Kind::Frame && item->frame.command == SimBoard::Cmd::Data)
                Keep(item->frame);
        }
        return data.size();
    }

    // The data blocks written, a resent block (same sequence, same bytes) once.
    Bytes sent;

private:
    void Keep(const SimBoard::HostFrame& frame) {
        if (last && last->sequence == frame.sequence && last->data == frame.data) return;
        sent.insert(sent.end(), frame.data.begin(), frame.data.end());
        last = frame;
    }

    SimBoard::FrameReader reader;
    std::optional<SimBoard::HostFrame> last;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Fuzz::QuietLogs(), true);
    (void)quiet;
    if (size < 4) return 0;
    const bool agent = data[0] & 1;
    SampleImage image(1 + data[1], 1 + data[2] * 9u, data[3]);

    TestSupport::ManualClock clock;
    BoardPort port(std::span<const std::uint8_t>(data + 4, size - 4), &clock);
    Fuzz::DownloadLine line((data[0] >> 2) & 3);
    Download::DLDManage mgr(line, clock);
    if (data[0] & 2) {
        mgr.DldRemapFlag = 1;
        mgr.DldRemapAddr = 0x100000;
    }
    mgr.DLDStatInit(image);
    const int ret = agent ? mgr.TryDownloadForm(port, image, 0x494D4147) : mgr.TryDownload(port, image, 0);

    const auto stat = mgr.GetDLDStat(image);
    Require(stat != nullptr, "the image keeps its status record");
    if (ret == 0) {
        Require(stat->dldstate == SharedDefs::gdldsuccess, "a download that says OK is marked done");
        Require(port.sent == *image.bytes, "a download that says OK sent the whole image in order");
    } else {
        Require(stat->dldstate == SharedDefs::gdldfail && stat->dlderrval == ret,
                "a failed download is marked failed with its code");
    }
    return 0;
}
