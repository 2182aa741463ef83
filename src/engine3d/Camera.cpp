// Camera state, projection values and the follow modes. Projection keeps integer forms
// (tangent and aspect with 10 fraction bits) for the renderer; the view matrix is only
// rebuilt after a change. No mode allocates, so update() is safe once per frame.
#include "engine3d/Camera.h"

#include <cmath>

#include "engine3d/Fixed.h"

// Sets the viewport before the projection; a kind other than 0 or 1 gives null without building a
// camera.
std::unique_ptr<Camera> Camera::create(int kind, Scene3D* scene, int width, int height, float fieldOfView,
                                       float nearDistance, float farDistance, int followMode) {
  std::unique_ptr<Camera> camera;
  if (kind == kKindPerspective) {
    camera.reset(new PerspectiveCamera(scene, followMode));
  } else if (kind == kKindViewport) {
    camera.reset(new ViewportCamera(scene, followMode));
  } else {
    return nullptr;
  }
  camera->setViewport(width, height);
  camera->setProjection(fieldOfView, nearDistance, farDistance);
  return camera;
}

Camera::Camera(int kind, Scene3D* scene, int followMode) : kind_(kind), owner_(scene), followMode_(followMode) {}

int Camera::focalLength() const {
  // A field of view too narrow for the 10-bit tangent (or a camera without projection)
  // would divide by zero; the smallest step stands in.
  int t = tangent_ > 0 ? tangent_ : 1;
  // Clearing the low bit and multiplying by 512 gives half the shorter side times 1024, which over
  // the 1024-scaled tangent leaves pixels: side 240 at 60 degrees has tangent 591, so 122880 / 591
  // = 207.
  return ((shorterSide_ & -2) * 512) / t;
}

void Camera::storeViewport(int width, int height) {
  width_ = width;
  height_ = height;
  shorterSide_ = width < height ? width : height;
  // Width over height with 10 fraction bits: 320 by 240 gives 327680 / 240 = 1365; a zero height
  // gives 0.
  aspect_ = height != 0 ? (width * 1024) / height : 0;
}

void PerspectiveCamera::setProjection(float fieldOfView, float nearDistance, float farDistance) {
  // Takes degrees, and a zero or negative field of view becomes one degree. A NaN passes this test
  // and truncToInt then gives a tangent of 0. Half the angle goes to radians, and its tangent is
  // scaled by 1024 and truncated: 60 degrees gives 0.577 * 1024, stored as 591.
  if (fieldOfView <= 0.0f) fieldOfView = 1.0f;
  fieldOfView_ = fieldOfView;
  tangent_ = truncToInt(std::tan(double(fieldOfView) * 0.017453292 * 0.5) * 1024.0);
  near_ = nearDistance;
  far_ = farDistance;
}

void PerspectiveCamera::getProjection(float& fieldOfView, float& nearDistance, float& farDistance) const {
  fieldOfView = fieldOfView_;
  nearDistance = near_;
  farDistance = far_;
}

void PerspectiveCamera::getViewport(int& width, int& height) const {
  width = width_;
  height = height_;
}

// This kind's setProjection stores nothing, so these are the zeros the fields start with.
void ViewportCamera::getProjection(float& fieldOfView, float& nearDistance, float& farDistance) const {
  fieldOfView = fieldOfView_;
  nearDistance = near_;
  farDistance = far_;
}

void ViewportCamera::getViewport(int& width, int& height) const {
  width = width_;
  height = height_;
}

void Camera::setPosition(const Vector3& p) {
  position_ = p;
  dirty_ = 1;
}

void Camera::setTarget(const Vector3& t) {
  target_ = t;
  dirty_ = 1;
}

void Camera::setUp(const Vector3& up) {
  up_ = up;
  normalize(up_);
  dirty_ = 1;
}

void Camera::resetUp() {
  // Compares first, so modes that call this each frame mark the view dirty only when up really
  // differs.
  if (up_ != Vector3{0, 1, 0}) setUp(Vector3{0, 1, 0});
}

const Matrix4& Camera::viewMatrix() {
  if (dirty_) {
    view_ = lookAt(position_, target_, up_, true);
    dirty_ = 0;
  }
  return view_;
}

