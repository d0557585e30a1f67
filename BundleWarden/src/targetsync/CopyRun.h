#pragma once
// The copies of one copy run (draw mode, regeneration mode, the data
// images). Each copy is staged beside its target and its staged bytes are
// checked against the image they stand for; only when every copy of the run
// is staged and checked are they put in place, so a run that fails anywhere
// leaves every target as it was.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BundleWarden/CBundleWarden.h"
#include "SharedDefs/AtomicFile.h"

namespace BundleWarden {

// The checks that Stage makes of an image, made of its extracted source for
// a copy that is not staged: 0 or a result code after the lines.
int CheckImageSource(const SharedDefs::ParaArgs& args, const CPkgImageItem& image, const std::string& src);

// The number of valid items n of an image list of len slots, about to be
// staged: "<label> Total[n]-> " joins the copy texts, and n past the list's
// end is refused with FileCheckErr after "<op> <count_name> n over range".
int StagedListCount(CBundleWarden& bw, const char* op, const char* label, const char* count_name, int64_t n,
                    std::size_t len);
// Whether item idx of such a list is valid; one that is not is told by the
// debug line "<op> idx valid stat not match", and the list is not copied.
bool StagedItemValid(const CPkgImageItem& item, const char* op, int64_t idx);

// The sync record beside target (".img.sync.tmp" in its folder).
std::string RecFileOf(const std::string& target_file);

class CopyRun {
public:
    CopyRun(CBundleWarden& bw, const SharedDefs::ParaArgs& args) : bw_(bw), args_(args) {}

    // Stages src as the new content of target after the checks of a copy
    // (the target and its sync record clear of the output door, refused with
    // ParameterError after a line naming key, the setting that named the
    // target, and the door's words noted for the closing line; the
    // target's folder made, the target no folder and not the source itself,
    // the source present). With an image, the source must lie in
    // the extraction folder without passing through a symlink there, the
    // image's address must be a 32-bit logical address, and the staged bytes
    // must be that image's. 0 or a result code after the
    // lines of the failure (logged as PkgSyncOneBin's).
    int Stage(const std::string& src, const std::string& target, const std::string& key,
              const CPkgImageItem* image = nullptr);

    // Puts every staged copy in place in the order staged, then writes their
    // sync record lines; when a rename fails, the targets already replaced
    // get their old content back and the answer is FileCheckErr. A record
    // that cannot be written leaves the copies in place and answers
    // FileCheckErr, its cause noted for the closing line.
    int Commit();

    // stage's copies in a run of their own, put in place when it answers 0.
    static int Alone(CBundleWarden& bw, const SharedDefs::ParaArgs& args, const std::function<int(CopyRun&)>& stage);
    // The same as a whole target sync: a new series of sync record files and
    // copy texts begun with head; once the copies are in place, done_debug
    // (when given) is logged and "success" ends the texts, which are logged.
    static int Whole(CBundleWarden& bw, const SharedDefs::ParaArgs& args, const std::string& head,
                     const std::function<int(CopyRun&)>& stage, const char* done_debug = nullptr);

private:
    struct Staged {
        SharedDefs::StagedFile file;
        std::string src, target;
    };
    CBundleWarden& bw_;
    const SharedDefs::ParaArgs& args_;
    std::vector<Staged> staged_;
};

} // namespace BundleWarden
