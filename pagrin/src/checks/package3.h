// Package document rules of EPUB 3: metadata properties and their
// vocabularies, refinements, linked records, spine properties and the layout
// and overlay metadata. One checker reads the package's records once; its
// members live in the folders of their families (checks/metadata,
// checks/layout, checks/overlay, checks/spine), and checks/package3.cpp
// keeps the order they run in.
#pragma once

#include "base/report.h"
#include "model/documents.h"

#include <set>
#include <string>

namespace pagrin {

// The 3.0 details of the package document; nothing for other versions.
void checkPackage3(const Publication& pub, Report& report);

// What the checks of the families share while they read one package: the
// prefixes it declares, the global properties seen.
class Package3 {
public:
    Package3(const Package& pkg, Report& report) : pkg_(pkg), report_(report) {}
    void run();

private:
    void add(const Rule& rule, long line, std::string msg) {
        report_.add(rule, pkg_.argPath, line, std::move(msg));
    }
    // checks/metadata/package_metadata3.cpp
    void readPrefixes();
    bool checkPrefixed(long line, const std::string& name, const char* what);
    void checkRefines(const MetaEntry& meta);
    void checkMeta(const MetaEntry& meta);
    void checkModified(const MetaEntry& meta, bool refines);
    void checkLink(const MetaEntry& link);
    void checkLinkTarget(const MetaEntry& link, const PackageRef& href);
    void checkDublinCore(const MetaEntry& dc);
    bool checkSingleProperty(const MetaEntry& meta, const char* attribute,
                             const std::string& value);
    void checkScheme(const MetaEntry& meta);
    void checkLanguages();
    // checks/metadata/package_vocabularies.cpp
    void checkRefinements();
    void checkMetaTarget(const MetaEntry& meta, const IdTarget& target, const std::string& id);
    void checkLinkRefines(const MetaEntry& link);
    // checks/layout/package_layout.cpp
    void checkRenditionMeta(const MetaEntry& meta, bool refines);
    void checkItemrefProperties(const SpineRef& ref);
    // checks/overlay/package_overlay.cpp
    void checkOverlayMeta(const MetaEntry& meta, bool refines);
    void checkOverlayAttributes();
    // checks/spine/package_spine3.cpp
    void checkSpine();
    void checkItemref(const SpineRef& ref);

    const Package& pkg_;
    Report& report_;
    std::set<std::string> prefixes_;
    std::set<std::string> globalSeen_;
};

} // namespace pagrin
