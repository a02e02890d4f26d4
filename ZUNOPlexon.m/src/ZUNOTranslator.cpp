#include "ZUNOTranslator.h"

#include <cmath>
#include <exception>
#include <locale>
#include <memory>
#include <sstream>

#include "ZUNOConverter.h"
#include "ZUNODocument.h"
#include "ZUNOFileHandle.h"
#include "ZUNOFilePath.h"
#include "ZUNOFormatPlugin.h"
#include "ZUNOFormatRegistry.h"
#include "ZUNOOutputFile.h"
#include "ZUNORepType.h"
#include "ZUNOScene.h"
#include "ZUNOSceneSmoothNormals.h"
#include "ZUNOTranslatorFiles.h"
#include "ZUNOTranslatorPoster.h"
#include "ZUNOProgressLine.h"
#include "ZUNOVisualizationRepresentation.h"
#include "ZUNOWarningEvent.h"
#include "ZUNOWarningRoute.h"

namespace {

// Deletes a document made by a plug-in factory when the scope ends.
struct DocumentDeleter {
  void operator()(ZUNODocument* document) const { delete document; }
};
using DocumentOwner = std::unique_ptr<ZUNODocument, DocumentDeleter>;

// The message a document left, or `fallback`.
std::string DocumentError(const ZUNODocument* document, const std::string& fallback) {
  if (document && !document->GetLastError().empty()) return document->GetLastError();
  return fallback;
}

// The scene behind the source's Visualization representation, or null: with
// its geometry, or (`asLoaded`) as the reader loaded it, its geometry
// possibly left undecoded.
std::shared_ptr<ZUNOScene> SceneOf(ZUNODocument* source, bool asLoaded = false) {
  ZUNORepType visualization("Visualization");
  ZUNOExportRepresentation* representation = nullptr;
  if (!source->GetOrvikExportRep(visualization, representation).IsSuccess() || !representation) return nullptr;
  auto* scene = dynamic_cast<ZUNOVisualizationRepresentation*>(representation);
  if (!scene) return nullptr;
  return asLoaded ? scene->GetSceneAsLoaded() : scene->GetScene();
}

using OptionList = std::vector<std::pair<std::string, std::string>>;

// The value the last option named `name` gives, or empty.
std::string OptionValue(const OptionList& options, const char* name) {
  std::string value;
  for (const auto& option : options)
    if (option.first == name) value = option.second;
  return value;
}

void GiveUserOptions(ZUNODocument& document, const OptionList& options) {
  for (const auto& option : options) {
    document.SetUserOption(ZUNOString(option.first.c_str()), ZUNOString(option.second.c_str()));
  }
}

constexpr const char* kBackgroundOption = "*.Writer.BackgroundColor";
constexpr const char* kPosterOption = "*.Writer.Poster";

// The file name of `path`, for the progress line.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A written 3D PDF gets a poster unless the option says "0" (or "false").
bool WantsPoster(const OptionList& options) {
  for (const auto& option : options) {
    if (option.first == kPosterOption) return option.second != "0" && option.second != "false";
  }
  return true;
}

constexpr const char* kPositionBitsOption = "*.Writer.U3DPositionBits";

// Whether meshes are written as compact U3D ("0" or no value: exactly).
bool WritesCompactU3D(const OptionList& options) {
  for (const auto& option : options) {
    if (option.first == kPositionBitsOption) return !option.second.empty() && option.second != "0";
  }
  return false;
}

// The scene the poster shows. Compact U3D shades facet normals smooth, and
// so does its poster, from a copy: the host may still ask for the source.
std::shared_ptr<const ZUNOScene> PosterScene(const std::shared_ptr<ZUNOScene>& source, const OptionList& options) {
  if (!WritesCompactU3D(options)) return source;
  auto smooth = std::make_shared<ZUNOScene>(*source);
  bool changed = false;
  for (ZUNOSceneMesh& mesh : smooth->meshes)
    changed = ZUNOSceneSmoothFacetNormals(mesh, kZUNOCompactSmoothingDegrees) || changed;
  if (!changed) return source;
  return smooth;
}

// The source scene's background as option text ("r g b", period decimals),
// when it has one and `options` sets none; otherwise empty.
std::string InheritedBackground(const ZUNOScene* scene, const OptionList& options) {
  for (const auto& option : options) {
    if (option.first == kBackgroundOption) return {};
  }
  if (!scene || !scene->hasBackground) return {};
  std::ostringstream text;
  text.imbue(std::locale::classic());
  for (int i = 0; i < 3; ++i) {
    const float component = scene->background[i];
    if (!std::isfinite(component) || component < 0.0f || component > 1.0f) return {};
    text << (i ? " " : "") << component;
  }
  return text.str();
}

// Makes the reader document of `input` and gives it its file and context.
ZUNOResult OpenSource(const std::string& input, ZUNOFormatPlugin& plugin, ZUNOConverter* context,
                      DocumentOwner& source, std::string& error) {
  ZUNODocument* made = nullptr;
  plugin.CreateReader(made);
  source.reset(made);
  if (!source) {
    error = input + ": " +
            ((plugin.GetLibraryName() == ZUNOFormatRegistry::k3DPDFLibrary && !ZUNOReadingPdfEnabled())
                 ? std::string(ZUNOTranslator::kReadingDisabled)
                 : "the plug-in " + plugin.GetLibraryName() + " cannot read this format");
    return ZUNO_NO_DOCUMENT;
  }
  ZUNOFileHandle file = ZUNOFileHandle::Create(ZUNOFilePath(input.c_str()));
  if (file.IsNull()) {
    error = input + ": out of memory";
    return ZUNO_FAILURE;
  }
  source->SetFileHandle(file);
  if (context) source->SetTranslationContext(context);
  return ZUNO_SUCCESS;
}

// Loads the source's header, then its model.
ZUNOResult LoadSourceSteps(const std::string& input, ZUNODocument& source, std::string& error) {
  ZUNOResult result = source.LoadHeader();
  if (result.IsFailure()) {
    error = DocumentError(&source, input + ": the file header cannot be read");
    return result;
  }
  result = source.Load();
  if (result.IsFailure()) {
    error = DocumentError(&source, input + ": cannot be read (damaged, or not a ." +
                                       ZUNOFormatRegistry::ExtensionOf(input) + " file)");
    return result;
  }
  return ZUNO_SUCCESS;
}

ZUNOResult LoadSource(const std::string& input, ZUNODocument& source, ZUNOWarningRoute* route, std::string& error) {
  // What a reader warns of while it fails is the damage its error names: the
  // host sees the one error line (the warnings stay in GetWarnings).
  if (route) route->Hold();
  const ZUNOResult result = LoadSourceSteps(input, source, error);
  if (route) route->Release(!result.IsFailure());
  return result;
}

}  // namespace

