// Services of the CPU window that the dumps use and whose declarations have not landed yet. Each moves to its
// owner's header when that arrives; until then engine/unbuilt and the native tests hold stand-ins.
#pragma once

// Nonzero while the CPU window's stack pane is locked against following ESP.
int Cpustacklocked();
