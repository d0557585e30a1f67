#pragma once
// Constants shared by every component: download states, table limits, storage
// ids and texts, package sync modes, port filter bits and terminate modes.
#include <cstdint>
#include <string_view>

namespace SharedDefs {

// Per-image download states (5..10 are unused).
constexpr int gdldidle = 0;
constexpr int gdldstart = 1;
constexpr int gdldsuccess = 2;
constexpr int gdldfail = 3;
constexpr int gdldskip = 4;
constexpr int gdldfailsyning = 11;
constexpr int gdldfailsynsuc = 12;
constexpr int gdldfailsynfail = 13;

// Table limits.
constexpr int gMaxDldFileNum = 20; // flexfile0..19
constexpr int gMaxPkgFlxNum = 20;  // pkgflx0..19
constexpr int gMaxMVRGDNum = 50;   // package data images
constexpr int gMaxLineNum = 32;

// Where the storage layout came from.
constexpr int StorFrDefCfgVal = 0;
constexpr int StorFrIniCfgSrc = 1;
constexpr int StorFrPrCfgSrc = 2;

// Package sync modes.
constexpr int SynIniCfgBinsDrawFromPkg = 0;
constexpr int SynPkgBinsRegenIniCfgFile = 1;

// Package regeneration states, as text in the configuration and as numbers.
constexpr std::string_view PkgInitialNoChgStateStrV = "initial_no_change";
constexpr std::string_view PkgBwdRegenedStateStrV = "backward_restored";
constexpr std::string_view PkgFwdRegenedStateStrV = "forward_regened";
constexpr int PkgInitialNoChgStateIntV = 0;
constexpr int PkgBwdRegenedStateIntV = 1;
constexpr int PkgFwdRegenedStateIntV = 2;

// Storage ids and the texts that name them in configuration files.
constexpr uint8_t StorIdLegacy = 0;
constexpr uint8_t StorIdApFlash = 0xE0;
constexpr uint8_t StorIdCpFlash = 0xE1;
constexpr uint8_t StorIdForExt = 0xEF;
constexpr std::string_view StorTpStrLegacy = "mem";
constexpr std::string_view StorTpStrAp = "ap_flash";
constexpr std::string_view StorTpStrCp = "cp_flash";

// The image that the AP and CP flash-specific image lists route, named as its
// image type and configuration section.
constexpr std::string_view FlashSpecCpSystem = "cp_system";

// While the run parameter test_protocol equals this, the protocol layers
// damage chosen frames on purpose to exercise their error paths.
constexpr std::string_view TestProtocolMagic = "qa_fire";

// The word of a secure download negotiation request that asks the agent to
// create its secure context as a test; host and agent know the same value.
constexpr uint32_t SecNegoForceTestMagic = 0x54534346;

// Port filter bits and the size of the explicit port list.
constexpr int FilterTypeEmbedUsb = 1;
constexpr int FilterTypeExternCom = 2;
constexpr int FilterTypeExplicitCom = 4;
constexpr int MaxFilterExplicitCom = 5;

// Automatic terminate modes and the agent's numbering of the same modes.
constexpr int AutoTermMdNone = 0;
constexpr int AutoTermMdReset = 1;
constexpr int AutoTermMdPwrOff = 2;
constexpr int AutoTermMdRstDldBoot = 3;
constexpr int AgTermMdReset = AutoTermMdReset - 1;
constexpr int AgTermMdPwrOff = AutoTermMdPwrOff - 1;
constexpr int AgTermMdRstDldBoot = AutoTermMdRstDldBoot - 1;

// Which boot peer the version check of a connect matched.
constexpr int ConnPeerInstUnknown = 0;
constexpr int ConnPeerInstBrom = 1;
constexpr int ConnPeerInstBl1ro = 2;

} // namespace SharedDefs
