#pragma once
// What the download manager needs of the components above it, as small
// interfaces they implement: an image record (the shared image lists' record
// in the main component) and the line that owns the manager.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Download {

// One snapshot of an image's loaded bytes: header then body, held once and
// shared by every line that sends them, and the length of the header part.
struct DldImageBytes {
    std::shared_ptr<const std::vector<std::uint8_t>> data; // null before a load
    std::size_t hdlen = 0;
};

class DldImage {
public:
    virtual ~DldImage() = default;
    // The image type text; it keys the download status table.
    virtual std::string ImgType() const = 0;
    virtual DldImageBytes GetLoaded() const = 0;
    // The record's size (header plus body) and its header's body size.
    virtual std::uint64_t GetSize() const = 0;
    virtual std::uint64_t GetBodySize() const = 0;
    virtual std::string GetBodyPath() const = 0;
    // Header length plus body file size; 0 when the body file is missing.
    virtual std::uint64_t GetTotalSize() const = 0;
    // Length of the first, shorter body piece; 0 for none.
    virtual std::uint64_t GetImgBodyDldDribLen() const = 0;
    // Warns when a chip-id choice record is used before it was bound.
    virtual void ChkDbgFlxChocOnNoBind() const = 0;
    // The record this stands for: two objects for one record answer the same,
    // so re-sync tracking follows the record, not its adapter.
    virtual const void* Identity() const { return this; }
};

class DldLine {
public:
    virtual ~DldLine() = default;
    // The line's logger name.
    virtual std::string ModName() const = 0;
    // The loaded boot ROM detection mode: 0 none, 1 passive, 2 preempt.
    virtual int GetDetectPara() const = 0;
    // Keeps the connected peer kind (SharedDefs ConnPeerInst*).
    virtual void SetConnPeerInstType(int connPeerInstTp) = 0;
    // The loader identity pair before secure negotiation.
    virtual int GetLPCNonNegoCIDV() const = 0;
    virtual int GetLPCNonNegoNCIDV() const = 0;
};

} // namespace Download
