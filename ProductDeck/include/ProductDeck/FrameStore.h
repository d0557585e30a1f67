#pragma once
// The component's two frames: the local frame, loaded once per process from
// the tool's own product manager file, and the package frame, reloaded only
// when the package's file changes (path, size or digest).
//
// Both frames are process-wide and guarded by one mutex; callers only ever
// receive independent, immutable copies on the parameter record they pass,
// so a later reload never changes what a caller already holds.
#include <memory>
#include <mutex>

#include "ProductDeck/ProductDeckClass.h"
#include "SharedDefs/ParaArgs.h"

namespace ProductDeck {

class FrameStore {
public:
    // The process-wide frames.
    static FrameStore& Instance();

    FrameStore() = default;
    FrameStore(const FrameStore&) = delete;
    FrameStore& operator=(const FrameStore&) = delete;

    // Loads args.prmgrcfg_path into the local frame unless it is loaded
    // already; on 0, args.tProductDeck holds a copy of the local frame.
    int LoadPrMgrProc(SharedDefs::ParaArgs& args);
    // Keeps or reloads the package frame from args.mvr_prmgrcfg_path; on 0,
    // args.tMVRPRFrm holds a copy of it, or an empty frame (load state 0)
    // when that path names no regular file.
    int LdMVRPrMgrProc(SharedDefs::ParaArgs& args);

    // Copies of the frames as they stand, for inspection.
    std::shared_ptr<const ProductDeckClass> LocalFrameCopy() const;
    std::shared_ptr<const ProductDeckClass> PackageFrameCopy() const;

private:
    mutable std::mutex mu;
    ProductDeckClass tProductDeck;
    ProductDeckClass tMVRPRFrm;
};

// The procedures on the process-wide frames.
int LoadPrMgrProc(SharedDefs::ParaArgs& args);
int LdMVRPrMgrProc(SharedDefs::ParaArgs& args);

} // namespace ProductDeck
