// The race camera on a real track: where views -1, 1, 2, 3 and 5 stand and what they look
// at; the chase camera's distance pulling back with speed and staying above the car at
// the border; the drawn window reaching the section under a camera that looks back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine3d/AngleTable.h"
#include "engine3d/Group3D.h"
#include "engine3d/Mesh.h"
#include "gui/Page3D.h"
#include "platform/Types.h"
#include "race/GameCanvas.h"
#include "RaceApp.h"
#include "shell/SystemServices.h"

namespace {

class RaceCameraView : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(KS_BUILD_DIR) + "/resources/scenes/Alberta/track.3ds"))
      GTEST_FAIL() << "the generated content is missing (build the content target)";
    app = &sharedRaceApp();
    canvas = new GameCanvas(*app, true);
    app->addChildAt(canvas, 0, 0, 240, 320);
    canvas->start(0, 0);
    // The camera follows the common sled, whatever the first vehicle's own handling.
    canvas->vehicle()->setHandling(VehicleHandling{});
    camera = static_cast<Scene3DPage*>(canvas->findScene(u"scene3D"))->camera.get();
  }
  void TearDown() override {
    canvas->onKey(os::WM_KEYUP, os::VK_UP);
    app->removeChild(canvas);
    delete canvas;
  }
  void go() {
    for (int i = 0; i < 6; ++i) canvas->onTick(1.0f);
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      canvas->update(0.025f);
      canvas->afterDraw(0.025f);
    }
  }
  RaceApp* app = nullptr;
  GameCanvas* canvas = nullptr;
  Camera* camera = nullptr;
};

Vector3 unit(Vector3 v) {
  normalize(v);
  return v;
}

