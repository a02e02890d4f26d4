#ifndef ZUNO_FORMAT_REGISTRY_H
#define ZUNO_FORMAT_REGISTRY_H

#include <string>
#include <vector>

#include "ZUNOPlexonExport.h"

// The table of file extensions the framework handles and the plug-in library
// that handles each. Extensions are compared without their leading dot and
// ignoring the case of ASCII letters.
struct ZUNOFormatEntry {
  const char* extension;    // "pdf", "u3d", "stl", ...
  const char* library;      // the plug-in library, e.g. "ZUNOMeshBase"
  const char* description;  // a few words for --help
  bool canRead;
  bool canWrite;
};

class ZUNOPLEXON_API ZUNOFormatRegistry {
 public:
  // Every entry, in the order --help lists them.
  static const std::vector<ZUNOFormatEntry>& Entries();
  // The entry of `extension` (with or without the dot), or null.
  static const ZUNOFormatEntry* Find(const std::string& extension);
  // The extension of a path (after the last dot of its last component,
  // without the dot, lower case), empty when it has none.
  static std::string ExtensionOf(const std::string& path);
  // The exported function prefix of a plug-in library: its name without the
  // trailing "Base" (ZUNOMeshBase -> ZUNOMesh).
  static std::string PrefixOf(const std::string& library);

  // The plug-in library the 3D PDF writer writes, and the scanner for PDFs
  // that are not laid out the way that writer lays them out (which files are
  // the plug-in's own, its layout header ZUNO3DPDFFileLayout.h tells).
  static constexpr const char* k3DPDFLibrary = "ZUNO3DPDFBase";
  static constexpr const char* kPdfScanLibrary = "ZUNOPdfScanBase";
};

#endif
