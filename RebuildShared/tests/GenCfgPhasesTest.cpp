/*
 * Checks the generation-phase controls of PkgRgMdSynCtl: the readiness of both phases after
 * various call histories, the exact debug lines each call writes, and that the setters accept
 * calls in any order. Each case builds a fresh controller. A LogCapture sees only the lines
 * written after it is made, so history calls made earlier stay out of the compared log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RebuildShared/PkgRgMdSynCtl.h"
#include "TestSupport/Logging.h"

using Journal::Level;
using RebuildShared::PkgRgMdSynCtl;

namespace {

// The prefix the component logger puts before every captured line.
const std::string kPre = "[PkgRgCtl]    ";

std::vector<std::string> Lines(std::initializer_list<std::string> texts) {
    std::vector<std::string> out;
    for (const auto& t : texts) out.push_back(kPre + t);
    return out;
}

// The readiness of both phases after a history, and exactly what the
// post-extract check logs.
TEST(GenCfgPhases, ReadinessOfBothPhases) {
    // One call history, the readiness each phase check should return, and the exact debug lines of
    // the post-extract check. An empty list means that check returned before logging.
    struct Case {
        const char* name;
        std::function<void(PkgRgMdSynCtl&)> history;
        int prSelReady;
        int postReady;
        std::vector<std::string> postLog;
    };
    // Post-check lines show the source, masked and finished bits. "1 0 0" means the mask removed
    // the single required bit, leaving 0 to match, so the phase is ready; "1 1 0" means product
    // selection is required but unfinished.
    const Case cases[] = {
        {"fresh", [](PkgRgMdSynCtl&) {}, 1, 0, {}},
        {"masked, fresh", [](PkgRgMdSynCtl& c) { c.SetPrSelGenCfgMasked(); }, 1, 1,
         Lines({"ChkRdyForPostGenCfg 1 0 0"})},
        {"product selection started", [](PkgRgMdSynCtl& c) { c.SetPrSelGenCfgPhase(); }, 0, 0,
         Lines({"ChkRdyForPostGenCfg 1 1 0"})},
        {"product selection finished",
         [](PkgRgMdSynCtl& c) {
             c.SetPrSelGenCfgPhase();
             c.FinPrSelGenCfgPhase();
         },
         0, 1, Lines({"ChkRdyForPostGenCfg 1 1 1"})},
        {"masked after it started",
         [](PkgRgMdSynCtl& c) {
             c.SetPrSelGenCfgPhase();
             c.SetPrSelGenCfgMasked();
         },
         0, 0, Lines({"ChkRdyForPostGenCfg prod_sel_gen_cfg_phase masked, cur_gen_cfg_phase 1 not valid"})},
        {"mask cleared once the phase finished",
         [](PkgRgMdSynCtl& c) {
             c.SetPrSelGenCfgPhase();
             c.SetPrSelGenCfgMasked();
             c.FinPrSelGenCfgPhase();
             c.ClrPrSelGenCfgMask();
         },
         0, 1, Lines({"ChkRdyForPostGenCfg 1 1 1"})},
        {"post-extract in progress",
         [](PkgRgMdSynCtl& c) {
             c.SetPrSelGenCfgPhase();
             c.FinPrSelGenCfgPhase();
             c.SetPostGenCfgPhase();
         },
         0, 0, {}},
        {"post-extract in progress, masked",
         [](PkgRgMdSynCtl& c) {
             c.SetPrSelGenCfgMasked();
             c.SetPostGenCfgPhase();
         },
         0, 0, Lines({"ChkRdyForPostGenCfg prod_sel_gen_cfg_phase masked, cur_gen_cfg_phase 2 not valid"})},
        {"both finished",
         [](PkgRgMdSynCtl& c) {
             c.SetPrSelGenCfgPhase();
             c.FinPrSelGenCfgPhase();
             c.SetPostGenCfgPhase();
             c.FinPostGenCfgPhase();
         },
         0, 0, {}},
    };
    // A fresh controller per case keeps one history from leaking into the next.
    for (const Case& k : cases) {
        PkgRgMdSynCtl c;
        k.history(c);
        EXPECT_EQ(c.ChkRdyForPrSelGenCfg(), k.prSelReady) << k.name;
        // Made after the history and after the product-selection check, so only the post-extract
        // check's lines are compared.
        TestSupport::LogCapture log;
        EXPECT_EQ(c.ChkRdyForPostGenCfg(), k.postReady) << k.name;
        EXPECT_EQ(log.At(Level::Debug), k.postLog) << k.name;
    }
}

TEST(GenCfgPhases, MaskingAndPhaseChangesLogTheirValues) {
    PkgRgMdSynCtl c;
    TestSupport::LogCapture log;
    c.ClrPrSelGenCfgMask(); // not masked: nothing happens
    EXPECT_EQ(c.gen_cfg_phase_mask_bitmap, 0);
    c.SetPrSelGenCfgMasked();
    // The second call logs "1 1", showing the bit is set again rather than toggled.
    c.SetPrSelGenCfgMasked();
    EXPECT_EQ(c.ChkPrSelGenCfgMasked(), 1);
    EXPECT_EQ(c.gen_cfg_phase_mask_bitmap, 1);
    c.SetPrSelGenCfgPhase();
    c.FinPrSelGenCfgPhase();
    c.FinPrSelGenCfgPhase();
    // ChkPrSelGenCfgPhase writes no debug line; the expected list has none for it.
    EXPECT_EQ(c.ChkPrSelGenCfgPhase(), 1);
    EXPECT_EQ(c.ChkPostGenCfgPhase(), 0);
    c.SetPostGenCfgPhase();
    c.FinPostGenCfgPhase();
    EXPECT_EQ(c.ChkPostGenCfgPhase(), 1);
    EXPECT_EQ(c.ChkPrSelGenCfgPhase(), 0);
    c.ClrPrSelGenCfgMask();
    EXPECT_EQ(c.ChkPrSelGenCfgMskInternal(), 0);
    // "phase bit1" carries the phase number 1, and "FinPostGenCfgPhase 3" shows both finish bits
    // set.
    EXPECT_EQ(log.At(Level::Debug), Lines({
                                        "SetPrSelGenCfgMasked  0 1",
                                        "SetPrSelGenCfgMasked  1 1",
                                        "ChkPrSelGenCfgMasked  mskbit 1 phase bit1",
                                        "SetPrSelGenCfgPhase 1",
                                        "FinPrSelGenCfgPhase 1",
                                        "FinPrSelGenCfgPhase 1",
                                        "ChkPostGenCfgPhase 1",
                                        "SetPostGenCfgPhase 2",
                                        "FinPostGenCfgPhase 3",
                                        "ChkPostGenCfgPhase 2",
                                    }));
}

// Masking product selection never sets its finish bit, so only the post-extract bit 2 is present.
TEST(GenCfgPhases, FinishingPostExtractAfterAMaskedProductSelectionLeavesOnlyItsBit) {
    PkgRgMdSynCtl c;
    c.SetPrSelGenCfgMasked();
    c.SetPostGenCfgPhase();
    c.FinPostGenCfgPhase();
    EXPECT_EQ(c.gen_cfg_phase_finish_bitmap, 2);
}

// Neither phase setter checks readiness, and the flag setters store whatever value they are given.
TEST(GenCfgPhases, NoOperationRefusesAPhaseOrAFlagValue) {
    PkgRgMdSynCtl c;
    c.SetPrSelGenCfgPhase();
    c.SetPostGenCfgPhase(); // product selection unfinished
    EXPECT_EQ(c.ChkPostGenCfgPhase(), 1);
    c.SetCargSyncMode(5);
    EXPECT_EQ(c.GetCargSyncMode(), 5);
    c.SetDrMdRollCondHit(1);
    c.SetPrSelCfgUpdFlag(1);
    c.SetRegenCfgUpdFlag(1);
    EXPECT_EQ(c.GetDrMdRollCondHit(), 1);
    EXPECT_EQ(c.GetPrSelCfgUpdFlag(), 1);
    EXPECT_EQ(c.GetRegenCfgUpdFlag(), 1);
}

} // namespace
