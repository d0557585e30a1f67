#include "BurnPreCheck.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AgentHeadSizes.h"
#include "Flows.h"
#include "ImageClass.h"
#include "PreCheckLines.h"
#include "Image/ImageConsts.h"
#include "Image/ImageHead.h"
#include "setup/FlashSpecImages.h"
#include "setup/UnconfiguredImage.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/FlashLayout.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/StrFormat.h"
#include "SetupArgs/AbsentKey.h"
#include "SetupArgs/PathRules.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

// The flash window an image is checked against; None: no window (the agent,
// an external storage).
enum class Window { None, Ap, Cp };

constexpr const char* kStep = "image check";

int Refuse(FlowLine& line, int code, const std::string& why, const std::string& hint = "") {
    return RefuseUnsent(line, kStep, code, why, hint);
}

int RefuseSize(FlowLine& line, const std::string& why) { return RefuseWrongSize(line, kStep, why); }

// Image files named in config.ini are looked up from its folder; the agent
// from the tool folder when the load took it from there (its default, or
// tool_basedir). The folder is the one the load joined the name to, so a
// name with "../" or in a configuration of a subfolder is told as it was.
SharedDefs::PathLookup LookupOf(bool fromToolFolder) { return SetupArgs::ConfiguredFileLookup(fromToolFolder); }

int RefuseFile(FlowLine& line, const std::string& what, const std::string& path,
               const SharedDefs::InputFileError& e, bool fromToolFolder = false) {
    return RefuseInputFile(line, kStep, what, path, e, LookupOf(fromToolFolder));
}

using HeadPtr = Image::ImageInfo::HeadPtr;

// A pre-made head file as the burn will take it: read whole through the
// input reader (a regular file of bounded size), long enough for the header
// and the patch package it announces, and announcing the body's size (the
// board takes the body as complete at that size).
int ReadHeadFile(FlowLine& line, const std::string& type, const std::string& head, std::uint64_t bodySize,
                 HeadPtr& out) {
    SharedDefs::Bytes bytes;
    try {
        bytes = SharedDefs::ReadInputFile(head, SharedDefs::kSmallFileCap);
    } catch (const SharedDefs::InputFileError& e) {
        return RefuseFile(line, type + " head file", head, e);
    }
    if (bytes.size() < Image::ImageHead::HeadSize)
        return RefuseSize(line, StrFormat("%s head file %s: %zu bytes, shorter than a header", type.c_str(),
                                          head.c_str(), bytes.size()));
    if (const std::size_t need = Image::ImageHead::BytesNeeded(bytes); bytes.size() < need)
        return RefuseSize(line, StrFormat("%s head file %s: %zu bytes, shorter than the header and the patch "
                                          "package it announces (%zu bytes)",
                                          type.c_str(), head.c_str(), bytes.size(), need));
    auto h = std::make_shared<Image::ImageHead>();
    h->from_bytes(bytes);
    if (h->imgbody.imagesize != bodySize)
        return RefuseSize(line, StrFormat("%s head file %s announces a body of %u bytes, the image file holds %llu",
                                          type.c_str(), head.c_str(), static_cast<unsigned>(h->imgbody.imagesize),
                                          static_cast<unsigned long long>(bodySize)));
    out = std::move(h);
    return 0;
}

// The burn takes rec's header from a pre-made head file, not from the
// configuration.

