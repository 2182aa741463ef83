// How one vehicle drives: top speed, acceleration, braking, the speed up to which it
// holds its line (grip) and how quickly it steers, plus the sentence the vehicle page
// shows. Read from "<name>.properties" in the vehicle folder; a missing file, key or
// unreadable number keeps the common sled's value, and every value is held to a range
// in which the car still drives like a car.
#pragma once

#include "platform/Text.h"

struct VehicleHandling {
  // The common sled: what every vehicle drove like before they had files of their own.
  float topSpeed = 46.9f;      // units per second
  float acceleration = 15.0f;  // units per second, each second
  float brake = 15.0f;         // units per second, each second
  float grip = 35.175f;        // speed (units per second) above which the car slides
  float steering = 1.0f;       // times the player's steering rate
  os::WString about;           // one sentence; empty without a file
};

// The handling of vehicle name from vehicleFolder ("...\vehicle\"), with
//   handling=topSpeed:48, acceleration:17.5, brake:15, grip:33.5, steering:1.1
//   about.text=<one sentence, "^c" for a colon>
// Ranges: topSpeed 30..60, acceleration and brake 5..30, grip 20..topSpeed,
// steering 0.5..2.
VehicleHandling readVehicleHandling(os::WStringView vehicleFolder, os::WStringView name);
