/*
 * Classifies args.imgtype for the burn trigger. IsLegalCPImage answers 1 only when CP-flash
 * storage is supported and the type is either the CP system image listed once in
 * cp_flash_spec_images or a flex or pkgflx type whose record is marked for CP. IsLegalAPImage
 * answers 1 for any non-empty type, except the CP system image when it is not listed once in
 * ap_flash_spec_images, or a flex type whose record is missing or not marked for AP.
 */
#include "ImageClass.h"

#include "../FlashSpecImages.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/StrFormat.h"
#include "StoreKinds/StorKinds.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

// The text must be strictly longer than the prefix, so "pkgflx" alone is false and "pkgflx1" is
// true.
bool HasPrefixBeyond(const std::string& text, const std::string& prefix) {
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

bool IsFlexType(const std::string& imgtype) { return HasPrefixBeyond(imgtype, "flexfile"); }
bool IsPkgFlexType(const std::string& imgtype) { return HasPrefixBeyond(imgtype, "pkgflx"); }

int IsLegalCPImage(FlowLine& line, const ParaArgs& args) {
    if (StoreKinds::CheckOptStorCpFlashSup(args) == 0) return 0;
    const std::string& type = args.imgtype;
    if (type.empty()) return 0;
    bool cp = false;
    if (type == SharedDefs::FlashSpecCpSystem && CpSystemListedOnce(args.cp_flash_spec_images)) {
        cp = true;
    } else if (IsFlexType(type) || IsPkgFlexType(type)) {
        // Callers looked the record up before; a missing one is no CP image.
        const ImgPtr rec = line.GetGLImgInfoByType(type);
        cp = rec && rec->IsOptStorTypeForCP() != 0;
    }
    if (!cp) return 0;
    line.Log().logDebug(StrFormat("IsLegalCPImage True-> %s", type.c_str()));
    return 1;
}

int IsLegalAPImage(FlowLine& line, const ParaArgs& args) {
    const std::string& type = args.imgtype;
    if (type.empty()) return 0;
    if (type == SharedDefs::FlashSpecCpSystem && !CpSystemListedOnce(args.ap_flash_spec_images)) {
        line.Log().logDebug(StrFormat("IsLegalAPImage False-> %s", type.c_str()));
        return 0;
    }
    if (IsFlexType(type) || IsPkgFlexType(type)) {
        const ImgPtr rec = line.GetGLImgInfoByType(type);
        // AP needs IsOptStorTypeForAP to be exactly 1, while CP accepts any nonzero
        // IsOptStorTypeForCP. A missing record logs an empty storage type.
        if (!rec || rec->IsOptStorTypeForAP() != 1) {
            line.Log().logError(StrFormat("IsLegalAPImage False-> imgtype %s,", type.c_str()));
            line.Log().logError(
                StrFormat("GetOptStorTypeStr ->%s", rec ? rec->GetOptStorTypeStr().c_str() : ""));
            return 0;
        }
    }
    return 1;
}

} // namespace BurnCore::Flows
