#include "ZUNOCadDocument.h"

#include <exception>
#include <new>
#include <vector>

#include <Standard_Version.hxx>

#include "CadConvertFile.h"
#include "CadTerminalProgress.h"
#include "ZUNOChildProcess.h"
#include "ZUNOConverter.h"
#include "ZUNOWarningEvent.h"

namespace {

// What the reader process may take: long enough for very large assemblies,
// and room for them, but a bound on a file that sends OCCT astray.
constexpr unsigned kReaderSeconds = 900;
constexpr uint64_t kReaderAddressSpace = uint64_t(16) << 30;

// At most this many names go into the one warning about left-out shapes.
constexpr size_t kMaxNamesInWarning = 20;

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size() && i < kMaxNamesInWarning; ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  if (names.size() > kMaxNamesInWarning) {
    text += " and " + std::to_string(names.size() - kMaxNamesInWarning) + " more";
  }
  return text;
}

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FileStem(const std::string& path) {
  std::string name = FileName(path);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// Puts every root of `scene` beneath one new first node named `name`.
// Parents still come before their children.
void AddTopNode(ZUNOScene& scene, const std::string& name) {
  for (ZUNOSceneNode& node : scene.nodes) node.parent += 1;   // a root's -1 becomes the new node
  ZUNOSceneNode top;
  top.name = name;
  scene.nodes.insert(scene.nodes.begin(), std::move(top));
}

size_t RootCount(const ZUNOScene& scene) {
  size_t roots = 0;
  for (const ZUNOSceneNode& node : scene.nodes) roots += node.parent < 0 ? 1 : 0;
  return roots;
}

}  // namespace

ZUNOCadDocument::~ZUNOCadDocument() = default;

ZUNOResult ZUNOCadDocument::GetType(ZUNOString& type) const {
  type = ZUNOString(L"CAD");
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOCadDocument::GetCADSystemKernelAndToolkitInfo(ZUNOString& info) const {
  info = ZUNOString("OpenCASCADE " OCC_VERSION_COMPLETE);
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOCadDocument::DoLoad() {
  try {
    return LoadScene();
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  } catch (const std::exception& e) {
    return Fail(std::string("unexpected failure: ") + e.what());
  } catch (...) {
    return Fail("unexpected failure in the CAD plug-in");
  }
}

bool ZUNOCadDocument::DefaultUpAxis(ZUNOUpAxis& axis) const {
  axis = ZUNOUpAxis::PlusZ;
  return true;
}

bool ZUNOCadDocument::FindSettingText(const char* name, std::string& text) const {
  if (FindOptionText(name, text)) return true;
  ZUNOString value;
  const ZUNOConverter* context = GetTranslationContext();
  if (context != nullptr && context->GetOption(ZUNOString(name), value).IsSuccess()) {
    text = value.ToUTF8();
    return true;
  }
  return false;
}

bool ZUNOCadDocument::ReadMeshSettings(CadMeshSettings& settings) {
  struct Setting {
    const char* name;
    double min;
    double max;
    double* value;
  };
  const Setting settingsRead[] = {
      {"*.Reader.Deflection", kCadMinRelativeDeflection, kCadMaxRelativeDeflection, &settings.relativeDeflection},
      {"*.Reader.AngularDeflection", kCadMinAngularDeflection, kCadMaxAngularDeflection,
       &settings.angularDeflection},
  };
  for (const Setting& setting : settingsRead) {
    std::string text;
    if (!FindSettingText(setting.name, text)) continue;
    std::string error;
    if (!CadParseBoundedNumber(text, setting.min, setting.max, *setting.value, error)) {
      Fail(std::string("option ") + setting.name + ": " + error);
      return false;
    }
  }
  return true;
}

ZUNOResult ZUNOCadDocument::LoadScene() {
  if (m_fileHandle.IsNull()) return Fail("no file was given to read");
  const std::string path = FilePath();
  const CadFileKind kind = CadFileKindFromPath(path);
  if (kind == CadFileKind::Unknown) return Fail("not a STEP, IGES or BREP file name");
  if (!m_fileHandle->GetPath().IsRegularFile()) return Fail("no such file");

  CadSceneOptions options;
  if (!ReadMeshSettings(options.mesh)) return ZUNO_FAILURE;
  // The meshing line only where the host asks for progress (a terminal, not
  // --quiet, not a batch's worker).
  std::string progress;
  options.progress = FindSettingText("*.Reader.Progress", progress) && progress == "1" ? ZUNOTerminalStream() : nullptr;
  options.progressLabel = FileName(path);

  // OCCT reads and meshes in a process of its own: a file that makes it
  // crash or loop ends that process, not the host.
  std::string bytes;
  std::string why;
  const auto convert = [&] { return CadEncodeOutcome(CadConvertFile(path, kind, options)); };
  ZUNOChildLimits limits;
  limits.seconds = kReaderSeconds;
  limits.addressSpace = kReaderAddressSpace;
  limits.silenceStderr = options.progress == nullptr;   // keep it for the progress line on a terminal
  if (ZUNOChildProcess::Run(convert, limits, bytes, why) != ZUNOChildOutcome::Finished) {
    return Fail("the CAD reader " + why);
  }
  CadReadOutcome outcome;
  if (!CadDecodeOutcome(bytes, outcome)) return Fail("the CAD reader gave back a damaged result");
  if (!outcome.ok) return Fail(outcome.error);
  auto scene = std::make_shared<ZUNOScene>(std::move(outcome.scene));

  // Every mesh hangs under a node already; what a target asking for a top
  // node gets is the file's several free shapes gathered under one.
  if (WantsTopNodeForFreeParts() && RootCount(*scene) > 1) AddTopNode(*scene, FileStem(path));

  for (const std::string& damage : outcome.damage) ZUNOWarningEvent::Fire("%s: %s", path.c_str(), damage.c_str());
  const std::vector<std::string>& leftOut = outcome.leftOut;
  if (!leftOut.empty()) {
    ZUNOWarningEvent::Fire("%s: %zu shape(s) could not be converted and were left out: %s", path.c_str(),
                           leftOut.size(), JoinNames(leftOut).c_str());
  }

  return SetScene(std::move(scene));
}
