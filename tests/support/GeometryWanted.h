#ifndef ZUNO_TEST_GEOMETRY_WANTED_H
#define ZUNO_TEST_GEOMETRY_WANTED_H

#include "ZUNODocument.h"
#include "ZUNOVisualizationRepresentation.h"

// Whether `reader` was told (kZUNOGeometryWantedOption set true) that its
// geometry will be asked for.
inline bool ToldGeometryWanted(const ZUNODocument& reader) {
  ZUNOValue value;
  bool wanted = false;
  return reader.GetInternalOption(ZUNOString(kZUNOGeometryWantedOption), value).IsSuccess() &&
         value.GetBool(wanted).IsSuccess() && wanted;
}

#endif
