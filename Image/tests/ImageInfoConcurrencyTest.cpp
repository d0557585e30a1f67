// A shared image record prepared by several lines at once, as the burn flows
// do it (flag tests and preparation under one image lock), while other
// threads read its header, bytes and sizes without that lock.
#include "ImageInfoTestUtil.h"

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "CurveKeys/KeyGen.h"

using namespace Image;
using namespace ImgPrepTest;

// Eight lines race to prepare one record under imageLock while two readers poll its header, total
// size and dribble length without that lock. The test passes only if every line sees a complete
// loaded body whose digest matches its header, and all eight see the same header object.
TEST(ImageInfoConcurrency, LinesPrepareOnceAndReadersSeeWholeSnapshots) {
    TempDir dir;
    const Bytes body = Body(20000);
    dir.Write("system.bin", body);
    SharedDefs::ParaArgs args = BaseArgs();
    args.imgid = DKBIDENTIFIER;
    args.sysburnaddr = 0x00842000;
    args.dribble_dld_en = 1;
    args.genhead = 0;
    args.use_key_union = 1;
    args.keyfile = dir.Path("app.key");
    // The union key file must exist before any line starts, because each line's GenImghd signs
    // with it.
    ASSERT_EQ(CurveKeys::GenKeyUnionGeneral(CurveKeys::KeyArgs{}, args.keyfile), 0);

    ImageInfo shared = MakeRecord("system", dir.Path("system.bin"));
    std::mutex imageLock;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::mutex seenMu;
    std::set<const ImageHead*> seen;

    auto line = [&] {
        // Each line copies args, so no two threads share one ParaArgs.
        SharedDefs::ParaArgs mine = args; // each command's own copy
        {
            std::lock_guard lk(imageLock);
            // The flag test and the call sit under the same lock, so only the first line to take
            // it generates and loads. Later lines find both flags at 1 and skip. Without the lock,
            // two lines could both read 0 and prepare twice.
            if (shared.GetGenImgHdFlag() == 0 && shared.GenImghd(mine) != 0) ++failures;
            if (shared.GetLoadImgFlag() == 0 && shared.LoadImage(mine) != 0) ++failures;
        }
        // GetLoaded is read outside the lock, so its head and data must belong to one snapshot for
        // the checks below to hold.
        auto loaded = shared.GetLoaded();
        // The loaded data is header plus body: hdlen bytes followed by the 20000 body bytes.
        if (!loaded.data || loaded.data->size() != loaded.hdlen + body.size()) {
            ++failures;
            return;
        }
        // The body part of this snapshot's data must hash to the digest carried by this snapshot's
        // own header.
        if (DigestField(Bytes(loaded.data->begin() + static_cast<long>(loaded.hdlen), loaded.data->end()), false) !=
            ToBytes(loaded.head->imgbody.hashv))
            ++failures;
        std::lock_guard lk(seenMu);
        // Header addresses are collected across lines; one address at the end means the header
        // object was made once.
        seen.insert(loaded.head.get());
    };
    auto reader = [&] {
        while (!done) {
            auto h = shared.GetImghd();
            // Readers start before any line, so the header read before generation must also report
            // 272.
            if (h->lenth() != 272) ++failures;
            std::uint64_t total = shared.GetTotalSize();
            // The expected total is 272 + 20000 from the first poll on, before LoadImage has run.
            if (total != 272 + body.size()) ++failures;
            std::uint64_t drib = shared.GetImgBodyDldDribLen();
            if (drib != 0 && drib != body.size()) ++failures; // a body under 64 KiB goes whole
        }
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) threads.emplace_back(reader);
    std::vector<std::thread> lines;
    for (int i = 0; i < 8; ++i) lines.emplace_back(line);
    for (auto& t : lines) t.join();
    // done is set only after every line has joined, so the readers overlap the whole preparation.
    done = true;
    for (auto& t : threads) t.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(seen.size(), 1u) << "the header was made more than once";
    EXPECT_EQ(shared.GetGenImgHdFlag(), 1);
    EXPECT_EQ(shared.GetLoadImgFlag(), 1);
}

// The body path is switched and the header regenerated 40 times while three readers check each
// snapshot. A snapshot must pair its size with its own digest: the default header (size 0, zero
// digest), a.bin (3000) or b.bin (5000).
TEST(ImageInfoConcurrency, RegeneratedHeadersAreNeverTorn) {
    TempDir dir;
    const Bytes a = Body(3000, 1), b = Body(5000, 2);
    dir.Write("a.bin", a);
    dir.Write("b.bin", b);
    const Bytes da = DigestField(a, false), db = DigestField(b, false);
    SharedDefs::ParaArgs args = BaseArgs();
    args.imgid = CPBIDENTIFIER;

    ImageInfo shared = MakeRecord("cp_system", dir.Path("a.bin"));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    auto reader = [&] {
        while (!done) {
            auto h = shared.GetImghd();
            Bytes hv = ToBytes(h->imgbody.hashv);
            // A mixed header, such as size 3000 with b.bin's digest, counts as torn.
            bool ok = (h->imgbody.imagesize == 0 && hv == Bytes(32, 0)) || (h->imgbody.imagesize == 3000 && hv == da) ||
                      (h->imgbody.imagesize == 5000 && hv == db);
            if (!ok) ++torn;
        }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) readers.emplace_back(reader);
    for (int i = 0; i < 40; ++i) {
        // Odd i picks b.bin and even i picks a.bin, so successive headers alternate between sizes
        // 5000 and 3000.
        ASSERT_EQ(shared.ReCfgBodyPath(dir.Path(i % 2 ? "b.bin" : "a.bin")), 0);
        ASSERT_EQ(shared.GenImgHdBuf(args), 0);
    }
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(torn.load(), 0);
}
