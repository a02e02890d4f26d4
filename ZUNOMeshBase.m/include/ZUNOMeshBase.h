#ifndef ZUNO_MESH_BASE_H
#define ZUNO_MESH_BASE_H

#include <cstdint>

#include "ZUNOMeshBaseExport.h"

class ZUNODocument;

// The mesh format plug-in: reads STL, OBJ (with its MTL colours), PLY,
// glTF/GLB, 3MF and OFF files into the Visualization scene, and writes STL,
// OBJ, PLY and glTF/GLB from one. Plain, undecorated names for the host.
extern "C" {

// Nothing to set up or tear down; both return 0.
ZUNOMESHBASE_API int32_t ZUNOMeshLoader();
ZUNOMESHBASE_API int32_t ZUNOMeshUnloader();

// Make a document that reads, or one that writes, a mesh file. The caller
// owns *document (delete it, or drop its last counted reference). Return 0,
// ZUNO_NULL_ARGUMENT for a null `document`, ZUNO_NO_DOCUMENT when out of memory (*document
// is then null).
ZUNOMESHBASE_API int32_t ZUNOMeshReaderCreateDocument(ZUNODocument** document);
ZUNOMESHBASE_API int32_t ZUNOMeshWriterCreateDocument(ZUNODocument** document);

}

#endif
