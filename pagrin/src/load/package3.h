// Package document rules of EPUB 3: metadata properties and their
// vocabularies, refinements, linked records, spine properties and the layout
// and overlay metadata the content checks need later. One checker walks the
// package once; its members live in the folders of their families
// (checks/metadata, checks/layout, checks/overlay, checks/spine), and
// load/package3.cpp keeps the order they run in.
#pragma once

#include "base/report.h"
#include "load/package.h"
#include "model/package.h"

#include <map>
#include <set>
#include <utility>

namespace pagrin {

// Checks the 3.0 details of the package and records in `pkg` what the later
// checks need (linear, fixed layout, media overlays, global metadata).
void checkPackage3(Package& pkg, const PackageParts& parts, Report& report);

// What the checks of the families share while they walk one package: the
// prefixes it declares, the ids of its elements, the global properties seen.
class Package3 {
public:
    Package3(Package& pkg, Report& report) : pkg_(pkg), report_(report) {}
    void run(const PackageParts& parts);

private:
    void add(const Rule& rule, long line, std::string msg) {
        report_.add(rule, pkg_.argPath, line, std::move(msg));
    }
    // load/package3.cpp
    void checkDir(xmlNodePtr root);
    void findLinkedFile(const PackageRef& link);
    const PackageRef* refOf(xmlNodePtr n, RefContext context) const;
    // checks/metadata/package_metadata3.cpp
    void readPrefixes(xmlNodePtr root);
    bool checkPrefixed(long line, const std::string& name, const char* what);
    void checkRefines(xmlNodePtr n);
    void checkMeta(xmlNodePtr n);
    void checkModified(xmlNodePtr n, const std::string& value, bool refines);
    bool checkLink(xmlNodePtr n);
    void checkDublinCore(xmlNodePtr n);
    bool checkSingleProperty(xmlNodePtr n, const char* attribute, const std::string& value);
    void checkScheme(xmlNodePtr n);
    void checkLanguages(xmlNodePtr root);
    // checks/metadata/package_vocabularies.cpp
    void checkRefinements(xmlNodePtr root, xmlNodePtr metadata);
    void checkMetaTarget(xmlNodePtr n, xmlNodePtr target, const std::string& id);
    void checkLinkRefines(xmlNodePtr n, bool refines);
    // checks/layout/package_layout.cpp
    void checkRenditionMeta(xmlNodePtr n, const std::string& property, const std::string& value,
                            bool refines);
    void checkItemrefProperties(const SpineRef& ref, size_t index);
    // checks/overlay/package_overlay.cpp
    void checkOverlayMeta(xmlNodePtr n, const std::string& property, const std::string& value,
                          bool refines);
    void checkOverlayAttributes(xmlNodePtr manifest);
    // checks/spine/package_spine3.cpp
    void checkSpine(xmlNodePtr spine);
    void checkItemref(const SpineRef& ref, size_t index);

    Package& pkg_;
    Report& report_;
    std::set<std::string> prefixes_;
    std::set<std::string> ids_;
    std::set<std::string> globalSeen_;
    // The links and refinements of the package's metadata, by element and context.
    std::map<std::pair<xmlNodePtr, RefContext>, const PackageRef*> refs_;
};

} // namespace pagrin
