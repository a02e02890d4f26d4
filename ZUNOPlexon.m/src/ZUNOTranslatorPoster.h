#ifndef ZUNO_TRANSLATOR_POSTER_H
#define ZUNO_TRANSLATOR_POSTER_H

#include <cstdio>
#include <string>

class ZUNOPosterWorkers;
struct ZUNOScene;

// Adds the poster to the 3D PDF the run staged in `staged` (complete, open for
// reading and writing) through the renderer library, loaded by name. Returns
// an empty text when the poster was added or when no renderer is installed
// (then there is no poster); otherwise a warning naming `output`, with the
// file left as the writer wrote it. The poster is drawn on `workers`' threads
// when given, else on threads of its own.
std::string ZUNOAddPoster(FILE* staged, const std::string& output, const ZUNOScene& scene,
                          ZUNOPosterWorkers* workers);

#endif
