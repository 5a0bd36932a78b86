// Writes a document as one HTML page: the topics in order, each under a heading that links can reach.
#pragma once

#include <string>

#include "tools/manual/document.h"

std::string Writehtml(const Document& document);
