#ifndef ZUNO_MESH_IMPORTER_CHOICE_H
#define ZUNO_MESH_IMPORTER_CHOICE_H

#include <string>

namespace Assimp {
class Importer;
}

// Leaves `importer` only the readers that claim `extension` (lower case, no
// dot), so that a file whose content was checked against its extension is
// read as that format and nothing else: assimp otherwise hands a file that
// its reader refuses to every reader that recognises something in it. The
// readers taken out are deleted. False when no reader claims the extension.
bool MeshKeepOnlyReadersOf(Assimp::Importer& importer, const std::string& extension);

#endif
