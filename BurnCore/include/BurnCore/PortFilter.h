#pragma once
// The host's port functions: the presence test of a configured port,
// classifying serial ports by their hardware id text, and the port filter: a
// bit set of port kinds (FilterTypeEmbedUsb, FilterTypeExternCom,
// FilterTypeExplicitCom in SharedDefs/Constants.h) with the explicit hardware
// id texts that go with it. After "loadpara" the host finds the configured
// filter in cmdargs.filter_para. None of them takes a lock or keeps state.
//
// Matching is plain, case-sensitive substring search in the hardware id text.
// An empty explicit text is ignored: it would otherwise match every port.
// Yes/no answers are the integers 1 and 0.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/UsbHwid.h"

namespace BurnCore {

// The chip's ROM USB serial port, as its hardware id text carries it.
inline constexpr std::string_view RomUsbPortId = "VID:PID=6E2F:0001";

using ExplicitComList = std::vector<std::string>;

// 1 when a port named exactly args.port is present now (a fresh listing of
// the system's ports), else 0; an empty listing logs "No useful port!".
int FindCom(const SharedDefs::ParaArgs& args);

// The port-filter fields of a parameter record; an absent field is not set.
struct PortFilterArgs {
    std::optional<std::int64_t> filter_embedusb;
    std::optional<std::int64_t> filter_externcom;
    std::shared_ptr<ExplicitComList> filter_explicitcom_list; // null: absent
};

int IsEmbedCom(std::string_view hwid);
int IsExternCom(std::string_view hwid);
int IsExplicitCom(std::string_view hwid, const ExplicitComList& filter_explicitcom_list);

int GetComFilterFlags(const PortFilterArgs& args);
int GetComFilterFlags(const SharedDefs::ParaArgs& args);
// The record's list itself, or a new empty list when it has none.
std::shared_ptr<ExplicitComList> GetComFilterExpltList(const PortFilterArgs& args);
std::shared_ptr<ExplicitComList> GetComFilterExpltList(const SharedDefs::ParaArgs& args);

// Whether the filter matches the port, with the one fixed ROM USB port id.
int CheckComFiltered(std::string_view hwid, int filter_flags,
                     const ExplicitComList& filter_explicitcom_list);
// Whether the port carries "VID:PID=<usb_vid>:<usb_pid>" of any listed id
// (the configuration's USB ids, or the host's own).
int CheckEmbHwidListFiltered(std::string_view hwid, const std::vector<SharedDefs::USBHwidClass>& HwidList);

// Filter settings made by the host.
class ComFilterInfoClass {
public:
    ComFilterInfoClass() { reset(); }
    void reset();
    std::vector<SharedDefs::USBHwidClass>& GetEmbUsbHwidList() { return embedusb_hwid_list; }
    ExplicitComList& GetFilterExplictComList() { return filter_explicitcom_list; }
    int GetComFilterFlags() const;

    int filter_embedusb = 0;
    int filter_externcom = 0;
    std::vector<SharedDefs::USBHwidClass> embedusb_hwid_list;
    ExplicitComList filter_explicitcom_list;
};

// Whether the filter matches the port, with the record's own ROM USB ids.
int ChkComCustFiltered(std::string_view hwid, int filter_flags,
                       ComFilterInfoClass& tFilterInfoClass);

} // namespace BurnCore
