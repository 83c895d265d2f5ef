// The package document as this compiler understands it, and the checks that
// need nothing but the package and the presence of its files.
#pragma once

#include "paths.h"
#include "report.h"
#include "xml.h"

#include <map>
#include <string>
#include <vector>

namespace pagrin {

struct Item {
    std::string id;
    std::string href;
    std::string mediaType;
    std::string properties;
    std::string fallback;
    std::string fallbackStyle;
    long line = 0;
    bool remote = false;
    bool usable = false; // local, safe, present and read into `data`
    std::string path;    // relative to the package folder
    std::string data;
};

struct Package {
    // Where things are.
    std::string argPath;  // as given, for messages
    std::string rootReal; // canonical package folder
    std::string name;     // package file name
    std::string data;     // package bytes, packed verbatim

    // What the package says.
    std::string version;
    int major = 2;
    bool legacy = false;          // Open eBook 1.x namespace
    std::string uniqueIdentifier; // value of the dc:identifier it names
    std::vector<Item> items;
    std::map<std::string, size_t> byId;
    std::map<std::string, size_t> byPath;
    std::vector<size_t> spine;
    long spineLine = 0;
    std::string tocId; // NCX item named by spine@toc, "" if none
    long navItem = -1; // index of the properties="nav" item
};

// Parses and checks the package; reads every local manifest item. Returns
// false when the package is too broken to look any further.
bool loadPackage(Package& pkg, Report& report);

bool isContentDocument(const std::string& mediaType); // may stand in the spine
bool isXmlMediaType(const std::string& mediaType);    // parsed for well-formedness

} // namespace pagrin
