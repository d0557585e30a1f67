#pragma once
// What [config] says about the serial side: baud rates and port filters
// (Tconfig), and the download lines with their main and assist ports
// (LineConfig of LinePara). Line n is configured by the keys
// "line_<n>_com" and "line_<n>_snd_ass_com".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SharedDefs/DeepPtr.h"
#include "SharedDefs/UsbHwid.h"

namespace SetupArgs {

class Tconfig {
public:
    std::optional<int64_t> baud;              // boot ROM baud rate
    std::optional<int64_t> agbaud;            // baud rate after the switch to the agent
    std::optional<int64_t> snd_ass_port_baud; // baud rate of the assist port
    // Handed to the parameter record and the run-parameter tree by sharing;
    // a load gives the record new lists instead of changing these.
    SharedDefs::DeepPtr<std::vector<SharedDefs::USBHwidClass>> embedusb_hwid_list;
    int64_t filter_embedusb = 0;
    int64_t filter_externcom = 0;
    SharedDefs::DeepPtr<std::vector<std::string>> filter_explicitcom_list;
};

class LinePara {
public:
    std::string port;                // main serial port
    int64_t valid = 0;               // 1 for every line the loader adds
    std::optional<int64_t> idx;      // the n of "line_<n>_com"
    std::string snd_ass_port;        // assist port, empty when none
};

class LineConfig {
public:
    LineConfig() = default;
    // Copies share no line record.
    LineConfig(const LineConfig& o);
    LineConfig& operator=(const LineConfig& o);
    LineConfig(LineConfig&&) = default;
    LineConfig& operator=(LineConfig&&) = default;

    // Empties the line list; linenum stays.
    void Reset();
    // Appends that very record.
    void AddLine(std::shared_ptr<LinePara> tLinePara);
    // 1 when a line has exactly that main port (or assist port), else 0.
    int IsPortExist(const std::string& portname) const;
    int IsSndAssPortExist(const std::string& portname) const;
    // The record of line number n (its "line_<n>_com"), or null when line n
    // has no port. Lines are found by number: a line without a port leaves
    // no record, so a record's position in tLineList may be below its number.
    std::shared_ptr<const LinePara> FindLine(int64_t n) const;
    // Sets linenum; a count above gMaxLineNum (a "-1" in the file reads as
    // 0xFFFFFFFF) becomes gMaxLineNum, with an error line.
    void SetLineNum(int64_t n);

    std::vector<std::shared_ptr<LinePara>> tLineList;
    std::optional<int64_t> linenum; // no value until the first load
};

} // namespace SetupArgs
