#ifndef ZUNO_TEST_COMPONENT_CONTROL_H
#define ZUNO_TEST_COMPONENT_CONTROL_H

#include <cstdint>
#include <string>
#include <vector>

#include "ZUNOResult.h"

class ZUNO3DPDFStreamHandler;
class ZUNOConverter;
class ZUNODocument;

// What the recording test component does and what it saw. The component
// library keeps one of these; tests reach it through the exported
// ZUNOTestComponentControl() of the loaded library and Reset() it first.
struct TestComponentControl {
  // --- behaviour ---
  std::vector<uint8_t> u3d;          // written into the stream file by WriteStreamFile
  uint32_t importResult = 0;
  uint32_t writeResult = 0;          // returned by WriteStreamFile after writing
  bool writeFile = true;             // false: WriteStreamFile writes nothing
  bool dropStreamFile = false;       // true: WriteStreamFile deletes the stream file first
  uint32_t boxResult = ZUNO_FAILURE; // GetModelBoundingBox: this result and `box`
  float box[6] = {0, 0, 0, 0, 0, 0};
  uint32_t loadResult = 0;
  uint32_t finishLoadResult = 0;
  uint32_t viewResult = 0;
  uint32_t colourResult = 0;

  // --- record ---
  std::vector<std::string> calls;    // operation names in call order
  int readersMade = 0;
  int writersMade = 0;
  int released = 0;
  int handlersAlive = 0;
  ZUNOConverter* context = nullptr;
  std::string partName;
  std::string streamFilePath;        // the real path of the last stream file handed over
  ZUNODocument* importSource = nullptr;
  // The address Release was called with, and whether it held a live handler.
  ZUNO3DPDFStreamHandler** releaseAddress = nullptr;
  bool releaseAddressHeldHandler = false;
  float viewTarget[3] = {0, 0, 0};
  float viewRadius = 0;
  float colour[3] = {0, 0, 0};
  // What Load was given: whether the handle was empty, its path and the
  // file's bytes (empty when it cannot be opened).
  bool loadHandleEmpty = true;
  std::string loadedPath;
  std::vector<uint8_t> loadedBytes;

  void Reset() { *this = TestComponentControl(); }
};

extern "C" {
using TestComponentControlFunction = TestComponentControl* (*)();
}

#endif