// The files the burn will read for rec, the body's size and, for a
// pre-made head, the header the burn will send: the one taken from the file
// already, else the file read now. A record whose bytes are loaded already
// is sent from memory and read no more. bodyFromToolFolder: the load looked
// the body up from the tool folder.
int CheckFiles(FlowLine& line, const std::string& type, const Image::ImageInfo& rec, bool bodyFromToolFolder,
               const ParaArgs& args, std::uint64_t& bodySize, HeadPtr& premade) {
    if (rec.GetLoadImgFlag() == 1) {
        const auto loaded = rec.GetLoaded();
        bodySize = loaded.data ? loaded.data->size() - loaded.hdlen : 0;
        if (rec.HeadFromFile()) premade = loaded.head;
        return 0;
    }
    const std::string body = rec.GetBodyPath();
    if (body.empty()) {
        const std::string skip = "or leave it out with its skip key at 1 (blloadskip, sysloadskip, cp_sysloadskip)";
        const auto absent = SetupArgs::DescribeAbsentImageFile(args.cur_conf_parsed.get(), type);
        if (!absent)
            return Refuse(line, SharedDefs::FileNotExistErr, type + " image: no file is configured",
                          "give its path in config.ini, " + skip);
        return Refuse(line, SharedDefs::FileNotExistErr, type + " image: no file is configured: " + absent->text,
                      absent->hint + ", " + skip);
    }
    try {
        bodySize = SharedDefs::OpenInputFile(body).size;
    } catch (const SharedDefs::InputFileError& e) {
        return RefuseFile(line, type + " image", body, e, bodyFromToolFolder);
    }
    // The board takes no image without a body; an empty one would fail only
    // after the images before it were written.
    if (bodySize == 0) return RefuseSize(line, type + " image " + body + " is empty");
    if (bodySize > std::numeric_limits<std::uint32_t>::max())
        return RefuseSize(line, StrFormat("%s image %s: %llu bytes, more than an image header can announce",
                                          type.c_str(), body.c_str(), static_cast<unsigned long long>(bodySize)));
    if (!rec.HeadFromFile()) return 0;
    if (rec.GetGenImgHdFlag() == 1) {
        premade = rec.GetImghd();
        return 0;
    }
    return ReadHeadFile(line, type, rec.GetHeadPath(), bodySize, premade);
}

using SharedDefs::FlashWindow;

std::string Hex(std::uint64_t v) { return StrFormat("0x%llx", static_cast<unsigned long long>(v)); }

// Where a flash image lands: the body's bytes from its burn address on. The
// board burns the body at the burn address its header carries, so a
// pre-made head's address is the one that counts; the header itself only
// travels with the transfer.
struct Placement {
    std::string type;
    std::uint32_t addr = 0;
    std::uint64_t size = 0;
    std::string headFile; // the pre-made head the address comes from; empty: burnaddr
    std::string flash; // the flash whose window holds addr, once checked

    std::uint64_t End() const { return std::uint64_t{addr} + size; }
    // Where the address comes from, for the lines that name it.
    std::string Origin() const {
        return headFile.empty() ? "section[" + type + "] option[burnaddr]" : "head file " + headFile;
    }
};

// What to do about an image that starts in a window and runs past its end:
// an address that leaves room for it, or, for one larger than the window,
// the flash size.
std::string PastEndHint(const std::string& type, bool fromHead, const FlashWindow& w, std::uint64_t size) {
    const std::string sizeKey = std::string(w.name) == "AP" ? "ap_flash_size" : "cp_flash_size";
    if (size > w.end - w.base)
        return StrFormat("the image is larger than the whole %s flash window: check that [%s] names the right file, "
                         "and %s under [storage_cfg]",
                         w.name, type.c_str(), sizeKey.c_str());
    const std::string range = Hex(w.base) + " to " + Hex(w.end - size);
    return (fromHead ? "make the head file of [" + type + "] for an address from " + range
                     : "give [" + type + "] a burnaddr from " + range) +
           ", so that the image ends inside the window, or check " + sizeKey + " under [storage_cfg]";
}

