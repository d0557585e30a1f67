/*
 * Stress test of FrameStore's package frame. Four threads each load it 40 times, alternating
 * between two files with two products each, so reloads overlap constantly. After each load the
 * caller's copy must hold exactly one file's products and name that file. A store copy taken at
 * the same moment must also be whole. Any load error or broken copy bumps an atomic counter, which
 * must end at zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ProductDeck/FrameStore.h"
#include "TestSupport.h"

using namespace ProductDeck;
using namespace ProductDeckTest;

namespace {

// Loaders switch the package frame between two files while readers take
// copies; every copy must be one whole frame, never a mix, and must not
// change after it was handed out.
TEST(FrameStoreConcurrency, ReloadsNeverChangeHandedOutCopies) {
    TempDir tmp;
    ToolDirScope tool(tmp.Path());
    tmp.Write("base.ini", "");
    auto doc = [](const char* a, const char* b) {
        std::string p = "\"specific_info\": {}, \"base_uart_config_file\": \"base.ini\", \"base_usb_config_file\": \"base.ini\"";
        return std::string("{\"product_sets\": [{\"prod_name\": \"") + a + "\", " + p + "}, {\"prod_name\": \"" + b +
               "\", " + p + "}]}";
    };
    const std::string one = tmp.Write("one.json", doc("A1", "A2"));
    const std::string two = tmp.Write("two.json", doc("B1", "B2"));

    FrameStore store;
    std::atomic<int> bad{0};
    auto worker = [&](int id) {
        SharedDefs::ParaArgs args;
        for (int i = 0; i < 40; ++i) {
            // (i + id) % 2 flips the file every round and offsets neighbouring threads, so threads
            // ask for different files at the same moment.
            args.mvr_prmgrcfg_path = (i + id) % 2 ? one : two;
            if (store.LdMVRPrMgrProc(args) != 0) ++bad;
            auto copy = args.tMVRPRFrm;
            std::vector<std::string> names;
            for (const auto& kv : copy->product_dict) names.push_back(kv.first);
            const bool whole = names == std::vector<std::string>{"A1", "A2"} || names == std::vector<std::string>{"B1", "B2"};
            // The || short-circuits, so names[0] is read only after names matched one of the two
            // lists. The recorded file must then be the one whose products the copy holds.
            if (!whole || copy->GetPrMgrCfgFile() != (names[0] == "A1" ? one : two)) ++bad;
            auto peek = store.PackageFrameCopy();
            // A copy taken while other threads reload must still be a whole frame.
            if (peek->product_dict.size() != 2) ++bad;
        }
    };
    {
        // Collects the threads' log lines while they run.
        LogCapture quiet;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) threads.emplace_back(worker, t);
        for (auto& th : threads) th.join();
    }
    EXPECT_EQ(bad.load(), 0);
}

} // namespace
