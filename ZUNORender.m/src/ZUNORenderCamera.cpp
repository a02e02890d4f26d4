#include "ZUNORenderCamera.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "ZUNO3DPDFFileLayout.h"

#include "ZUNOScene.h"

namespace {

// The rotation of the default view: the camera's x, y and z axes.
const double kDefaultRotation[9] = {-0.374607, 0.927184, 0.00000000000000479971, 0.192772, 0.0778851,
                                    0.978148,  0.906923, 0.366421,               -0.207912};

// A camera with the given rotation (x, y and z axes) framing the sphere
// from one diameter away, orthographic so that the sphere fills the smaller
// side: single precision, as the writer computes the views it stores.
ZUNORenderCamera FramingCamera(const float rotation[9], const float centre[3], float radius) {
  ZUNORenderCamera camera;
  const float distance = radius + radius;
  for (int i = 0; i < 9; ++i) camera.cameraToWorld[i] = rotation[i];
  for (int i = 0; i < 3; ++i) {
    const float product = distance * rotation[6 + i];
    camera.cameraToWorld[9 + i] = centre[i] - product;
  }
  camera.orthographic = true;
  camera.orthoScale = 1.0f / distance;
  return camera;
}

// Parses `count` numbers that follow `key` in `text`, blanks between them.
bool ParseNumbersAfter(const std::string& text, size_t from, size_t to, const char* key, double* out, int count) {
  size_t at = text.find(key, from);
  if (at == std::string::npos || at >= to) return false;
  const char* p = text.data() + at + std::strlen(key);
  const char* end = text.data() + to;
  for (int i = 0; i < count; ++i) {
    while (p < end && (*p == ' ' || *p == '\r' || *p == '\n')) ++p;
    auto parsed = std::from_chars(p, end, out[i]);
    if (parsed.ec != std::errc() || !std::isfinite(out[i])) return false;
    p = parsed.ptr;
  }
  return true;
}

}  // namespace

ZUNORenderCamera ZUNORenderDefaultCamera(const float centre[3], float radius) {
  const float rotation[9] = {-0.374607f, 0.927184f, 0.00000000000000479971f, 0.192772f, 0.0778851f,
                             0.978148f,  0.906923f, 0.366421f,               -0.207912f};
  ZUNORenderCamera camera = FramingCamera(rotation, centre, radius);
  // The written rotation, digit for digit.
  for (int i = 0; i < 9; ++i) camera.cameraToWorld[i] = kDefaultRotation[i];
  return camera;
}

bool ZUNORenderNamedCamera(const ZUNOScene& scene, const std::string& name, ZUNORenderCamera& camera,
                           std::string& error) {
  double lo[3], hi[3];
  if (!ZUNOSceneWorldBox(scene, lo, hi)) {
    error = "the model has no triangles to show";
    return false;
  }
  double centre[3];
  double d2 = 0;
  for (int i = 0; i < 3; ++i) {
    centre[i] = (lo[i] + hi[i]) * 0.5;
    d2 += (hi[i] - lo[i]) * (hi[i] - lo[i]);
  }
  double radius = std::sqrt(d2) * 0.5;
  if (!(radius > 0) || !std::isfinite(radius)) radius = 1.0;
  const float c[3] = {static_cast<float>(centre[0]), static_cast<float>(centre[1]), static_cast<float>(centre[2])};
  if (name == "default") {
    // A file of another tool shows its own camera; ours frame the box.
    if (scene.hasCamera) {
      for (int i = 0; i < 12; ++i) camera.cameraToWorld[i] = scene.camera.cameraToWorld[i];
      camera.orthographic = scene.camera.orthographic;
      camera.orthoScale = scene.camera.orthoScale;
      camera.fieldOfView = scene.camera.fieldOfView;
      return true;
    }
    camera = ZUNORenderDefaultCamera(c, static_cast<float>(radius));
    return true;
  }
  // The named views of the written files (objects 13 to 16), by their
  // names in lower case: left, top, front, and iso for Isometric.
  for (const zuno3dpdf_layout::NamedView& view : zuno3dpdf_layout::kNamedViews) {
    std::string lower = std::string(view.name) == "Isometric" ? "iso" : view.name;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name != lower) continue;
    camera = FramingCamera(view.rotation, c, static_cast<float>(radius));
    return true;
  }
  error = "unknown view \"" + name + "\" (use iso, front, top, left or default)";
  return false;
}

bool ZUNORenderCameraFromOwnPDF(const std::string& pdf, ZUNORenderCamera& camera) {
  const size_t view = pdf.find("\r9 0 obj\r<</Type /3DView /CO ");
  if (view == std::string::npos) return false;
  const size_t viewEnd = pdf.find("endobj", view);
  const size_t projection = pdf.find("\r18 0 obj\r<<", view);
  if (viewEnd == std::string::npos || projection == std::string::npos) return false;
  const size_t projectionEnd = pdf.find("endobj", projection);
  if (projectionEnd == std::string::npos) return false;
  if (pdf.compare(projection, 34, "\r18 0 obj\r<</Subtype /P /FOV 30.0") == 0) return false;  // fixed view
  ZUNORenderCamera parsed;
  if (!ParseNumbersAfter(pdf, view, viewEnd, "/C2W[", parsed.cameraToWorld, 12)) return false;
  double scale = 0;
  if (!ParseNumbersAfter(pdf, projection, projectionEnd, "/OS ", &scale, 1) || !(scale > 0)) return false;
  parsed.orthographic = true;
  parsed.orthoScale = scale;
  camera = parsed;
  return true;
}

bool ZUNORenderProject(const ZUNORenderCamera& camera, int width, int height, const double world[3], double& x,
                       double& y) {
  const double* m = camera.cameraToWorld;
  const double d[3] = {world[0] - m[9], world[1] - m[10], world[2] - m[11]};
  const double cx = d[0] * m[0] + d[1] * m[1] + d[2] * m[2];
  const double cy = d[0] * m[3] + d[1] * m[4] + d[2] * m[5];
  const double cz = d[0] * m[6] + d[1] * m[7] + d[2] * m[8];
  const double side = width < height ? width : height;
  double scale;
  if (camera.orthographic) {
    scale = camera.orthoScale * side;
  } else {
    if (!(cz > 0)) return false;
    const double pi = 3.14159265358979323846;
    scale = (side * 0.5) / std::tan(camera.fieldOfView * pi / 360.0) / cz;
  }
  x = width * 0.5 - cx * scale;
  y = height * 0.5 - cy * scale;
  return true;
}
