/*
 * Keeps a digest of the top configuration file in a digest file, and uses it to switch parameter
 * logging on or off. Run hashes the configuration and compares the result with the stored digest.
 * On a difference it turns logging on, and also writes the new digest unless the caller asked for
 * the renew flag. On the first match in the gate's life, the age of the digest file decides, and
 * ChkDgstTmLogNeed also touches the file. Later matches turn logging off. The digest path and the
 * clock are passed in, and ProcessDigestGate holds the process's gate, whose digest file is
 * cfg.digest in the tool folder.
 */
#include "CfgDigest.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "CfgLoadLog.h"
#include "SetupArgs/PathRules.h"
#include "SetupArgs/RecordFiles.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/LocalTime.h"
#include "SharedDefs/ShaDigest.h"

namespace SetupArgs {

namespace fs = std::filesystem;
using SharedDefs::StrFormat;

namespace {

constexpr const char* hisdigestname = "cfg.digest";
const std::string unreadableDigest = "12345678";

bool ReadWholeFile(const std::string& path, std::string& out) {
    try {
        // The read is bounded by kSmallFileCap. A failed read returns false and leaves the logging
        // to the caller.
        out = SharedDefs::ReadInputText(path, SharedDefs::kSmallFileCap);
        return true;
    } catch (const SharedDefs::InputFileError&) {
        return false;
    }
}

std::string LocalTimeText(double secs) {
    return SharedDefs::LocalTimeText(static_cast<std::int64_t>(std::floor(secs)));
}

// Modification time in whole seconds since the epoch.
bool FileMtime(const std::string& path, double& mtime) {
    const auto st = SharedDefs::StatOf(path);
    if (!st) return false;
    mtime = static_cast<double>(st->st_mtime);
    return true;
}

// Both access and modification times are set to now. For example, 100.25 gives tv_sec 100 and
// tv_nsec 250000000.
bool SetFileTimes(const std::string& path, double now) {
    struct timespec ts[2];
    ts[0].tv_sec = static_cast<time_t>(std::floor(now));
    ts[0].tv_nsec = static_cast<long>((now - std::floor(now)) * 1e9);
    ts[1] = ts[0];
    return ::utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0;
}

} // namespace

double SystemNowSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

CfgDigestGate::CfgDigestGate(PathFn digestFile_, Clock clock_)
    : digestFile(std::move(digestFile_)), clock(std::move(clock_)) {}

std::optional<std::string> CfgDigestGate::GetHisDigest() const {
    const std::string path = digestFile();
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        ParaLog().log(StrFormat("GetHisDigest failed, file :%s", path.c_str()));
        return std::nullopt;
    }
    return bytes;
}

std::string CfgDigestGate::GetCurDigest(const std::string& cfgfile) {
    std::error_code ec;
    // A missing file or a folder gets the fixed unreadableDigest, so two such reads compare equal.
    if (!fs::is_regular_file(cfgfile, ec)) return unreadableDigest;
    const auto d = SharedDefs::ShaFileDigest(cfgfile);
    if (!d) return unreadableDigest;
    // The digest bytes themselves become the string; they are logged through trans().
    return std::string(d->digest.begin(), d->digest.end());
}

bool CfgDigestGate::UpdateNewDigest(const std::string& digest, const SharedDefs::ParaArgs* record) const {
    const std::string path = digestFile();
    // With no record given, the claim is checked against a default-constructed record.
    const SharedDefs::ParaArgs none;
    try {
        SharedDefs::OutputClaim claim = LoadWrite(path, SharedDefs::OutputRole::Digest, record ? *record : none);
        // The gate's own file is the digest, wherever the gate keeps it.
        claim.inputs.push_back({path, SharedDefs::InputRole::Digest});
        SharedDefs::WriteOutput(claim, digest);
    } catch (const SharedDefs::FileWriteError& e) {
        // Only a refused write reports false. Any other write failure is logged, and true is still
        // returned.
        if (e.step() == SharedDefs::FileWriteError::Step::Refused) {
            ParaLog().logError(StrFormat("UpdateNewDigest refused, %s", e.what()));
            return false;
        }
        ParaLog().log(StrFormat("UpdateNewDigest fail,  file :%s", path.c_str()));
        return true;
    }
    ParaLog().logDebug(
        StrFormat("update digest file :%s, digest:%s ", path.c_str(), trans(digest).c_str()));
    return true;
}

// Returns 1 when logging is needed. As an example with interval 10 and longInterval 100, a file 50
// s old is touched and gives 0, while one 150 s old is touched and gives 1.
int CfgDigestGate::ChkDgstTmLogNeed() const {
    const std::string path = digestFile();
    std::error_code ec;
    if (!fs::exists(path, ec)) return 1;
    double mtime = 0;
    if (!FileMtime(path, mtime)) {
        ParaLog().logError("ChkDgstUpdateNeed except");
        return 1;
    }
    const double now = clock();
    if (now > mtime + longInterval) {
        ParaLog().logDebug(StrFormat("Chk digest file mtime %s, ctime %s ", LocalTimeText(mtime).c_str(),
                                     LocalTimeText(now).c_str()));
        if (!SetFileTimes(path, now)) {
            ParaLog().logError("ChkDgstUpdateNeed except");
        }
        return 1;
    }
    if (now > mtime + interval) {
        if (!SetFileTimes(path, now)) {
            ParaLog().logError("ChkDgstUpdateNeed except");
            return 1;
        }
    }
    return 0;
}

std::string CfgDigestGate::Run(const std::string& cfgpath, bool* renew) {
    const std::optional<std::string> his = GetHisDigest();
    const std::string cur = GetCurDigest(cfgpath);
    // When renew is asked for, the digest file is not written here.
    if (renew) *renew = !his || *his != cur;
    if (!his || *his != cur) {
        if (!renew) UpdateNewDigest(cur);
        ParaLog().setOn();
    } else if (!hisdigesetval) {
        hisdigesetval = cur;
        if (ChkDgstTmLogNeed() == 1) {
            ParaLog().setOn();
            ParaLog().log("Log para need");
        } else {
            ParaLog().log("Log para no need");
            ParaLog().setOff();
        }
    } else {
        ParaLog().setOff();
    }
    return cur;
}

CfgDigestGate& ProcessDigestGate() {
    // Built once; the lambda resolves the digest path again on each use.
    static CfgDigestGate gate([] { return GetDefaultAbsFile(hisdigestname); }, SystemNowSeconds);
    return gate;
}

} // namespace SetupArgs