void ZUNOTranslator::SetWriterOption(const std::string& name, const std::string& value) {
  for (auto& option : writerOptions_) {
    if (option.first == name) {
      option.second = value;
      return;
    }
  }
  writerOptions_.emplace_back(name, value);
}

void ZUNOTranslator::SetReaderOption(const std::string& name, const std::string& value) {
  for (auto& option : readerOptions_) {
    if (option.first == name) {
      option.second = value;
      return;
    }
  }
  readerOptions_.emplace_back(name, value);
}

void ZUNOTranslator::ClearOptions() {
  writerOptions_.clear();
  readerOptions_.clear();
}

void ZUNOTranslator::SetWarningSink(WarningSink sink, void* userData) {
  sink_ = sink;
  sinkUserData_ = userData;
}

ZUNOResult ZUNOTranslator::Fail(ZUNOResult code, const std::string& message) {
  // The host prints the message as one line, whatever a plug-in put in it.
  error_ = message;
  for (char& c : error_) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  while (!error_.empty() && error_.back() == ' ') error_.pop_back();
  return code.IsFailure() ? code : ZUNOResult(ZUNO_FAILURE);
}

ZUNOResult ZUNOTranslator::Translate(const std::string& input, const std::string& output) {
  error_.clear();
  warnings_.clear();
  sourceScene_.reset();
  ZUNOWarningRoute route(warnings_, sink_, sinkUserData_);
  // Run reaches the route through route_ for as long as this call lasts.
  std::unique_ptr<ZUNOWarningRoute*, void (*)(ZUNOWarningRoute**)> forget(
      &route_, [](ZUNOWarningRoute** route) { *route = nullptr; });
  route_ = &route;

  std::string sourceLibrary, targetLibrary;
  ZUNOResult result = CheckInput(input, sourceLibrary);
  if (!result.IsSuccess()) return result;
  result = CheckOutput(input, output, targetLibrary);
  if (!result.IsSuccess()) return result;

  // A plug-in should never let an exception out; if one does, the run
  // fails with a message instead of ending the host.
  try {
    result = Run(input, output, sourceLibrary, targetLibrary);
  } catch (const std::exception& thrown) {
    result = Fail(ZUNO_FAILURE, input + ": the conversion stopped: " + thrown.what());
  } catch (...) {
    result = Fail(ZUNO_FAILURE, input + ": the conversion stopped on an unexpected error");
  }
  // Nothing is removed at the output path after a failure: writers stage
  // their files and rename them into place only when complete, so a file
  // found there now is either the earlier one or someone else's.
  return result;
}

