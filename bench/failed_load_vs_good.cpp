// The cost of a configuration load that fails on lines the ini reader
// refuses against the load of the same text without them: a 4 MiB
// configuration, and the same with 63 lines without a separator at its end.
// Both go through the host's load (the load step included), whose failed load
// also reads the files the text names, so that the log outputs keep off them.
// Measured with the configuration in the tool folder, and outside it: loaded
// from a folder of its own while the top configuration file (which holds the
// files it names) lies in a third, so that a failed load's names are looked
// up in three folders. Prints the best of a few runs of each and their ratio
// (failed over good) for each placement.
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
#include "Journal/Paths.h"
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

// Loads of the good and the failed text from cfgDir with top (written by
// then) as the top configuration file, whose folder holds the files they
// name; false when the good one fails or the failed one loads.
bool Measure(const char* placement, const TestSupport::TempDir& cfgDir, const std::string& top,
             const std::string& good, const std::string& refused, int runs) {
    const std::string goodCfg = cfgDir.Write("good.ini", good);
    const std::string failedCfg = cfgDir.Write("failed.ini", refused);
    if (BurnCore::SetTopCfgFile(top) != 0) return false;
    const auto [goodSeconds, goodCode] = BestLoad(goodCfg, runs);
    if (goodCode != 0) {
        std::fprintf(stderr, "%s: the good configuration failed to load: 0x%x\n", placement,
                     static_cast<unsigned>(goodCode));
        return false;
    }
    const auto [failedSeconds, failedCode] = BestLoad(failedCfg, runs);
    if (failedCode == 0) {
        std::fprintf(stderr, "%s: the configuration with refused lines loaded\n", placement);
        return false;
    }
    std::printf("%s\n  good load   %.3f s\n  failed load %.3f s\n  ratio       %.2f (failed over good)\n", placement,
                goodSeconds, failedSeconds, failedSeconds / goodSeconds);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4;
    const int refusedLines = argc > 2 ? std::atoi(argv[2]) : 63;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    // A tool folder of the bench's own, apart from the build's.
    TestSupport::TempDir tool, top, elsewhere;
    Journal::SetToolDir(tool.Path());
    TestSupport::EnsureProductManagerFile();
    for (const TestSupport::TempDir* holder : {&tool, &top}) {
        holder->Write("bl_priv.key", std::string(64, 'k'));
        holder->Write("system.bin", std::string(4096, 's'));
    }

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

    std::printf("configuration of %zu bytes, %d refused lines, best of %d runs\n", refused.size(), refusedLines, runs);
    const std::string topCfg = top.Write("config.ini", "[config]\nlinenum = 1\n");
    // In the tool folder, the good text is the top configuration file.
    const bool ok = Measure("in the tool folder", tool, tool.Path("good.ini"), text, refused, runs) &&
                    Measure("outside it, loaded apart from the top configuration file", elsewhere, topCfg, text,
                            refused, runs);
    return ok ? 0 : 1;
}
