#pragma once
// Steps of the load shared between the driver and the transfer.
#include <memory>
#include <optional>
#include <string>

#include "SetupArgs/ConfigRecords.h"
#include "SetupArgs/IniFile.h"
#include "SharedDefs/FlashLayout.h"
#include "SharedDefs/ParaArgs.h"

namespace SetupArgs::detail {

// LoadPara without taking the load lock and without adopting the records:
// on 0, rec holds the records this load filled. cfgRead, when given, is set
// to the configuration file the load is for before any step can fail.
int LoadParaUnlocked(SharedDefs::ParaArgs& args, std::shared_ptr<CfgRecords>& rec, std::string* cfgRead = nullptr);

// What a reading of the configuration is for: a load, or the preload's check
// of the same file (PreLoadPara.h).
enum class ReadFor { Load, Check };
// The load's reading of the file args names (the tool folder's config.ini
// when none): the product frames, the file itself and every section reader
// with the checks of the whole layout, onto records of its own; on 0, rec
// holds them. Run under ConfigLoadLock. A load also makes the default file
// the top configuration file, runs the digest gate and leaves the parses on
// args; a check does none of that, so that it publishes nothing: what it
// accepts, a load of the same file accepts, and what it refuses a load
// refuses with the same words.
int ReadConfiguration(SharedDefs::ParaArgs& args, ReadFor purpose, std::shared_ptr<CfgRecords>& rec);
// The load's own reading of cfgfile (none or "": the tool folder's
// config.ini) onto scratch and records of its own, as a check: the windows
// and files come from where the load takes them and pass the load's checks,
// and nothing is published. The default file is the top configuration file
// for this read alone, so that its names resolve as the load's. Run under
// ConfigLoadLock.
int CheckAsTheLoad(const std::optional<std::string>& cfgfile, SharedDefs::ParaArgs& scratch,
                   std::shared_ptr<CfgRecords>& rec);
// Parses the configuration file into conf: 0, FileNotExistErr when it
// cannot be opened or read, FileCheckErr when a line cannot be parsed; either
// failure logs an error line with the cause.
int ReadCfgFile(const std::string& path, IniFile& conf);
// The files the records name, as the record a load makes of them names
// them (SharedDefs::ConfigInputs, RecordNamedFiles): args as it stands, with
// cfgfile, the package and security keys, the images and the flex lists the
// records give.
SharedDefs::ParaArgs NamedByRecords(const SharedDefs::ParaArgs& args, const std::string& cfgfile,
                                    const CfgRecords& r);
// Hangs a new run-parameter tree on args, filled from the load's records.
void TransParaTransfer(SharedDefs::ParaArgs& args, const CfgRecords& r);
// Logs that step (the load, the pre-load) was broken off by the stop, and
// answers the stop's code.
int BrokenOff(const char* step);
// Publishes the flash-layout values (sizes in whole MB) and logs each one
// that changed at debug level; the change bits of ConstUpdateFromValues.
int PublishFlashLayout(const SharedDefs::FlashLayoutValues& v);

} // namespace SetupArgs::detail
