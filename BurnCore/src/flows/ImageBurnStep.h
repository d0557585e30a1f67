#pragma once
// The image burn step: how every burn flow burns one image on a connected
// line. The shared record is prepared once (header and body) under the image
// lock; then a fresh download status, the burn trigger, a preamble pre-sync,
// the transfer in agent framing and the burn status query. Each flow runs
// one of the forms below; they differ in the identifier they send, the
// trigger, their texts and whether a failed transfer is marked again.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "FlowLine.h"

namespace BurnCore::Flows {

// Takes the image lock, generates the header and loads the body where the
// record has not had them yet, releases the lock (also when they throw).
// 0 or the failing code; logs nothing and touches no download status.
int PrepareImage(FlowLine& line, Image::ImageInfo& rec, const SharedDefs::ParaArgs& args);

// Pre-sync, transfer and burn status query of the by-type and external
// forms; every failure is logged and marked on the image. 0 after "TryDownload
// success".
int TransferAndCheck(FlowLine& line, const ImgPtr& rec, SharedDefs::ParaArgs& args);

// The by-type form: preparation, status, the header's identifier, the
// trigger chosen by the AP and CP classification (name is the flow's name in
// the error line of an image that is neither), then TransferAndCheck.
// args.burnaddr and args.imgid are set by the caller.
int BurnByType(FlowLine& line, const ImgPtr& rec, SharedDefs::ParaArgs& args, const char* name);

// The fixed-slot form of the main image sequence and the flash-specific
// lists: a fixed identifier (or the record's own), the plain trigger or the
// one naming the CP flash, a failed transfer only logged, "TryDownload
// finish" after it.
struct SlotForm {
    std::optional<std::uint32_t> imgid; // none: the record's own
    bool cpFlashTrigger = false;
    // On a bad burn status: log before marking the failure (else after).
    bool logBeforeFail = true;
};

// A fixed slot burned or skipped. Skipped: as SkipSlot. Burned: the slot's
// record in the fixed-slot form; a slot without one logs noRecordText with
// FileNotExistErr and answers that code.
int BurnOrSkipSlot(FlowLine& line, SharedDefs::ParaArgs& args, std::size_t slot, bool skip, const char* noRecordText,
                   const SlotForm& form);

// The skip form of a fixed slot: a skip line, a fresh status, marked
// skipped. A slot that holds no record (an image left unconfigured) is
// skipped all the same, with empty paths in its line and no status to mark.
void SkipSlot(FlowLine& line, std::size_t slot);

} // namespace BurnCore::Flows
