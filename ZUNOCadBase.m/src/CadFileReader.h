#ifndef ZUNO_CAD_FILE_READER_H
#define ZUNO_CAD_FILE_READER_H

#include <string>
#include <vector>

#include "CadXdeDocument.h"

enum class CadFileKind { Unknown, Step, Iges, Brep };

// The kind a file name's extension names (.step .stp, .iges .igs, .brep
// .brp, any case).
CadFileKind CadFileKindFromPath(const std::string& path);

// What reading left out: names of the shapes (or "#id type" of the file's
// entities) that could not be turned into shapes, and one line for each kind
// of damage found in the file (entities the reader dropped or failed on, a
// file cut short), without the path.
struct CadReadReport {
  std::vector<std::string> unreadable;
  std::vector<std::string> damage;
};

// Reads the file at `path` (UTF-8) into `document`, an empty XCAF document:
// STEP and IGES with their assembly tree, names and colours, BREP as one
// part named after the file. Lengths come out in millimetres. Returns false
// with a one-line `error` (without the path) when nothing usable was read;
// shapes that could not be read while others could are listed in `report`.
bool CadReadFile(const std::string& path, CadFileKind kind, CadXdeDocument& document, CadReadReport& report,
                 std::string& error);

#endif