void expectNear(const Vector3& a, const Vector3& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST_F(RaceCameraView, EachViewStandsWhereItsDirectionAndDistanceSayAndLooksAtTheCar) {
  ASSERT_NE(camera, nullptr);
  Vehicle& v = *canvas->vehicle();
  const Matrix4& followed = v.model->placement;
  struct Case { int view; Vector3 direction; float distance, stiffness; } cases[] = {
      {-1, {0, 0.2f, -1}, 15, 90}, {1, {0.2f, 0.1f, 0.9f}, 10, 20}, {2, {-0.5f, 0.1f, -0.7f}, 10, 20},
      {3, {0.5f, 0.1f, -0.7f}, 10, 20}, {5, {0.5f, 0.1f, 0.7f}, 10, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    canvas->chooseView(c.view);
    if (c.view == -1) {
      // It starts far in front of the car, high up, and swings in behind it.
      expectNear(camera->position(), transformPoint(v.body.orientation, Vector3{0, 10, 70}), 1e-3f, "start");
    }
    EXPECT_EQ(camera->followMode(), Camera::kFollowChase);
    EXPECT_FLOAT_EQ(camera->distance(), c.distance);
    Vector3 direction = c.direction;
    if (c.view == 1 && camera->direction().x < 0) direction.x = -direction.x;  // either side, by chance
    expectNear(camera->direction(), unit(direction), 1e-5f, "direction");
    EXPECT_EQ(camera->offset(), (Vector3{0, 0, 0}));  // portrait
    // Before GO the race step leaves the camera to its follow rule: it settles on the
    // followed point moved by distance along the direction in the car's frame.
    for (int i = 0; i < 400; ++i) canvas->cameraStep(0.025f);
    const Vector3 expected = transformPoint(followed, unit(direction) * c.distance);
    expectNear(camera->position(), expected, 0.05f, "position");
    expectNear(camera->target(), getTranslation(followed), 1e-4f, "target");
  }
}

// The chase step writes its distance back: view 0 starts 5 units behind and, at speed,
// rests about 10 units behind the car, above it.
TEST_F(RaceCameraView, ChaseCameraPullsBackToAboutTenUnitsAtSpeed) {
  go();
  ASSERT_EQ(canvas->view(), 0);
  EXPECT_FLOAT_EQ(camera->distance(), 5.0f);
  canvas->onKey(os::WM_KEYDOWN, os::VK_UP);
  frames(40 * 5);
  const Vector3 car = canvas->vehicle()->body.position;
  Vector3 back = camera->position() - car;
  const float height = back.y;
  back.y = 0;
  EXPECT_GT(camera->distance(), 8.0f);
  EXPECT_LT(camera->distance(), 12.0f);
  EXPECT_GT(length(back), 7.0f);
  EXPECT_GT(height, 0.5f);
}

// Driven straight into the border at a slant, the car is turned back and slowed but
// never held at the wall, and the camera never sinks to the car or below it.
TEST_F(RaceCameraView, AtTheBorderTheCarIsNotHeldAndTheCameraStaysAbove) {
  go();
  canvas->onKey(os::WM_KEYDOWN, os::VK_UP);
  frames(40 * 3);
  canvas->onKey(os::WM_KEYDOWN, os::VK_RIGHT);
  frames(12);
  canvas->onKey(os::WM_KEYUP, os::VK_RIGHT);
  Vehicle& v = *canvas->vehicle();
  const RaceTrack& track = canvas->track();
  int outsideFrames = 0, hits = 0, inTheCar = 0;
  bool outside = false;
  float lowest = 1e9f;
  for (int i = 0; i < 40 * 8; ++i) {
    frames(1);
    const bool out = !(track.borderLeft < v.lateralQuad && v.lateralQuad < track.borderRight);
    hits += out && !outside;
    outside = out;
    outsideFrames += out;
    Vector3 d = camera->position() - v.body.position;
    const float height = d.y;
    d.y = 0;
    lowest = std::min(lowest, height);
    // Near the car (its length and a little) it must be above the roof, about a unit over
    // the centre.
    inTheCar += length(d) < 6.0f && height < 1.0f;
  }
  EXPECT_GE(hits, 1) << "the car never reached the border";
  EXPECT_LT(outsideFrames, 40 * 2) << "held at the border";
  EXPECT_GT(v.body.speed, 20.0f);  // it got going again
  EXPECT_EQ(inTheCar, 0) << "the camera sank into the car";
  // Further back it may sit lower (the road climbs ahead), but never below the car.
  EXPECT_GT(lowest, 0.0f);
}

// Steering does not depend on the frame rate: a second of the right key at 40 frames a
// second and at 1000 turns the car by the same angle.
TEST_F(RaceCameraView, SteeringTurnsTheSameAtAnyFrameRate) {
  go();
  canvas->onKey(os::WM_KEYDOWN, os::VK_UP);
  frames(40);
  Vehicle& v = *canvas->vehicle();
  auto yaw = [&v] {
    const Vector3 f = rotateDirection(v.body.orientation, Vector3{0, 0, 1});
    return std::atan2(f.x, f.z);
  };
  float turned[2];
  const float steps[2] = {0.025f, 0.001f};
  for (int k = 0; k < 2; ++k) {
    v.steering = 0.02f;  // a light touch: well below a table step per frame at 1000 fps
    v.body.rateY = v.steering;
    const float before = yaw();
    const int count = int(std::lround(1.0f / steps[k]));
    for (int i = 0; i < count; ++i) {
      v.body.rateY = v.steering;
      v.update(steps[k]);
    }
    float d = yaw() - before;
    if (d > kPi) d -= 2 * kPi;
    if (d < -kPi) d += 2 * kPi;
    turned[k] = std::fabs(d);
  }
  EXPECT_GT(turned[0], 0.015f);
  EXPECT_NEAR(turned[1], turned[0], 0.15f * turned[0]);
}

// The window holds sections lo..hi whole: looking back from in front of the car (view 5),
// the section under the camera is drawn and its ground found; looking ahead, the section
// the view depth ahead is whole, so nothing appears closer than it.
TEST_F(RaceCameraView, WindowHoldsWholeSectionsUpToTheCameraAndTheViewDepth) {
  go();
  canvas->onKey(os::WM_KEYDOWN, os::VK_UP);
  frames(40 * 3);
  RaceTrack& track = canvas->track();
  const int n = track.n, D = track.viewDepth;
  const int T = canvas->vehicle()->travelled;
  Mesh& mesh = *track.trackMesh;
  auto drawn = [&mesh](int face) {
    if (mesh.drawFirst < 0) return true;
    if (mesh.drawFirst <= mesh.drawLast) return face >= mesh.drawFirst && face < mesh.drawLast;
    return face >= mesh.drawFirst || face < mesh.drawLast;
  };
  ASSERT_TRUE(canvas->lookingForward());
  const int far = wrap(canvas->vehicle()->travelled + D, 0, n);
  EXPECT_TRUE(drawn(far * 20) && drawn(far * 20 + 19));
  EXPECT_FALSE(drawn(wrap(canvas->vehicle()->travelled + D + 1, 0, n) * 20));
  canvas->chooseView(5);
  for (int i = 0; i < 80; ++i) {
    canvas->onKey(os::WM_KEYUP, os::VK_UP);
    frames(1);
  }
  ASSERT_FALSE(canvas->lookingForward());
  const int near = wrap(canvas->vehicle()->travelled + 2, 0, n);
  EXPECT_TRUE(drawn(near * 20) && drawn(near * 20 + 19));
  Vector3 probe = camera->position();
  probe.y += 10;
  Vector3 normal;
  EXPECT_NE(track.grid.ground(probe, normal, true), nullptr) << "the ground under the camera is not in the window";
  (void)T;
}

}  // namespace
