// The cost of a configuration load that fails on lines the ini reader
// refuses against the load of the same text without them: a 4 MiB
// configuration, and the same with 63 lines without a separator at its end.
// Both go through the host's load (the load step included), whose failed load
// also reads the files the text names, so that the log outputs keep off them.
//
// Measured in every shape of the names the text holds (bare names, names in
// a folder that exists in every folder they are looked up in, names in a
// missing folder, names each in a folder of its own that the tool folder
// holds), each with the configuration in the tool folder, and outside it:
// loaded from a folder of its own while the top configuration file (which
// holds the files it names) lies in a third, so that a failed load's names
// are looked up in three folders. A load counts the processor time it takes
// (user and system, every thread), not the time on the clock, which on a
// busy machine is mostly the wait for a processor; good and failed loads
// take turns, and each counts with the fastest of its runs, so that work
// elsewhere slows both alike and a burst of it does not make a ratio. Prints
// the ratio
// (failed over good) of each shape and the worst against its limit; exits 1
// when a ratio is past it or a load misbehaves.
//
// The tool folder gets the benchmark's logging.conf (bench/logging.conf):
// the loads log into a file as a run of the tool does, and the console holds
// the table. Where a failed load's names need more lookups than its size
// allows (names each in a folder of their own), the log file is held back
// until the next good load, and the logging says so on the console.
//
// Usage: bench_failed_load [MiB] [refused lines] [runs]
//   default 4 MiB, 63 lines, 5 runs
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "BurnCore/ToolSetup.h"
#include "Journal/LogMgr.h"
#include "Journal/Paths.h"
#include "setup/ParaLoadFront.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/LdCallPara.h"
#include "TestSupport/Files.h"
#include "TestSupport/Logging.h"
#include "TestSupport/ProductFile.h"
#include "TestSupport/TempDir.h"

