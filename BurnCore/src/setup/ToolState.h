#pragma once
// The component-level state of the tool-setup layer: the global lock
// (tGlobalLock) and the image lock, the loaded parameter record and the
// shared image set, the production line, and the configuration service.
//
// The loaded record and the image set are immutable snapshots held by shared
// pointer. A reload builds new ones off to the side and installs both in one
// step while it holds the global lock, so a command that copies the record
// under that lock never pairs a new record with old lists, and a running
// command keeps what it started with. Readers (the lookups, the status calls)
// take no global lock: a short leaf lock guards the pointers alone.
//
// Lock order: global lock, then the production line's line-list lock, then
// its image lock. The leaf lock is never held across a call out.
#include <memory>
#include <mutex>

#include "setup/ConfigService.h"
#include "setup/ImageSet.h"
#include "setup/LineApi.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// The production line's loaded record. loaded is false after a synchronous
// load that failed: the record is kept (its code went to the host) but device
// commands refuse to run on it until a load succeeds.
struct LoadedRecord {
    std::shared_ptr<const SharedDefs::ParaArgs> args;
    bool loaded = false;
};
using LoadedRecordPtr = std::shared_ptr<const LoadedRecord>;

class ToolState {
public:
    static ToolState& Instance();

    // tGlobalLock: plain and non-reentrant.
    std::mutex& GlobalLock() { return globalLock_; }
    // The image lock: serialises work on the shared image records (header
    // generation, loading). It lives as long as the process, whichever
    // production line is installed, so a holder keeps a valid lock that
    // still excludes everyone else across a reload or a reinstall.
    std::mutex& ImgLock() { return imgLock_; }

    // Null until the first hand-over.
    LoadedRecordPtr Loaded() const;
    // The record of the last load that succeeded: what the production line
    // reads as its configuration. A failed load never replaces it.
    std::shared_ptr<const SharedDefs::ParaArgs> LoadedArgs() const;
    // Never null; empty lists until the first build.
    ImageListsPtr Images() const;

    // Installs a record and, when images is not null, the image set with it,
    // in one step. The caller holds the global lock.
    void Install(LoadedRecordPtr record, ImageListsPtr images);
    // Installs an image set alone (command line, do_init, AddImgInfo).
    void InstallImages(ImageListsPtr images);

    // The production line (tProductLine) that commands and loads use; each
    // takes it once at its start. Never null: the registry of device lines
    // unless a test installed another.
    std::shared_ptr<ProductLineApi> ProductLine() const;
    // Tests install a fake; null puts the registry back.
    void InstallProductLine(std::shared_ptr<ProductLineApi> productLine);

    std::shared_ptr<ConfigService> Config() const;
    void SetConfigService(std::shared_ptr<ConfigService> config);

    // Tests: no record, empty image set, the registry as production line and
    // the default configuration service.
    void ResetForTests();

private:
    ToolState();

    std::mutex globalLock_;
    std::mutex imgLock_;
    mutable std::mutex leaf_;
    LoadedRecordPtr loaded_;
    std::shared_ptr<const SharedDefs::ParaArgs> lastGood_;
    ImageListsPtr images_;
    std::shared_ptr<ProductLineApi> productLine_;
    std::shared_ptr<ConfigService> config_;
};

} // namespace BurnCore
