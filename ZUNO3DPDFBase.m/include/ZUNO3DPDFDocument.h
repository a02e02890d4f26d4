#ifndef ZUNO_3DPDF_DOCUMENT_H
#define ZUNO_3DPDF_DOCUMENT_H

#include <cstdint>

#include "ZUNO3DPDFExport.h"
#include "ZUNODocument.h"
#include "ZUNOResult.h"
#include "ZUNOString.h"
#include "ZUNOTemporaryFile.h"

class ZUNO3DPDFStreamHandler;
class ZUNODefaultTxtBuffer;
class ZUNOExportRepresentation;
class ZUNOFileHandle;
class ZUNORepType;
class ZUNORepTypes;

// The "3DPDF" document: a one-page PDF whose 3D annotation carries one model
// as a zlib-compressed U3D stream. The model itself is converted by a model
// stream component bound lazily (DoPreProcess for writing, DoLoad for
// reading) and released, through the component, when the document goes.
//
// The framework owns the document; the document owns its handler binding and
// the temporary U3D file that reading inflates into. Not thread-safe.
class ZUNO3DPDF_API ZUNO3DPDFDocument : public ZUNODocument {
 public:
  // `reader` and `writer` record which factory made the document.
  ZUNO3DPDFDocument(bool reader, bool writer);
  ~ZUNO3DPDFDocument() override;
  ZUNO3DPDFDocument(const ZUNO3DPDFDocument&) = delete;
  ZUNO3DPDFDocument& operator=(const ZUNO3DPDFDocument&) = delete;

  // "3DPDF".
  ZUNOResult GetType(ZUNOString& type) const override;
  // Hands the source's model to the bound writer handler, with a fresh
  // temporary file named after this document's file. ZUNO_NO_HANDLER without one.
  ZUNOResult Import(ZUNODocument* source, ZUNORepTypes* types) override;
  // Takes "*.Writer.BackgroundColor" when it is set and readable; always 0.
  ZUNOResult ProcessUserOptions() override;
  // Header, then Visualization.
  ZUNOResult GetSupportedExportRepTypes(ZUNORepTypes& types) override;
  // Accepts Visualization and Assembly from `offered`; fails when neither.
  ZUNOResult GetSupportedImportRepTypes(ZUNORepTypes& offered, ZUNORepTypes& accepted) override;
  // Visualization.
  ZUNOResult GetPreferredExportRepTypes(ZUNORepTypes& types) override;
  // Asks `input` (the source of a translation) for a top node over free parts.
  ZUNOResult SetInputDocumentOptions(ZUNODocument* input) override;
  bool IsThreadSafe() const override;
  // Forwarded to the bound handler; the handler's result comes back unchanged.
  ZUNOResult GetOrvikExportRep(ZUNORepType& type, ZUNOExportRepresentation*& representation) override;
  ZUNOResult DoLoadHeader() override;
  // Writes the PDF at this document's path (extension forced to "pdf").
  ZUNOResult DoSave() override;

  // Copies red, green, blue into out[0..2].
  void GetBackgroundColor(float* out);
  // The model's box from the bound handler (two opposite corners); ZUNO_NO_HANDLER
  // and `box` untouched when none is bound.
  ZUNOResult GetBoundingbox(float* box);
  // Reading: object 9 (the default view) and object 11 (the background) at
  // the given offsets of `buffer`, handed to the bound handler. The buffer
  // stays the caller's.
  ZUNOResult ReadCameraPositions(ZUNODefaultTxtBuffer* buffer, unsigned int offset);
  ZUNOResult ReadBackgroundColor(ZUNODefaultTxtBuffer* buffer, unsigned int offset);

 protected:
  ZUNOResult DoLoad() override;
  ZUNOResult DoPreProcess() override;
  ZUNOResult UpdateFileHeaderInfo() override;

 private:
  ZUNOResult SetBackgroundColor(ZUNOString& colour);
  // Answers a listing request (user option "*.Reader.ListModels") with the
  // file's one model, under the misc data key "ModelList".
  void ListTheModel(unsigned int modelSize);
  // Reading: `offset` goes in as object 1's offset and comes out as the first
  // compressed byte; `buffer` comes out standing there, owned by the caller.
  ZUNOResult SetFilePointerToU3DBuffer(unsigned int& offset, ZUNODefaultTxtBuffer*& buffer);
  ZUNOResult ExtractAndDumpCompressedU3DBuffer(ZUNODefaultTxtBuffer* buffer, unsigned int& compressedSize,
                                               unsigned int& inflatedCapacity, ZUNOFileHandle& file);
  ZUNOResult WriteTemporaryU3DFile(unsigned char* data, unsigned int length, ZUNOFileHandle& file);

  bool m_reader;
  bool m_writer;
  ZUNO3DPDFStreamHandler* m_streamHandler;
  int32_t m_streamKind;
  float m_backgroundColor[3];
  bool m_loaded;
  ZUNOResult m_loadResult;  // what the one load returned; a later DoLoad returns it again
  ZUNOTemporaryFile m_temporaryU3DFile;
};

#endif
