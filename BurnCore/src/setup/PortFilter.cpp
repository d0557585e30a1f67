// Port classification and the port filter evaluations.
#include "BurnCore/PortFilter.h"

#include <algorithm>

#include "SharedDefs/Constants.h"

namespace BurnCore {

using SharedDefs::FilterTypeEmbedUsb;
using SharedDefs::FilterTypeExplicitCom;
using SharedDefs::FilterTypeExternCom;

namespace {

// This is a plain substring test, so an empty pattern is found in any text.
bool Contains(std::string_view text, std::string_view pattern) {
    return text.find(pattern) != std::string_view::npos;
}

// An empty entry would be found in every hardware id; it selects nothing.
bool HasUsableEntry(const ExplicitComList& list) {
    return std::any_of(list.begin(), list.end(), [](const std::string& s) { return !s.empty(); });
}

// Lifts the three filter fields out of ParaArgs, so each ParaArgs overload reuses its
// PortFilterArgs counterpart.
PortFilterArgs FilterArgsOf(const SharedDefs::ParaArgs& args) {
    return {args.filter_embedusb, args.filter_externcom, args.filter_explicitcom_list};
}

// Builds the filter bitmask. The explicit bit is set only for a non-null list holding at least one
// non-empty entry, so embedusb=true with the list {""} yields FilterTypeEmbedUsb alone.
int FlagsFrom(bool embedusb, bool externcom, const ExplicitComList* explicitList) {
    int flags = 0;
    if (embedusb) flags |= FilterTypeEmbedUsb;
    if (externcom) flags |= FilterTypeExternCom;
    if (explicitList && HasUsableEntry(*explicitList)) flags |= FilterTypeExplicitCom;
    return flags;
}

} // namespace

int IsEmbedCom(std::string_view hwid) { return Contains(hwid, RomUsbPortId) ? 1 : 0; }

// This is the exact complement of IsEmbedCom, so each hwid is one or the other. With both flags
// set, CheckComFiltered therefore filters every port.
int IsExternCom(std::string_view hwid) { return IsEmbedCom(hwid) == 1 ? 0 : 1; }

// Returns 1 at the first non-empty entry found inside hwid. An empty list, or a list of empty
// entries only, gives 0.
int IsExplicitCom(std::string_view hwid, const ExplicitComList& filter_explicitcom_list) {
    for (const auto& entry : filter_explicitcom_list)
        if (!entry.empty() && Contains(hwid, entry)) return 1;
    return 0;
}

// An unset optional counts as off, and a null list leaves the explicit bit clear.
int GetComFilterFlags(const PortFilterArgs& args) {
    return FlagsFrom(args.filter_embedusb.value_or(0) != 0, args.filter_externcom.value_or(0) != 0,
                     args.filter_explicitcom_list.get());
}

int GetComFilterFlags(const SharedDefs::ParaArgs& args) { return GetComFilterFlags(FilterArgsOf(args)); }

// Never returns null. When args carry a list, that same shared list is returned rather than a
// copy.
std::shared_ptr<ExplicitComList> GetComFilterExpltList(const PortFilterArgs& args) {
    if (args.filter_explicitcom_list) return args.filter_explicitcom_list;
    return std::make_shared<ExplicitComList>();
}

std::shared_ptr<ExplicitComList> GetComFilterExpltList(const SharedDefs::ParaArgs& args) {
    return GetComFilterExpltList(FilterArgsOf(args));
}

// Returns 1 as soon as any enabled category matches, so the order of the tests does not change the
// result. The explicit list is consulted only when its bit is set.
int CheckComFiltered(std::string_view hwid, int filter_flags,
                     const ExplicitComList& filter_explicitcom_list) {
    if ((filter_flags & FilterTypeEmbedUsb) && IsEmbedCom(hwid) == 1) return 1;
    if ((filter_flags & FilterTypeExternCom) && IsExternCom(hwid) == 1) return 1;
    if ((filter_flags & FilterTypeExplicitCom) && IsExplicitCom(hwid, filter_explicitcom_list) == 1)
        return 1;
    return 0;
}

// Builds "VID:PID=<vid>:<pid>" for each entry and looks for it as a substring of hwid. For
// example, vid "1234" and pid "5678" match hwid "USB VID:PID=1234:5678". An empty list gives 0.
int CheckEmbHwidListFiltered(std::string_view hwid, const std::vector<SharedDefs::USBHwidClass>& HwidList) {
    for (const auto& id : HwidList)
        if (Contains(hwid, "VID:PID=" + id.usb_vid + ":" + id.usb_pid)) return 1;
    return 0;
}

void ComFilterInfoClass::reset() {
    filter_embedusb = 0;
    filter_externcom = 0;
    embedusb_hwid_list = {};
    filter_explicitcom_list = {};
}

// Passes the address of its own list, which is never null, so the explicit bit depends only on the
// list's entries.
int ComFilterInfoClass::GetComFilterFlags() const {
    return FlagsFrom(filter_embedusb != 0, filter_externcom != 0, &filter_explicitcom_list);
}

// Unlike CheckComFiltered, this function decides embedded versus external by the configured USB id
// list instead of RomUsbPortId. With an empty id list, every port counts as external.
int ChkComCustFiltered(std::string_view hwid, int filter_flags,
                       ComFilterInfoClass& tFilterInfoClass) {
    const auto& explicitList = tFilterInfoClass.GetFilterExplictComList();
    const auto& usbIds = tFilterInfoClass.GetEmbUsbHwidList();
    const int romUsb = CheckEmbHwidListFiltered(hwid, usbIds);
    if ((filter_flags & FilterTypeEmbedUsb) && romUsb == 1) return 1;
    if ((filter_flags & FilterTypeExternCom) && romUsb != 1) return 1;
    if ((filter_flags & FilterTypeExplicitCom) && IsExplicitCom(hwid, explicitList) == 1) return 1;
    return 0;
}

} // namespace BurnCore