void Camera::follow(int mode, const Matrix4* followed, float distance, float stiffness, Vector3& direction,
                    const Vector3* offset) {
  followMode_ = mode;
  if (mode == kFollowDetached) {
    followed_ = nullptr;
    return;
  }
  followed_ = followed;
  distance_ = distance;
  stiffness_ = stiffness;
  baseStiffness_ = stiffness;
  // In look-at mode the direction is an offset added to the object's position, so it keeps its
  // length; otherwise the caller's vector is normalized in place.
  if (mode != kFollowLookAt) normalize(direction);
  direction_ = direction;
  offset_ = offset ? *offset : Vector3();
  if (mode == kFollowLoose) reposition();
}

void Camera::reposition() {
  // A callback takes over placement entirely. Without one, the camera goes distance units against
  // the direction in the followed object's own space and up returns to (0, 1, 0); a zero distance
  // leaves it where it is.
  if (callback_) {
    callback_->reposition();
    return;
  }
  if (distance_ != 0.0f && followed_) {
    setPosition(transformPoint(*followed_, direction_ * -distance_));
    resetUp();
  }
}

void Camera::update(float seconds) {
  if (followMode_ == kFollowDetached || followed_ == nullptr) return;
  const Matrix4& m = *followed_;
  Vector3 p = getTranslation(m);
  switch (followMode_) {
    case kFollowLookAt:
      setTarget(p + direction_ + offset_);
      break;
    case kFollowLoose: {
      setTarget(p + offset_);
      if (callback_) {
        if (callback_->needsReposition()) reposition();
      } else {
        // Repositions only once the object is more than 10 percent beyond the follow distance:
        // distance 10 allows a squared gap of 121.
        float limit = 1.1f * distance_;
        if (lengthSquared(p - position_) > limit * limit) reposition();
      }
      break;
    }
    case kFollowBehind:
    case kFollowAbove:
    case kFollowBehindLevel: {
      setTarget(p + offset_);
      Vector3 d = rotateDirection(m, direction_);
      if (followMode_ == kFollowAbove) {
        d.x = 0.0f;
        // Above mode keeps only the rotated height plus a tiny negative z. This holds the eye just
        // off the vertical through the target, where the view direction would be parallel to the
        // reset up vector.
        d.z = -0.001f;
      } else {
        d.y = direction_.y;
      }
      if (lengthSquared(d) > 1e-18f) {
        setPosition(p + normalized(d) * distance_);
      } else {
        setPosition(p);
      }
      resetUp();
      break;
    }
    case kFollowMounted: {
      setPosition(transformPoint(m, direction_ * distance_));
      // The target lies further along the same direction, at the mean absolute coordinate of the
      // new position but at least 10: position (30, 0, -60) gives about 30.
      float a = (std::fabs(position_.x) + std::fabs(position_.y) + std::fabs(position_.z)) * 0.33333f;
      setTarget(transformPoint(m, direction_ * (a > 10.0f ? a : 10.0f)));
      setUp(rotateDirection(m, Vector3{0, 1, 0}));
      break;
    }
    case kFollowChase:
    case kFollowChaseLean:
    case kFollowChaseWorld: {
      // Stiffness 0 gives k = 1, a jump to the desired point, and 100 gives no movement. At 20 the
      // camera moves 80 percent of the gap on each call, whatever the frame time.
      float k = 1.0f - stiffness_ * 0.01f;
      setTarget(p + offset_);
      Vector3 desired = followMode_ == kFollowChaseWorld ? target_ + direction_ * distance_
                                                        : transformPoint(m, direction_ * distance_);
      setPosition(position_ + (desired - position_) * k);
      float dd = lengthSquared(position_ - target_);
      float d2 = distance_ * distance_;
      // Stiffness falls below its base while the camera is farther than the follow distance, more
      // so with longer frames: distance 10, actual 12, base 20 and 0.5 seconds give 20 - 0.44 *
      // 0.5 = 19.78.
      if (d2 > 0.0f) stiffness_ = clamp(baseStiffness_ - ((dd - d2) / d2) * seconds, 0.0f, 100.0f);
      if (followMode_ == kFollowChaseLean) {
        Vector3 u = rotateDirection(m, Vector3{0, 1, 0});
        setUp(u + (up_ - u) * (1.0f - k));
      } else {
        resetUp();
      }
      break;
    }
    default:
      break;
  }
}
