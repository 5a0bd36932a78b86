// What the source-file cache asks of the windows. The program refreshes its source window; the native tests count.
#pragma once

// The cache was emptied: an open source window shows its file again.
void Sourcecachecleared();
