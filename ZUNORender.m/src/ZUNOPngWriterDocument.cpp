/*
 * Turns a source document's 3D scene into a PNG file in two steps. Import checks the source and
 * keeps its scene with the path it came from, and DoSave later hands over to Draw, which turns the
 * user options into a camera, a size and a background, renders, and writes. Import has to succeed
 * first, since Draw refuses to run without a scene. Problems found along the way go through Fail,
 * which sets the last error and gives the result to return.
 */
#include "ZUNOPngWriterDocument.h"

#include <exception>

#include "ZUNOImage.h"
#include "ZUNOOption.h"
#include "ZUNORGBColor.h"
#include "ZUNORenderCamera.h"
#include "ZUNORenderer.h"
#include "ZUNORepType.h"
#include "ZUNOVisualizationRepresentation.h"

namespace {

// Built on the first call and shared from then on, so it does not depend on the order in which
// static objects in other files are set up.
const ZUNORepType& VisualizationType() {
  static const ZUNORepType type("Visualization");
  return type;
}

// "WxH" with both sides from 1 to 16384; false for anything else.
bool ParseSize(const std::string& text, int& width, int& height) {
  const size_t cross = text.find_first_of("xX");
  // A separator at either end is refused here, so neither half is empty when it reaches stol.
  if (cross == std::string::npos || cross == 0 || cross + 1 >= text.size()) return false;
  long sides[2] = {0, 0};
  const std::string parts[2] = {text.substr(0, cross), text.substr(cross + 1)};
  for (int i = 0; i < 2; ++i) {
    // The length test keeps stol within range, so it cannot throw. A second separator fails the
    // digit test: "1x2x3" splits into "1" and "2x3".
    if (parts[i].size() > 5 || parts[i].find_first_not_of("0123456789") != std::string::npos) return false;
    sides[i] = std::stol(parts[i]);
    if (sides[i] < 1 || sides[i] > 16384) return false;
  }
  // Written only once both sides have passed, so a refused text leaves the caller's values alone.
  width = static_cast<int>(sides[0]);
  height = static_cast<int>(sides[1]);
  return true;
}

}  // namespace

ZUNOResult ZUNOPngWriterDocument::GetType(ZUNOString& type) const {
  type = ZUNOString(L"Picture");
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOPngWriterDocument::GetSupportedImportRepTypes(ZUNORepTypes& offered, ZUNORepTypes& accepted) {
  if (!offered.DoesContain(VisualizationType())) return ZUNO_FAILURE;
  (void)accepted.Add(VisualizationType());
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOPngWriterDocument::SetInputDocumentOptions(ZUNODocument* input) {
  return input == nullptr ? ZUNOResult(ZUNO_NULL_ARGUMENT) : ZUNOTellGeometryWanted(*input);
}

std::string ZUNOPngWriterDocument::FilePath() const {
  return m_fileHandle.IsNull() ? std::string() : m_fileHandle->GetPath().ToUTF8();
}

// An option that is missing, unreadable or empty gives the same empty string, which Draw takes as
// "use the default".
std::string ZUNOPngWriterDocument::Option(const char* name) const {
  ZUNOOption* option = nullptr;
  ZUNOString value;
  if (!GetUserOption(ZUNOString(name), option).IsSuccess() || !option || !option->GetValue(value).IsSuccess()) {
    return std::string();
  }
  return value.ToUTF8();
}

ZUNOResult ZUNOPngWriterDocument::Fail(const std::string& file, const std::string& problem) {
  // The file name is not put in front twice: with file "a.png", the problem "a.png: disk full"
  // stays as it is, while "disk full" becomes "a.png: disk full".
  SetLastError(file.empty() || problem.find(file) != std::string::npos ? problem : file + ": " + problem);
  return ZUNO_FAILURE;
}

ZUNOResult ZUNOPngWriterDocument::Import(ZUNODocument* source, ZUNORepTypes* types) {
  if (source == nullptr) {
    Fail(FilePath(), "no model to draw was given");
    return ZUNO_NULL_ARGUMENT;
  }
  if (types != nullptr && !types->DoesContain(VisualizationType())) {
    return Fail(FilePath(), "the source offers no model that can be drawn");
  }
  ZUNOFileHandle file;
  // Set before the scene is examined, because the geometry failures below name this file. Without
  // a file handle it is empty and Fail gives the problem alone.
  sourcePath_ = source->GetFileHandle(file).IsSuccess() && !file.IsNull() ? file->GetPath().ToUTF8() : std::string();
  ZUNORepType type = VisualizationType();
  ZUNOExportRepresentation* representation = nullptr;
  const ZUNOResult result = source->GetOrvikExportRep(type, representation);
  // The cast gives null for a null pointer as well as for another kind of representation, so one
  // test below covers both.
  auto* visualization = dynamic_cast<ZUNOVisualizationRepresentation*>(representation);
  if (!result.IsSuccess() || visualization == nullptr || visualization->GetScene() == nullptr) {
    return Fail(FilePath(), "the source holds no model to draw");
  }
  const std::shared_ptr<ZUNOScene>& scene = visualization->GetScene();
  // The fault lies with the input: its name leads the message.
  if (!scene->geometryError.empty()) return Fail(sourcePath_, scene->geometryError);
  if (!scene->HasGeometry()) return Fail(sourcePath_, "the model has no triangles to draw");
  scene_ = scene;
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOPngWriterDocument::DoSave() {
  try {
    return Draw();
  } catch (const std::exception& thrown) {
    return Fail(FilePath(), std::string("the picture could not be drawn: ") + thrown.what());
  }
}

ZUNOResult ZUNOPngWriterDocument::Draw() {
  const std::string path = FilePath();
  if (path.empty()) return Fail(path, "no file was given to write");
  if (scene_ == nullptr) return Fail(path, "no model was imported to draw");
  std::string error;
  ZUNORenderCamera camera;
  const std::string view = Option("*.Writer.View");
  // A view that cannot be set up is reported against the source's file; the other failures here
  // name the picture's.
  if (!ZUNORenderNamedCamera(*scene_, view.empty() ? "default" : view, camera, error)) {
    return Fail(sourcePath_, error);
  }
  ZUNORenderOptions options;
  const std::string size = Option("*.Writer.PreviewSize");
  if (!size.empty() && !ParseSize(size, options.width, options.height)) {
    return Fail(path, "the picture size '" + size + "' is not WxH with sides from 1 to 16384");
  }
  // The colour the host gives (a 3D PDF source's own reaches this option
  // through the driver), else white.
  const std::string background = Option("*.Writer.BackgroundColor");
  if (!background.empty() &&
      !ZUNORGBColor::ConvertRGBToFloat(ZUNOString(background.c_str()), options.background[0], options.background[1],
                                       options.background[2])
           .IsSuccess()) {
    return Fail(path, "the background colour '" + background + "' cannot be read");
  }
  ZUNOImage image;
  // The picture is complete in memory before the writer is called, so a failed render never
  // touches the target file.
  if (!ZUNORenderScene(*scene_, camera, options, image, error)) return Fail(path, error);
  if (!ZUNOImageWritePNG(image, path, error)) return Fail(path, error);
  return ZUNO_SUCCESS;
}
