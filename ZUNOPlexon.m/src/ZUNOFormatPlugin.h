#ifndef ZUNO_FORMAT_PLUGIN_H
#define ZUNO_FORMAT_PLUGIN_H

#include <cstdint>
#include <memory>
#include <string>

#include "ZUNOPlexonLibrary.h"
#include "ZUNOResult.h"

class ZUNODocument;

// A format plug-in library PREFIXBase loaded for one translation, with its
// four exports looked up. Load calls PREFIXLoader; destruction calls
// PREFIXUnloader. Documents made by the plug-in must be destroyed before the
// plug-in object (the library itself stays mapped, see ZUNOPlexonLibrary).
class ZUNOFormatPlugin {
 public:
  explicit ZUNOFormatPlugin(const std::string& library) : library_(library) {}
  ~ZUNOFormatPlugin();
  ZUNOFormatPlugin(const ZUNOFormatPlugin&) = delete;
  ZUNOFormatPlugin& operator=(const ZUNOFormatPlugin&) = delete;

  // Finds and loads the library and its exports. On failure `error` says why
  // (without a file name).
  ZUNOResult Load(std::string& error);

  // The factories' own results (0, or ZUNO_NO_DOCUMENT when no document was made).
  ZUNOResult CreateReader(ZUNODocument*& document);
  ZUNOResult CreateWriter(ZUNODocument*& document);

  const std::string& GetLibraryName() const { return library_; }

 private:
  using EntryPoint = int32_t (*)();
  using Factory = int32_t (*)(ZUNODocument**);

  std::string library_;
  std::unique_ptr<ZUNOPlexonLibrary> handle_;
  EntryPoint unloader_ = nullptr;
  Factory reader_ = nullptr;
  Factory writer_ = nullptr;
};

#endif
