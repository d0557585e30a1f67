#pragma once
// Names and defaults of the detection component.
namespace RomProbe {

// Logger name of the component and of every line's engine.
inline constexpr char ModName[] = "RomProbe";

// Defaults of the standalone detection test program.
inline constexpr char DEFAULT_PORT[] = "COM29";
inline constexpr char DEFAULT_BAUD[] = "115200";
// The port the forced fast reset opens unless told another.
inline constexpr char RESET_PORT[] = "COM30";

} // namespace RomProbe
