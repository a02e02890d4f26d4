// A model stream component that does nothing and succeeds, so that a load
// measures the plug-in's reading alone. Built as ZUNO3DPDFU3DStream in a
// folder of its own.
#include "ZUNO3DPDFStreamHandler.h"

#if defined(_WIN32)
#  define BENCH_COMPONENT_API extern "C" __declspec(dllexport)
#else
#  define BENCH_COMPONENT_API extern "C" __attribute__((visibility("default")))
#endif

namespace {

class IdleHandler : public ZUNO3DPDFStreamHandler {
 public:
  ZUNOResult SetTranslationContext(ZUNOConverter*) override { return ZUNO_SUCCESS; }
  ZUNOResult SetStreamFile(ZUNOTemporaryFile*) override { return ZUNO_SUCCESS; }
  ZUNOResult Import(ZUNODocument*, ZUNORepTypes*) override { return ZUNO_SUCCESS; }
  ZUNOResult WriteStreamFile() override { return ZUNO_SUCCESS; }
  void SetPartName(const ZUNOString&) override {}
  ZUNOResult GetModelBoundingBox(float*) override { return ZUNO_FAILURE; }
  ZUNOResult Load(ZUNOFileHandle&) override { return ZUNO_SUCCESS; }
  ZUNOResult GetOrvikExportRep(ZUNORepType&, ZUNOExportRepresentation*&) override { return ZUNO_FAILURE; }
  ZUNOResult FinishLoad() override { return ZUNO_SUCCESS; }
  ZUNOResult ApplyViewSphere(float*, float) override { return ZUNO_SUCCESS; }
  ZUNOResult ApplyBackgroundColor(float*) override { return ZUNO_SUCCESS; }
};

}  // namespace

BENCH_COMPONENT_API ZUNO3DPDFStreamHandler* CreateReaderZUNO3DPDFU3DStream() { return new IdleHandler(); }
BENCH_COMPONENT_API ZUNO3DPDFStreamHandler* CreateWriterZUNO3DPDFU3DStream() { return new IdleHandler(); }
BENCH_COMPONENT_API void ReleaseZUNO3DPDFU3DStream(ZUNO3DPDFStreamHandler*& handler) {
  delete handler;
  handler = nullptr;
}
