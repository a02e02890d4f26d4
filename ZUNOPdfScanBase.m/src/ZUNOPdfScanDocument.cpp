#include "ZUNOPdfScanDocument.h"

#include <charconv>
#include <exception>
#include <utility>
#include <vector>

#include "PdfModelFinder.h"
#include "U3DCodec.h"
#include "ZUNOWarningEvent.h"

namespace {

std::string PageText(int page) { return page > 0 ? "page " + std::to_string(page) : "the document's files"; }

}  // namespace

ZUNOPdfScanDocument::ZUNOPdfScanDocument() : ZUNOSceneDocument("a PDF file") {}
ZUNOPdfScanDocument::~ZUNOPdfScanDocument() = default;

ZUNOResult ZUNOPdfScanDocument::GetType(ZUNOString& type) const {
  type = ZUNOString(L"PDF");
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOPdfScanDocument::DoLoad() {
  if (loaded_) return loadResult_;
  loaded_ = true;
  try {
    loadResult_ = LoadOnce();
  } catch (const std::exception& e) {
    loadResult_ = Fail("cannot read the 3D models: " + std::string(e.what()));
  }
  return loadResult_;
}

ZUNOResult ZUNOPdfScanDocument::LoadOnce() {
  if (m_fileHandle.IsNull()) return Fail("no PDF file was given to read");
  const std::string path = FilePath();
  PdfScanResult found;
  std::string message;
  switch (PdfFindModels(path, found, message)) {
    case PdfScanStatus::kNeedsPassword:
      return Fail("the PDF is encrypted and needs a password; this reader opens only files without one");
    case PdfScanStatus::kDamaged:
      return Fail("cannot be read as a PDF: " + message);
    case PdfScanStatus::kOk:
      break;
  }
  for (const std::string& warning : found.warnings) ZUNOWarningEvent::Fire("%s: %s", path.c_str(), warning.c_str());

  std::string text;
  if (FindOptionText("*.Reader.ListModels", text) && !text.empty()) {
    std::string list;
    for (size_t i = 0; i < found.models.size(); ++i) {
      const PdfModel& model = found.models[i];
      list += std::to_string(i + 1) + "\t" + std::to_string(model.page) + "\t" + model.kind + "\t" +
              std::to_string(model.u3d.size()) + "\t" + model.name + "\n";
    }
    for (int page : found.prcPages) list += "-\t" + std::to_string(page) + "\tPRC (not supported)\t-\t-\n";
    SetMiscData(ZUNOString(L"ModelList"), ZUNOString::FromUTF8(list));
  }
  if (found.models.empty()) {
    if (!found.prcPages.empty())
      return Fail("holds PRC 3D data (" + PageText(found.prcPages.front()) +
                  "), and PRC is not supported yet; only U3D models can be read");
    // A model that was there but could not be read says why in the one
    // error line (a stream that inflates too far, for instance).
    if (!found.warnings.empty()) return Fail("holds no 3D model that can be read: " + found.warnings.front());
    return Fail("holds no 3D model");
  }
  size_t index = 1;
  std::string wanted;
  if (FindOptionText("*.Reader.ModelIndex", wanted) && !wanted.empty()) {
    auto parsed = std::from_chars(wanted.data(), wanted.data() + wanted.size(), index);
    if (parsed.ec != std::errc() || parsed.ptr != wanted.data() + wanted.size() || index < 1 ||
        index > found.models.size()) {
      return Fail("holds " + std::to_string(found.models.size()) + " model(s); the model number must be from 1 to " +
                  std::to_string(found.models.size()));
    }
  }
  PdfModel& model = found.models[index - 1];
  auto scene = std::make_shared<ZUNOScene>();
  std::vector<std::string> warnings;
  U3DLoadScene(std::move(model.u3d), *scene, warnings);
  for (const std::string& warning : warnings) ZUNOWarningEvent::Fire("%s: %s", path.c_str(), warning.c_str());
  if (model.hasView) {
    scene->hasView = true;
    for (int i = 0; i < 3; ++i) scene->viewTarget[i] = model.viewTarget[i];
    scene->viewRadius = model.viewRadius;
  }
  scene->hasCamera = model.hasCamera;
  scene->camera = model.camera;
  if (model.hasBackground) {
    scene->hasBackground = true;
    for (int i = 0; i < 3; ++i) scene->background[i] = model.background[i];
  }
  if (WantsTopNodeForFreeParts())
    ZUNOSceneAddTopNodeForFreeParts(*scene, m_fileHandle->GetPath().GetNameWithoutExtension().ToUTF8());
  return SetScene(std::move(scene));
}