// The image's range against the flash windows. The board writes an image
// into the flash whose window holds its burn address and anywhere else into
// its RAM, where nothing survives a reset: an address outside every window
// is refused, naming where it comes from (the section and key, a missing
// burnaddr reading as 0 with the key that stands in its place, or the
// pre-made head file). One that starts in a window and runs past its end
// cannot be written whole: refused. One wholly inside the other flash's
// window is only warned about: it is burned there.
int CheckWindow(FlowLine& line, Placement& place, Window window, const ParaArgs& args) {
    const SharedDefs::FlashLayoutValues layout = SharedDefs::CurrentFlashLayout();
    const FlashWindow ap = SharedDefs::ApWindow(layout), cp = SharedDefs::CpWindow(layout);
    const FlashWindow& own = window == Window::Cp ? cp : ap;
    const FlashWindow* holder = ap.Holds(place.addr) ? &ap : cp.Holds(place.addr) ? &cp : nullptr;
    const auto span = [](const FlashWindow& w) {
        return StrFormat("%s flash window %s-%s", w.name, Hex(w.base).c_str(), Hex(w.end).c_str());
    };
    const std::string& type = place.type;
    const bool fromHead = !place.headFile.empty();
    if (!holder) {
        // A board without CP flash has an empty CP window.
        const std::string windows = cp.Empty() ? span(ap) : span(ap) + ", " + span(cp);
        const bool notGiven = !fromHead && place.addr == 0;
        const auto near = notGiven ? SetupArgs::NearKeyStanding(args.cur_conf_parsed.get(), type, "burnaddr")
                                   : std::nullopt;
        const std::string why =
            StrFormat("%s image: burn address 0x%x (%s%s%s) lies outside every flash window (%s): the image would "
                      "not be burned into flash",
                      type.c_str(), static_cast<unsigned>(place.addr), place.Origin().c_str(),
                      notGiven ? ", 0 when not given" : "", near ? ("; " + near->text).c_str() : "", windows.c_str());
        if (near) return Refuse(line, SharedDefs::ParameterError, why, near->hint);
        return Refuse(line, SharedDefs::ParameterError, why,
                      fromHead ? "give [" + type + "] a burnaddr inside the flash window of its storage and make "
                                 "the head file again with genimghd " + type
                               : "give [" + type + "] a burnaddr inside the flash window of its storage");
    }
    const std::string origin = fromHead ? " (" + place.Origin() + ")" : "";
    const auto where = [&](const char* relation, const FlashWindow& w) {
        return StrFormat("%s image at burn address 0x%x%s, %llu bytes, %s the %s", type.c_str(),
                         static_cast<unsigned>(place.addr), origin.c_str(), static_cast<unsigned long long>(place.size),
                         relation, span(w).c_str());
    };
    if (place.End() > holder->end)
        return Refuse(line, SharedDefs::ParameterError, where("runs past the end of", *holder),
                      PastEndHint(type, fromHead, *holder, place.size));
    if (holder != &own)
        line.Log().logWarn(where("lies in", *holder) + ", not in the " + own.name + " flash it is listed for");
    place.flash = holder->name;
    return 0;
}

// The address the board will burn a pre-made head's image to is the head's:
// a burnaddr that names another is refused, the operator asked for one
// address and the board would burn to another. A section without burnaddr
// (0) takes the head's.
int CheckHeadAddress(FlowLine& line, const Placement& place, std::uint32_t configured) {
    if (configured == 0 || configured == place.addr) return 0;
    const std::string& type = place.type;
    return Refuse(line, SharedDefs::ParameterError,
                  StrFormat("%s image: head file %s carries burn address 0x%x, section[%s] option[burnaddr] gives "
                            "0x%x: the board burns where the head says",
                            type.c_str(), place.headFile.c_str(), static_cast<unsigned>(place.addr), type.c_str(),
                            static_cast<unsigned>(configured)),
                  StrFormat("give [%s] burnaddr = 0x%x or none, or a head file made for 0x%x", type.c_str(),
                            static_cast<unsigned>(place.addr), static_cast<unsigned>(configured)));
}

