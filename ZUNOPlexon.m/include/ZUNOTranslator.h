#ifndef ZUNO_TRANSLATOR_H
#define ZUNO_TRANSLATOR_H

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZUNOPlexonExport.h"
#include "ZUNOResult.h"

class ZUNODocument;
class ZUNOOutputFile;
class ZUNODraftedPoster;
class ZUNOPosterWorkers;
class ZUNOProgressLine;
class ZUNOWarningRoute;
struct ZUNOScene;

// Runs one translation: input file -> source document -> target document ->
// output file, with the plug-ins chosen by the files' extensions.
//
// Before any plug-in runs, the files are checked: the input exists and can
// be read, both extensions are known, the output can be written (its folder
// exists and takes a new file; a file there is not read-only) and is not the
// input, and a 3D PDF input is read only when ZUNO_READ_3DPDF is 1. A PDF that
// the 3D PDF writer did not lay out goes to the general PDF scanner when it
// is installed.
//
// Order: both documents are created and given their files and the shared
// translation context; the target sets its options on the source
// (SetInputDocumentOptions) and the source gets its "*.Reader.*" options;
// the source is told (internal option kZUNOGeometryWantedOption) when its
// geometry will be decoded for the poster or the host; the source loads its
// header, then its model; the target gets its
// "*.Writer.*" options, pre-processes, processes its user options, imports
// from the source in the representation types both sides support, and saves.
//
// A 3D PDF is written into the run's own staging file beside the output; a
// model with triangles then gets its poster appended there (drawn by the
// renderer library ZUNORender, loaded by name when it is installed; none with
// "*.Writer.Poster" = "0"), and that one file is renamed over the output at
// the end. A poster that cannot be drawn is a warning, not a failure.
//
// On failure the run removes only its own staging files, never a file at
// the output path: the writers stage their files and rename them over the
// output only when complete, so whatever stands there (the earlier file, or
// one that another program wrote meanwhile) is left alone. An exception that
// escapes a plug-in fails the run with a message. Warnings fired
// during the run are collected (and, when a sink is set, passed on as they
// come). One translator object runs translations one after the other, on one
// thread.
class ZUNOPLEXON_API ZUNOTranslator {
 public:
  using WarningSink = void (*)(const char* message, void* userData);

  ZUNOTranslator() = default;

  // An option for the target document, e.g. ("*.Writer.BackgroundColor",
  // "1 0 0"). Setting a name again replaces its value.
  void SetWriterOption(const std::string& name, const std::string& value);
  // An option for the source document, e.g. ("*.Reader.Deflection", "0.001").
  void SetReaderOption(const std::string& name, const std::string& value);
  void ClearOptions();

  // Warnings go to `sink` as they are fired (besides being collected).
  void SetWarningSink(WarningSink sink, void* userData);

  // Translates `input` into `output` (UTF-8 paths). Success: 0. Failure: a
  // failure code, with GetError() a one-line message naming the file.
  ZUNOResult Translate(const std::string& input, const std::string& output);

  // Loads `input` and asks its document what models it holds: the
  // document is given the user option kListOption ("1") before it loads and
  // answers with its misc data under kModelListKey, one line per model
  // (fields separated by tabs: index, page, kind, size, name). A reader that
  // gives no list holds one model.
  ZUNOResult ListModels(const std::string& input, std::string& listing);

  // Loads `input` alone (no target) and hands out its scene, for hosts that
  // draw previews. Fails, with GetError naming the file, when the reader
  // gives no Visualization representation.
  ZUNOResult LoadScene(const std::string& input, std::shared_ptr<ZUNOScene>& scene);

  // The scene of the last successful Translate's source, when its reader
  // handed one out (null otherwise). It stays valid after the documents go,
  // so a host can look at what it wrote (count its triangles, for instance).
  const std::shared_ptr<ZUNOScene>& GetSourceScene() const { return sourceScene_; }
  // Whether the host uses the source scene's geometry after Translate (true
  // unless told otherwise). When not, GetSourceScene gives the scene as its
  // reader loaded it, and geometry that the conversion did not need (a U3D
  // file carried into a 3D PDF is only measured) is never decoded.
  void SetSourceGeometryWanted(bool wanted) { sourceGeometryWanted_ = wanted; }
  // Whether Translate shows a progress line on standard error when it is a
  // terminal (off unless set): what it does ("part.stl: reading", "part.pdf:
  // encoding and saving", "part.pdf: adding the poster"), once it has taken a
  // second. Readers are given kProgressOption ("1") so that those with steps
  // of their own show them (the CAD reader's meshing line).
  void SetProgress(bool shown) { progress_ = shown; }
  // Posters are drawn on these kept threads (null, the default: each poster
  // starts its own). `workers` must outlive the translations that use it.
  void SetPosterWorkers(ZUNOPosterWorkers* workers) { posterWorkers_ = workers; }
  static constexpr const char* kProgressOption = "*.Reader.Progress";

  static constexpr const char* kListOption = "*.Reader.ListModels";
  static constexpr const char* kModelListKey = "ModelList";
  static constexpr const char* kModelIndexOption = "*.Reader.ModelIndex";

  const std::string& GetError() const { return error_; }
  const std::vector<std::string>& GetWarnings() const { return warnings_; }

  // The message the translator gives when a 3D PDF is read while the
  // variable ZUNO_READ_3DPDF is not 1.
  static constexpr const char* kReadingDisabled =
      "reading 3D PDF is disabled; set ZUNO_READ_3DPDF=1 to enable it";

 private:
  ZUNOResult Fail(ZUNOResult code, const std::string& message);
  // Validate the files and choose the plug-in library for each.
  ZUNOResult CheckInput(const std::string& input, std::string& library);
  ZUNOResult CheckOutput(const std::string& input, const std::string& output, std::string& library);
  ZUNOResult Run(const std::string& input, const std::string& output, const std::string& sourceLibrary,
                 const std::string& targetLibrary);
  // Adds the poster to a 3D PDF staged in `staging` (the one drawn ahead in
  // `draft`, when given and it fits) and commits it.
  ZUNOResult FinishPdf(ZUNOOutputFile& staging, const std::string& output, ZUNOProgressLine& progress,
                       ZUNODraftedPoster* draft);
  // Loads `input` alone (asking for its model list when `listModels`, telling
  // the reader that its geometry will be asked for when `geometryWanted`) and
  // hands the loaded document to `use`.
  ZUNOResult WithLoadedSource(const std::string& input, bool listModels, bool geometryWanted,
                              const std::function<ZUNOResult(ZUNODocument&)>& use);

  std::vector<std::pair<std::string, std::string>> writerOptions_;
  std::vector<std::pair<std::string, std::string>> readerOptions_;
  WarningSink sink_ = nullptr;
  void* sinkUserData_ = nullptr;
  std::string error_;
  std::vector<std::string> warnings_;
  std::shared_ptr<ZUNOScene> sourceScene_;
  // The route of the call in progress: warnings of a source that fails to
  // load are kept from the sink.
  ZUNOWarningRoute* route_ = nullptr;
  bool sourceGeometryWanted_ = true;
  bool progress_ = false;
  ZUNOPosterWorkers* posterWorkers_ = nullptr;
};

#endif
