// A model stream component for tests: records every call and does what its
// control block says. Built as ZUNO3DPDFU3DStream in a folder of its own.
#include <cstdio>

#include "TestComponentControl.h"
#include "ZUNO3DPDFExport.h"
#include "ZUNO3DPDFStreamHandler.h"
#include "ZUNOFileHandle.h"
#include "ZUNOFileIO.h"
#include "ZUNOFilePath.h"
#include "ZUNOString.h"
#include "ZUNOTemporaryFile.h"

#if defined(_WIN32)
#  define TEST_COMPONENT_API extern "C" __declspec(dllexport)
#else
#  define TEST_COMPONENT_API extern "C" __attribute__((visibility("default")))
#endif

namespace {

TestComponentControl& Control() {
  static TestComponentControl control;
  return control;
}

class RecordingHandler : public ZUNO3DPDFStreamHandler {
 public:
  RecordingHandler() { ++Control().handlersAlive; }
  ~RecordingHandler() override { --Control().handlersAlive; }

  ZUNOResult SetTranslationContext(ZUNOConverter* context) override {
    Control().calls.push_back("SetTranslationContext");
    Control().context = context;
    return ZUNO_SUCCESS;
  }
  ZUNOResult SetStreamFile(ZUNOTemporaryFile* file) override {
    Control().calls.push_back("SetStreamFile");
    delete m_streamFile;
    m_streamFile = file;
    Control().streamFilePath = file != nullptr ? file->GetPath().ToUTF8() : std::string();
    return ZUNO_SUCCESS;
  }
  ZUNOResult Import(ZUNODocument* source, ZUNORepTypes*) override {
    Control().calls.push_back("Import");
    Control().importSource = source;
    return Control().importResult;
  }
  ZUNOResult WriteStreamFile() override {
    Control().calls.push_back("WriteStreamFile");
    if (Control().dropStreamFile) {
      delete m_streamFile;
      m_streamFile = nullptr;
    }
    if (Control().writeFile && m_streamFile != nullptr) {
      FILE* out = m_streamFile->Open("wb");
      if (out == nullptr) return ZUNO_FAILURE;
      const std::vector<uint8_t>& bytes = Control().u3d;
      const bool whole = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
      if (!m_streamFile->Close().IsSuccess() || !whole) return ZUNO_FAILURE;
    }
    return Control().writeResult;
  }
  void SetPartName(const ZUNOString& name) override {
    Control().calls.push_back("SetPartName");
    Control().partName = name.ToUTF8();
  }
  ZUNOResult GetModelBoundingBox(float* box) override {
    Control().calls.push_back("GetModelBoundingBox");
    for (int i = 0; i < 6; ++i) box[i] = Control().box[i];
    return Control().boxResult;
  }
  ZUNOResult Load(ZUNOFileHandle& file) override {
    Control().calls.push_back("Load");
    if (!file.IsNull()) {
      Control().loadHandleEmpty = false;
      Control().loadedPath = file->GetPath().ToUTF8();
      FILE* in = file->GetPath().OpenFile("rb");
      if (in != nullptr) {
        unsigned char piece[65536];
        size_t got = 0;
        while ((got = fread(piece, 1, sizeof(piece), in)) > 0)
          Control().loadedBytes.insert(Control().loadedBytes.end(), piece, piece + got);
        fclose(in);
      }
    }
    return Control().loadResult;
  }
  ZUNOResult GetOrvikExportRep(ZUNORepType&, ZUNOExportRepresentation*& representation) override {
    Control().calls.push_back("GetOrvikExportRep");
    representation = nullptr;
    return ZUNO_FAILURE;
  }
  ZUNOResult FinishLoad() override {
    Control().calls.push_back("FinishLoad");
    return Control().finishLoadResult;
  }
  ZUNOResult ApplyViewSphere(float* target, float radius) override {
    Control().calls.push_back("ApplyViewSphere");
    for (int i = 0; i < 3; ++i) Control().viewTarget[i] = target[i];
    Control().viewRadius = radius;
    return Control().viewResult;
  }
  ZUNOResult ApplyBackgroundColor(float* colour) override {
    Control().calls.push_back("ApplyBackgroundColor");
    for (int i = 0; i < 3; ++i) Control().colour[i] = colour[i];
    return Control().colourResult;
  }
};

}  // namespace

TEST_COMPONENT_API ZUNO3DPDFStreamHandler* CreateReaderZUNO3DPDFU3DStream() {
  ++Control().readersMade;
  return new RecordingHandler();
}

TEST_COMPONENT_API ZUNO3DPDFStreamHandler* CreateWriterZUNO3DPDFU3DStream() {
  ++Control().writersMade;
  return new RecordingHandler();
}

TEST_COMPONENT_API void ReleaseZUNO3DPDFU3DStream(ZUNO3DPDFStreamHandler*& handler) {
  ++Control().released;
  Control().releaseAddress = &handler;
  Control().releaseAddressHeldHandler = dynamic_cast<RecordingHandler*>(handler) != nullptr;
  delete handler;
  handler = nullptr;
}

TEST_COMPONENT_API TestComponentControl* ZUNOTestComponentControl() { return &Control(); }
