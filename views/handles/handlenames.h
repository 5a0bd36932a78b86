// How the Handles window names and classes what the kernel tells of a handle, apart from the system calls: registry
// roots, drive letters and port names in place of native names, the access decoding of each type, and what counts
// as an unimportant handle.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "karveth/infowindows.h"

KARVETH_BEGIN

// A registry root and the native prefix that stands for it in kernel names; a prefix length of 0 disables the root.
typedef struct Registryroot {
  uint32_t root;  // the predefined key, HKEY_LOCAL_MACHINE...
  const char* name;
  const char* probe;  // a subkey that every system has under the root
  int32_t prefixlength;
  char prefix[HANDLEITEM_NAMELEN];
} Registryroot;

enum { REGISTRYROOT_COUNT = 5 };

KARVETH_END

enum { DRIVECOUNT = 26, PORTCOUNT = 10 };

// The native device names of the drives "a:" to "z:" and of the ports COM0 to COM9, empty where there is none; read
// once per listing.
struct Devicenames {
  std::array<std::string, DRIVECOUNT> drives;
  std::array<std::string, PORTCOUNT> ports;
};

// The native name of a key under the first root whose prefix is followed in the name by its end or a backslash,
// with the prefix replaced by the root's display name; empty when no root matches.
std::string Translatekeyname(std::string_view native, std::span<const Registryroot> roots);
// A disk file's name with the device of its drive replaced by the drive letter and colon ("c:\dir\file"); the
// device name must be followed by a backslash or the end. A name under "\??\" that names a drive is that path.
// Empty when no drive matches.
std::string Translatedrivename(std::string_view native, const Devicenames& devices);
// "COM1:" for the native name of a serial port, empty otherwise.
std::string Translateportname(std::string_view native, const Devicenames& devices);

// Learns a root's prefix from the native name of its probe subkey: the part before the probe, less the separating
// backslash. An empty part disables the root; a name that does not end in the probe leaves the root as it is.
void Learnrootprefix(Registryroot& root, std::string_view probename);

// The known type that decodes the specific access rights of a handle's type ("ACCESS_MASK_FILE"...).
const char* Accesstypeof(std::string_view objecttype);
// A handle that the "Hide unimportant handles" option leaves out.
bool Isunimportanthandle(const Handleitem& item);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// The sort callback of gHandles: 1 type name, 2 reference count (largest first), otherwise and on ties the handle.
int Comparehandles(const Itemheader* first, const Itemheader* second, int criterion);
KARVETH_END
