// What the package steps ask of the product selection: switched on, does the
// selected product fit the package, was it found, and where the regenerated
// images of a product go.
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "BundleWarden/CBundleWarden.h"
#include "ModLog.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"
#include "PathForms.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

namespace {

// Throws std::invalid_argument when the parameter record has no run-parameter tree, so every query
// below can throw before it answers.
const SharedDefs::TrAssoParaClass& Asso(const SharedDefs::ParaArgs& args) {
    if (!args.tTransPara) throw std::invalid_argument("the parameter record has no run-parameter tree");
    return args.tTransPara->GetAssoPara();
}

bool SelOn(const SharedDefs::ParaArgs& args) { return Asso(args).GetSelProdSupport() == 1; }

// The product name becomes one folder name: it must not lead anywhere else.
void RequirePlainName(const std::string& name) {
    // Rejects ".", "..", any slash, backslash or colon, and an embedded NUL, so the name can only
    // be a single folder component.
    if (name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw std::invalid_argument("product name \"" + name + "\" is not a plain folder name");
}

} // namespace

int CBundleWarden::PkgChkSelProdSup(const SharedDefs::ParaArgs& args) const { return SelOn(args) ? 1 : 0; }

// Roll-back and regeneration support follows the product-selection switch and nothing else.
int CBundleWarden::PkgChkRgAndDrRollSup(const SharedDefs::ParaArgs& args) const { return PkgChkSelProdSup(args); }

// The package's product name is compared with the selected one exactly, case included. With
// selection off, the answer is always 0.
int CBundleWarden::PkgChkRgMdSelProdChged(const SharedDefs::ParaArgs& args) const {
    if (!SelOn(args)) return 0;
    const std::string& sel = Asso(args).GetSelProdName();
    const std::string& pkg = pkginfo.pkgcarg.GetProdName();
    if (pkg == sel) return 0;
    ModLog().logError(
        StrFormat("PkgChkRgMdSelProdChged True, pkg product %s, ini sel product %s.", pkg.c_str(), sel.c_str()));
    return 1;
}

// Compares the selection with the product the old package defined, not with the loaded carg.
int CBundleWarden::PkgChkDrMdSelProdMisMatch(const SharedDefs::ParaArgs& args) const {
    if (!SelOn(args)) return 0;
    const std::string& sel = Asso(args).GetSelProdName();
    const std::string& old = Asso(args).GetOldPkgDefinedProd();
    if (old == sel) return 0;
    ModLog().logError(StrFormat("PkgChkDrMdSelProdMisMatch True, %s, %s.", old.c_str(), sel.c_str()));
    return 1;
}

int CBundleWarden::PkgChkSelProdNotFinded(const SharedDefs::ParaArgs& args) const {
    if (!SelOn(args) || Asso(args).GetSelProdFinded() == 1) return 0;
    ModLog().logError(
        StrFormat("PkgChkSelProdNotFinded True, selected product %s not found", Asso(args).GetSelProdName().c_str()));
    return 1;
}

// Answers the configured value as it is, not narrowed to 0 or 1, and logs it at debug level
// whatever it is.
int CBundleWarden::PkgChkSelPrStorOvwrSup(const SharedDefs::ParaArgs& args) const {
    if (!SelOn(args)) return 0;
    const int v = Asso(args).GetPrSelStorOvwrSup();
    ModLog().logDebug(StrFormat("PkgChkSelPrStorOvwrSup True, %d.", v));
    return v;
}

std::string CBundleWarden::PkgGetSelRgFullTgtDir(const SharedDefs::ParaArgs& args,
                                                 const std::string& selected_product) const {
    const auto& asso = Asso(args);
    const std::string& dir = asso.GetSelRegenTgtDir();
    // Without selection or the subfolder flag, the configured folder is used as is. Otherwise, for
    // example, folder "out", product "ProdA" and postfix "_rg" give the subfolder "proda_rg"
    // joined under "out". Lowering goes through unsigned char so that bytes above 127 reach
    // tolower within its range.
    if (asso.GetSelProdSupport() != 1 || asso.GetSelRgSubDirFlg() != 1) return dir;
    std::string lower = selected_product;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string sub = lower + asso.GetSelRgSubPostfix();
    // The check runs after the postfix is added, so the postfix is held to the same rule.
    RequirePlainName(sub);
    return PathJoin(dir, sub);
}

} // namespace BundleWarden
