// Where the database comes from in the running program: the resource, "common.arg" and the debuggee's own ".arg"
// beside the program, and in service mode the compile into "known.bin".
#include <optional>

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "codec/known/database.h"
#include "codec/known/known.h"
#include "codec/known/resource.h"
#include "engine/startup/startup.h"
#include "karveth/known.h"
#include "karveth/log.h"

std::optional<Byteview> Findknownresource(const char* name) {
  HRSRC resource = FindResourceA(gInstance, name, "KNOWNRESTYPE");
  if (!resource) return std::nullopt;
  HGLOBAL loaded = LoadResource(gInstance, resource);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return std::nullopt;
  return Byteview(static_cast<const uint8_t*>(bytes), SizeofResource(gInstance, resource));
}

void Loadfunctiondescriptions(const char* name, const char* text) {
  if (gServicemode) Discardknowndata();
  if (!name) {
    if (text) Compiledescriptiontext(text);
    return;
  }
  const Path path = Joinpath(gProgramdir, Formatted("%s.arg", name).view());
  if (!Fileexists(path.c_str())) return;
  Addtolist(0, LOGHILITE_NORMAL, "Loading function descriptions from '%.222s.arg'", name);
  Compiledescriptionfile(path.c_str());
  if (gServicemode) {
    Addtolist(0, LOGHILITE_GREY, "  %i types, %i functions", gKnowntypes.count, gKnownfunctions.count);
    Addtolist(0, LOGHILITE_NORMAL, "Writing compiled function descriptions to 'known.bin'");
    Writeknownfile("known.bin");
  }
}

void Loadknownresource() {
  Discardknowndata();
  if (const std::optional<Byteview> bytes = Findknownresource("RES_KNOWN")) Loadknownbytes(*bytes);
}
