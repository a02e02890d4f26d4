#ifndef ZUNO_TESTS_3DPDF_READ_READ_SUPPORT_H
#define ZUNO_TESTS_3DPDF_READ_READ_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZUNO3DPDFDocument.h"
#include "ZUNOFileHandle.h"
#include "ZUNOFilePath.h"

namespace readsupport {

// A reader document on `path` (made directly, not through the gated factory).
inline std::unique_ptr<ZUNO3DPDFDocument> MakeReader(const std::string& path) {
  std::unique_ptr<ZUNO3DPDFDocument> document(new ZUNO3DPDFDocument(true, false));
  document->SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(path.c_str())));
  return document;
}

// The temporary U3D files of the reader of `pdfName` in `folder`:
// "<pdfName>.<random>.U3D" beside the PDF.
inline std::vector<std::string> TemporaryU3DFiles(const testing3dpdf::ScratchFolder& folder, const std::string& pdfName) {
  std::vector<std::string> found;
  for (const std::string& entry : folder.Entries()) {
    if (entry.size() > pdfName.size() + 4 && entry.compare(0, pdfName.size() + 1, pdfName + ".") == 0 &&
        entry.compare(entry.size() - 4, 4, ".U3D") == 0) {
      found.push_back(folder.File(entry));
    }
  }
  return found;
}

// What one load of a file saw through the recording component.
struct LoadOutcome {
  uint32_t result = 0;
  std::vector<std::string> calls;
  std::string u3d;          // the temporary U3D file while the document lived
  int temporaryFiles = 0;   // how many there were beside the PDF
  bool temporaryGone = false;  // none left once the document went
  float viewTarget[3] = {0, 0, 0};
  float viewRadius = 0;
  float colour[3] = {0, 0, 0};
  std::string lastError;
};

// Loads `bytes` as `name` in `folder` with the recording component, which
// the caller may have configured (results of Load and so on) beforehand.
inline LoadOutcome LoadBytes(const testing3dpdf::ScratchFolder& folder, const std::string& bytes,
                             TestComponentControl& control, const std::string& name = "model.pdf") {
  testing3dpdf::WriteFile(folder.File(name), bytes);
  LoadOutcome outcome;
  {
    std::unique_ptr<ZUNO3DPDFDocument> reader = MakeReader(folder.File(name));
    outcome.result = reader->Load();
    outcome.lastError = reader->GetLastError();
    const std::vector<std::string> files = TemporaryU3DFiles(folder, name);
    outcome.temporaryFiles = static_cast<int>(files.size());
    if (files.size() == 1) outcome.u3d = testing3dpdf::ReadFile(files[0]);
  }
  outcome.temporaryGone = TemporaryU3DFiles(folder, name).empty();
  outcome.calls = control.calls;
  for (int i = 0; i < 3; ++i) {
    outcome.viewTarget[i] = control.viewTarget[i];
    outcome.colour[i] = control.colour[i];
  }
  outcome.viewRadius = control.viewRadius;
  return outcome;
}

}  // namespace readsupport

#endif
