#pragma once
// The parameter record `args` that every layer reads, and the host's per-call
// record `cmdargs`. Both are plain data at the bottom of the link graph; the
// objects they carry belong to higher components and are held by shared
// pointer to forward-declared types; Clone below says which of them a
// per-command copy copies and which it shares.
//
// Integers are 64-bit signed so that both 32-bit masked configuration values
// and -1 ("not set") fit. A field that may be absent, as distinct from 0 or "",
// is std::optional.
//
// The run-parameter tree args.tTransPara (TransParaClass, with the associated
// run parameters TrAssoParaClass read through GetAssoPara()) is plain data of
// this library too: include "SharedDefs/TransPara.h" to read it. SetupArgs
// builds a new tree at the end of every successful load; components below it
// read the tree without linking it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace SetupArgs {
class LineConfig;
class TFleximg;
class TPkgFlximg;
class CfgDiffCls;
class IniFile;
} // namespace SetupArgs
namespace ProductDeck {
class ProductDeckClass;
} // namespace ProductDeck
namespace RebuildShared {
class PkgRgMdSynCtl;
} // namespace RebuildShared
namespace Image {
class ImageInfo;
} // namespace Image

namespace SharedDefs {

class TransParaClass;
class SerialPort;
class PortHold;
class LdCallParaClass;
class WrapCallCtxClass;
class DldInfoClass;
class QueryAgDldClass;
class Rst2DldInfoClass;

using FlexList = std::vector<std::shared_ptr<SetupArgs::TFleximg>>;
using PkgFlxList = std::vector<std::shared_ptr<SetupArgs::TPkgFlximg>>;

struct ParaArgs {
    // Command-line options and subcommand arguments.
    std::string port = "COM1";
    std::optional<std::string> cli_port;
    std::optional<std::string> snd_ass_cli_port;
    int64_t cli_flag = 0;
    int64_t baud = 115200;
    std::optional<int64_t> verbose;
    std::string cfgfile;
    int64_t skipconnect = 0;
    int64_t lineid = 0;
    int64_t LineId = 0;
    std::string imgtype;
    std::optional<int64_t> memaddr;
    std::optional<int64_t> memlen;
    std::string gprivkeyfile, gpubkeyfile, gkeyfile;
    std::string xsdfile = "efuse_config.xsd";
    std::string xmlfile = "efuse_config.xml";
    std::string outfile = "efuse_config.bin";
    std::string xmlroot;
    std::string efusebin;
    std::string efuserbf = "efuse_rbf.bin";
    std::string input;
    std::string output = "VerifyKeyFile.c";

    // Per-call fields copied from the host's record.
    std::string memrbf, memwrf, uuidrbf, wrdata;
    std::string headpath, bodypath, sign_rawhd, imginfo;
    std::optional<int64_t> burnaddr;
    std::optional<int64_t> imgid;
    std::string erasetype;
    int64_t flhstep64k = 0;
    int64_t termode_v = 0;
    std::optional<int64_t> timeout;
    int64_t mului_async_load_en = 0;
    int64_t mului_norecovery = 0;
    std::string ext_stor_name;
    std::string filter_para;
    // Absent until the line control has looked the port up.
    std::optional<int64_t> rom_vcom_flag;
    int64_t reset_detect_mod_stay_opened = 0;
    int64_t turn_blsecdld_cfg_or_test = 0;
    int64_t turn_blsecdld_limit_incult = 0;
    int64_t test_bl_secdld_type = 0;
    int64_t test_bl_secdld_delay = 0;

    // Lines, ports and baud rates.
    std::shared_ptr<SetupArgs::LineConfig> lineconfig;
    int64_t agbaud = 1500000;
    int64_t snd_ass_port_baud = 115200;
    int64_t filter_embedusb = 0;
    int64_t filter_externcom = 0;
    std::shared_ptr<std::vector<std::string>> filter_explicitcom_list;

