/*
 * Builds the image set from a parameter record and installs it in ToolState. BuildImageLists fills
 * the main list in order: agentboot, bootloader, system, the CP system slot from the
 * flash-specific step, then bootld2 in its fixed slot. It then fills the flex and package flex
 * lists from the configuration service's sections. Each record is made by pointing args' carrier
 * fields at its files and letting InitInfo read them. InitLoadImgInfo builds on a copy of the
 * installed set and installs the result, while AddImgInfo appends one record under the global
 * lock.
 */
#include "setup/ImageSet.h"

#include "setup/FlashSpecImages.h"
#include "setup/LoadStep.h"
#include "setup/ToolState.h"
#include "setup/Utilities.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

namespace {

// Points args' carrier fields at one entry's files; InitInfo reads them.
void SetCarrier(SharedDefs::ParaArgs& args, std::string sign_rawhd, std::string headpath, std::string bodypath) {
    args.sign_rawhd = std::move(sign_rawhd);
    args.headpath = std::move(headpath);
    args.bodypath = std::move(bodypath);
}

// InitInfo reads the carrier fields, so SetCarrier must run before each call.
ImgPtr NewRecord(const SharedDefs::ParaArgs& args, const std::string& imgtype) {
    auto rec = std::make_shared<Image::ImageInfo>();
    rec->InitInfo(args, imgtype);
    return rec;
}

// A flex or package flex image with a fixed body file.
ImgPtr FixedFileRecord(SharedDefs::ParaArgs& args, const FlexSection& section) {
    // The head and raw head are cleared so that values left by the previous record do not carry
    // over.
    SetCarrier(args, "", "", section.filepath);
    auto rec = NewRecord(args, section.flexname);
    rec->SetBindType(section.bindtype);
    rec->SetBurnAddr(section.burnaddr);
    if (section.opt_storage_type_str) rec->SetOptStorTypeStr(*section.opt_storage_type_str);
    return rec;
}

// Agentboot gets no bind type or burn address, while bootloader and system get both. The three
// fill the entries in front of the CP system slot.
void BuildMainStart(SharedDefs::ParaArgs& args, ImgList& main) {
    SetCarrier(args, "", args.aghead_biname, args.ag_biname);
    main.push_back(NewRecord(args, "agentboot"));

    SetCarrier(args, args.bl_sign_rawhd_biname, args.blhead_biname, args.bl_biname);
    auto bl = NewRecord(args, "bootloader");
    bl->SetBindType("bootloader");
    bl->SetBurnAddr(BurnAddrWord(args.blburnaddr));
    main.push_back(std::move(bl));

    SetCarrier(args, args.sys_sign_rawhd_biname, args.syshead_biname, args.sys_biname);
    auto sys = NewRecord(args, "system");
    sys->SetBindType("system");
    sys->SetBurnAddr(BurnAddrWord(args.sysburnaddr));
    main.push_back(std::move(sys));
}

// The bootld2 slot always holds a record; without support it is a record with no files and no bind
// type, only the burn address. resize(imgidx_bl_2) trims or pads the list so the record lands in
// its fixed slot.
void AddBootld2(SharedDefs::ParaArgs& args, ImgList& main) {
    ImgPtr bl2;
    if (args.bootloader2_support == 1) {
        SetCarrier(args, "", args.bl2head_biname, args.bl2_biname);
        bl2 = NewRecord(args, "bootld2");
        bl2->SetBindType("bootld2");
        bl2->SetBurnAddr(BurnAddrWord(args.bl2burnaddr));
        bl2->SetBl2HdAddrChkFlag(static_cast<int>(args.bl2_headaddr_check_flag));
        Log().log("InitLoadImgInfo add bootloader2");
    } else {
        SetCarrier(args, "", "", "");
        bl2 = NewRecord(args, "bootld2");
        bl2->SetBurnAddr(BurnAddrWord(args.bl2burnaddr));
        Log().log("InitLoadImgInfo add empty bootloader2");
    }
    main.resize(imgidx_bl_2);
    main.push_back(std::move(bl2));
}

} // namespace

int BuildImageLists(SharedDefs::ParaArgs& args, ImageLists& lists) {
    lists.imglist = {};
    BuildMainStart(args, lists.imglist);
    // On a refusal, bootld2 and both flex lists are not rebuilt and keep what lists held.
    const int rc = InitLdFlhSpecImgInfo(args, lists.imglist);
    if (rc != 0) {
        Log().logError("InitLoadImgInfo fail for FlhSpecImg");
        return rc;
    }
    AddBootld2(args, lists.imglist);

    auto config = ToolState::Instance().Config();
    lists.fleximglist = {};
    for (const auto& section : config->FlexSections(args)) {
        // A chip-id choice record is made from the section's choice rather than from the carrier
        // fields, and is added without a validity test.
        if (section.choose_path_by_chipid == 1) {
            auto rec = std::make_shared<Image::ImageInfo>();
            rec->InitFlxInfoByChoice(section.choice);
            lists.fleximglist.push_back(rec);
            Log().log(SharedDefs::StrFormat("InitLoadImgInfo:fleximglist.append(%s), choose_path_by_chipid 1",
                                            rec->GetImgType().c_str()));
        } else if (section.valid) {
            lists.fleximglist.push_back(FixedFileRecord(args, section));
        }
    }

    lists.pkgflximglist = {};
    for (const auto& section : config->PkgFlxSections(args)) {
        // Sections that fail their own test are dropped.
        if (!section.valid) continue;
        auto rec = FixedFileRecord(args, section);
        lists.pkgflximglist.push_back(rec);
        Log().logDebug(SharedDefs::StrFormat("InitLoadImgInfo:pkgflximglist.append(%s)", rec->GetImgType().c_str()));
    }
    return 0;
}

int InitLoadImgInfo(SharedDefs::ParaArgs& args) {
    auto& state = ToolState::Instance();
    // Starting from a copy of the installed set means the parts the build does not reach keep
    // their installed contents. For example, when the flash step refuses, the new main list is
    // installed with the old flex lists.
    auto lists = std::make_shared<ImageLists>(*state.Images());
    try {
        const int rc = BuildImageLists(args, *lists);
        state.InstallImages(lists);
        return rc;
    } catch (...) {
        state.InstallImages(lists);
        throw;
    }
}

// The added record goes to the end of the main list, after the bootld2 slot. added is taken before
// imginfo is moved from, and the install is handed to NoteAddedImage as a callback.
void AddImgInfo(ImgPtr imginfo) {
    auto& state = ToolState::Instance();
    // Serialised against builds and hand-overs, which install under this lock.
    std::lock_guard lk(state.GlobalLock());
    auto lists = std::make_shared<ImageLists>(*state.Images());
    const Image::ImageInfo* added = imginfo.get();
    lists->imglist.push_back(std::move(imginfo));
    // Its files are the run's inputs from here on, as a load's are.
    NoteAddedImage(added, [&] { state.InstallImages(lists); });
}

// Records are collected in order: main, flex, then package flex; null slots are skipped.
std::vector<SharedDefs::RunInput> ImageRunInputs(const ImageLists& lists) {
    std::vector<SharedDefs::RunInput> inputs;
    for (const ImgList* list : {&lists.imglist, &lists.fleximglist, &lists.pkgflximglist})
        for (const ImgPtr& img : *list)
            if (img)
                for (SharedDefs::RunInput& input : img->RunInputs()) inputs.push_back(std::move(input));
    return inputs;
}

} // namespace BurnCore
