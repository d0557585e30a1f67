#pragma once
// How the download manager and the loader command manager reach the line
// that owns them. Their two seams name a few things alike with different
// shapes (a logger name as a function, the detect mode as int and as
// int64), so each gets a small forwarding object of the line's own.
#include <cstdint>
#include <string>

#include "Download/DldSeams.h"
#include "LoaderCalls/LpcLineParent.h"

namespace BurnCore {

class FlashOperation;

class LineDldLink final : public Download::DldLine {
public:
    explicit LineDldLink(FlashOperation& line) : line(line) {}
    std::string ModName() const override;
    // The detect mode, but 0 while no detection has synced the boot ROM in
    // this connect: the manager then opens with the preamble sync instead
    // of taking the boot ROM as already established.
    int GetDetectPara() const override;
    void SetConnPeerInstType(int connPeerInstTp) override;
    int GetLPCNonNegoCIDV() const override;
    int GetLPCNonNegoNCIDV() const override;

private:
    FlashOperation& line;
};

class LineLpcLink final : public LoaderCalls::LpcLineParent {
public:
    explicit LineLpcLink(FlashOperation& line) : line(line) {}
    const std::string& GetModName() const override;
    int ChkSecDldCfgSup() override;
    int ChkSecDldLastNegoSuc() override;
    int ChkLastNegoRspSecMd() override;
    std::uint8_t GetLPCSecCIDV() override;
    std::uint8_t GetLPCSecNCIDV() override;

private:
    FlashOperation& line;
};

} // namespace BurnCore