// The key files the header generation will read when the image is burned
// as signedAs (none: an image whose header is never signed, the agent's).
int CheckKeys(FlowLine& line, const std::string& type, const Image::ImageInfo& rec,
              std::optional<std::uint32_t> signedAs, const ParaArgs& args) {
    if (!signedAs) return 0;
    int ret = 0;
    // What the key check notes is its own.
    SharedDefs::TakeFileCause();
    SharedDefs::TakeConfigRefusal();
    try {
        ret = rec.CheckHeadKeys(args, *signedAs);
    } catch (const std::invalid_argument& e) {
        return Refuse(line, SharedDefs::ParameterError, type + " image: its header cannot be signed: " + e.what());
    }
    if (ret == 0) return 0;
    // The key check noted which file it refused and the [security] key that
    // names it: the closing line says so, not only that a file is missing.
    const std::string why = type + " image: its header cannot be signed with the configured key files";
    const SharedDefs::ConfigRefusal noted = SharedDefs::TakeConfigRefusal();
    if (!noted.text.empty() && noted.code == ret) return Refuse(line, ret, type + " image: " + noted.text, noted.hint);
    const SharedDefs::FileCauseNote file = SharedDefs::TakeFileCause();
    if (file.kind != SharedDefs::FileCause::None)
        return RefuseFile(line, kStep, ret, file.kind, file.text, why + ": " + file.text, LookupOf(false));
    return Refuse(line, ret, why);
}

// What the burn refuses in a pre-made head when it loads the image (its body
// against the header, a second bootloader's head address), found now,
// before the first image is burned. An image loaded already was verified.
int CheckPremade(FlowLine& line, const std::string& type, const Image::ImageInfo& rec, const Image::ImageHead& head,
                 const ParaArgs& args) {
    if (rec.GetLoadImgFlag() == 1) return 0;
    const int ret = rec.CheckPremadeHead(args, head);
    if (ret == 0) return 0;
    // A check that noted its cause and what to do about it ends the command
    // with them.
    const SharedDefs::ConfigRefusal noted = SharedDefs::TakeConfigRefusal();
    if (!noted.text.empty() && noted.code == ret) return Refuse(line, ret, noted.text, noted.hint);
    return Refuse(line, ret,
                  StrFormat("%s image: %s does not pass the check of its head file %s (0x%x, the lines above say "
                            "why)",
                            type.c_str(), rec.GetBodyPath().c_str(), rec.GetHeadPath().c_str(),
                            static_cast<unsigned>(ret)));
}

// The head file the burn writes beside the body (genhead = 1) goes through
// the output door when it is made, after the connect: a file of the run
// there (another image's body, a key, the configuration) is refused now,
// with nothing sent. The agent's header is never written to a file.
int CheckHeadOutput(FlowLine& line, const std::string& type, const Image::ImageInfo& rec, const ParaArgs& args) {
    if (type == "agentboot") return 0;
    const std::string head = rec.HeadFileTheBurnWrites(args);
    if (head.empty()) return 0;
    const std::string refusal =
        SharedDefs::OutputRefusal({head, SharedDefs::OutputRole::BurnHead, rec.GetImgType(), &args, {}});
    if (refusal.empty()) return 0;
    return RefuseFile(line, kStep, SharedDefs::ParameterError, SharedDefs::FileCause::NamesAnInput, refusal,
                      refusal);
}

// The checks of one image; place receives where a flash image lands.
int CheckImage(FlowLine& line, const std::string& type, const ImgPtr& rec, Window window,
               std::optional<std::uint32_t> signedAs, const ParaArgs& args, Placement& place) {
    if (!rec) return Refuse(line, SharedDefs::FileNotExistErr, type + " image: none is configured");
    HeadPtr premade;
    place = Placement{type, rec->GetBurnAddr(), 0, "", ""};
    const bool bodyFromToolFolder = type == "agentboot" && args.ag_from_tool_folder == 1;
    if (const int ret = CheckFiles(line, type, *rec, bodyFromToolFolder, args, place.size, premade)) return ret;
    if (const int ret = CheckHeadOutput(line, type, *rec, args)) return ret;
    if (window != Window::None) {
        if (premade) {
            place.addr = premade->imgbody.burnaddr;
            place.headFile = rec->GetHeadPath();
        }
        if (const int ret = CheckWindow(line, place, window, args)) return ret;
        if (premade) {
            if (const int ret = CheckHeadAddress(line, place, rec->GetBurnAddr())) return ret;
        }
    }
    if (const int ret = CheckKeys(line, type, *rec, signedAs, args)) return ret;
    if (window != Window::None && premade) return CheckPremade(line, type, *rec, *premade, args);
    return 0;
}

