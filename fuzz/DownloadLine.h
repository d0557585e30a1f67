#pragma once
// The line a download manager belongs to, as fuzz targets need it: no boot
// ROM detection unless asked for, the loader's usual id pair.
#include <string>

#include "Download/DldSeams.h"

namespace Fuzz {

class DownloadLine final : public Download::DldLine {
public:
    explicit DownloadLine(int detect = 0) : detect(detect) {}
    std::string ModName() const override { return "fuzz"; }
    int GetDetectPara() const override { return detect; }
    void SetConnPeerInstType(int) override {}
    int GetLPCNonNegoCIDV() const override { return 0x4C; }
    int GetLPCNonNegoNCIDV() const override { return 0xB3; }

private:
    int detect;
};

} // namespace Fuzz
