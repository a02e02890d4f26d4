/*
 * Wraps the PNG writer document and the poster drawing in C-linkage functions that hand back
 * status codes or opaque pointers. Workers and drafts cross this boundary as void pointers: an
 * open or start call creates them, ZUNORenderAppendPoster takes them as options, and the matching
 * close or drop call deletes them. Standard exceptions thrown by the poster work are caught here
 * and become a failure code with a message, or a null pointer.
 */
#include "ZUNORenderPlugin.h"

#include <cstring>
#include <exception>
#include <string>
#include <type_traits>

#include "ZUNOPngWriterDocument.h"
#include "ZUNOPosterHook.h"
#include "ZUNOPosterUpdate.h"
#include "ZUNORenderer.h"
#include "ZUNOResult.h"

// A signature changed on one side only stops the build here, before a call through the other type
// could pass the wrong arguments.
static_assert(std::is_same<decltype(&ZUNORenderAppendPoster), zuno_poster::AppendPosterFunction>::value &&
                  std::is_same<decltype(&ZUNORenderOpenPosterWorkers), zuno_poster::OpenWorkersFunction>::value &&
                  std::is_same<decltype(&ZUNORenderClosePosterWorkers), zuno_poster::CloseWorkersFunction>::value &&
                  std::is_same<decltype(&ZUNORenderStartPosterDraft), zuno_poster::StartDraftFunction>::value &&
                  std::is_same<decltype(&ZUNORenderDropPosterDraft), zuno_poster::DropDraftFunction>::value,
              "the poster exports have the types the driver calls them by");

namespace {

// Cuts the message to fit and always terminates it: with errorSize 8, at most 7 bytes are copied
// and the eighth at most is the terminator. The size check also keeps errorSize - 1 from wrapping
// round at zero.
void CopyMessage(const std::string& message, char* error, size_t errorSize) {
  if (error == nullptr || errorSize == 0) return;
  const size_t length = std::min(message.size(), errorSize - 1);
  std::memcpy(error, message.data(), length);
  error[length] = '\0';
}

}  // namespace

extern "C" {

int32_t ZUNORenderLoader() { return 0; }
int32_t ZUNORenderUnloader() { return 0; }

int32_t ZUNORenderReaderCreateDocument(ZUNODocument** document) {
  if (document == nullptr) return int32_t(ZUNO_NULL_ARGUMENT);
  *document = nullptr;
  return int32_t(ZUNO_NO_DOCUMENT);
}

int32_t ZUNORenderWriterCreateDocument(ZUNODocument** document) {
  if (document == nullptr) return int32_t(ZUNO_NULL_ARGUMENT);
  // Memory-managed: a failed allocation yields null instead of throwing.
  *document = new ZUNOPngWriterDocument();
  return *document != nullptr ? int32_t(ZUNO_SUCCESS) : int32_t(ZUNO_NO_DOCUMENT);
}

int32_t ZUNORenderAppendPoster(void* workers, void* draft, FILE* pdf, const char* name, const ZUNOScene* scene,
                               char* error, size_t errorSize) {
  const std::string file = name ? name : "the 3D PDF";
  if (pdf == nullptr || scene == nullptr) {
    CopyMessage(file + ": no file or no model to draw a poster of", error, errorSize);
    return int32_t(ZUNO_NULL_ARGUMENT);
  }
  std::string message;
  try {
    ZUNOPosterOptions options;
    // The casts are unchecked, so each handle must come from its own creating function here.
    options.workers = static_cast<ZUNORenderWorkers*>(workers);
    options.draft = static_cast<ZUNOPosterDraft*>(draft);
    if (ZUNOAppendPoster(pdf, file, *scene, options, message)) return int32_t(ZUNO_SUCCESS);
  } catch (const std::exception& thrown) {
    message = file + ": the poster could not be drawn: " + thrown.what();
  }
  // Reached both when ZUNOAppendPoster returns false, with the text it left in message, and after
  // a caught exception.
  CopyMessage(message, error, errorSize);
  return int32_t(ZUNO_FAILURE);
}

void* ZUNORenderOpenPosterWorkers() {
  try {
    return new ZUNORenderWorkers();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Deleting null does nothing, so the result of a failed open may be passed here.
void ZUNORenderClosePosterWorkers(void* workers) { delete static_cast<ZUNORenderWorkers*>(workers); }

void* ZUNORenderStartPosterDraft(void* workers, const ZUNOScene* scene, const char* background) {
  if (scene == nullptr) return nullptr;
  try {
    return new ZUNOPosterDraft(*scene, background ? background : "", static_cast<ZUNORenderWorkers*>(workers));
  } catch (const std::exception&) {
    return nullptr;
  }
}

void ZUNORenderDropPosterDraft(void* draft) { delete static_cast<ZUNOPosterDraft*>(draft); }

}