int CheckImage(FlowLine& line, const std::string& type, const ImgPtr& rec, Window window,
               std::optional<std::uint32_t> signedAs, const ParaArgs& args) {
    Placement place;
    return CheckImage(line, type, rec, window, signedAs, args, place);
}

// The images of one burn land on the flashes one after the other: two whose
// ranges meet on one flash would leave the later one over the earlier.
int CheckOverlaps(FlowLine& line, const std::vector<Placement>& placed) {
    for (std::size_t i = 0; i < placed.size(); ++i) {
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const Placement& a = placed[i];
            const Placement& b = placed[j];
            if (a.flash != b.flash || a.addr >= b.End() || b.addr >= a.End()) continue;
            const auto range = [](const Placement& p) {
                return StrFormat("%s image at %s-%s (%s)", p.type.c_str(), Hex(p.addr).c_str(), Hex(p.End()).c_str(),
                                 p.Origin().c_str());
            };
            return Refuse(line, SharedDefs::ParameterError,
                          range(a) + " and " + range(b) + " overlap in the " + a.flash +
                              " flash: the image burned later would overwrite the other",
                          "give [" + a.type + "] and [" + b.type +
                              "] burn addresses whose ranges (burn address plus image size) do not overlap");
        }
    }
    return 0;
}

// The same checks as the flash-specific lists' own at the end of the burn.
int CheckLists(FlowLine& line, const ParaArgs& args) {
    if (const std::string* twice = FlashSpecTwice(args))
        return Refuse(line, SharedDefs::ParameterError,
                      "\"" + *twice + "\" stands in both ap_flash_spec_images and cp_flash_spec_images");
    if (args.cp_sysskip != 0) return 0;
    if (!CpSystemListed(args))
        return Refuse(line, SharedDefs::ParameterError,
                      "cp_system is to be burned but stands in neither ap_flash_spec_images nor cp_flash_spec_images");
    if (CpSystemRoute(args) == CpSystemFlash::None)
        return Refuse(line, SharedDefs::ParameterError,
                      "cp_system is to be burned but goes to no flash: it stands twice in one of "
                      "ap_flash_spec_images and cp_flash_spec_images, or in cp_flash_spec_images while "
                      "opt_storage_list has no cp_flash");
    return 0;
}

// The flash (or none) a single image goes to, or a refusal naming what is
// missing: a storage that is neither flash nor external, or no flash at all.
int SingleImageWindow(FlowLine& line, const ParaArgs& args, const Image::ImageInfo& rec, Window& window) {
    const std::string& type = args.imgtype;
    const std::string stor = rec.GetOptStorTypeStr();
    window = Window::None;
    if (ChkExtStorLocatedImg(line, args).second == 1) return 0;
    if (!stor.empty() && stor != SharedDefs::StorTpStrAp && stor != SharedDefs::StorTpStrCp)
        return Refuse(line, SharedDefs::UnknownExtStorError,
                      type + " image: storage \"" + stor + "\" is neither a flash nor an external storage of ext_stor_info");
    if (IsLegalCPImage(line, args) == 1) {
        window = Window::Cp;
    } else if (IsLegalAPImage(line, args) == 1) {
        window = Window::Ap;
    } else {
        return Refuse(line, SharedDefs::UnknownImageError,
                      type + " image goes to no flash of the board (opt_storage_list, ap_flash_spec_images, "
                             "cp_flash_spec_images, its storage \"" + stor + "\")");
    }
    return 0;
}

