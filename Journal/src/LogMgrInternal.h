#pragma once
// What the test hooks need of the log manager's registry.
namespace Journal::internal {

// Switches every registered logger and the dummy logger on again.
void SwitchAllLoggersOn();

} // namespace Journal::internal
