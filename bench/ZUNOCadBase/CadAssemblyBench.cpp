// Reads, meshes, encodes and saves a STEP assembly of 100+ parts and prints
// the time of each phase and the peak memory.
//   ZUNOCadAssemblyBench [distinct-parts] [instances-per-part]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <XCAFApp_Application.hxx>

#include "CadExampleAssembly.h"
#include "CadFailureGuard.h"
#include "CadFileReader.h"
#include "CadSceneBuilder.h"
#include "U3DCodec.h"
#include "ZUNO3DPDFBase.h"
#include "ZUNODocument.h"
#include "ZUNORepType.h"
#include "ZUNOTranslator.h"
#include "ZUNOVisualizationRepresentation.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// CPU time of this process and of the finished reader processes it started.
double CpuSeconds() {
  // RUSAGE_CHILDREN covers a child only after it has ended and been waited for, so a reader's time
  // appears in the phase during which it is collected.
  double seconds = 0.0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    // User and system time are both counted, each split into whole seconds and microseconds: 1 s +
    // 500000 us of user time and 250000 us of system time add up to 1.75 s.
    seconds += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return seconds;
}

// Peak resident memory so far of this process or of the largest finished
// reader process, MiB.
double PeakMiB() {
  rusage self{};
  rusage children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  // Linux gives ru_maxrss in KiB, hence the 1024. It is a high-water mark that never falls, so
  // each phase shows at least the peak of the work before it.
  return std::max(self.ru_maxrss, children.ru_maxrss) / 1024.0;
}

// The cores figure is CPU time over wall time: 6 s of CPU in 2 s of wall time prints 3.0. A wall
// time of zero prints 0.0 instead of dividing.
void Phase(const char* name, double wall, double cpu, const std::string& detail) {
  std::printf("%-8s %8.3f s wall %8.3f s cpu (%4.1f cores)  peak %7.1f MiB  %s\n", name, wall, cpu,
              wall > 0 ? cpu / wall : 0.0, PeakMiB(), detail.c_str());
}

// A source document that hands the 3D PDF writer a scene already built.
class SceneSource : public ZUNODocument {
 public:
  explicit SceneSource(std::shared_ptr<ZUNOScene> scene) : representation_(std::move(scene)) {}
  ZUNOResult GetSupportedExportRepTypes(ZUNORepTypes& types) override {
    (void)types.Add(ZUNORepType("Visualization"));
    return ZUNO_SUCCESS;
  }
  // Hands out a pointer to a member, so the caller may use it only while this document lives. For
  // another type the output pointer is left untouched.
  ZUNOResult GetOrvikExportRep(ZUNORepType& type, ZUNOExportRepresentation*& representation) override {
    if (type != ZUNORepType("Visualization")) return ZUNO_FAILURE;
    representation = &representation_;
    return ZUNO_SUCCESS;
  }

 private:
  ZUNOVisualizationRepresentation representation_;
};

