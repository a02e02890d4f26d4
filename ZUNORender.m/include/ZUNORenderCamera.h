#ifndef ZUNO_RENDER_CAMERA_H
#define ZUNO_RENDER_CAMERA_H

#include <string>

#include "ZUNORenderExport.h"

struct ZUNOScene;

// A camera as a 3D PDF view gives it. `cameraToWorld` holds the twelve numbers
// of a /C2W array: the camera's x, y and z axes in world coordinates, then its
// position. The camera looks along its z axis; its y axis points up on the
// picture and its x axis to the left, which keeps the picture unmirrored and
// shows the fixed named views of our files (Top, Front, ...) upright.
struct ZUNORenderCamera {
  double cameraToWorld[12] = {-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1};
  bool orthographic = true;
  // Orthographic: camera units times `orthoScale` give fractions of the
  // picture's smaller side (a /OS with /OB /Min).
  double orthoScale = 0.5;
  // Perspective: the angle in degrees that the smaller side spans (/FOV, /PS /Min).
  double fieldOfView = 30.0;
};

// The default view of our 3D PDFs for a bounding sphere: the same arithmetic,
// in single precision, as the writer's view and projection objects.
ZUNORENDER_API ZUNORenderCamera ZUNORenderDefaultCamera(const float centre[3], float radius);

// Cameras for previews: "iso", "front", "top", "left", and "default" (the 3D
// PDF's default view: the camera the scene carries from a file of another
// tool, else our own default view), each framing the scene's bounding sphere. False with a
// message for another name or a scene without geometry.
ZUNORENDER_API bool ZUNORenderNamedCamera(const ZUNOScene& scene, const std::string& name,
                                          ZUNORenderCamera& camera, std::string& error);

// Reads the default view back from a 3D PDF that our writer produced (its
// objects 9 and 18): false when the file does not hold them, or holds the fixed
// view, for which no fitted camera exists.
ZUNORENDER_API bool ZUNORenderCameraFromOwnPDF(const std::string& pdfBytes, ZUNORenderCamera& camera);

// Projects a world point to picture coordinates (x to the right, y down, in
// pixels, origin at the top left corner). False behind a perspective camera.
ZUNORENDER_API bool ZUNORenderProject(const ZUNORenderCamera& camera, int width, int height,
                                      const double world[3], double& x, double& y);

#endif
