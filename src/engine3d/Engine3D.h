// The 3D engine's public face, the one engine3d header the race, the menus and the shell
// include: 16.16 fixed point, angle tables, vectors, matrices and rotations, triangle
// tests, the scene graph (objects, meshes, materials, chips, moving bodies, lights),
// the camera, the 3D scene, what a scene asks of its renderer and what its page offers the
// renderer (start3D makes one), and the page's model cache. What is not named here (the
// software renderer, its rasterizer and lighting map, the 3DS loader and its host) is the
// engine's own business.
#pragma once

#include "engine3d/AngleTable.h"
#include "engine3d/Camera.h"
#include "engine3d/Chip3D.h"
#include "engine3d/Fixed.h"
#include "engine3d/Group3D.h"
#include "engine3d/LightRecord.h"
#include "engine3d/Material.h"
#include "engine3d/MaterialTexture.h"
#include "engine3d/Matrix4.h"
#include "engine3d/Mesh.h"
#include "engine3d/ModelCache.h"
#include "engine3d/MovingBody.h"
#include "engine3d/Quaternion.h"
#include "engine3d/RenderHost.h"
#include "engine3d/RenderPipeline.h"
#include "engine3d/Scene3D.h"
#include "engine3d/SceneObject.h"
#include "engine3d/TriangleTests.h"
#include "engine3d/Vector3.h"
