/*
 * Reads a package file and fills a Package with its metadata, manifest, spine and navigation.
 * Loader::run sets the order: the root settles namespace and version, the manifest creates the
 * items and their lookup tables, and metadata, spine and navigation are read against those.
 * Problems with an item are reported or recorded in the item, which stays in the list, so
 * positions in the items can serve as keys elsewhere. The parsed tree goes to the caller through
 * PackageTree. Files that are not kept whole in memory can be read again later through readItem.
 */
#include "load/package.h"
#include "base/limits.h"
#include "base/registry.h"
#include "base/text.h"
#include "load/legacy.h"
#include "load/package3.h"
#include "model/documents.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <unistd.h>
#include <utility>

namespace pagrin {

// Gives up to maxBytes of an item, from memory if it was kept whole and otherwise from its file.
// On false `why` holds the reason, worded to follow the name of the item.
bool readItem(const Package& pkg, const Item& item, size_t maxBytes, std::string& bytes,
              std::string& why) {
    bytes.clear();
    if (!item.usable) {
        why = "is not a file of the package";
        return false;
    }
    if (item.whole) {
        bytes = item.data.substr(0, maxBytes);
        return true;
    }
    UniqueFd fd;
    FileIdentity now;
    if (openInside(pkg.folder.get(), item.path, fd, now, why) != ReadResult::Ok) {
        return false;
    }
    // Size, head and checks of the item come from the file as it was at loading. A file with
    // another identity would not match them, so it is refused.
    if (!(now == item.file)) {
        why = "changed while the book was being made";
        return false;
    }
    // Whether more bytes follow is not passed on: a longer file yields its beginning and still
    // counts as read, just as the copy in memory does above.
    bool more = false;
    return readUpTo(fd.get(), maxBytes, bytes, more, why);
}

namespace {

// Looks at direct children only and returns the first match, or null if there is none.
xmlNodePtr firstChild(xmlNodePtr parent, const std::string& ns, const char* name) {
    for (xmlNodePtr n : childElements(parent)) {
        if (localName(n) == name && nsOf(n) == ns) {
            return n;
        }
    }
    return nullptr;
}

// The name of a Dublin Core element of the metadata ("title"), "" for any
// other element. The old Open eBook form capitalises the names (dc:Title).
std::string dublinCoreName(bool legacy, xmlNodePtr n) {
    std::string ns = nsOf(n);
    if (ns == kDcNs || (legacy && ns == kDcOldNs)) {
        // Only old packages have their names lowered. In a newer one <dc:Title> stays "Title" and
        // is not taken for a title.
        return legacy ? asciiLower(localName(n)) : localName(n);
    }
    return {};
}

// Keeps an absent attribute (nullopt) apart from a blank one (""), which a plain value_or would
// merge.
std::optional<std::string> trimmedAttr(xmlNodePtr n, const char* name) {
    auto value = attr(n, name);
    return value ? std::optional<std::string>(trimmed(*value)) : std::nullopt;
}

// Does the work of one loadPackage call. It owns no result: everything found goes into the
// caller's Package, Report and PackageTree, which must outlive it.
class Loader {
public:
    Loader(Package& pkg, Report& report, PackageTree& tree)
        : pkg_(pkg), report_(report), tree_(tree) {}

    bool run();

private:
    void add(const Rule& rule, long line, std::string msg) {
        report_.add(rule, pkg_.argPath, line, std::move(msg));
    }
    bool openPackage();
    bool readRoot(xmlNodePtr root);
    void reportUnreadSections(xmlNodePtr root);
    void readIds(xmlNodePtr root);
    void readMetadata(xmlNodePtr root, xmlNodePtr metadata);
    void recordEntry(xmlNodePtr n, MetaKind kind, std::string name, bool topLevel);
    void loadManifest(xmlNodePtr manifest);
    void loadItem(const PackageRef& ref);
    bool placeItem(Item& item, const Ref& ref, const std::string& label);
    void openItem(Item& item, const std::string& label);
    void readSpine(xmlNodePtr spine);
    void readNavigation();

