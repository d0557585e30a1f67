#pragma once
// Package runs with the stand-in extractor: a package manifest, the
// extractor's argument list, configured targets and a host's step controller.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SyncTest.h"
#include "TestSupport/PackageArgs.h"

namespace BundleTest {

class PackageFlow : public SyncFixture {
protected:
    PackageFlow() {
        TestSupport::UsePackageIn(args, dir, PKG_STANDIN);
        args.bl_biname = dir.Path("cfg/bl.bin");
        args.sys_biname = dir.Path("cfg/sys.bin");
        args.cp_sys_biname = dir.Path("cfg/cp.bin");
        args.blburnaddr = 0x800000;
        manifest["version"] = "110";
        manifest["images"] = Json::array({Image("BL", "bl.bin", 0x800000, "bootloader bytes"),
                                          Image("AP", "ap/sys.bin", 0x810000, "system bytes"),
                                          Image("CP", "cp.bin", 0x8800000, "cp bytes")});
    }
    static Json Image(const std::string& type, const std::string& file, int64_t addr, const std::string& data) {
        return Json{{"type", type}, {"file", file}, {"addr", addr}, {"data", data}};
    }
    void WritePackage() { dir.Write("fw.pkg", manifest.dump(1)); }
    int ExtractorCalls() const {
        const std::string calls = dir.Read("fw.pkg.calls");
        return static_cast<int>(std::count(calls.begin(), calls.end(), '\n'));
    }
    // A fresh step controller standing at the pre-extract step, as the host
    // leaves it after the product-selection steps.
    void NewRun() {
        ctl = std::make_shared<RebuildShared::PkgRgMdSynCtl>();
        ctl->SetCurStepVal(ctl->step_product_sel_gen);
        ctl->SetPrSelGenSuc();
        ctl->SetCurStepVal(ctl->step_product_sel_load);
        ctl->SetPrSelLoadSuc();
        ctl->SetCurStepVal(ctl->step_prextract);
        args.tRgMdSynCtl = ctl;
    }
    // Pre-extract, then post-extract.
    int DrawRun() {
        NewRun();
        if (const int ret = bw.Pkg2Img(args); ret != 0) return ret;
        ctl->SetCurPostExtStep();
        return bw.Pkg2Img(args);
    }

    // Product selection on, product "prod_a" selected and found; its
    // regeneration folder is regen/prod_a_images.
    void SelectProduct() { TestSupport::SelectProductA(args, dir); }
    std::string RegenDir() const { return dir.Path("regen/prod_a_images"); }
    // A new-format package for regeneration mode carrying product "prod_a",
    // with its product manager file and one more data image.
    void RegenPackage() {
        manifest["version"] = "111";
        manifest["pkgarg"] = Json{{"pkgmode", 1}, {"productname", "prod_a"}};
        manifest["images"].push_back(Image("MVRGDPRM", "mvr/prmgr.json", 0, "{\"product_sets\": []}"));
        manifest["images"].push_back(Image("MVRGDBASE", "mvr/base.ini", 0, "[config]"));
    }
    // A fresh step controller at the product-selection generation step.
    void NewSelRun() {
        ctl = std::make_shared<RebuildShared::PkgRgMdSynCtl>();
        ctl->SetCurStepVal(ctl->step_product_sel_gen);
        args.tRgMdSynCtl = ctl;
    }
    // The controller moved on to step, every step before it marked done by
    // the host or by the package command.
    void StandAt(int64_t step) {
        ctl->SetCurStepVal(step - 1);
        ctl->step_suc_bitmap = (int64_t{1} << (step - 1)) - 1;
        ctl->SetCurStepVal(step);
    }
    // An item handed to configuration regeneration; "" when absent.
    std::string Item(const std::string& section, const std::string& key) const {
        const auto items = ctl->pkg_rgcfginfo.GetSectionItems(section);
        const std::string* v = items ? items->Find(key) : nullptr;
        return v ? *v : "";
    }

    // Dates the extracted images and every copy of them now. A target more
    // than 5 seconds younger than its source is stale unless the extractor
    // ran in this run; a slow machine must not make a test's earlier copies so.
    void DateExtractionAndCopiesNow() {
        namespace fs = std::filesystem;
        const auto now = fs::file_time_type::clock::now();
        for (const std::string& folder : {args.pkg_extract_dir, dir.Path("cfg"), RegenDir()}) {
            if (!fs::is_directory(folder)) continue;
            for (const auto& e : fs::recursive_directory_iterator(folder))
                if (e.is_regular_file()) fs::last_write_time(e.path(), now);
        }
    }

    Json manifest = Json::object();
    std::shared_ptr<RebuildShared::PkgRgMdSynCtl> ctl;
};

} // namespace BundleTest
