#pragma once
// What the loader command manager asks of the line that owns it, and of the
// line's secure download context during a negotiation. The line layer
// implements both; the manager holds references and owns neither.
#include <cstdint>
#include <string>

#include "SharedDefs/Bytes.h"

namespace LoaderCalls {

class LpcLineParent {
public:
    virtual ~LpcLineParent() = default;

    // The line's logger name, which the manager and its records log under.
    virtual const std::string& GetModName() const = 0;
    // The answers of the line's secure download context.
    virtual int ChkSecDldCfgSup() = 0;
    virtual int ChkSecDldLastNegoSuc() = 0;
    virtual int ChkLastNegoRspSecMd() = 0;
    virtual std::uint8_t GetLPCSecCIDV() = 0;
    virtual std::uint8_t GetLPCSecNCIDV() = 0;
};

class SecDldCtxLink {
public:
    virtual ~SecDldCtxLink() = default;

    // The agent image's 64-byte signature and the identity word made from it.
    virtual SharedDefs::Bytes GetSignBytes() = 0;
    virtual std::uint16_t GetMapSecLpcCId() = 0;
    virtual std::int64_t GetBLImgDevelopUpgFlag() = 0;
    virtual std::int64_t ChkSecNegoForceCrTest() = 0;
    virtual void SetSecDldLastNegoSuc() = 0;
    virtual void SetSecDldLastNegoFail() = 0;
    virtual void SetLastNegoRspSecMd(int mode) = 0;
};

} // namespace LoaderCalls