    // Package information.
    int64_t pkgflag = 0;
    int64_t pkg_inicfg_regened_intv = 0;
    int64_t backward_cfg_restore_en = 0;
    int64_t pkg_drmd_pkgflx_support = 0;
    int64_t pkg_drmd_burnaddr_nocompare = 0;
    int64_t pkg_drmd_burnsize_nocheck = 0;
    std::string arg_pkg_path_val;
    std::string arg_chk_info_path;
    std::string pkg_extract_exe;
    std::shared_ptr<std::vector<std::string>> pkg_extract_para_list;
    int64_t pkg_extract_waittime = 3600; // the extractor's time limit, seconds
    std::string pkg_extract_dir;
    std::string pkg_cfg_file_absdir;
    std::string prmgrcfg_path, prmgrcfg_path_para, mvr_prmgrcfg_path;
    std::string curdigest;

    // Security. ghash is 0 or 2 on a loaded record.
    int64_t ghash = 0;
    int64_t gpppkg = 0;
    int64_t use_key_union = 0;
    std::string keyfile, keyfilebl, privkeyfile, pubkeyfile, privkeyfilebl, pubkeyfilebl;
    std::string curve_type = "curve_256";
    int64_t extern_sec_head_used = 0;

    // Image names, skip flags and burn addresses.
    std::string aghead_biname, ag_biname;
    int64_t ag_from_tool_folder = 0; // 1: ag_biname was looked up from the tool folder, not the configuration's
    int64_t agskip = 0;
    std::string bl_sign_rawhd_biname, blhead_biname, bl_biname;
    int64_t blskip = 0;
    std::string bl2head_biname, bl2_biname;
    int64_t bl2_headaddr_check_flag = 0;
    int64_t bl2skip = 0;
    std::string sys_sign_rawhd_biname, syshead_biname, sys_biname;
    int64_t sysskip = 0;
    std::string cp_sys_biname, cp_syshead_biname;
    int64_t cp_sysskip = 0;
    std::optional<int64_t> blburnaddr, bl2burnaddr, sysburnaddr, cp_sysburnaddr;

    // Storage layout.
    std::optional<std::string> opt_storage_list;
    std::vector<std::string> ap_flash_spec_images, cp_flash_spec_images;
    int64_t ap_flash_size = 0x400000;
    int64_t cp_flash_base_addr = 0x8800000;
    int64_t cp_flash_size = 0x100000;
    std::string format_path;

    // Detection, reset, trace, loader and secure-download settings.
    // Defaults are the values a load gives when the key is absent; -1 in
    // premptest and prmptime means "not configured". dtr_logic and rts_logic
    // are texts ("const0", "const1", "noreverse" or anything else); trace is
    // the protocol trace mask as hexadecimal text; atreset is the prepared
    // AT reset text (command, CR LF, command, CR LF) or empty.
    int64_t reset = 0;
    std::string dtr_logic, rts_logic;
    int64_t detect = 0;
    std::string detect_support_tips;
    int64_t premptest = -1, prmptime = -1;
    std::string externreset;
    int64_t externreset_waittime = 60; // the external reset command's time limit, seconds
    std::string atreset;
    int64_t atbaud = 9600, detcnt = 3;
    std::string trace = "0";
    int64_t trc_ser_int = 0;
    std::optional<int64_t> genhead;
    int64_t max_preamble_cnt = 16, msg_waittime = 5, lpc_recover_en = 0, prempt_detect_time = 6;
    int64_t pullup_qspi = 0;
    std::string test_protocol;
    int64_t remap_dld_addr = 0, dribble_dld_en = 0, bl1_sec_dld_support = 0, forbid_burn_imgbl1 = 0;
    int64_t sec_dld_blimg_develop_upg_en = 0, sec_nego_force_creat_test = 0, bootloader2_support = 0;
    // Expected boot ROM and BL1 ROM versions, 0 when not configured; the
    // further accepted versions are in the run-parameter tree.
    int64_t rom_version_int = 0, bl1ro_version_int = 0;
    int64_t dld_upg_ctrl_valid = 0, dld_upg_connwait_100ms_cnt = 5, dld_upg_ctrlwait_100ms_cnt = 10;

    // Single-image burn defaults and the flex lists (shared with the loaders).
    std::string burnonetype = "bootloader";
    int64_t burnoneddr = 0x4000;
    std::shared_ptr<FlexList> flexlist;
    std::shared_ptr<PkgFlxList> pkgflx_list;

