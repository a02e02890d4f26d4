// The checks the translation driver makes before it runs any plug-in.

#include <string>

#include "ZUNO3DPDFFileLayout.h"
#include "ZUNOFilePath.h"
#include "ZUNOFormatRegistry.h"
#include "ZUNOOutputFile.h"
#include "ZUNOPlexonLibrary.h"
#include "ZUNOTranslator.h"
#include "ZUNOTranslatorFiles.h"

namespace {

std::string Quote(const std::string& text) { return "'" + text + "'"; }

}  // namespace

ZUNOResult ZUNOTranslator::CheckInput(const std::string& input, std::string& library) {
  const ZUNOFilePath path(input.c_str());
  if (input.empty()) return Fail(ZUNO_NULL_ARGUMENT, "no input file given");
  if (!path.Exists()) return Fail(ZUNO_FAILURE, input + ": no such file");
  if (path.IsDirectory()) return Fail(ZUNO_FAILURE, input + ": is a folder, not a model file");
  // Opening a FIFO would wait for a writer forever, and a device never ends.
  if (!path.IsRegularFile()) return Fail(ZUNO_FAILURE, input + ": is not a regular file");
  std::string head;
  if (!ZUNOReadHead(path, head, zuno3dpdf_layout::kSignatureSize)) {
    return Fail(ZUNO_FAILURE, input + ": cannot be read (permission denied or not a regular file)");
  }
  const std::string extension = ZUNOFormatRegistry::ExtensionOf(input);
  const ZUNOFormatEntry* entry = ZUNOFormatRegistry::Find(extension);
  if (!entry || !entry->canRead) {
    return Fail(ZUNO_FAILURE, input + ": unsupported input format " +
                                  Quote(extension.empty() ? std::string("(no extension)") : "." + extension) +
                                  " (zuno-translate --help lists the formats)");
  }
  library = entry->library;
  if (library == ZUNOFormatRegistry::k3DPDFLibrary) {
    if (!ZUNOReadingPdfEnabled()) return Fail(ZUNO_NO_DOCUMENT, input + ": " + kReadingDisabled);
    // A PDF that the 3D PDF writer did not lay out goes to the general
    // scanner when it is installed; the own reader keeps its own files,
    // damaged ones included, so that it reports their damage.
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
    if (!zuno3dpdf_layout::IsOwnFile(bytes, head.size())) {
      ZUNOPlexonLibrary scanner(ZUNOString(ZUNOFormatRegistry::kPdfScanLibrary), ZUNOString(), ZUNOString(), true);
      if (scanner.Load().IsSuccess()) library = ZUNOFormatRegistry::kPdfScanLibrary;
    }
  }
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOTranslator::CheckOutput(const std::string& input, const std::string& output, std::string& library) {
  if (output.empty()) return Fail(ZUNO_NULL_ARGUMENT, "no output file given");
  const ZUNOFilePath path(output.c_str());
  const std::string extension = ZUNOFormatRegistry::ExtensionOf(output);
  const ZUNOFormatEntry* entry = ZUNOFormatRegistry::Find(extension);
  if (!entry || !entry->canWrite) {
    return Fail(ZUNO_FAILURE, output + ": unsupported output format " +
                                  Quote(extension.empty() ? std::string("(no extension)") : "." + extension) +
                                  " (zuno-translate --help lists the formats)");
  }
  if (path.IsDirectory()) return Fail(ZUNO_FAILURE, output + ": is a folder; give a file name");
  if (path.Exists() && !path.IsRegularFile()) return Fail(ZUNO_FAILURE, output + ": is not a regular file");
  const ZUNOFilePath folder = path.GetParent();
  if (folder.IsValid() && !folder.IsDirectory()) {
    return Fail(ZUNO_FAILURE, output + ": the folder " + Quote(folder.ToUTF8()) + " does not exist");
  }
  if (ZUNOFilePath(input.c_str()) == path || ZUNOSameFile(input, output)) {
    return Fail(ZUNO_FAILURE, output + ": the output would overwrite the input");
  }
  // Find out now whether the output can be written at all, so that an
  // unwritable folder or a read-only file is reported before any work and
  // the same way for every writer.
  ZUNOOutputFile probe;
  if (!probe.Open(path).IsSuccess()) {
    const std::string why = probe.GetLastError();
    return Fail(ZUNO_FAILURE, why.find(output) != std::string::npos ? why : output + ": cannot be written: " + why);
  }
  probe.Abort();
  library = entry->library;
  return ZUNO_SUCCESS;
}
