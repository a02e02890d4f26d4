#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <thread>

#include "ZUNOPosterUpdate.h"
#include "ZUNORGBColor.h"
#include "ZUNOScene.h"
#include "ZUNOString.h"

namespace {

// A number as the writer prints it with `format` and the poster reads it back.
double AsWritten(double value, const char* format) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, format, value);
  double parsed = value;
  if (length > 0 && length < static_cast<int>(sizeof text)) std::from_chars(text, text + length, parsed);
  return parsed;
}

bool SameCamera(const ZUNORenderCamera& a, const ZUNORenderCamera& b) {
  if (a.orthographic != b.orthographic) return false;
  if (a.orthographic ? a.orthoScale != b.orthoScale : a.fieldOfView != b.fieldOfView) return false;
  return std::equal(a.cameraToWorld, a.cameraToWorld + 12, b.cameraToWorld);
}

}  // namespace

struct ZUNOPosterDraft::Drawing {
  ZUNORenderCamera camera;
  ZUNORenderOptions options;
  int quality = 0;
  std::vector<uint8_t> jpeg;
  bool drawn = false;
  std::thread thread;
};

ZUNOPosterDraft::ZUNOPosterDraft(const ZUNOScene& scene, const std::string& background, ZUNORenderWorkers* workers) {
  try {
    // A camera another tool's file brought is written as its own numbers:
    // such a poster is drawn from the file.
    std::string error;
    ZUNORenderCamera camera;
    if (scene.hasCamera || !ZUNORenderNamedCamera(scene, "default", camera, error)) return;
    drawing_.reset(new Drawing());
    Drawing& drawing = *drawing_;
    // The writer states the position with three decimals and the scale with
    // six; the rotation is written as the camera holds it.
    for (int i = 9; i < 12; ++i) camera.cameraToWorld[i] = AsWritten(camera.cameraToWorld[i], "%.3f");
    camera.orthoScale = AsWritten(camera.orthoScale, "%.6f");
    drawing.camera = camera;
    // Its background: the option's colour (black without one, or when the
    // text cannot be read), with three decimals, read back within 0 to 1.
    float rgb[3] = {0, 0, 0};
    if (!background.empty()) (void)ZUNORGBColor::ConvertRGBToFloat(ZUNOString(background.c_str()), rgb[0], rgb[1], rgb[2]);
    for (int i = 0; i < 3; ++i)
      drawing.options.background[i] = static_cast<float>(std::clamp(AsWritten(rgb[i], "%.3f"), 0.0, 1.0));
    const ZUNOPosterOptions defaults;
    drawing.options.width = defaults.width;
    drawing.options.height = defaults.height;
    drawing.options.supersample = defaults.supersample;
    drawing.quality = defaults.jpegQuality;
    drawing.thread = std::thread([&drawing, &scene, workers] {
      try {
        std::string why;
        drawing.drawn = ZUNODrawPosterJPEG(scene, drawing.camera, drawing.options, drawing.quality, 0, drawing.jpeg,
                                           why, workers);
      } catch (const std::exception&) {
        drawing.drawn = false;
      }
    });
  } catch (const std::exception&) {
    drawing_.reset();  // no draft: the poster is drawn from the file
  }
}

ZUNOPosterDraft::~ZUNOPosterDraft() {
  if (drawing_ && drawing_->thread.joinable()) drawing_->thread.join();
}

bool ZUNOPosterDraft::Take(const ZUNORenderCamera& camera, const float background[3], const ZUNORenderOptions& options,
                           int quality, std::vector<uint8_t>& jpeg) {
  if (!drawing_) return false;
  Drawing& drawing = *drawing_;
  if (drawing.thread.joinable()) drawing.thread.join();
  const ZUNORenderOptions& own = drawing.options;
  const bool same = drawing.drawn && SameCamera(camera, drawing.camera) && quality == drawing.quality &&
                    options.width == own.width && options.height == own.height &&
                    options.supersample == own.supersample && std::equal(background, background + 3, own.background) &&
                    std::equal(options.background, options.background + 3, own.background);
  if (!same) return false;
  jpeg = std::move(drawing.jpeg);
  drawing.drawn = false;  // taken once
  return true;
}