    // Change detection between loads.
    // curdigest holds raw digest bytes (32 of SHA-256, or "12345678" when the
    // file could not be read). The parses are immutable once made.
    std::shared_ptr<SetupArgs::CfgDiffCls> t_conf_diff;
    std::shared_ptr<const SetupArgs::IniFile> prev_conf_parsed, cur_conf_parsed;

    // Objects. The run-parameter tree is rebuilt by every load; the host's
    // objects are shared, not copied, by the per-command copy.
    std::shared_ptr<SharedDefs::TransParaClass> tTransPara;
    std::shared_ptr<SerialPort> ser, snd_ass_ser;
    // The command's hold on its port (SerialPort::Hold): taken before the
    // board is first touched, let go when the command ends.
    std::shared_ptr<PortHold> ser_hold;
    std::shared_ptr<LdCallParaClass> tLdCallPara;
    std::shared_ptr<RebuildShared::PkgRgMdSynCtl> tRgMdSynCtl;
    std::shared_ptr<WrapCallCtxClass> tWrapCallCtx;
    std::shared_ptr<DldInfoClass> tdldinfo;
    std::shared_ptr<QueryAgDldClass> tQueryAgDld;
    std::shared_ptr<Rst2DldInfoClass> tRst2DldInfo;
    // Copies of the local and the package product frame made by the load.
    std::shared_ptr<const ProductDeck::ProductDeckClass> tMVRPRFrm;
    std::shared_ptr<const ProductDeck::ProductDeckClass> tProductDeck;
};

// The working copy of args for one command: it copies what a command may
// change (the port and extractor lists, the run-parameter tree) and shares
// what must stay one object: the host's objects (tLdCallPara, tRgMdSynCtl,
// tWrapCallCtx, tdldinfo, tQueryAgDld, tRst2DldInfo), the port objects, and
// the parses and product frames, which never change. The configuration
// records (lineconfig, flexlist, pkgflx_list, t_conf_diff) are types this
// library only declares; the copy still shares them, and
// SetupArgs::CopyConfigRecords gives it copies of its own.
// A pointer member added to ParaArgs is decided here (ParaArgsCloneTest
// fails until it is).
ParaArgs Clone(const ParaArgs& args);

// The host's per-call record: every field may be missing.
struct CmdArgs {
    std::optional<int64_t> lineid;
    std::optional<std::string> cfgfile;
    std::optional<int64_t> detect;
    std::optional<std::string> efusebin, efuserbf, imgtype, input;
    std::optional<int64_t> flhstep64k, memaddr, memlen, mului_async_load_en, pkg_inicfg_regened_intv;
    std::optional<std::string> memrbf, outfile, output, privkeyfile, pubkeyfile, xmlfile, xsdfile;
    // Per-call settings laid over a command's working copy.
    std::optional<int64_t> reset, cli_flag, skipconnect, mului_norecovery, termode_v;
    std::optional<std::string> cli_port, snd_ass_cli_port, erasetype, opt_stor_str;
    // Device command fields copied onto a command's working copy.
    std::optional<std::string> wrdata, memwrf, ext_stor_name, uuidrbf;
    std::optional<int64_t> turn_blsecdld_cfg_or_test, turn_blsecdld_limit_incult;
    std::optional<int64_t> test_bl_secdld_type, test_bl_secdld_delay;
    // Written by "loadpara": the port filter bits (SharedDefs/Constants.h)
    // and the explicit port texts of the loaded configuration.
    struct FilterPara {
        int flags = 0;
        std::shared_ptr<std::vector<std::string>> explicit_list;
    };
    std::optional<FilterPara> filter_para;
    // Written by "getimginfo": the shared image record itself.
    std::shared_ptr<Image::ImageInfo> imginfo;
    std::shared_ptr<SetupArgs::LineConfig> lineconfig;
    std::shared_ptr<SharedDefs::TransParaClass> tTransPara;
    std::shared_ptr<LdCallParaClass> tLdCallPara;
    std::shared_ptr<QueryAgDldClass> tQueryAgDld;
    std::shared_ptr<RebuildShared::PkgRgMdSynCtl> tRgMdSynCtl;
    std::shared_ptr<Rst2DldInfoClass> tRst2DldInfo;
    std::shared_ptr<WrapCallCtxClass> tWrapCallCtx;
    std::shared_ptr<DldInfoClass> tdldinfo;
};

} // namespace SharedDefs
