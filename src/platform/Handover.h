// What one page run hands to the next: small named values (the window's place, the song's
// position) that a relaunched instance takes over from the instance that started it, so
// the move between pages is seamless. A desktop relaunch passes them in the new process's
// environment; a host that runs every page in one process passes them in memory. Keys
// and values are short printable texts without ';' or '='.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

// Sets a value for the next page run (the next createProcess); a later call replaces it.
// Refused (false) when the key or value holds ';', '=' or a control character.
bool handOver(std::string_view key, std::string_view value);
// The value the previous page run handed to this one, if it did.
std::optional<std::string> takeOver(std::string_view key);

namespace detail {
// The environment entry ("KESTRUNE_HANDOVER=k=v;k=v") carrying what handOver set; empty
// when nothing was set.
std::string handoverEnvironmentEntry();
// Makes what handOver set the values takeOver answers, and clears the outgoing ones: the
// step between two page runs in one process.
void passHandoverInProcess();
}  // namespace detail

}  // namespace os
