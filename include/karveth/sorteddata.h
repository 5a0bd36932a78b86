// Sorted data: the one container behind every table. A table holds fixed-size items in one contiguous array, in
// ascending order of their unsigned start address, no two overlapping. Beside the address order it may keep a display
// order built by the owner's sort callback, and it remembers which displayed row is selected.
//
// The record is embedded in its owner and never allocated by the container. It must be zero-filled (or created
// before) when it is first passed to Createsorteddata. A NULL table is accepted everywhere and does nothing.
//
// A pointer to an item returned by any of these services stays valid only until the next change of that table:
// insertions move items and growth moves the whole array.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

// The first 12 bytes of every item.
typedef struct Itemheader {
  uint32_t start;  // the key: the item covers start .. start+size-1
  uint32_t size;
  uint32_t type;  // ITEM_... bits; the bits that are not named there belong to the owner
} Itemheader;
KARVETH_ASSERT_SIZE(Itemheader, 12);

enum {
  ITEM_NEW = 0x1,        // by convention, an item that appeared since the owner last looked
  ITEM_CONFIRMED = 0x2,  // found again during a refresh; see Deletenonconfirmedsorteddata
};

// Orders two items under a sort criterion, negative, zero or positive as strcmp does. Owners break ties by address
// so that the order is total. A sort callback must not sort a table itself.
typedef int Sortcallback(const Itemheader* first, const Itemheader* second, int criterion);

// Releases whatever an item owns. Called exactly once for every item that leaves the table, before its bytes are
// overwritten or moved.
typedef void Destroycallback(Itemheader* item);

// Passed as the sort callback, makes the table a list in insertion order: each item's start is its row number
// (0 .. count-1) and its size 1, and the container keeps that numbering on every insertion and deletion. Such a table
// has no order array; its display order is the array order.
#define SORT_ROWNUMBERS ((Sortcallback*)(uintptr_t)1)

enum {
  SORTEDDATA_NAMELEN = 260,          // the table name with its terminator
  SORTEDDATA_GROWTHLIMIT = 8000000,  // capacity at which a table stops doubling
};

// Text of a table created without a name.
#define SORTEDDATA_DEFAULTNAME "Internal Karveth table"

typedef struct Sorteddata {
  char name[SORTEDDATA_NAMELEN];     // used in messages
  int32_t count;                     // items in use
  int32_t capacity;                  // items that the item array holds
  int32_t selectedrow;               // selected row of the display order, -1 none
  uint32_t selectedstart;            // start of the selected item; the selection follows it through re-sorting
  int32_t itemsize;                  // bytes per item
  uint32_t version;                  // the program-wide change counter at this table's last change
  void* items;                       // the item array
  Sortcallback* sortcallback;        // NULL: display order is address order; SORT_ROWNUMBERS: row-number mode
  Destroycallback* destroycallback;  // NULL: none
  int32_t criterion;                 // criterion of the current display order
  int32_t sorted;                    // nonzero while the display order is valid for the criterion
  int32_t* order;                    // display order as item indexes; only with a real sort callback
  int32_t fullreported;              // nonzero once the table-full error was shown
} Sorteddata;
KARVETH_ASSERT_SIZE(Sorteddata, 312);

// (Re)creates a table, destroying what it held. A NULL or empty name gives SORTEDDATA_DEFAULTNAME. Returns 0, or -1
// for a NULL table, an item size or capacity of 0 or less, or no memory (the table then holds no arrays).
KARVETH_API int Createsorteddata(Sorteddata* table, const char* name, uint32_t itemsize, int capacity,
                                 Sortcallback* sortcallback, Destroycallback* destroycallback);
// Passes every item to the destroy callback and frees the arrays. The name and the destroy callback stay.
KARVETH_API void Destroysorteddata(Sorteddata* table);

// Stores a copy of a full item (beginning with its Itemheader) and returns the stored copy, or NULL.
// - An item byte-for-byte identical to a stored one returns the stored one.
// - An item nested in a stored one, or around one that it alone covers, replaces it.
// - An item that partly overlaps a stored one, or would cover two, is refused.
// - A full table is refused, with an error shown once per table.
// In row-number mode the item's start is the row at which it is inserted (beyond the last row: appended).
KARVETH_API void* Addsorteddata(Sorteddata* table, const void* item);

// Removes the item that starts exactly at `start`; an address inside an item removes nothing.
KARVETH_API void Deletesorteddata(Sorteddata* table, uint32_t start);
// Removes every item overlapping [start, end). 0 to 0xFFFFFFFF empties an address table.
KARVETH_API void Deletesorteddatarange(Sorteddata* table, uint32_t start, uint32_t end);
// The refresh protocol of lists rebuilt from the debuggee: the owner sets ITEM_CONFIRMED on every item that it finds
// again, then calls this. Removes the others, clears the bit on the kept ones, and returns the number removed.
KARVETH_API int Deletenonconfirmedsorteddata(Sorteddata* table);

// The item whose range contains the address, or NULL.
KARVETH_API void* Findsorteddata(Sorteddata* table, uint32_t address);
// The first item that overlaps [start, end), or NULL.
KARVETH_API void* Findsorteddatarange(Sorteddata* table, uint32_t start, uint32_t end);
// The array index of the first item that overlaps [start, end), or -1.
KARVETH_API int Findsorteddataindex(Sorteddata* table, uint32_t start, uint32_t end);

// Brings the display order up to date for a criterion and moves the selected row with the selected item. Returns 1
// when the order was built through the sort callback, else 0.
KARVETH_API int Sortsorteddata(Sorteddata* table, int criterion);
// The item shown in a display row (sorting first), or NULL when the row is out of range.
KARVETH_API void* Getsortedbyselection(Sorteddata* table, int row);

KARVETH_END
