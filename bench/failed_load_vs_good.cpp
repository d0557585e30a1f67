// The cost of a configuration load that fails on lines the ini reader
// refuses against the load of the same text without them: a 4 MiB
// configuration, and the same with 63 lines without a separator at its end.
// Both go through the host's load (the load step included), whose failed load
// also reads the files the text names, so that the log outputs keep off them.
// Prints the best of a few runs of each and their ratio (failed over good).
//
// Usage: bench_failed_load [MiB] [refused lines] [runs]
//   default 4 MiB, 63 lines, 3 runs
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BurnCore/ToolSetup.h"
#include "setup/ParaLoadFront.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/LdCallPara.h"
#include "TestSupport/ProductFile.h"
#include "TestSupport/TempDir.h"

namespace {

// The seconds of the fastest of runs loads of cfg, and the code of the last.
std::pair<double, int> BestLoad(const std::string& cfg, int runs) {
    double best = 1e30;
    int code = 0;
    for (int i = 0; i < runs; ++i) {
        SharedDefs::ParaArgs args;
        args.cfgfile = cfg;
        args.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
        args.tLdCallPara->SetInterEmptyAssPara();
        const auto start = std::chrono::steady_clock::now();
        code = BurnCore::do_LoadParaToArg(args);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return {best, code};
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4;
    const int refusedLines = argc > 2 ? std::atoi(argv[2]) : 63;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    TestSupport::TempDir dir;
    TestSupport::EnsureProductManagerFile();
    dir.Write("bl_priv.key", std::string(64, 'k'));
    dir.Write("system.bin", std::string(4096, 's'));

    std::string text = "[config]\nlinenum = 1\n[security]\nprivkeyfile = bl_priv.key\n"
                       "[system]\nsyspath = system.bin\nburnaddr = 0x800000\n"
                       "[storage_cfg]\nopt_storage_list = ap_flash\nap_flash_spec_images = cp_system\n";
    // Sections of notes naming files, as a large configuration of many
    // products holds them.
    for (int n = 0; text.size() < (mib << 20); ++n) {
        text += "[notes_" + std::to_string(n) + "]\n";
        for (int k = 0; k < 8; ++k)
            text += "item" + std::to_string(k) + " = images/product_" + std::to_string(n) + "_" + std::to_string(k) +
                    ".bin\n";
    }
    std::string refused = text;
    for (int i = 0; i < refusedLines; ++i) refused += "this line is no setting\n";
    const std::string good = dir.Write("good.ini", text);
    const std::string failed = dir.Write("failed.ini", refused);

    if (BurnCore::SetTopCfgFile(good) != 0) return 1;
    const auto [goodSeconds, goodCode] = BestLoad(good, runs);
    if (goodCode != 0) {
        std::fprintf(stderr, "the good configuration failed to load: 0x%x\n", static_cast<unsigned>(goodCode));
        return 1;
    }
    if (BurnCore::SetTopCfgFile(failed) != 0) return 1;
    const auto [failedSeconds, failedCode] = BestLoad(failed, runs);
    if (failedCode == 0) {
        std::fprintf(stderr, "the configuration with refused lines loaded\n");
        return 1;
    }
    std::printf("configuration of %zu bytes, %d refused lines, best of %d runs\n", refused.size(), refusedLines, runs);
    std::printf("good load   %.3f s\nfailed load %.3f s\nratio       %.2f (failed over good)\n", goodSeconds,
                failedSeconds, failedSeconds / goodSeconds);
    return 0;
}