// The agent the connect sends, and the header it makes for it (secureConfig:
// the connect runs the secure configuration).
int CheckAgent(FlowLine& line, const ParaArgs& args, bool secureConfig) {
    // A command that skips the connect sends no agent.
    if (args.skipconnect == 0) {
        if (const int ret =
                CheckImage(line, "agentboot", line.GetImgInfoByIdx(imgidx_ag), Window::None, std::nullopt, args))
            return ret;
    }
    return PreCheckAgentHeadSizes(line, args, secureConfig);
}

} // namespace

int PreCheckAgent(FlowLine& line, const ParaArgs& args) { return CheckAgent(line, args, false); }

int PreCheckConnect(FlowLine& line, const ParaArgs& args) { return PreCheckAgentHeadSizes(line, args, true); }

int PreCheckBurn(FlowLine& line, const ParaArgs& args) {
    if (const int ret = CheckLists(line, args)) return ret;
    if (const int ret = CheckAgent(line, args, true)) return ret;
    // The identifiers the burn gives each image's header: fixed ones, the
    // second bootloader its record's own.
    const ImgPtr bl2 = line.GetImgInfoByIdx(imgidx_bl_2);
    struct Slot {
        const char* type;
        std::size_t slot;
        bool burned;
        Window window;
        std::optional<std::uint32_t> signedAs;
    };
    const Slot slots[] = {
        {"bootloader", imgidx_bl, args.blskip == 0, Window::Ap, Image::OBMIDENTIFIER},
        {"bootld2", imgidx_bl_2, args.bootloader2_support == 1 && args.bl2skip == 0, Window::Ap,
         bl2 ? std::optional(bl2->GetImgId()) : std::nullopt},
        {"system", imgidx_sys, args.sysskip == 0, Window::Ap, Image::DKBIDENTIFIER},
        {"cp_system", imgidx_cp_sys, args.cp_sysskip == 0,
         CpSystemRoute(args) == CpSystemFlash::Cp ? Window::Cp : Window::Ap, Image::CPBIDENTIFIER},
    };
    std::vector<Placement> placed;
    for (const auto& s : slots) {
        if (!s.burned) continue;
        Placement place;
        if (const int ret = CheckImage(line, s.type, line.GetImgInfoByIdx(s.slot), s.window, s.signedAs, args, place))
            return ret;
        placed.push_back(std::move(place));
    }
    return CheckOverlaps(line, placed);
}

int PreCheckBurnOne(FlowLine& line, const ParaArgs& args) {
    if (const int ret = CheckAgent(line, args, true)) return ret;
    const std::string& type = args.imgtype;
    const ImgPtr rec = line.GetGLImgInfoByType(type);
    if (!rec) {
        const auto lookup = [&](const std::string& name) { return line.GetGLImgInfoByType(name); };
        const SetupArgs::AbsentKey why = UnconfiguredImage(args, type, ImageTypes(lookup, args));
        return Refuse(line, SharedDefs::UnknownImageError, why.text, why.hint);
    }
    Window window = Window::None;
    // A file chosen by chip id is known only once the chip has answered; its
    // burn address and size are known now.
    if (rec->ChkFlxChocInfoOnNoRaise() == 1) {
        if (const int ret = SingleImageWindow(line, args, *rec, window)) return ret;
        if (window == Window::None) return 0;
        Placement place{type, rec->GetBurnAddr(), rec->GetFlxChocUniDataSz(), "", ""};
        return CheckWindow(line, place, window, args);
    }
    if (const int ret = SingleImageWindow(line, args, *rec, window)) return ret;
    // The agent has no burn address of its own to check, and its header is
    // made by the agent download, unsigned.
    if (type == "agentboot") return CheckImage(line, type, rec, Window::None, std::nullopt, args);
    return CheckImage(line, type, rec, window, rec->GetImgId(), args);
}

} // namespace BurnCore::Flows
