#pragma once
// Result codes: 0 is success, every named code is positive and unique.
// Codes below 0x1000 are shared with the boot ROM and the agent; from 0x1000 up they are the tool's own.
#include <string>

namespace SharedDefs {

constexpr int Success = 0;
constexpr int ParameterError = 0x0002;
constexpr int SpiReadErr = 0x0030;
constexpr int SpiWriteErr = 0x0031;
constexpr int SpiEraseErr = 0x0032;
constexpr int SpiVerifyErr = 0x0033;
constexpr int StorRDIDError = 0x003E;
constexpr int UnknownExtStorError = 0x003F;
constexpr int InvalidUpgCtrlError = 0x0069;
constexpr int InvalidHeadKeyHashError = 0x006A;
constexpr int InvalidBodyKeyHashError = 0x006B;
constexpr int InvalidEcdsaVerifyError = 0x006C;
constexpr int IHNotFound = 0x006D;
constexpr int ImageToBigError = 0x006E;
constexpr int ImageHeadToBigError = 0x006F;
constexpr int PreambleNoRspErr = 0x0070;
constexpr int CommandMissMatchErr = 0x0080;
constexpr int CommandIDError = 0x0081;
constexpr int CmdParaError = 0x0082;
constexpr int CmdUpLayerBreakError = 0x0083;
constexpr int CmdLowLayerDiscardError = 0x0084;
constexpr int CmdCurLayerPostCmdError = 0x0085;
constexpr int UnknownImageError = 0x0098;
constexpr int DownloadBreakError = 0x0099;
constexpr int CrcCheckError = 0x009A;
constexpr int LenCrcCheckError = 0x009B;
constexpr int SequenceCheckError = 0x009C;
constexpr int UartReadWriteTimeOutErr = 0x009E;
constexpr int RspDataLenErr = 0x00A0;
constexpr int MsgMaxCntErr = 0x00A1;
constexpr int SECDldCtxBurnForbidError = 0x00DD;
constexpr int SECDldCtxEraseForbidError = 0x00DE;
constexpr int SECDldCtxCreatStatError = 0x00DF;
constexpr int LPCTurnSecDldEFuseChkError = 0x0303;
constexpr int FileNotExistErr = 0x1000;
constexpr int FileCheckErr = 0x1001;
constexpr int ImageSizeErr = 0x1002;
constexpr int RomVerNotMatchErr = 0x1003;
constexpr int ChineseCharsErr = 0x1004;
constexpr int RunTmCtlParaVerifyErr = 0x1005;
constexpr int ForcedFlexFLNotExistErr = 0x1006;
constexpr int ComOpenFailErr = 0x1010;
constexpr int AgentBootSyncErr = 0x1011;
constexpr int AgNotSyncInvRstErr = 0x1012;
constexpr int AssSndComOpenFailErr = 0x1013;
constexpr int AssSndComCmdFailErr = 0x1014;
constexpr int AssSndComAgSyncStatErr = 0x1015;
constexpr int BootTipsDetFailErr = 0x1030;
constexpr int BootSyncDetFailErr = 0x1031;
constexpr int BootSyncDetTrigRspErr = 0x1032;
constexpr int BootSyncDetTrigExceptErr = 0x1033;
constexpr int ForbidBurnBl1ImgErr = 0x10C0;
constexpr int LPCSecDldCtxCmnErr = 0x10D0;
constexpr int LPCTurnSecDldNotAllow = 0x10D1;
constexpr int LPCmdRealCIDNotSetErr = 0x10DD;
constexpr int LPCmdNotNegotitatedErr = 0x10DE;
constexpr int SECDldCtxNegoNotSucError = 0x10DF;
constexpr int PkgExtractErr = 0x1100;
constexpr int PkgPathNotExistErr = 0x1101;
constexpr int PkgChkExtNotPassErr = 0x1102;
constexpr int PkgChkExtNeedReloadErr = 0x1103;
constexpr int PkgPathBroadCastErr = 0x1110;
constexpr int PkgOFmtUsingCfgForPkgNFmtErr = 0x1123;
constexpr int PkgNFmtCargNotExistErr = 0x1124;
constexpr int PkgOFmtCargExistErr = 0x1125;
constexpr int PkgIniCfgRegenStateErr = 0x1126;
constexpr int PkgRegenPathNotCfgErr = 0x1127;
constexpr int PkgBwdCfgRestoreDisabledErr = 0x1128;
constexpr int PkgProdSelectNotFindError = 0x1129;
constexpr int OptStorNotSupErr = 0x1200;
constexpr int CreateLineFailError = 0x2000;
constexpr int LineNotExistError = 0x2001;
constexpr int LineNoNumError = 0x2002;
constexpr int LineBusyError = 0x2003;
constexpr int LineExceptError = 0x2004;
constexpr int LineParaPortCorruptError = 0x2005;
constexpr int SecBurnAddrCorruptError = 0x2100;
// Device results a host could misread: a command answers these in place of
// the raw value, which stays in the log and the image's error value.
constexpr int LPCmdNackErr = 0x2201;
constexpr int BurnStatusFailErr = 0x2202;
constexpr int ATResetCmdFailErr = 0x2203;
constexpr int DevResultNotCodeErr = 0x2204;
// The external reset command: its own status and the cause stay in the log.
constexpr int ExtRstCmdFailErr = 0x2301;
constexpr int ExtRstCmdStartErr = 0x2302;
constexpr int ExtRstCmdTimeoutErr = 0x2303;
// The tool's own child reaper (external reset, package extractor) is missing
// or broken: the tool folder's fault, not the command's.
constexpr int ChildReaperErr = 0x2304;
// Files the tool writes: a write failure is told apart from a missing file.
constexpr int FileWriteErr = 0x2401;
constexpr int UnknownExceptError = 0x3000;

// A raw device value as a command's result: a value a host reads as a
// failure (2 up to the largest int) stays; any other (0 or 1, negative, too
// large) becomes `named`. Callers pass only values that mean a failure.
constexpr int AsFailureCode(long long raw, int named) {
    return raw >= 2 && raw <= 0x7FFFFFFF ? static_cast<int>(raw) : named;
}

// The text of a result code, or "" for 0, unknown values and codes without text.
const std::string& GetErrorInfo(long long err);

} // namespace SharedDefs