    Package& pkg_;
    Report& report_;
    // Belongs to the caller because the section nodes in its parts point into its document.
    PackageTree& tree_;
    // Namespace of the root, set by readRoot. Sections, meta and itemref elements are compared
    // with it, so the same code reads old and new packages.
    std::string ns_;
};

// Reads the package text and opens its folder; both are needed before anything else. Each failure
// is reported here, so run just stops.
bool Loader::openPackage() {
    std::string why;
    switch (readFile(pkg_.argPath, kMaxParsedBytes, pkg_.data, why)) {
    case ReadResult::Ok:
        break;
    case ReadResult::Missing:
        add(rules::MissingPackage, 0, "the package file does not exist");
        return false;
    case ReadResult::NotRegular:
        add(rules::MissingPackage, 0, "the package is not a regular file");
        return false;
    case ReadResult::TooLarge:
        reportTooLarge(report_, pkg_.argPath, 0, "the package file " + why + "; it is not read");
        return false;
    case ReadResult::Failed:
        add(rules::ReadFailed, 0, "the package file cannot be read: " + why);
        return false;
    default:
        add(rules::MissingPackage, 0, "the package file cannot be read: it " + why);
        return false;
    }
    pkg_.name = baseName(pkg_.argPath);
    std::string folder = dirName(pkg_.argPath);
    pkg_.rootReal = canonical(folder);
    // Saved at once, because the open below may overwrite errno before it is known whether
    // canonical failed.
    int error = errno;
    // Items are opened through this descriptor, not by the folder's name, so they are looked up in
    // the same folder even if it is renamed meanwhile.
    pkg_.folder = UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!pkg_.folder.valid() || pkg_.rootReal.empty()) {
        // Takes the error of the call that failed: errno if the folder did not open, the saved one
        // if only the canonical path is missing.
        error = pkg_.folder.valid() ? error : errno;
        add(rules::ReadFailed, 0,
            "the package folder " + folder + " cannot be opened: " + std::strerror(error));
        return false;
    }
    return true;
}

// False means that there is no usable package at all: unreadable, not well-formed or with a wrong
// root. Other problems are reported and loading goes on to true.
bool Loader::run() {
    if (!openPackage()) {
        return false;
    }
    // Parsed into the caller's tree, not into a local document, since tree_.parts and the
    // references below keep nodes of it.
    tree_.doc = XmlDoc::parse(pkg_.data);
    const XmlDoc& doc = tree_.doc;
    if (!doc.ok()) {
        reportParseFailure(report_, pkg_.argPath, doc.issues(), rules::PackageNotWellFormed,
                           "the package is not read: ");
        return false;
    }
    pkg_.prolog = doc.prolog();
    xmlNodePtr root = doc.root();
    if (!readRoot(root)) {
        return false;
    }
    reportUnreadSections(root);
    // Relies on ns_ from readRoot. A section that is missing is a null pointer here, and the
    // readers below have to allow for it.
    tree_.parts = {root, firstChild(root, ns_, "metadata"), firstChild(root, ns_, "manifest"),
                   firstChild(root, ns_, "spine"), firstChild(root, ns_, "guide")};
    const PackageParts& parts = tree_.parts;
    pkg_.refs = packageReferencesOf(parts);
    readIds(root);
    // Must come before readMetadata, which stores positions in the references that this call
    // shortens, and before readSpine, which looks up ids in the table filled here.
    loadManifest(parts.manifest);
    readMetadata(root, parts.metadata);
    readSpine(parts.spine);
    // Needs the toc attribute from readSpine and the items with their final media types.
    readNavigation();
    if (pkg_.major == 3 && !pkg_.legacy) {
        findLinkedFiles(pkg_, report_);
        recordPackage3(pkg_);
    }
    // The references stay in the Package while the tree belongs to the caller and may go sooner,
    // so no node is left in them. readMetadata matches by node, hence the clearing comes last.
    for (PackageRef& ref : pkg_.refs) {
        ref.node = nullptr;
    }
    return true;
}

// The root element: its namespace, version and prefix attribute.
bool Loader::readRoot(xmlNodePtr root) {
    // Stored before the root is checked, so the message below can name the namespace that was
    // found.
    ns_ = nsOf(root);
    pkg_.prefix = attr(root, "prefix").value_or("");
    pkg_.lang = attrNs(root, kXmlNs, "lang");
    pkg_.packageLine = lineOf(root);
    if (localName(root) != "package" || (ns_ != kOpfNs && ns_ != kOebNs)) {
        add(rules::PackageRoot, lineOf(root),
            "the root element must be <package> in the namespace " + std::string(kOpfNs) +
                ", found <" + localName(root) + "> in \"" + ns_ + "\"");
        return false;
    }
    // The old namespace alone marks a package as legacy, whatever its version says.
    pkg_.legacy = ns_ == kOebNs;
    auto version = attr(root, "version");
    pkg_.version = version ? trimmed(*version) : "";
    if (pkg_.version.empty()) {
        add(rules::PackageVersion, lineOf(root),
            "<package> has no version attribute (use version=\"2.0\" or \"3.0\")");
    } else if (pkg_.version[0] == '3') {
        pkg_.major = 3;
    } else if (pkg_.version[0] == '2' || pkg_.version[0] == '1') {
        pkg_.major = 2;
    } else {
        add(rules::PackageVersion, lineOf(root),
            "package version \"" + pkg_.version + "\" is not supported (2.0 or 3.0)");
    }
    // Has to follow the version test, because dir is checked only for version 3.
    if (auto dir = attr(root, "dir"); dir && pkg_.major == 3 && !pkg_.legacy) {
        std::string v = trimmed(*dir);
        if (v != "ltr" && v != "rtl" && v != "auto") {
            add(rules::PackageDir, lineOf(root), "dir=\"" + v + "\" must be ltr, rtl or auto");
        }
    }
    return true;
}

// Everything reads the first of each section; a second one would be
// passed over without a word.
void Loader::reportUnreadSections(xmlNodePtr root) {
    std::set<std::string> seen;
    for (xmlNodePtr n : childElements(root)) {
        std::string name = localName(n);
        bool section =
            name == "metadata" || name == "manifest" || name == "spine" || name == "guide";
        // The insertion is evaluated last, so an element of the same name in a foreign namespace
        // neither counts as the first section nor is reported as another one.
        if (section && nsOf(n) == ns_ && !seen.insert(name).second) {
            add(rules::PackageSections, lineOf(n),
                "another <" + name + ">: a package has one, and only the first is read");
        }
    }
}

// Every element of the package with an id, as refines may name it, and
// every xml:lang.
void Loader::readIds(xmlNodePtr root) {
    // Covers the root and elements at any depth. If an id occurs twice, emplace keeps the first
    // element.
    forEachElement(root, [&](xmlNodePtr n) {
        if (auto id = attr(n, "id")) {
            std::string kind = localName(n);
            // The kind says what a refinement is about: <dc:title> gives "dc:title", a meta with
            // property="dcterms:modified" gives that property, and other elements give their local
            // name.
            if (nsOf(n) == kDcNs) {
                kind = "dc:" + kind;
            } else if (nsOf(n) == kOpfNs && kind == "meta") {
                kind = trimmed(attr(n, "property").value_or(""));
            }
            pkg_.elementIds.emplace(trimmed(*id), IdTarget{localName(n), std::move(kind)});
        }
        if (auto lang = attrNs(n, kXmlNs, "lang")) {
            pkg_.langs.push_back({localName(n), *lang, lineOf(n)});
        }
    });
}

// The line of <metadata>, its Dublin Core, meta and link elements, and the
// value of the dc:identifier the unique-identifier names.
void Loader::readMetadata(xmlNodePtr root, xmlNodePtr metadata) {
    // Taken from the root, so it is recorded even if there is no metadata section to look in.
    pkg_.uniqueIdentifierRef = trimmed(attr(root, "unique-identifier").value_or(""));
    if (!metadata) {
        return;
    }
    pkg_.hasMetadata = true;
    pkg_.metadataLine = lineOf(metadata);
    // The table is final: the items' rows left it with the manifest.
    std::map<std::pair<xmlNodePtr, RefContext>, long> rows;
    for (size_t i = 0; i < pkg_.refs.size(); ++i) {
        // Keyed by node and context together, since one <link> can have a row for its href and
        // another for its refines. The first row of a pair is kept.
        rows.emplace(std::pair{pkg_.refs[i].node, pkg_.refs[i].context}, static_cast<long>(i));
    }
    auto rowOf = [&](xmlNodePtr n, RefContext context) {
        auto it = rows.find({n, context});
        // A result of -1 stands for an element without such a reference; 0 is a valid row.
        return it == rows.end() ? -1L : it->second;
    };
    forEachElement(metadata, [&](xmlNodePtr n) {
        // Entries deeper down are recorded as well, such as those in the dc-metadata wrapper of
        // old packages, and this flag tells them apart.
        bool topLevel = n->parent == metadata;
        std::string name = dublinCoreName(pkg_.legacy, n);
        if (!name.empty()) {
            recordEntry(n, MetaKind::DublinCore, std::move(name), topLevel);
        } else if (nsOf(n) == ns_ && (localName(n) == "meta" || localName(n) == "link")) {
            bool link = localName(n) == "link";
            recordEntry(n, link ? MetaKind::Link : MetaKind::Meta, "", topLevel);
            // Works on the entry that recordEntry has just appended, so nothing may be added to
            // metaEntries between the two.
            pkg_.metaEntries.back().refinesRow = rowOf(n, RefContext::PackageRefines);
            pkg_.metaEntries.back().hrefRow = link ? rowOf(n, RefContext::PackageLink) : -1;
        }
    });
    const std::string& uid = pkg_.uniqueIdentifierRef;
    for (const MetaEntry& entry : pkg_.metaEntries) {
        if (entry.kind != MetaKind::DublinCore) {
            continue;
        }
        // The first identifier with the id that the root names and a value that is not blank wins.
        // The ids are compared after both were trimmed.
        if (entry.name == "identifier" && !uid.empty() && pkg_.uniqueIdentifier.empty() &&
            entry.id == uid) {
            pkg_.uniqueIdentifier = entry.value;
        } else if (entry.name == "source") {
            ++pkg_.sources;
        }
    }
}

// Brings the different elements into one form: `property` says what is stated and `value` holds
// the statement, wherever the element wrote them.
void Loader::recordEntry(xmlNodePtr n, MetaKind kind, std::string name, bool topLevel) {
    MetaEntry entry;
    entry.kind = kind;
    entry.name = std::move(name);
    entry.line = lineOf(n);
    entry.id = trimmed(attr(n, "id").value_or(""));
    entry.refines = trimmedAttr(n, "refines");
    entry.topLevel = topLevel;
    if (kind == MetaKind::DublinCore) {
        entry.value = trimmed(textOf(n));
    } else if (kind == MetaKind::Link) {
        // For a link the relation goes into `property` and the target into `value`.
        entry.property = trimmed(attr(n, "rel").value_or(""));
        entry.value = trimmed(attr(n, "href").value_or(""));
        entry.properties = attr(n, "properties").value_or("");
        entry.mediaType = attr(n, "media-type");
        entry.hreflang = attr(n, "hreflang");
    } else if (auto property = attr(n, "property")) {
        // A property attribute marks the newer form, whose value is the element's text. The older
        // <meta name="cover" content="img1"/> becomes property "cover" with value "img1".
        entry.propertyForm = true;
        entry.property = trimmed(*property);
        entry.value = trimmed(textOf(n));
    } else {
        entry.property = trimmed(attr(n, "name").value_or(""));
        entry.value = trimmed(attr(n, "content").value_or(""));
    }
    if (kind == MetaKind::Meta) {
        // An element can have both property and name. The property decides how it is read above,
        // so the presence of a name is remembered separately.
        entry.hasName = attr(n, "name").has_value();
        entry.scheme = attr(n, "scheme");
    }
    pkg_.metaEntries.push_back(std::move(entry));
}

void Loader::loadManifest(xmlNodePtr manifest) {
    pkg_.hasManifest = manifest != nullptr;
    pkg_.manifestLine = lineOf(manifest);
    // Growing by doubling would leave up to half the items' worth of room unused, which a
    // package of many items feels in its peak memory.
    pkg_.items.reserve(static_cast<size_t>(
        std::count_if(pkg_.refs.begin(), pkg_.refs.end(), [](const PackageRef& ref) {
            return ref.context == RefContext::PackageItem;
        })));
    // loadItem must not add to or remove from the references, as this loop goes through them and
    // hands out one by reference.
    for (const PackageRef& ref : pkg_.refs) {
        if (ref.context == RefContext::PackageItem) {
            loadItem(ref);
        }
    }
    // Each item now holds its href; a package of many items would otherwise
    // keep every one twice.
    std::erase_if(pkg_.refs,
                  [](const PackageRef& ref) { return ref.context == RefContext::PackageItem; });
    // Erasing alone keeps the vector's capacity, and the point is to give the memory back. The
    // positions are final from here on.
    pkg_.refs.shrink_to_fit();
}

// Makes one item and appends it in any case, even if its file is missing or refused. Until that
// append the size of the list is the item's own position, which byId, byPath and the prologs are
// keyed to, so nothing else may be appended in between.
void Loader::loadItem(const PackageRef& ref) {
    xmlNodePtr node = ref.node;
    Item item;
    item.line = ref.line;
    item.id = trimmed(attr(node, "id").value_or(""));
    item.href = ref.url;
    item.mediaType = trimmed(attr(node, "media-type").value_or(""));
    item.properties = attr(node, "properties").value_or("");
    item.fallback = trimmed(attr(node, "fallback").value_or(""));
    item.fallbackStyle = trimmed(attr(node, "fallback-style").value_or(""));
    item.overlay = trimmedAttr(node, "media-overlay");
    std::string label = item.id.empty() ? "<item>" : "item \"" + item.id + "\"";
    if (!item.id.empty()) {
        pkg_.byId.emplace(item.id, pkg_.items.size()); // the first item of an id keeps it
    }
    // A file is opened only if placeItem accepted its name; otherwise the item keeps its place as
    // the reason and is not usable.
    if (!item.href.empty() && placeItem(item, ref.target, label)) {
        openItem(item, label);
    }
    if (pkg_.legacy) {
        std::string modern = modernMediaType(item.mediaType);
        if (modern != item.mediaType) {
            // The type as written in the package is kept beside the new one, and writtenType is
            // set only if the two differ.
            item.writtenType = std::exchange(item.mediaType, std::move(modern));
        }
    }
    pkg_.items.push_back(std::move(item));
}

// Decides what the href names; true when it is a file of the package that
// may be opened.
bool Loader::placeItem(Item& item, const Ref& ref, const std::string& label) {
    std::string named = label + " href \"" + item.href + "\"";
    // Set first, so that the cases that report a problem can just return; the others overwrite it.
    item.place = ItemPlace::Refused;
    switch (ref.kind) {
    case RefKind::Remote:
        // A remote item is no error at this point. It is only marked, and no file is looked for.
        item.remote = true;
        item.place = ItemPlace::Remote;
        return false;
    case RefKind::BadRemote:
        add(rules::UnsafeScheme, item.line,
            named + " is no web address (http://host/...) and no file of the package");
        return false;
    case RefKind::OtherUri:
        add(rules::UnsafeScheme, item.line,
            named + " uses the " + ref.scheme +
                ": scheme; only files inside the package folder can be packed");
        return false;
    case RefKind::Absolute:
        add(rules::UnsafeOutside, item.line,
            named + " is an absolute path; make it relative to the package");
        return false;
    case RefKind::Escapes:
        add(rules::UnsafeOutside, item.line, named + " leads outside the package folder");
        return false;
    case RefKind::SameDocument:
        // Not reported here; the place records what was found, as it also does for fragments, the
        // package itself and repeated files.
        item.place = ItemPlace::NoFile;
        return false;
    case RefKind::Local:
        break;
    }
    // The second test catches an href such as "a.xhtml#", whose fragment is empty although the "#"
    // is there.
    if (!ref.fragment.empty() || item.href.find('#') != std::string::npos) {
        item.place = ItemPlace::Fragment;
        return false;
    }
    // Holds for the two name checks that follow and is replaced once both are passed.
    item.place = ItemPlace::BadName;
    // Bytes are compared as unsigned: the first byte of "ö" in UTF-8 is 0xC3, which as a signed
    // char would be -61 and count as a control character.
    if (std::any_of(ref.path.begin(), ref.path.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        // %00 would cut the name short when the file is opened.
        add(rules::UnsafeName, item.line, named + " encodes control characters");
        return false;
    }
    if (ref.path.find('\\') != std::string::npos) {
        add(rules::UnsafeName, item.line,
            named + " contains a backslash, which some readers take as a folder separator; "
                    "use '/'");
        return false;
    }
    item.path = ref.path;
    // Item paths are relative to the package folder, so the package file itself shows up as its
    // bare name.
    if (item.path == pkg_.name) {
        item.place = ItemPlace::ThePackage;
        return false;
    }
    // The first item to name a file keeps the path. A second item with "a.xhtml" is marked
    // Repeated and not opened, which spares a second read of the same bytes.
    if (!pkg_.byPath.emplace(item.path, pkg_.items.size()).second) {
        item.place = ItemPlace::Repeated;
        return false;
    }
    item.place = ItemPlace::Placed;
    return true;
}

// Opens the file of a placed item and reads as much as its type calls for. Each early return has
// reported its reason and leaves usable unset, so later steps pass the item over.
void Loader::openItem(Item& item, const std::string& label) {
    std::string why;
    UniqueFd fd;
    std::string named = label + ": \"" + item.path + "\" ";
    // Also stores the identity of the opened file in the item, which readItem compares when it
    // opens the file again.
    switch (openInside(pkg_.folder.get(), item.path, fd, item.file, why)) {
    case ReadResult::Ok:
        break;
    case ReadResult::Escapes:
        add(rules::UnsafeOutside, item.line, named + why);
        return;
    case ReadResult::Missing:
    case ReadResult::NotRegular:
        add(rules::MissingFile, item.line, label + ": the file \"" + item.path + "\" " + why);
        return;
    case ReadResult::TooLong:
        add(rules::MissingFile, item.line,
            label + ": the file cannot be opened: it " + why + " (" +
                std::to_string(item.path.size()) + " bytes)");
        return;
    default:
        add(rules::ReadFailed, item.line, named + "cannot be read: " + why);
        return;
    }
    item.size = item.file.size;
    // The item still has the type as written, because loadItem renews it only after this call; old
    // types are therefore translated here for the test.
    bool whole = keptWhole(modernMediaType(item.mediaType));
    // Checked before reading, so that a huge document is turned down without filling memory. The
    // shift by 20 gives whole megabytes, rounded down.
    if (whole && item.size > kMaxParsedBytes) {
        reportTooLarge(report_, pkg_.argPath, item.line,
                       named + "is " + std::to_string(item.size >> 20) +
                           " MB; documents that are checked " + "may be at most " +
                           std::to_string(kMaxParsedBytes >> 20) + " MB");
        return;
    }
    bool more = false;
    if (!readUpTo(fd.get(), whole ? kMaxParsedBytes : kHeadBytes, item.data, more, why)) {
        add(rules::ReadFailed, item.line, named + "cannot be read: " + why);
        return;
    }
    // The size was taken when the file was opened, and it may have grown since. For items of which
    // only the head is read, more bytes are normal and no problem.
    if (whole && more) {
        reportTooLarge(report_, pkg_.argPath, item.line,
                       named + "grew beyond the size documents may have");
        return;
    }
    item.head = item.data.substr(0, kHeadBytes);
    if (whole) {
        item.whole = true;
        // The bytes actually read count, not the size seen at opening, so size and data agree even
        // if the file changed in between.
        item.size = item.data.size();
        if (hasXmlSyntax(item.mediaType)) {
            // Only the prolog is read here, under the position the item will get when loadItem
            // appends it.
            pkg_.prologs.emplace(pkg_.items.size(), XmlDoc::readProlog(item.data));
        }
    } else {
        // Swapping with an empty string frees the buffer, which clear() need not do; the head was
        // copied above.
        std::string().swap(item.data);
    }
    // Set last, after every step that can fail.
    item.usable = true;
}

// The spine's line, its itemrefs and the items they list, each once, in
// order.
void Loader::readSpine(xmlNodePtr spine) {
    // Without a spine hasSpine is not set and both lists stay as they are.
    if (!spine) {
        return;
    }
    pkg_.spineLine = lineOf(spine);
    pkg_.hasSpine = true;
    pkg_.spineToc = trimmed(attr(spine, "toc").value_or(""));
    pkg_.pageMap = attr(spine, "page-map");
    pkg_.pageProgression = attr(spine, "page-progression-direction");
    std::set<std::string> seen;
    for (xmlNodePtr n : childElements(spine)) {
        if (localName(n) != "itemref" || nsOf(n) != ns_) {
            continue;
        }
        std::string idref = trimmed(attr(n, "idref").value_or(""));
        // Every itemref is recorded here, even blank, repeated or unknown ones, so that they can
        // be checked. With the idrefs a, b, a, x and no item x, spineRefs gets four entries and
        // spine only the positions of a and b.
        pkg_.spineRefs.push_back(
            {idref, lineOf(n), attr(n, "linear"), attr(n, "properties").value_or("")});
        if (idref.empty() || !seen.insert(idref).second) {
            continue;
        }
        auto item = pkg_.byId.find(idref);
        if (item != pkg_.byId.end()) {
            pkg_.spine.push_back(item->second);
        }
    }
}

// The NCX spine@toc names and the 3.0 navigation document, when each is what
// it must be.
void Loader::readNavigation() {
    const std::string& toc = pkg_.spineToc;
    auto it = pkg_.byId.find(toc);
    // An id that is unknown or names another type leaves tocId unset, so later code can rely on
    // tocId being an NCX item.
    if (!toc.empty() && it != pkg_.byId.end() &&
        pkg_.items[it->second].mediaType == kNcxMediaType) {
        pkg_.tocId = toc;
    }
    std::vector<size_t> navs = navItems(pkg_);
    // With several candidates none is chosen, and a single one must also be XHTML. Otherwise
    // navItem keeps the value it had.
    if (pkg_.major == 3 && navs.size() == 1 &&
        pkg_.items[navs[0]].mediaType == "application/xhtml+xml") {
        pkg_.navItem = static_cast<long>(navs[0]);
    }
}

} // namespace

// The Loader lives only for this call. After false the Package may be partly filled, and the
// reason is in the report.
bool loadPackage(Package& pkg, Report& report, PackageTree& tree) {
    return Loader(pkg, report, tree).run();
}

} // namespace pagrin
