#pragma once
// The configuration digest gate. A load of an unchanged configuration file is
// logged quietly: the gate compares the SHA-256 of the file with the digest
// kept in "cfg.digest" in the tool folder and mutes the "Para" logger's info
// and debug lines for the rest of the load when they are equal, unless this
// is the first unchanged load of the process and the digest file has not been
// touched for more than 100 seconds.
#include <functional>
#include <optional>
#include <string>

#include "SharedDefs/Bytes.h"
#include "SharedDefs/ParaArgs.h"

namespace SetupArgs {

// Renders bytes for a log line: b'\x00\x1f...'.
using SharedDefs::trans;

class CfgDigestGate {
public:
    // Seconds since the epoch, with fraction.
    using Clock = std::function<double()>;
    // Where the digest file lies; asked at every use.
    using PathFn = std::function<std::string()>;

    static constexpr double interval = 10.0;            // times refreshed past this age
    static constexpr double longInterval = 10 * interval; // full log again past this age

    CfgDigestGate(PathFn digestFile, Clock clock);

    // The bytes of the digest file, or none when it is missing or unreadable.
    std::optional<std::string> GetHisDigest() const;
    // Raw SHA-256 of the file, or "12345678" when it is missing or unreadable.
    static std::string GetCurDigest(const std::string& cfgfile);
    // Replaces the digest file with the bytes, through the output door as a
    // write of the load of record (none: a record that names nothing). False
    // when the door refuses it (the cause noted for the closing line); any
    // other failure is only logged.
    bool UpdateNewDigest(const std::string& digest, const SharedDefs::ParaArgs* record = nullptr) const;
    // 1 when this load should be logged in full by the time rule, else 0.
    int ChkDgstTmLogNeed() const;

    // The gate for the configuration file at cfgpath: returns its digest and
    // leaves the "Para" logger on or off for the rest of the load. With
    // renew given, a digest file to renew is left to the caller (once the
    // load's record tells what it names), and *renew says so.
    std::string Run(const std::string& cfgpath, bool* renew = nullptr);

    // Whether the first unchanged load of this gate has happened.
    bool HisDigestSet() const { return hisdigesetval.has_value(); }

private:
    PathFn digestFile;
    Clock clock;
    std::optional<std::string> hisdigesetval;
};

// The component's gate: "cfg.digest" in the tool folder, the system clock.
CfgDigestGate& ProcessDigestGate();

// The system clock as the gate reads it.
double SystemNowSeconds();

} // namespace SetupArgs