namespace {

// A failed load costs at most this many good loads of the same text.
constexpr double kLimit = 3.0;

// The folder part of every name a text holds, in each shape; a shape with
// folders of their own names each in "own_<section>_<item>/".
struct Shape {
    const char* name;
    const char* folder;
    bool ownFolders = false;
};
constexpr Shape kShapes[] = {
    {"bare names", ""},
    {"names in an existing folder", "images/"},
    {"names in a missing folder", "nothere/"},
    {"names each in a folder of its own", "", true},
};

std::string FolderOf(const Shape& shape, int section, int item) {
    if (!shape.ownFolders) return shape.folder;
    return "own_" + std::to_string(section) + "_" + std::to_string(item) + "/";
}

constexpr int kItems = 8; // names per section

// One load of cfg: its seconds and its code.
struct Load {
    double seconds;
    int code;
};

// The processor time this process has taken, in seconds.
double ProcessorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Load LoadOnce(const std::string& cfg) {
    SharedDefs::ParaArgs args;
    args.cfgfile = cfg;
    args.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    args.tLdCallPara->SetInterEmptyAssPara();
    const double start = ProcessorSeconds();
    const int code = BurnCore::do_LoadParaToArg(args);
    return {ProcessorSeconds() - start, code};
}

// A configuration of about mib MiB: a good one, then sections of notes naming
// files, as a large configuration of many products holds them; sections is
// set to the number of those sections.
std::string GoodText(std::size_t mib, const Shape& shape, int& sections) {
    std::string text = "[config]\nlinenum = 1\n[security]\nprivkeyfile = bl_priv.key\n"
                       "[system]\nsyspath = system.bin\nburnaddr = 0x800000\n"
                       "[storage_cfg]\nopt_storage_list = ap_flash\nap_flash_spec_images = cp_system\n";
    int n = 0;
    for (; text.size() < (mib << 20); ++n) {
        text += "[notes_" + std::to_string(n) + "]\n";
        for (int k = 0; k < kItems; ++k)
            text += "item" + std::to_string(k) + " = " + FolderOf(shape, n, k) + "product_" + std::to_string(n) +
                    "_" + std::to_string(k) + ".bin\n";
    }
    sections = n;
    return text;
}

// The folders of their own of a text of sections sections, made in folder.
bool MakeOwnFolders(const Shape& shape, int sections, const TestSupport::TempDir& folder) {
    for (int n = 0; n < sections; ++n)
        for (int k = 0; k < kItems; ++k)
            if (::mkdir(folder.Path(FolderOf(shape, n, k)).c_str(), 0755) != 0) {
                std::perror(folder.Path(FolderOf(shape, n, k)).c_str());
                return false;
            }
    return true;
}

// The ratio of the failed over the good load of text from cfgDir with top
// (written by then) as the top configuration file; nothing when the good one
// fails or the failed one loads.
std::optional<double> Measure(const std::string& row, const TestSupport::TempDir& cfgDir, const std::string& top,
                              const std::string& good, const std::string& refused, int runs) {
    const std::string goodCfg = cfgDir.Write("good.ini", good);
    const std::string failedCfg = cfgDir.Write("failed.ini", refused);
    if (BurnCore::SetTopCfgFile(top) != 0) return std::nullopt;
    double goodSeconds = 1e30, failedSeconds = 1e30;
    for (int i = 0; i < runs; ++i) {
        const Load goodLoad = LoadOnce(goodCfg);
        if (goodLoad.code != 0) {
            std::fprintf(stderr, "%s: the good configuration failed to load: 0x%x\n", row.c_str(),
                         static_cast<unsigned>(goodLoad.code));
            return std::nullopt;
        }
        const Load failedLoad = LoadOnce(failedCfg);
        if (failedLoad.code == 0) {
            std::fprintf(stderr, "%s: the configuration with refused lines loaded\n", row.c_str());
            return std::nullopt;
        }
        goodSeconds = std::min(goodSeconds, goodLoad.seconds);
        failedSeconds = std::min(failedSeconds, failedLoad.seconds);
    }
    const double ratio = failedSeconds / goodSeconds;
    std::printf("%-62s %7.3f %9.3f %6.2f\n", row.c_str(), goodSeconds, failedSeconds, ratio);
    std::fflush(stdout);
    return ratio;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4;
    const int refusedLines = argc > 2 ? std::atoi(argv[2]) : 63;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    // A tool folder of the bench's own, apart from the build's, with the
    // bench's logging configuration. The components set up logging when
    // they were loaded, from the build's folder, which has none (so: every
    // debug line on the console): that goes, and the tool folder's is read.
    TestSupport::TempDir tool, top, elsewhere;
    Journal::SetToolDir(tool.Path());
    tool.Write("logging.conf", TestSupport::ReadString(BURN_BENCH_LOGGING_CONF));
    TestSupport::ResetLogging();
    Journal::LogMgr::loadconfig();
    TestSupport::EnsureProductManagerFile();
    // Every folder a name is looked up in holds a few of the files named,
    // and the existing folder.
    for (const TestSupport::TempDir* holder : {&tool, &top, &elsewhere}) {
        holder->Write("bl_priv.key", std::string(64, 'k'));
        holder->Write("system.bin", std::string(4096, 's'));
        holder->Write("product_0_0.bin", "p");
        holder->Write("images/product_0_1.bin", "p");
    }
    const std::string topCfg = top.Write("config.ini", "[config]\nlinenum = 1\n");
    const struct {
        const char* name;
        const TestSupport::TempDir& cfgDir;
        std::string top;
    } placements[] = {
        // The good text is the top configuration file.
        {"top file in the tool folder", tool, tool.Path("good.ini")},
        {"read from Y, top file in X", elsewhere, topCfg},
    };

    std::printf("configurations of %zu MiB, %d refused lines, best of %d runs\n", mib, refusedLines, runs);
    std::printf("%-62s %7s %9s %6s\n", "shape (processor seconds)", "good s", "failed s", "ratio");
    double worst = 0;
    std::string worstRow;
    for (const Shape& shape : kShapes) {
        int sections = 0;
        const std::string good = GoodText(mib, shape, sections);
        // The tool folder is looked in wherever the configuration lies.
        if (shape.ownFolders && !MakeOwnFolders(shape, sections, tool)) return 1;
        std::string refused = good;
        for (int i = 0; i < refusedLines; ++i) refused += "this line is no setting\n";
        for (const auto& placement : placements) {
            const std::string row = std::string(shape.name) + ", " + placement.name;
            const std::optional<double> ratio = Measure(row, placement.cfgDir, placement.top, good, refused, runs);
            if (!ratio) return 1;
            if (*ratio > worst) {
                worst = *ratio;
                worstRow = row;
            }
        }
    }
    std::printf("worst ratio %.2f (limit %.1f): %s\n", worst, kLimit, worstRow.c_str());
    return worst <= kLimit ? 0 : 1;
}
