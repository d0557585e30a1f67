#pragma once
// A package extracted by hand: image files in the extraction folder and the
// items that describe them, set straight into the controller's record.
#include <sys/stat.h>
#include <utime.h>

#include <string>

#include "BundleTest.h"
#include "SetupArgs/FlexRecords.h"
#include "SharedDefs/ShaDigest.h"

namespace BundleTest {

class SyncFixture : public BundleFixture {
protected:
    // Writes the extracted file and makes item describe it.
    void Extracted(BundleWarden::CPkgImageItem& item, const std::string& name, const std::string& content,
                   int64_t addr = 0x800000, const std::string& bindtype = "BL") {
        dir.Write("pkg_extract_tmp/" + name, content);
        item.valid = 1;
        item.filename = name;
        item.addr = addr;
        item.bindtype = bindtype;
        item.hashv = SharedDefs::ShaDigest(std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
    }
    // A package flex item in slot idx, and the configured entry that pairs with it.
    void Flex(int idx, const std::string& name, const std::string& content, const std::string& target,
              int64_t offst = 0x1000, const std::string& stor = "ap_flash") {
        auto& item = bw.pkginfo.pkgflx_img_list[static_cast<std::size_t>(idx)];
        Extracted(item, name, content, 0x800000 + offst, "PKGFLX");
        bw.pkginfo.set_valid_pkgflx_imgs_num(idx + 1);
        if (!args.pkgflx_list) args.pkgflx_list = std::make_shared<SharedDefs::PkgFlxList>();
        auto entry = std::make_shared<SetupArgs::TPkgFlximg>();
        entry->filepath = target;
        entry->burnaddr = offst;
        entry->opt_storage_type_str = stor;
        entry->bindtype = "PKGFLX";
        args.pkgflx_list->push_back(entry);
    }
    static void SetMtime(const std::string& path, time_t when) {
        struct utimbuf t{when, when};
        ::utime(path.c_str(), &t);
    }
    // The image-info file as it stands; an empty object when there is none.
    Json ReadJsonInfo() const {
        const std::string text = dir.Read("imagedata.json");
        return text.empty() ? Json::object() : Json::parse(text);
    }
    std::vector<std::string> TgtTexts() const { return bw.pkg_chkresult.chk_loc_target_str_list; }
    std::vector<std::string> SyncTexts() const { return bw.pkg_chkresult.chk_sync_bins_str_list; }
};

} // namespace BundleTest
