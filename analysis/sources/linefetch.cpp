// The source line of a name key, for the comments beside commands.
#include "analysis/debuginfo/debuginfo.h"
#include "analysis/sources/cache.h"
#include "analysis/sources/sources.h"
#include "engine/settings/options.h"
#include "karveth/debuginfo.h"

namespace {

// The cache version and key of the last fetch: while neither changed, entry 0 holds the file.
uint32_t gFetchedversion = UINT32_MAX;
uint32_t gFetchedkey;

}  // namespace

int Getsourceline(uint32_t namekey, uint32_t line, char* buffer) {
  if (!buffer) return 0;
  buffer[0] = '\0';
  const Sourcetext& newest = gSourcecache[0];
  if (gFetchedversion != gSourcecacheversion || gFetchedkey != namekey || !newest.text || !newest.offsets) {
    char path[PATHLEN];
    if (Getsourcepath(namekey, path) == 0 || !Cachesourcefile(path)) return 0;
    gFetchedversion = gSourcecacheversion;
    gFetchedkey = namekey;
  }
  return Copysourceline(gSourcecache[0], line, gSkipcommentspaces != 0, buffer);
}
