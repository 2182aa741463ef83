// The values one page run hands to the next, kept as "key=value" pairs joined by ';'. The
// incoming set is read once from KESTRUNE_HANDOVER; malformed entries are ignored, so a
// hand-written environment can at worst lose a value, never confuse the game.
#include "platform/Handover.h"

#include <cstdlib>
#include <map>

namespace os {

namespace {

constexpr const char* kHandoverVariable = "KESTRUNE_HANDOVER";
constexpr size_t kMaxEntryLength = 256;

// Accepts at most 256 characters with no ';', '=', control character below 0x20 or DEL. An empty
// text passes, so empty values are allowed; callers reject empty keys themselves.
bool printable(std::string_view text) {
  if (text.size() > kMaxEntryLength) return false;
  for (char c : text) {
    if (c == ';' || c == '=' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// Each ';'-separated entry is split at its first '='. For "a=1;=x;b;c=2=3;a=4" the result is just
// a=4: "=x" has an empty key, "b" has no '=', the value "2=3" holds '=', and the later a
// overwrites the earlier one.
std::map<std::string, std::string, std::less<>> parse(std::string_view text) {
  std::map<std::string, std::string, std::less<>> values;
  while (!text.empty()) {
    size_t end = text.find(';');
    std::string_view entry = text.substr(0, end);
    // With no ';' left, the rest becomes empty, which ends the loop after this entry.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    size_t eq = entry.find('=');
    if (eq == 0 || eq == std::string_view::npos) continue;
    std::string_view key = entry.substr(0, eq), value = entry.substr(eq + 1);
    if (printable(key) && printable(value)) values[std::string(key)] = std::string(value);
  }
  return values;
}

struct HandoverState {
  std::map<std::string, std::string, std::less<>> incoming;
  std::map<std::string, std::string, std::less<>> outgoing;
  HandoverState() {
    // The environment is read only once, when state() is first called; later changes to the
    // variable are not seen.
    if (const char* given = std::getenv(kHandoverVariable)) incoming = parse(given);
  }
};

HandoverState& state() {
  static HandoverState handover;
  return handover;
}

}  // namespace

bool handOver(std::string_view key, std::string_view value) {
  if (key.empty() || !printable(key) || !printable(value)) return false;
  state().outgoing[std::string(key)] = std::string(value);
  return true;
}

std::optional<std::string> takeOver(std::string_view key) {
  const auto& incoming = state().incoming;
  auto found = incoming.find(key);
  if (found == incoming.end()) return std::nullopt;
  return found->second;
}

namespace detail {

std::string handoverEnvironmentEntry() {
  const auto& outgoing = state().outgoing;
  if (outgoing.empty()) return std::string();
  std::string entry = std::string(kHandoverVariable) + "=";
  bool first = true;
  // The map keeps keys sorted, so the entry comes out in key order, e.g.
  // "KESTRUNE_HANDOVER=a=1;b=2".
  for (const auto& [key, value] : outgoing) {
    if (!first) entry += ';';
    entry += key + "=" + value;
    first = false;
  }
  return entry;
}

void passHandoverInProcess() {
  HandoverState& s = state();
  s.incoming = std::move(s.outgoing);
  // A moved-from map is left in a valid but unspecified state, so clear() guarantees the next run
  // starts with no outgoing values.
  s.outgoing.clear();
}

}  // namespace detail

}  // namespace os
