/*
 * Turns the tool's numeric result codes into short English texts for its messages. A table built
 * once, on first use, maps each known code to its text, and GetErrorInfo looks a code up in it,
 * giving an empty text for any code the table lacks. The codes cover flash and storage access,
 * image checks, the command link with the device, packages, lines, resets and the tool's child
 * runner; their numbers come from the header. The table is const once built, so lookups from any
 * thread read the same entries.
 */
#include "SharedDefs/ErrorCodes.h"

#include <unordered_map>

namespace SharedDefs {

namespace {

// A function-local static: C++ runs its initialization once, even when several threads make the
// first call together, and the same map then lives to the end of the program, so every reference
// handed out from it stays valid.
const std::unordered_map<long long, std::string>& Texts() {
    // The list constructor inserts the entries in order and skips a key that is already present,
    // so if two code names had the same value only the first text listed would be kept. Several
    // codes map to an empty text; for those, GetErrorInfo returns the same empty text that it
    // gives for a code with no entry.
    static const std::unordered_map<long long, std::string> texts = {
        {ParameterError, "parameter error"},
        {SpiReadErr, "flash read fail"},
        {SpiWriteErr, "flash write fail"},
        {SpiEraseErr, "flash erase fail"},
        {SpiVerifyErr, "flash verify fail"},
        {StorRDIDError, "storage read id fail"},
        {UnknownExtStorError, "unknown ext storage error"},
        {InvalidUpgCtrlError, ""},
        {InvalidHeadKeyHashError, "image head verify failed, calculated hashv does not equal to hashih in image head"},
        {InvalidBodyKeyHashError, "image body verify failed, calculated hash does not equal to hash in image head"},
        {InvalidEcdsaVerifyError, "image verify failed with ecdsa algroithm"},
        {IHNotFound, "image head id wrong"},
        {ImageToBigError, "image body size to big"},
        {ImageHeadToBigError, "image head size to big"},
        {PreambleNoRspErr, "preamble no response"},
        {CommandMissMatchErr, "command  mismatch "},
        {CommandIDError, "command id error "},
        {CmdParaError, "cmd para error"},
        {CmdUpLayerBreakError, "connection break"},
        {CmdLowLayerDiscardError, "cmd low layer discard"},
        {CmdCurLayerPostCmdError, "cmd cur layer post cmd err"},
        {UnknownImageError, "unknown image error"},
        {DownloadBreakError, "download break"},
        {CrcCheckError, "msg crc check fail"},
        {LenCrcCheckError, "len of msg crc check fail"},
        {SequenceCheckError, "sequence check fail"},
        {UartReadWriteTimeOutErr, "uart read or write timeout"},
        {RspDataLenErr, "response data len error"},
        {MsgMaxCntErr, "receive response timeout or error"},
        {SECDldCtxBurnForbidError, "security download context burn area forbidden error"},
        {SECDldCtxEraseForbidError, "security download context erase area forbidden error"},
        {SECDldCtxCreatStatError, "security download context creat status error"},
        {LPCTurnSecDldEFuseChkError, "SecurityBootEn not enabled now, not allow to turn sec dld"},
        {FileNotExistErr, "file not exist"},
        {FileCheckErr, "file check error"},
        {ImageSizeErr, "image size error"},
        {RomVerNotMatchErr, "Rom version not match error"},
        {ChineseCharsErr, "string contain chinese error"},
        {RunTmCtlParaVerifyErr, "Runtime  control para verify error"},
        {ForcedFlexFLNotExistErr, "Flexfile lost"},
        {ComOpenFailErr, "com open fail"},
        {AgentBootSyncErr, "connection sync fail"},
        {AgNotSyncInvRstErr, "agentboot not sync yet"},
        {AssSndComOpenFailErr, "assist com open fail"},
        {AssSndComCmdFailErr, "assist com cmd fail"},
        {AssSndComAgSyncStatErr, "assist com cmd not allowed when agentboot sync stat"},
        {BootTipsDetFailErr, "BootTipsDet fail"},
        {BootSyncDetFailErr, "BootSyncDet fail"},
        {BootSyncDetTrigRspErr, "BootSyncDetTrigRspErr error"},
        {BootSyncDetTrigExceptErr, ""},
        {ForbidBurnBl1ImgErr, "forbid burn image bootloader1 error"},
        {LPCSecDldCtxCmnErr, "security download context common error"},
        {LPCTurnSecDldNotAllow, "connect peer ue is in secure download activated mode, can't be turn to secure download once more"},
        {LPCmdRealCIDNotSetErr, "LPC command send not allow before real cid setted"},
        {LPCmdNotNegotitatedErr, "LPC command send not allow before negotitated"},
        {SECDldCtxNegoNotSucError, "Sec download context negociate not success"},
        {PkgExtractErr, "Package extract error"},
        {PkgPathNotExistErr, "Package not exist error"},
        {PkgChkExtNotPassErr, "Package check extraced not passed error"},
        {PkgChkExtNeedReloadErr, "Package check extraced need reload error"},
        {PkgPathBroadCastErr, ""},
        {PkgOFmtUsingCfgForPkgNFmtErr, "Old format package can't use a configuration file for new format package."},
        {PkgNFmtCargNotExistErr, "Load parameter failed, pkgarg not found in a new format package."},
        {PkgOFmtCargExistErr, "Load parameter failed, pkgarg found in a old format package."},
        {PkgIniCfgRegenStateErr, ""},
        {PkgRegenPathNotCfgErr, "Package regenerate target directory not configured error."},
        {PkgBwdCfgRestoreDisabledErr, "Package backward config restore disabled error."},
        {PkgProdSelectNotFindError, "Package selected product not found error."},
        {OptStorNotSupErr, "optional storage not support error"},
        {CreateLineFailError, "create line fail"},
        {LineNotExistError, "line does not exist"},
        {LineNoNumError, "line number too large"},
        {LineBusyError, "line busy"},
        {LineExceptError, "line except"},
        {LineParaPortCorruptError, "para line  port corrupt error"},
        {SecBurnAddrCorruptError, "Burn address of secure head binary file error, not match burnaddr from package"},
        {LPCmdNackErr, "loader command refused by the agent (NACK)"},
        {BurnStatusFailErr, "agent reported a failed burn or refused the burn status query"},
        {ATResetCmdFailErr, "AT-command reset: writing its command or reading the answer failed"},
        {DevResultNotCodeErr, "device operation failed with a value that is no result code"},
        {ExtRstCmdFailErr, "external reset command failed"},
        {ExtRstCmdStartErr, "external reset command could not be started or waited for"},
        {ExtRstCmdTimeoutErr, "external reset command timed out and was killed"},
        {ChildReaperErr, "the tool's child reaper is missing or broken"},
        {FileWriteErr, "file write error"},
        {UnknownExceptError, "UnknownExceptError error"},
    };
    return texts;
}

} // namespace

// Returns a reference into the static table, or to a static empty string, so the text stays valid
// after the call and needs no copy. The text alone cannot tell a code with an empty entry from an
// unknown one.
const std::string& GetErrorInfo(long long err) {
    // Static so that the reference returned for an unknown code outlives the call; a local string
    // would dangle.
    static const std::string empty;
    // Texts() is called again for end(); both calls give the one static map, so the iterator is
    // compared with the end of the same container.
    auto it = Texts().find(err);
    return it == Texts().end() ? empty : it->second;
}

} // namespace SharedDefs
