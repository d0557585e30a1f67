// The ".img.sync.tmp" record beside every copied target: five CR LF lines per
// copy (time, image-info file, extraction folder, source, target). Nothing
// reads it back; it tells people where a target came from. The first header
// of a copy run empties a record file that has reached 8192 bytes.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <stdexcept>

#include "records/FileFacts.h"
#include "CopyRun.h"
#include "BundleWarden/CBundleWarden.h"
#include "Journal/ExceptionHook.h"
#include "ModLog.h"
#include "PathForms.h"
#include "SetupArgs/RecordFiles.h"
#include "SharedDefs/AtomicFile.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

namespace {

constexpr int64_t kRecFileEmptyAt = 8192;


// Opens for appending, or for a fresh start when empty_first; throws on any
// failure, the writes included. Something other than a regular file in the
// record's place is refused without blocking and without writing into it.
class RecFile {
public:
    RecFile(const std::string& path, bool empty_first, const SharedDefs::ParaArgs& record)
        : path_(path),
          fd_(SharedDefs::OpenOutput(SetupArgs::LoadWrite(path, SharedDefs::OutputRole::SyncRecord, record),
                                     O_WRONLY | O_APPEND | O_CREAT | (empty_first ? O_TRUNC : 0))) {}
    void Line(const std::string& text) {
        const std::string line = text + "\r\n";
        if (!SharedDefs::WriteAll(fd_.get(), std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())))
            Fail("cannot write");
    }
    void Close() {
        if (!fd_.Close()) Fail("cannot write");
    }

private:
    [[noreturn]] void Fail(const char* what) {
        throw std::runtime_error(std::string(what) + " " + path_ + ": " + std::strerror(errno));
    }

    std::string path_;
    SharedDefs::UniqueFd fd_;
};

// The record's failure, for the command's closing line: the record is the
// one trace of where the targets came from, and a run that could not leave it
// fails so that the next one copies again and writes it.
void NoteRecFailure(const std::string& rec_path, std::exception_ptr failure) {
    std::string cause;
    try {
        std::rethrow_exception(failure);
    } catch (const SharedDefs::FileWriteError& e) {
        // The door said its own words (a file of the run in the record's place).
        if (e.step() == SharedDefs::FileWriteError::Step::Refused) return;
        cause = e.what();
    } catch (const std::exception& e) {
        cause = e.what();
    } catch (...) {
        cause = "an unknown failure";
    }
    if (cause.find(rec_path) == std::string::npos) cause = rec_path + ": " + cause;
    SharedDefs::NoteConfigRefusal("the package's copies cannot write their sync record: " + cause,
                                  "remove what stands in the record's place, or let the tool write into its "
                                  "folder; the next pkg2img copies the images again and writes it",
                                  SharedDefs::FileCheckErr);
}

} // namespace

std::string RecFileOf(const std::string& target_file) {
    return PathNorm(PathJoin(PathDirPart(target_file), ".img.sync.tmp"));
}

int CBundleWarden::PkgTgtSyncRecFileStart(const SharedDefs::ParaArgs& args, const std::string& target_file) {
    const std::string rec_path = RecFileOf(target_file);
    try {
        const auto facts = StatPath(rec_path);
        const bool empty_need = facts && facts->size >= kRecFileEmptyAt;
        RecFile rec(rec_path, empty_need && syncrec_file_start == 0, args);
        rec.Line(LocalTimeText(static_cast<int64_t>(std::time(nullptr))));
        rec.Line("ImageInfo:" + args.arg_chk_info_path);
        rec.Line("ExtractDir:" + args.pkg_extract_dir);
        rec.Close();
    } catch (...) {
        ModLog().logError(StrFormat("PkgTgtSyncRecFileStart except, sync_rec_file %s ", rec_path.c_str()));
        NoteRecFailure(rec_path, std::current_exception());
        std::fprintf(stderr, "%s\n", Journal::DescribeException(std::current_exception()).c_str());
        return SharedDefs::FileCheckErr;
    }
    syncrec_file_start = 1;
    return 0;
}

int CBundleWarden::PkgGenTgtSyncRecFile(const SharedDefs::ParaArgs& args, const std::string& src_file,
                                        const std::string& target_file) {
    const std::string rec_path = RecFileOf(target_file);
    // A failed header is logged by itself; the copy lines still go in, and
    // the record counts as written only when both went in.
    const int head = PkgTgtSyncRecFileStart(args, target_file);
    try {
        RecFile rec(rec_path, false, args);
        rec.Line("SYNC SRC: " + src_file);
        rec.Line("SYNC TGT: " + target_file);
        rec.Close();
    } catch (...) {
        ModLog().logError(StrFormat("PkgGenTgtSyncRecFile except, sync_rec_file %s ", rec_path.c_str()));
        if (head == 0) NoteRecFailure(rec_path, std::current_exception());
        return SharedDefs::FileCheckErr;
    }
    return head;
}

} // namespace BundleWarden
