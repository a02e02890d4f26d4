#ifndef ZUNO_PDF_MODEL_FINDER_H
#define ZUNO_PDF_MODEL_FINDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "ZUNOScene.h"

// A U3D model found in a PDF, with the default view and background that the
// file gives for it.
struct PdfModel {
  int page = 0;                // 1-based; 0 for a document-level embedded file
  std::string kind;            // "3D annotation", "rich media", "embedded file"
  std::string name;
  std::vector<uint8_t> u3d;
  bool hasView = false;
  float viewTarget[3] = {0, 0, 0};
  float viewRadius = 0;
  // The view's whole camera and projection, when its /C2W gives it.
  bool hasCamera = false;
  ZUNOScene::Camera camera;
  bool hasBackground = false;
  float background[3] = {0, 0, 0};
};

// What a PDF holds, as far as 3D goes.
struct PdfScanResult {
  std::vector<PdfModel> models;
  // Pages that carry PRC 3D data (which is not read).
  std::vector<int> prcPages;
  std::vector<std::string> warnings;
};

enum class PdfScanStatus { kOk, kNeedsPassword, kDamaged };

// Opens `path` with qpdf (repairing what it can; an empty user password is
// tried for encrypted files) and collects every U3D model. No stream is
// inflated beyond a bound derived from its stored size. Never throws: a
// failure comes back as a status with qpdf's message in `message`.
PdfScanStatus PdfFindModels(const std::string& path, PdfScanResult& result, std::string& message);

#endif
