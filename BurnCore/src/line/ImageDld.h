#pragma once
// An image record of the shared image lists as the download manager sees
// it. The adapter holds the record, so a line that took it keeps it valid
// across a reload; two adapters of one record answer the same identity.
#include <memory>

#include "Download/DldSeams.h"
#include "Image/ImageInfo.h"

namespace BurnCore {

class ImageDld final : public Download::DldImage {
public:
    explicit ImageDld(std::shared_ptr<Image::ImageInfo> img) : img(std::move(img)) {}

    std::string ImgType() const override { return img->GetImgType(); }
    Download::DldImageBytes GetLoaded() const override {
        const auto loaded = img->GetLoaded();
        return {loaded.data, loaded.hdlen};
    }
    std::uint64_t GetSize() const override { return img->GetSize(); }
    std::uint64_t GetBodySize() const override { return img->GetImghd()->imgbody.imagesize; }
    std::string GetBodyPath() const override { return img->GetBodyPath(); }
    std::uint64_t GetTotalSize() const override { return img->GetTotalSize(); }
    std::uint64_t GetImgBodyDldDribLen() const override { return img->GetImgBodyDldDribLen(); }
    void ChkDbgFlxChocOnNoBind() const override { img->ChkDbgFlxChocOnNoBind(); }
    const void* Identity() const override { return img.get(); }

    Image::ImageInfo& Info() const { return *img; }

private:
    std::shared_ptr<Image::ImageInfo> img;
};

} // namespace BurnCore
