// What the scans ask of the user interface. The program answers through its windows; the native tests count.
#pragma once

// Tells every window that names changed and has it repaint.
void Announcescannednames();