ZUNOResult ZUNOTranslator::Run(const std::string& input, const std::string& output,
                               const std::string& sourceLibrary, const std::string& targetLibrary) {
  std::string why;
  ZUNOFormatPlugin sourcePlugin(sourceLibrary);
  if (!sourcePlugin.Load(why).IsSuccess()) return Fail(ZUNO_FAILURE, input + ": " + why);
  ZUNOFormatPlugin targetPlugin(targetLibrary);
  if (!targetPlugin.Load(why).IsSuccess()) return Fail(ZUNO_FAILURE, output + ": " + why);

  // The line the user watches while the conversion takes long; the CAD
  // reader draws its own meshing line while it reads.
  ZUNOProgressLine progress(progress_ ? ZUNOTerminalStream() : nullptr, true);
  OptionList readerOptions = readerOptions_;
  if (progress_) readerOptions.emplace_back(kProgressOption, "1");
  progress.Show(sourceLibrary == "ZUNOCadBase" ? std::string() : FileNameOf(input) + ": reading");

  std::unique_ptr<ZUNOConverter> context(new ZUNOConverter());
  if (!context) return Fail(ZUNO_FAILURE, input + ": out of memory");
  context->SetSourcePath(ZUNOString(input.c_str()));
  context->SetTargetPath(ZUNOString(output.c_str()));
  for (const auto& option : readerOptions) context->SetOption(option.first.c_str(), option.second.c_str());
  for (const auto& option : writerOptions_) context->SetOption(option.first.c_str(), option.second.c_str());

  // A 3D PDF is written into the run's own staging file, where the poster
  // joins it; that one file replaces the output at the end. Declared before
  // the documents, so that it outlives the target that writes into it.
  const bool writesPdf = targetLibrary == ZUNOFormatRegistry::k3DPDFLibrary;
  ZUNOOutputFile staging;
  if (writesPdf && !staging.Open(ZUNOFilePath(output.c_str())).IsSuccess()) {
    return Fail(ZUNO_FAILURE, staging.GetLastError().find(output) != std::string::npos
                                  ? staging.GetLastError()
                                  : output + ": cannot be written: " + staging.GetLastError());
  }

  // Declared in this order so that the target goes first, then the source,
  // both before their plug-ins and the context.
  DocumentOwner source;
  ZUNOResult result = OpenSource(input, sourcePlugin, context.get(), source, why);
  if (!result.IsSuccess()) return Fail(result, why);
  ZUNODocument* made = nullptr;
  targetPlugin.CreateWriter(made);
  DocumentOwner target(made);
  if (!target) return Fail(ZUNO_NO_DOCUMENT, output + ": the plug-in " + targetLibrary + " cannot write this format");
  ZUNOFileHandle outputFile = ZUNOFileHandle::Create(ZUNOFilePath(output.c_str()));
  if (outputFile.IsNull()) return Fail(ZUNO_FAILURE, output + ": out of memory");
  if (writesPdf) outputFile->SetStagedOutput(&staging);
  target->SetFileHandle(outputFile);
  target->SetTranslationContext(context.get());

  result = target->SetInputDocumentOptions(source.get());
  if (result.IsFailure()) return Fail(result, DocumentError(target.get(), output + ": the writer refused the input"));
  GiveUserOptions(*source, readerOptions);
  // The geometry is decoded below for the poster, by the 3D PDF writer when
  // it encodes the scene as compact U3D, or at the end for the host; told so,
  // a reader can decode it once, at load.
  const bool poster = writesPdf && WantsPoster(writerOptions_);
  const bool reencoded = writesPdf && WritesCompactU3D(writerOptions_);
  if (poster || reencoded || sourceGeometryWanted_) ZUNOTellGeometryWanted(*source);
  result = LoadSource(input, *source, route_, why);
  if (result.IsFailure()) return Fail(result, why);
  progress.Show(FileNameOf(output) + ": encoding and saving");

  // Re-writing a model keeps the background it came with, unless the user
  // chose another.
  OptionList targetOptions = writerOptions_;
  const std::string inherited = InheritedBackground(SceneOf(source.get(), true).get(), targetOptions);
  if (!inherited.empty()) {
    targetOptions.emplace_back(kBackgroundOption, inherited);
    context->SetOption(ZUNOString(kBackgroundOption), ZUNOString(inherited.c_str()));
  }
  GiveUserOptions(*target, targetOptions);
  result = target->PreProcess();
  if (result.IsFailure()) {
    const std::string fallback = result == ZUNO_NO_HANDLER
                                     ? output + ": the writer's model stream component could not be loaded"
                                     : output + ": the writer could not be prepared";
    return Fail(result, DocumentError(target.get(), fallback));
  }
  result = target->ProcessUserOptions();
  if (result.IsFailure()) return Fail(result, DocumentError(target.get(), output + ": an option was refused"));

  ZUNORepTypes offered, accepted;
  source->GetSupportedExportRepTypes(offered);
  result = target->GetSupportedImportRepTypes(offered, accepted);
  if (result.IsFailure() || accepted.IsEmpty()) {
    return Fail(ZUNO_FAILURE, output + ": cannot be made from " + input + " (the formats share no model data)");
  }
  result = target->Import(source.get(), &accepted);
  if (result.IsFailure()) {
    std::string message = DocumentError(target.get(), "");
    if (message.empty()) {
      const std::shared_ptr<ZUNOScene> scene = SceneOf(source.get(), true);
      message = (scene && !scene->geometryError.empty())
                    ? input + ": " + scene->geometryError
                    : output + ": the model of " + input + " could not be converted";
    }
    return Fail(result, message);
  }
  // The poster is drawn while the file is written, from the geometry decoded
  // now; it is taken once the file shows the view it was drawn for.
  std::unique_ptr<ZUNODraftedPoster> draft;
  if (poster) {
    sourceScene_ = SceneOf(source.get());
    if (sourceScene_ && sourceScene_->HasGeometry())
      draft.reset(new ZUNODraftedPoster(posterWorkers_, PosterScene(sourceScene_, writerOptions_),
                                        OptionValue(targetOptions, kBackgroundOption)));
  }
  result = target->Save();
  if (writesPdf) outputFile->SetStagedOutput(nullptr);
  if (result.IsFailure()) return Fail(result, DocumentError(target.get(), output + ": cannot be written"));
  // The reader's module goes when this returns: geometry the host or the
  // poster wants must be decoded now.
  sourceScene_ = SceneOf(source.get(), !(sourceGeometryWanted_ || poster));
  if (writesPdf) return FinishPdf(staging, output, progress, draft.get());
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOTranslator::FinishPdf(ZUNOOutputFile& staging, const std::string& output, ZUNOProgressLine& progress,
                                     ZUNODraftedPoster* draft) {
  // A still picture for viewers without 3D; the plain 3D PDF stays when it
  // cannot be added. Without geometry the file has the fixed view anyway.
  if (WantsPoster(writerOptions_) && sourceScene_ && sourceScene_->HasGeometry()) {
    progress.Show(FileNameOf(output) + ": adding the poster");
    const std::string warning =
        draft ? ZUNOAddPoster(staging.GetStream(), output, draft->Scene(), posterWorkers_, draft->Handle())
              : ZUNOAddPoster(staging.GetStream(), output, *PosterScene(sourceScene_, writerOptions_), posterWorkers_,
                              nullptr);
    if (!warning.empty()) ZUNOWarningEvent::Fire("%s", warning.c_str());
  }
  if (staging.Commit().IsFailure()) {
    const std::string why = staging.GetLastError();
    return Fail(ZUNO_FAILURE, why.find(output) != std::string::npos ? why : output + ": " + why);
  }
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOTranslator::WithLoadedSource(const std::string& input, bool listModels, bool geometryWanted,
                                            const std::function<ZUNOResult(ZUNODocument&)>& use) {
  error_.clear();
  warnings_.clear();
  ZUNOWarningRoute route(warnings_, sink_, sinkUserData_);
  std::string library;
  ZUNOResult result = CheckInput(input, library);
  if (!result.IsSuccess()) return result;
  try {
    std::string why;
    ZUNOFormatPlugin plugin(library);
    if (!plugin.Load(why).IsSuccess()) return Fail(ZUNO_FAILURE, input + ": " + why);
    DocumentOwner source;
    result = OpenSource(input, plugin, nullptr, source, why);
    if (!result.IsSuccess()) return Fail(result, why);
    GiveUserOptions(*source, readerOptions_);
    if (listModels) source->SetUserOption(ZUNOString(kListOption), ZUNOString("1"));
    if (geometryWanted) ZUNOTellGeometryWanted(*source);
    result = LoadSource(input, *source, &route, why);
    if (result.IsFailure()) return Fail(result, why);
    return use(*source);
  } catch (const std::exception& thrown) {
    return Fail(ZUNO_FAILURE, input + ": reading stopped: " + thrown.what());
  } catch (...) {
    return Fail(ZUNO_FAILURE, input + ": reading stopped on an unexpected error");
  }
}

ZUNOResult ZUNOTranslator::LoadScene(const std::string& input, std::shared_ptr<ZUNOScene>& scene) {
  return WithLoadedSource(input, false, true, [&](ZUNODocument& source) -> ZUNOResult {
    scene = SceneOf(&source);
    if (!scene) return Fail(ZUNO_FAILURE, input + ": the reader gives no model to draw");
    return ZUNO_SUCCESS;
  });
}

ZUNOResult ZUNOTranslator::ListModels(const std::string& input, std::string& listing) {
  return WithLoadedSource(input, true, false, [&](ZUNODocument& source) -> ZUNOResult {
    ZUNOString text;
    if (source.GetMiscData(ZUNOString(kModelListKey), text).IsSuccess()) {
      listing = text.ToUTF8();
      return ZUNO_SUCCESS;
    }
    // A reader that knows nothing of lists holds one model.
    ZUNOString type;
    source.GetType(type);
    listing = "1\t" + (type.IsEmpty() ? ZUNOFormatRegistry::ExtensionOf(input) : type.ToUTF8()) + "\n";
    return ZUNO_SUCCESS;
  });
}
