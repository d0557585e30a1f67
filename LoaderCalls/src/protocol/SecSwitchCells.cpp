/*
 * Stores the four settings of the secure-download switch cell and encodes them as single bytes.
 * They are followed by 28 reserved bytes, 32 bytes in all.
 */
#include "LoaderCalls/SecSwitchCells.h"

#include "SharedDefs/CellWriter.h"

namespace LoaderCalls {

void LPCTurnSecDldCell::Assign(std::int64_t cfgOrTest, std::int64_t limitBlSecDldInCult,
                               std::int64_t testBlSecDldType, std::int64_t testDlySec) {
    CfgOrTest = cfgOrTest;
    LimitBlSecDldInCult = limitBlSecDldInCult;
    TestBlSecDldType = testBlSecDldType;
    TestDlySec = testDlySec;
}

SharedDefs::Bytes LPCTurnSecDldCell::to_bytes() const {
    SharedDefs::CellWriter w;
    // The wire order is not Assign's parameter order: Assign(1, 0, 2, 5) goes out as 1, 2, 5, 0,
    // with LimitBlSecDldInCult last.
    w.U8(CfgOrTest, "CfgOrTest")
        .U8(TestBlSecDldType, "TestBlSecDldType")
        .U8(TestDlySec, "TestDlySec")
        .U8(LimitBlSecDldInCult, "LimitBlSecDldInCult")
        .Uint(RsvBytes, 8, "RsvBytes")
        .Zeros(20); // the rest of the 28 reserved bytes
    return w.Take();
}

} // namespace LoaderCalls
