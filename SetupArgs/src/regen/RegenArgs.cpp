/*
 * Shared helpers: the loaded run parameters, throwing when none are loaded, and a first-match
 * linear key lookup in an item section.
 */
#include "regen/RegenArgs.h"

#include <stdexcept>

#include "SharedDefs/TransPara.h"

namespace SetupArgs {

const SharedDefs::TrAssoParaClass& AssoPara(const SharedDefs::ParaArgs& args) {
    if (!args.tTransPara) throw std::logic_error("no configuration has been loaded onto the parameter record");
    return args.tTransPara->GetAssoPara();
}

const std::string* FindItem(const RegenItems& items, const std::string& key) {
    for (const auto& [k, v] : items)
        if (k == key) return &v;
    return nullptr;
}

} // namespace SetupArgs
