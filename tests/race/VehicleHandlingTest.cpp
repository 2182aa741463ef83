// Vehicle handling files: read strictly, held to their ranges, the common sled where a
// file or a value is missing; and the eight generated vehicles each reach their own top
// speed in about top / acceleration seconds, never pass it, and steer by their own rate
// and limit.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "RaceFixture.h"
#include "TestFolder.h"
#include "race/VehicleHandling.h"

namespace {

constexpr float kDt = 0.025f;

TEST(VehicleHandling, ReadsClampsAndFallsBack) {
  testfolder::TestFolder folder;
  const VehicleHandling sled;
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file at all
    float topSpeed, acceleration, brake, grip, steering;
    const char16_t* about;
  };
  const Case cases[] = {
      {"a full file", "handling=topSpeed:48, acceleration:17.5, brake:14, grip:33.5, steering:1.1\nabout.text=Quick, light^c eager.\n",
       48, 17.5f, 14, 33.5f, 1.1f, u"Quick, light^c eager."},
      {"missing keys keep the sled's", "handling=topSpeed:44\n", 44, sled.acceleration, sled.brake, sled.grip,
       sled.steering, u""},
      {"out of range is held to the range", "handling=topSpeed:90, acceleration:1, brake:99, grip:5, steering:7\n", 60, 5,
       30, 20, 2, u""},
      {"grip never above the top speed", "handling=topSpeed:40, grip:45\n", 40, sled.acceleration, sled.brake, 40,
       sled.steering, u""},
      {"garbage is refused value by value", "handling=topSpeed:4O, acceleration:fast, grip:, steering:1.2x, brake:16\n",
       sled.topSpeed, sled.acceleration, 16, sled.grip, sled.steering, u""},
      {"not a handling file", "\x01\x02 nothing = here\n", sled.topSpeed, sled.acceleration, sled.brake, sled.grip,
       sled.steering, u""},
      {"no file", nullptr, sled.topSpeed, sled.acceleration, sled.brake, sled.grip, sled.steering, u""},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string name = "Sled" + std::to_string(index++);
    if (c.text) std::ofstream(folder.path() + name + ".properties") << c.text;
    const VehicleHandling h = readVehicleHandling(os::fromUtf8(folder.path()), os::fromUtf8(name));
    EXPECT_FLOAT_EQ(h.topSpeed, c.topSpeed) << c.what;
    EXPECT_FLOAT_EQ(h.acceleration, c.acceleration) << c.what;
    EXPECT_FLOAT_EQ(h.brake, c.brake) << c.what;
    EXPECT_FLOAT_EQ(h.grip, c.grip) << c.what;
    EXPECT_FLOAT_EQ(h.steering, c.steering) << c.what;
    EXPECT_EQ(h.about, c.about) << c.what;
  }
}

// The generated vehicles, driven on a nearly straight loop.
class VehicleThrottle : public ::testing::TestWithParam<const char*> {};

TEST_P(VehicleThrottle, ReachesItsOwnTopSpeedAndSteersByItsOwnRate) {
  const std::string folder = std::string(KS_BUILD_DIR) + "/resources/vehicle/";
  if (!std::filesystem::exists(folder + GetParam() + ".properties"))
    GTEST_FAIL() << "the generated content is missing (build the content target)";
  const VehicleHandling h = readVehicleHandling(os::fromUtf8(folder), os::fromUtf8(GetParam()));
  EXPECT_FALSE(h.about.empty());
  EXPECT_EQ(h.about.find(u':'), os::WString::npos);

  LoopTrack wide(400, 3000.0f);
  RecordingHost host;
  auto vehicle = std::make_unique<Vehicle>(host, wide.track, 2, false);
  vehicle->setDimensions(1.6f, 3.2f, 1.2f, 0.4f);
  vehicle->setHandling(h);
  EXPECT_FLOAT_EQ(vehicle->body.gripSpeed, h.grip);
  vehicle->placeAtSection(wide.track.n - 1);
  int steps = 0;
  while (vehicle->body.speed < h.topSpeed && steps < 1000) {
    vehicle->accelerate(kDt);
    ++steps;
  }
  EXPECT_NEAR(steps * kDt, h.topSpeed / h.acceleration, 1.5f * kDt);  // the last step may just miss
  vehicle->body.speed = 0;
  float top = 0;
  // On the road the drag takes its share, more of a slow-waking car's: within 10 s
  // every vehicle is past 40.
  for (int i = 0; i < 400; ++i) {
    vehicle->playerInput(1, kDt);
    vehicle->update(kDt);
    top = std::max(top, vehicle->body.speed);
  }
  EXPECT_LE(top, h.topSpeed);
  EXPECT_GT(top, 40.0f);

  // Steering: the rate is the player's times the vehicle's, up to its own limit.
  vehicle->body.speed = 20;
  vehicle->steering = 0;
  vehicle->steer(1, 0.1f);
  EXPECT_NEAR(vehicle->steering, 0.1f * host.sensitivity * h.steering, 1e-5f);
  for (int i = 0; i < 100; ++i) vehicle->steer(1, 0.1f);
  EXPECT_NEAR(vehicle->steering, 1.15f * std::clamp(h.steering, 0.85f, 1.2f), 1e-5f);

  // Braking from the top speed by the vehicle's own rate.
  vehicle->body.speed = h.topSpeed;
  vehicle->brake(kDt);
  EXPECT_NEAR(vehicle->body.speed, h.topSpeed - h.brake * kDt, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(EveryVehicle, VehicleThrottle,
                         ::testing::Values("Cheetah", "Goshawk", "Oxygen", "Pyrostar", "Rocky", "Snowbird", "Stallion",
                                           "Thunder"));

}  // namespace
