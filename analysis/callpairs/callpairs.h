// Call pairs: every call that the analyser met, as (call command, destination), held in two arrays of the same pairs,
// one sorted by caller and one by callee, so that the calls from a range and the calls to an address are both binary
// searches. The record is Callpair of karveth/analysis.h.
#pragma once

#include <cstdint>
#include <vector>

#include "karveth/analysis.h"
#include "karveth/platform.h"

// Removes the pairs of every call in `callers` with one pass over the store, as Deletecallpairs(call, call + 1) would
// for each. The list is sorted in place.
void Deletecallpairsat(std::vector<uint32_t>& callers);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
extern Callpair* gCallpairs;    // sorted by caller, then callee (once Sortcallpairs has run)
extern Callpair* gCalleepairs;  // sorted by callee, then caller
extern int32_t gCallpaircount;  // pairs in each array
extern int32_t gCallpaircapacity;
extern int32_t gCallpairssorted;
extern int32_t gCalleepairssorted;

// Adds the call at `caller`; callee 0 means unknown, any other is followed through jumps to its final destination.
// 0, or -1 when memory runs out (the pair is lost, the store stays as it was).
int Addcallpair(uint32_t caller, uint32_t callee);
// Removes the pairs whose call lies in [start, end), keeping the order. (0, 0xFFFFFFFF) frees the whole store.
// 0, or -1 when the end is below the start.
int Deletecallpairs(uint32_t start, uint32_t end);
// The index in gCallpairs of the first pair whose caller is at or above the address; gCallpaircount when none.
int Findcallsfrom(uint32_t address);
// The index in gCalleepairs of the first pair whose callee is at or above the address; gCallpaircount when none.
int Findcallsto(uint32_t address);
// Sorts each array that is not sorted yet.
void Sortcallpairs(void);
KARVETH_END