// The 3D PDF writer's import (the component encodes the scene again) and
// save, as the translator drives them. False with `error` on failure.
bool SavePdf(const std::shared_ptr<ZUNOScene>& scene, const std::string& path, std::string& error) {
  // Starts as null so that a success code without a document is caught as well.
  ZUNODocument* target = nullptr;
  if (ZUNO3DPDFWriterCreateDocument(&target) != 0 || target == nullptr) {
    error = "no 3D PDF writer";
    return false;
  }
  // Each document gets one reference here and loses it at the single exit below, so a failed step
  // releases both just as a good save does.
  target->RaiseReference();
  SceneSource* source = new SceneSource(scene);
  source->RaiseReference();
  target->SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(path.c_str())));
  ZUNORepTypes offered;
  ZUNORepTypes accepted;
  // The writer picks from what the source offers, and Import gets that accepted list rather than
  // the full offer.
  source->GetSupportedExportRepTypes(offered);
  target->GetSupportedImportRepTypes(offered, accepted);
  // The steps run in this order and && stops at the first failure, so Save is not reached after a
  // failed import.
  const bool saved = target->SetInputDocumentOptions(source).IsSuccess() && target->PreProcess().IsSuccess() &&
                     target->ProcessUserOptions().IsSuccess() && target->Import(source, &accepted).IsSuccess() &&
                     target->Save().IsSuccess();
  // The message has to be fetched before the reference is lowered, since that can end the
  // document's life.
  if (!saved) error = target->GetLastError().empty() ? "the 3D PDF writer failed" : target->GetLastError();
  target->LowerReference();
  source->LowerReference();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, so such an argument ends in the usage message
  // below.
  const int parts = argc > 1 ? std::atoi(argv[1]) : 120;
  const int instances = argc > 2 ? std::atoi(argv[2]) : 2;
  if (parts < 1 || instances < 1) {
    std::fprintf(stderr, "usage: %s [distinct-parts] [instances-per-part]\n", argv[0]);
    return 2;
  }
  CadPrepareOcct();   // keeps OCCT's writer quiet
  // The process id keeps the folders of runs at the same time apart.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zuno-cad-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string step = (folder / "grid.step").string();
  const std::string pdf = (folder / "grid.pdf").string();

  {
    // The block drops the handle to the generated document before any phase is timed; from here on
    // the assembly is read back from the STEP file.
    Handle(TDocStd_Document) document;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
    CadMakeGridAssembly(document, parts, instances);
    std::string error;
    const bool written = CadWriteStep(document, step, error);
    // Closed before the result is checked, so the application lets go of the document on both
    // paths.
    XCAFApp_Application::GetApplication()->Close(document);
    if (!written) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  std::printf("STEP assembly: %d distinct parts x %d instances, %.1f KiB; %u hardware threads\n", parts, instances,
              std::filesystem::file_size(step) / 1024.0, std::thread::hardware_concurrency());

  // A failed save or a failed whole run sets this to 1 and the bench goes on; a failed read or
  // mesh returns at once, because the later phases need its result.
  int status = 0;
  {
    // The block frees the document and the scene before the translator's own run starts.
    CadXdeDocument document;
    CadReadReport read;
    std::string error;
    double cpu = CpuSeconds();
    auto start = Clock::now();
    if (!CadReadFile(step, CadFileKind::Step, document, read, error)) {
      std::fprintf(stderr, "read: %s\n", error.c_str());
      return 1;
    }
    Phase("read", Seconds(start), CpuSeconds() - cpu, "");

    // SavePdf needs shared ownership of the scene, while the mesh and encode phases work through
    // the plain reference.
    auto shared = std::make_shared<ZUNOScene>();
    ZUNOScene& scene = *shared;
    CadSceneReport report;
    cpu = CpuSeconds();
    start = Clock::now();
    if (!CadBuildScene(document, CadSceneOptions(), scene, report, error)) {
      std::fprintf(stderr, "mesh: %s\n", error.c_str());
      return 1;
    }
    size_t triangles = 0;
    // Sums the mesh list, so a mesh that several nodes place is counted once.
    for (const ZUNOSceneMesh& mesh : scene.meshes) triangles += mesh.TriangleCount();
    Phase("mesh", Seconds(start), CpuSeconds() - cpu,
          std::to_string(report.distinctParts) + " parts meshed once, " + std::to_string(report.instances) +
              " instances, " + std::to_string(triangles) + " triangles (of which meshing " +
              std::to_string(report.meshSeconds) + " s, scene " + std::to_string(report.convertSeconds) + " s)");

    std::vector<uint8_t> u3d;
    cpu = CpuSeconds();
    start = Clock::now();
    // A failed encode leaves the exit status alone, and the save is still tried with the same
    // scene.
    if (!U3DEncodeScene(scene, U3DEncodeOptions(), u3d, error)) {
      std::printf("encode   skipped: %s\n", error.c_str());
    } else {
      Phase("encode", Seconds(start), CpuSeconds() - cpu, std::to_string(u3d.size() / 1024) + " KiB of U3D");
    }

    cpu = CpuSeconds();
    start = Clock::now();
    if (SavePdf(shared, pdf, error)) {
      Phase("save", Seconds(start), CpuSeconds() - cpu,
            "3D PDF writer import (encodes again) and save, " +
                std::to_string(std::filesystem::file_size(pdf) / 1024) + " KiB");
    } else {
      std::printf("save     failed: %s\n", error.c_str());
      status = 1;
    }
    // Removed so that the whole run below writes a new file and its printed size cannot come from
    // this one.
    std::filesystem::remove(pdf);
  }

  // The whole road as the translator runs it: read and mesh (in a reader
  // process), encode and save.
  ZUNOTranslator translator;
  const double cpu = CpuSeconds();
  const auto start = Clock::now();
  if (translator.Translate(step, pdf).IsSuccess()) {
    Phase("all", Seconds(start), CpuSeconds() - cpu,
          "STEP -> 3D PDF through the plug-ins, " + std::to_string(std::filesystem::file_size(pdf) / 1024) + " KiB");
  } else {
    std::printf("all      failed: %s\n", translator.GetError().c_str());
    status = 1;
  }
  // With an error code remove_all does not throw, so a failed cleanup cannot change the exit
  // status.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
