#pragma once
// What every generation step receives: the parameter record and the host's
// package step controller, which the record carries in a component above
// this one (null: the record carries none).
#include <optional>
#include <string>

#include "SetupArgs/RegenCtl.h"
#include "SharedDefs/AssoPara.h"
#include "SharedDefs/ParaArgs.h"

namespace SetupArgs {

struct RegenArgs {
    SharedDefs::ParaArgs& args;
    RegenCtl* tRgMdSynCtl = nullptr;
};

// The run parameters of the last load; throws std::logic_error when no load
// has hung a run-parameter tree on the record.
const SharedDefs::TrAssoParaClass& AssoPara(const SharedDefs::ParaArgs& args);

// The value of key in an item section, or null.
const std::string* FindItem(const RegenItems& items, const std::string& key);

} // namespace SetupArgs
