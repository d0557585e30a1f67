/*
 * Implements the two process-wide frames behind one mutex. LoadPrMgrProc fills the local frame on
 * its first success and afterwards only hands out copies. LdMVRPrMgrProc compares the package
 * frame's path, size and digest with the file on every call and reloads on any difference. Each
 * result reaches the caller as a DeepCopy placed on the ParaArgs record. Both loads hand their
 * path to LoadPrMgrCfg through args.prmgrcfg_path_para.
 */
#include "ProductDeck/FrameStore.h"

#include "FileProbe.h"
#include "ModLog.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace ProductDeck {

FrameStore& FrameStore::Instance() {
    // This is a function-local static, so it is built once, on first use, and its initialisation
    // is thread-safe.
    static FrameStore store;
    return store;
}

int FrameStore::LoadPrMgrProc(SharedDefs::ParaArgs& args) {
    std::lock_guard<std::mutex> lk(mu);
    // Loaded once per process: a later call gets the first frame whatever
    // path it names.
    if (tProductDeck.GetLoadStat() == 1) {
        args.tProductDeck = tProductDeck.DeepCopy();
        ModLog().logDebug("LoadPrMgrProc prev loaded");
        return 0;
    }
    // A failed earlier attempt may have left products in the frame; reset makes each retry start
    // from an empty frame.
    tProductDeck.reset();
    // LoadPrMgrCfg reads only prmgrcfg_path_para, so the path is copied there first, overwriting
    // what the caller had in that field.
    args.prmgrcfg_path_para = args.prmgrcfg_path;
    int ret = tProductDeck.LoadPrMgrCfg(args);
    if (ret != 0) {
        ModLog().logError(StrFormat("LoadPrMgrProc ret,  %d ", ret));
        // Load state 0 makes the next call skip the early return and try the load again.
        tProductDeck.SetLoadStat(0);
        return ret;
    }
    // The digest is taken only after a successful parse, by reading the file a second time.
    tProductDeck.SetPrMgrCfgDigest(GetCmnFileCfgDigest(args.prmgrcfg_path));
    tProductDeck.SetLoadStat(1);
    tProductDeck.SetPrMgrCfgFile(args.prmgrcfg_path);
    args.tProductDeck = tProductDeck.DeepCopy();
    ModLog().log(StrFormat("LoadPrMgrProc init loaded %s", args.prmgrcfg_path.c_str()));
    return ret;
}

int FrameStore::LdMVRPrMgrProc(SharedDefs::ParaArgs& args) {
    std::lock_guard<std::mutex> lk(mu);
    const std::string path = args.mvr_prmgrcfg_path;
    const int loadstat = tMVRPRFrm.GetLoadStat();
    const int filepath_change = tMVRPRFrm.ChkPrMgrCfgFileChg(path);
    // This is computed on every call, so each package request reads and hashes the whole file even
    // when nothing has changed.
    const int filedigest_change = GetCmnFileCfgDigest(path) != tMVRPRFrm.GetPrMgrCfgDigest() ? 1 : 0;
    // All three conditions must hold. For example, a frame with load state 1, the same path and
    // the same size, but edited content, fails only the digest test and is still reloaded.
    if (loadstat == 1 && filepath_change == 0 && filedigest_change == 0) {
        args.tMVRPRFrm = tMVRPRFrm.DeepCopy();
        ModLog().logDebug("LdMVRPrMgrProc prev loaded");
        return 0;
    }
    ModLog().log(StrFormat("LdMVRPrMgrProc update start, loadstat %d, path chg %d, digest chg %d", loadstat,
                           filepath_change, filedigest_change));
    // No package file: the caller gets an empty frame; the component frame
    // keeps what it holds.
    if (!IsRegularFile(path)) {
        ModLog().log(StrFormat("LdMVRPrMgrProc %s not exist", path.c_str()));
        // A default frame has LoadStat 0 and no products. tMVRPRFrm itself is not reset, so the
        // next call still compares against the last successful load.
        args.tMVRPRFrm = std::make_shared<const ProductDeckClass>();
        return 0;
    }
    // Reset comes before loading, so products of the old file never mix with those of the new one.
    tMVRPRFrm.reset();
    args.prmgrcfg_path_para = path;
    int ret = tMVRPRFrm.LoadPrMgrCfg(args);
    if (ret != 0) {
        ModLog().logError(StrFormat("LdMVRPrMgrProc ret,  %d ", ret));
        tMVRPRFrm.SetLoadStat(0);
        // With state 0 the next call cannot take the early return; clearing the digest as well
        // leaves no value from the failed file behind.
        tMVRPRFrm.ClrPrMgrCfgDigest();
        return ret;
    }
    tMVRPRFrm.SetPrMgrCfgDigest(GetCmnFileCfgDigest(path));
    tMVRPRFrm.SetLoadStat(1);
    tMVRPRFrm.SetPrMgrCfgFile(path);
    // This records the size that ChkPrMgrCfgFileChg compares against on the next call;
    // LoadPrMgrProc never records one, as its frame is not rechecked.
    tMVRPRFrm.UpdPrMgrCfgFileSz();
    args.tMVRPRFrm = tMVRPRFrm.DeepCopy();
    ModLog().log(StrFormat("LdMVRPrMgrProc init loaded %s", path.c_str()));
    return ret;
}

// The copy is made under the lock, so it never shows a frame in the middle of a reload.
std::shared_ptr<const ProductDeckClass> FrameStore::LocalFrameCopy() const {
    std::lock_guard<std::mutex> lk(mu);
    return tProductDeck.DeepCopy();
}

std::shared_ptr<const ProductDeckClass> FrameStore::PackageFrameCopy() const {
    std::lock_guard<std::mutex> lk(mu);
    return tMVRPRFrm.DeepCopy();
}

// These free functions route to the singleton, so callers need not reach FrameStore themselves.
int LoadPrMgrProc(SharedDefs::ParaArgs& args) { return FrameStore::Instance().LoadPrMgrProc(args); }
int LdMVRPrMgrProc(SharedDefs::ParaArgs& args) { return FrameStore::Instance().LdMVRPrMgrProc(args); }

} // namespace ProductDeck
