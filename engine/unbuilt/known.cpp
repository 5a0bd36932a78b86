// Declared services of the known-function database, not built yet. Each reports failure as its declaration says, so
// that callers take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "karveth/known.h"

int Discardknowndata(void) { return 0; }
void Loadknownresource(void) {}
void Loadfunctiondescriptions(const char*, const char*) {}
Calldecode* Initcalldecode(Calldecode* decode) {
  *decode = {};
  return decode;
}
int Preparecalldecode(Calldecode*, uint32_t, uint32_t, uint32_t, int) { return -1; }
int Decodecallargument(Calldecode*, int, char* text, char*, int) {
  if (text) text[0] = '\0';
  return 0;
}
int Decodeknownargument(uint32_t, const char*, uint32_t, int, char* text, char*, const char**) {
  if (text) text[0] = '\0';
  return 0;
}
