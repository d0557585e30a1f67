#pragma once
// The module logger names, each defined once. A component writes under its
// own name; the main component's start-up registers the names of the
// components that do not register their own.
namespace Journal::LogNames {

inline constexpr char Main[] = "DudozEvo";          // the main component (BurnCore)
inline constexpr char Para[] = "Para";              // configuration (SetupArgs)
inline constexpr char Image[] = "Image";            // image headers and preparation
inline constexpr char KindLib[] = "KindLib";        // storage kinds (StoreKinds)
inline constexpr char ProductDeck[] = "ProductDeck"; // product frames
inline constexpr char Board0[] = "Board0";          // the loader-command component's own lines
inline constexpr char HostMsgs[] = "HostMsgs";      // run-time configuration records
inline constexpr char PkgRgCtl[] = "PkgRgCtl";        // package step control (RebuildShared)
inline constexpr char BundleWarden[] = "BundleWarden"; // package controller (BundleWarden)
inline constexpr char Unnamed[] = "";               // keys, boot download, eFuse access: no name shown

} // namespace Journal::LogNames
