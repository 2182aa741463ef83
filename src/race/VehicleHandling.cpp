// Reading a vehicle's handling file. Numbers are read strictly (a value with anything
// after the number is refused), because a half-read "4O" would give a car that barely
// moves where the author meant a fast one; a refused value keeps the common sled's.
#include "race/VehicleHandling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "data/Data.h"

namespace {

bool strictNumber(const std::optional<os::WString>& text, float& out) {
  if (!text) return false;
  const std::string utf8 = os::toUtf8(*text);
  const char* begin = utf8.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  char* end = nullptr;
  const float value = std::strtof(begin, &end);
  if (end == begin) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != 0 || !std::isfinite(value)) return false;
  out = value;
  return true;
}

void readInto(TemplateFile& file, const char16_t* subkey, float& value, float lo, float hi) {
  float read = 0;
  if (strictNumber(file.getString(u"handling", subkey), read)) value = read;
  value = std::clamp(value, lo, hi);
}

}  // namespace

VehicleHandling readVehicleHandling(os::WStringView vehicleFolder, os::WStringView name) {
  VehicleHandling h;
  TemplateFile file(u'=', u',', u':');
  if (!file.load(vehicleFolder, os::WString(name) + u".properties")) return h;
  readInto(file, u"topSpeed", h.topSpeed, 30.0f, 60.0f);
  readInto(file, u"acceleration", h.acceleration, 5.0f, 30.0f);
  readInto(file, u"brake", h.brake, 5.0f, 30.0f);
  readInto(file, u"grip", h.grip, 20.0f, h.topSpeed);
  readInto(file, u"steering", h.steering, 0.5f, 2.0f);
  h.about = file.getString(u"about.text").value_or(u"");
  return h;
}
