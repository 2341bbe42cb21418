#pragma once

#include <libxml/xmlstring.h>

namespace tarn {

// Releases a text the XML library made (a node's content, a saved result): the library's own
// release function, which is a variable of the library's rather than a function, so no stand-in
// of net/xml_on_demand.cpp can take its name. Nothing to do for null.
void FreeXmlText(xmlChar* text);

}  // namespace tarn
