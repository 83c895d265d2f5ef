// Package document details of EPUB 3 books: metadata properties and their
// vocabularies, refinements, linked records.
#include "epub3_cases.h"

#include <gtest/gtest.h>

using namespace pagrin_test;

namespace {

void addMetadata(Files& f, const std::string& element) {
    edit(f, "package.opf", "</metadata>", element + "\n</metadata>");
}

// Supplies rel and media-type and leaves out refines, so the href is the one thing that varies
// between callers. The href goes into the attribute as it stands, so it must already be valid
// there: a caller with a data: URL writes its angle brackets as %3C and %3E.
void linkRecordTo(Files& f, const std::string& href) {
    addMetadata(f, "<link rel=\"record\" href=\"" + href + "\" media-type=\"application/xml\"/>");
}

// A guide on line 18, after the spine.
void guideTo(Files& f, const std::string& href) {
    edit(f, "package.opf", "</spine>",
         "</spine>\n<guide><reference type=\"text\" title=\"T\" href=\"" + href + "\"/></guide>");
}

// Each row is a name, an edit to the minimal book, and what the refusal must show: status, file
// and line, and message id. Line numbers refer to the edited document: package element on 2,
// language on 5, modification date on 7, end of metadata on 8, end of manifest on 14, spine on 15,
// its itemref on 16. A change to the minimal package document that moves these lines breaks the
// rows.
const Refused kRefused[] = {
    {"RefinesNamesNoElement",
     [](Files& f) { addMetadata(f, "<meta property=\"file-as\" refines=\"#author\">X</meta>"); },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines"},
    {"RefinesMissingIdOfChapter",
     [](Files& f) {
         // The chapter itself is part of the book and a refines to its #start is accepted further
         // down, so the unknown id is the fault. An id missing from a listed file is an error,
         // while a file that is not listed gets a warning.
         addMetadata(f, "<meta property=\"dcterms:description\" "
                        "refines=\"text/chapter1.xhtml#nowhere\">X</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines"},
    {"RefinesRemoteAddress",
     [](Files& f) {
         // A remote address cannot describe a part of this book, so it is refused and does not
         // fall under the warning given for unlisted local files.
         addMetadata(f, "<meta property=\"dcterms:description\" "
                        "refines=\"https://example.org/book#start\">X</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines"},
    {"PropertyOutsideVocabulary",
     [](Files& f) { addMetadata(f, "<meta property=\"colour\">blue</meta>"); }, "[ERROR_METADATA]",
     "package.opf(8)", "metadata-vocabulary"},
    {"PropertyThatMustRefineStandsAlone",
     [](Files& f) { addMetadata(f, "<meta property=\"file-as\">Book, Test</meta>"); },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines-required"},
    {"MetaWithoutValue",
     [](Files& f) { addMetadata(f, "<meta property=\"dcterms:publisher\"> </meta>"); },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-meta"},
    {"ModifiedDateMalformed",
     [](Files& f) { edit(f, "package.opf", "2024-01-01T00:00:00Z", "2024-01-01"); },
     "[ERROR_METADATA]", "package.opf(7)", "metadata-modified"},
    {"LinkedRecordMissing",
     [](Files& f) {
         // The link is complete and well formed, but record.xml is not added to the files, so the
         // row fails on the missing target and not on the link's attributes.
         addMetadata(f,
                     "<link rel=\"record\" href=\"record.xml\" media-type=\"application/xml\"/>");
     },
     "[ERROR_MISSING_FILE]", "package.opf(8)", "missing-file"},
    {"LocalLinkWithoutMediaType",
     [](Files& f) {
         // The record has to exist here, otherwise the row would meet the missing-file error of
         // the row above before or beside the one it is about.
         f["record.xml"] = "<record/>\n";
         addMetadata(f, "<link rel=\"record\" href=\"record.xml\"/>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-link-media-type"},
    {"LinkRelOutsideVocabulary",
     [](Files& f) { addMetadata(f, "<link rel=\"homepage\" href=\"https://example.org/\"/>"); },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-vocabulary"},
    {"UndeclaredPrefix", [](Files& f) { addMetadata(f, "<meta property=\"foo:bar\">baz</meta>"); },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-prefix-undeclared"},
    {"LanguageNotATag",
     [](Files& f) {
         edit(f, "package.opf", "<dc:language>en</dc:language>",
              "<dc:language>en_GB</dc:language>");
     },
     "[ERROR_METADATA]", "package.opf(5)", "metadata-language-tag"},
    {"PackageDirectionUnknown",
     [](Files& f) { edit(f, "package.opf", "version=\"3.0\"", "version=\"3.0\" dir=\"left\""); },
     "[ERROR_PACKAGE_XML]", "package.opf(2)", "package-dir"},
    {"DublinCoreRefining",
     [](Files& f) { addMetadata(f, "<dc:creator refines=\"#bookid\">A. Writer</dc:creator>"); },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-dc-refines"},
    {"SecondPublicationDate",
     [](Files& f) {
         addMetadata(f, "<dc:date>2020-01-01</dc:date>\n<dc:date>2021-01-01</dc:date>");
     },
     "[ERROR_METADATA]", "package.opf(9)", "metadata-date-repeated"},
    {"AlternateLinkWithAnotherRel",
     [](Files& f) {
         // The alternate keyword must stand alone in rel. Voicing without refines is a fault of
         // its own, tested further down under another id, but here the combination is what must be
         // reported.
         addMetadata(f, "<link rel=\"alternate voicing\" href=\"https://example.org/r\" "
                        "media-type=\"audio/mpeg\"/>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-link"},
    {"RemoteRecordWithoutMediaType",
     [](Files& f) { addMetadata(f, "<link rel=\"record\" href=\"https://example.org/r.xml\"/>"); },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-link-media-type"},
    {"LinkLanguageNotATag",
     [](Files& f) {
         // A remote alternate link needs no media type, as an accepted row shows, which leaves the
         // hreflang value as the sole fault.
         addMetadata(f,
                     "<link rel=\"alternate\" href=\"https://example.org/\" hreflang=\"en_GB\"/>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-language-tag"},
    {"LinkedRecordAlsoRemoteManifestItem",
     [](Files& f) {
         addMetadata(f, "<link rel=\"record\" href=\"https://example.org/r.xml\" "
                        "media-type=\"application/xml\"/>");
         edit(f, "package.opf", "</manifest>",
              "<item id=\"r\" href=\"https://example.org/r.xml\" "
              "media-type=\"application/xml\"/>\n</manifest>");
     },
     "[ERROR_RESOURCE]", "package.opf(8)", "resource-remote"},
    // No data: or file: URL anywhere in the package document.
    {"LinkToDataUrl", [](Files& f) { linkRecordTo(f, "data:application/xml,%3Cr/%3E"); },
     "[ERROR_RESOURCE]", "package.opf(8)", "resource-data-url-package"},
    {"LinkToFileUrl", [](Files& f) { linkRecordTo(f, "file:///tmp/record.xml"); },
     "[ERROR_RESOURCE]", "package.opf(8)", "resource-file-url"},
    {"GuideReferenceToDataUrl", [](Files& f) { guideTo(f, "data:text/html,hi"); },
     "[ERROR_RESOURCE]", "package.opf(18)", "resource-data-url-package"},
    {"GuideReferenceToFileUrl", [](Files& f) { guideTo(f, "file:///tmp/c.xhtml"); },
     "[ERROR_RESOURCE]", "package.opf(18)", "resource-file-url"},
    {"ItemIsDataUrl",
     [](Files& f) {
         edit(f, "package.opf", "</manifest>",
              "<item id=\"d\" href=\"data:image/png;base64,iVBORw0KGgo=\" "
              "media-type=\"image/png\"/>\n</manifest>");
     },
     "[ERROR_UNSAFE_PATH]", "package.opf(14)", "unsafe-scheme"},
    {"SpineWithoutLinearItem",
     [](Files& f) {
         edit(f, "package.opf", "<itemref idref=\"chapter1\"/>",
              "<itemref idref=\"chapter1\" linear=\"no\"/>");
     },
     "[ERROR_SPINE]", "package.opf(15)", "spine-linear"},
    {"SpineLinearNeitherYesNorNo",
     [](Files& f) {
         edit(f, "package.opf", "<itemref idref=\"chapter1\"/>",
              "<itemref idref=\"chapter1\" linear=\"maybe\"/>");
     },
     "[ERROR_SPINE]", "package.opf(16)", "spine-attribute"},
    // An itemref of another namespace is no part of the spine, here as when
    // the spine is read.
    {"SpineLinearOnlyThroughForeignItemref",
     [](Files& f) {
         // The foreign itemref has no linear attribute, so if its namespace were ignored it would
         // count as linear and hide the error. It sits on the same line as the real one to leave
         // the numbering alone.
         edit(f, "package.opf", "<itemref idref=\"chapter1\"/>",
              "<itemref idref=\"chapter1\" linear=\"no\"/><x:itemref xmlns:x=\"urn:x\" "
              "idref=\"nav\"/>");
     },
     "[ERROR_SPINE]", "package.opf(15)", "spine-linear"},
    {"LanguageTagWithEmptySubtag",
     [](Files& f) {
         // The trailing hyphen opens a second subtag that has no characters.
         edit(f, "package.opf", "<dc:language>en</dc:language>", "<dc:language>en-</dc:language>");
     },
     "[ERROR_METADATA]", "package.opf(5)", "metadata-language-tag"},
    {"ItemHrefWithUnencodedSpace",
     [](Files& f) {
         // A file with exactly this name is added, so the href cannot fail as missing. The raw
         // space, which a URL must write as %20, is what gets refused.
         f["images/dot 2.png"] = f["images/dot.png"];
         edit(f, "package.opf", "</manifest>",
              "<item id=\"dot2\" href=\"images/dot 2.png\" media-type=\"image/png\"/>\n"
              "</manifest>");
     },
     "[ERROR_MANIFEST]", "package.opf(14)", "manifest-href"},
    {"ItemHrefWithBrokenPercentEncoding",
     [](Files& f) {
         // A percent sign must be followed by two hexadecimal digits, and here the 2 is followed
         // by a dot. The file exists under the literal name, so again only the form of the href is
         // wrong.
         f["images/dot%2.png"] = f["images/dot.png"];
         edit(f, "package.opf", "</manifest>",
              "<item id=\"dot2\" href=\"images/dot%2.png\" media-type=\"image/png\"/>\n"
              "</manifest>");
     },
     "[ERROR_MANIFEST]", "package.opf(14)", "manifest-href"},
    {"NcxWithoutSpineToc",
     [](Files& f) {
         // A small but well-formed NCX, so that the row does not fail on the NCX document itself.
         f["toc.ncx"] = "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">"
                        "<head/><docTitle><text>T</text></docTitle><navMap/></ncx>\n";
         edit(f, "package.opf", "</manifest>",
              "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
              "</manifest>");
     },
     "[ERROR_NAVIGATION]", "package.opf(16)", "nav-ncx-toc"},
    {"ViewportDeclaredTwice",
     [](Files& f) {
         addMetadata(f, "<meta property=\"rendition:viewport\">width=100, height=100</meta>\n"
                        "<meta property=\"rendition:viewport\">width=200, height=200</meta>");
     },
     "[ERROR_LAYOUT]", "package.opf(9)", "layout-global"},
};

// The language tags of the package, wherever it states one: well-formed as
// BCP 47 defines it, the empty xml:lang aside.
const Refused kLanguageTags[] = {
    {"CreatorLangSingleLetter",
     [](Files& f) { addMetadata(f, "<dc:creator xml:lang=\"a-value\">A. Writer</dc:creator>"); },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-language-tag"},
    {"CreatorLangPadded",
     [](Files& f) { addMetadata(f, "<dc:creator xml:lang=\"  en  \">A. Writer</dc:creator>"); },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-language-tag"},
    {"PackageLangUnderscore",
     [](Files& f) { edit(f, "package.opf", "xml:lang=\"en\"", "xml:lang=\"en_GB\""); },
     "[ERROR_METADATA]", "package.opf(2)", "metadata-language-tag"},
    {"MetaLangRegionTooLong",
     [](Files& f) {
         // The subtag usa1 fits no place after the language: a region is two letters or three
         // digits, a script is four letters, and a four-character variant must begin with a digit.
         addMetadata(f, "<meta property=\"dcterms:publisher\" xml:lang=\"en-usa1\">P</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-language-tag"},
    {"LanguageSingleLetter",
     [](Files& f) {
         // The first subtag must be a language of at least two letters. A lone letter can open a
         // tag only as x for private use or in a registered form such as i-klingon.
         edit(f, "package.opf", "<dc:language>en</dc:language>",
              "<dc:language>a-value</dc:language>");
     },
     "[ERROR_METADATA]", "package.opf(5)", "metadata-language-tag"},
    {"LanguageExtensionWithoutSubtag",
     [](Files& f) {
         // A single letter after the language opens an extension, which needs at least one subtag
         // of two or more characters after it. The accepted tag en-a-bbb-x-a-ccc shows the
         // complete form.
         edit(f, "package.opf", "<dc:language>en</dc:language>", "<dc:language>en-a</dc:language>");
     },
     "[ERROR_METADATA]", "package.opf(5)", "metadata-language-tag"},
};

// The meta properties vocabulary: what each property may refine, how often
// one element takes it, and the properties that go together.
const Refused kMetaVocabulary[] = {
    {"PropertyList",
     [](Files& f) {
         // Both names are valid on their own. The attribute takes one property, so the
         // space-separated list is a fault of form and not of vocabulary.
         addMetadata(f, "<meta property=\"dcterms:publisher dcterms:contributor\">P</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-property-form"},
    {"SchemeList",
     [](Files& f) {
         // As with property, scheme takes a single name. The first one, onix:codelist5, is
         // accepted alone further down, so the second name causes the refusal.
         addMetadata(f, "<meta property=\"identifier-type\" refines=\"#bookid\" "
                        "scheme=\"onix:codelist5 other\">06</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-property-form"},
    {"SchemeWithoutPrefix",
     [](Files& f) {
         // A scheme without a prefix names nothing in the vocabulary. This is kept apart from the
         // next row, where a prefix is present but undeclared and a different id is expected.
         addMetadata(f, "<meta property=\"identifier-type\" refines=\"#bookid\" "
                        "scheme=\"codelist5\">06</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-vocabulary"},
    {"SchemeUndeclaredPrefix",
     [](Files& f) {
         // The prefix zz is declared nowhere, while onix and marc are accepted in schemes without
         // a declaration in the package.
         addMetadata(f, "<meta property=\"identifier-type\" refines=\"#bookid\" "
                        "scheme=\"zz:codelist5\">06</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-prefix-undeclared"},
    {"RoleOfTitle",
     [](Files& f) {
         edit(f, "package.opf", "<dc:title>", "<dc:title id=\"t\">");
         addMetadata(f, "<meta property=\"role\" refines=\"#t\">aut</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines-target"},
    {"TitleTypeOfLanguage",
     [](Files& f) {
         // Gives the language an id so that the reference resolves and the kind of its target is
         // what fails.
         edit(f, "package.opf", "<dc:language>", "<dc:language id=\"l\">");
         addMetadata(f, "<meta property=\"title-type\" refines=\"#l\">main</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines-target"},
    {"CollectionTypeOfIdentifier",
     [](Files& f) {
         // The target is the book's identifier, which exists, but a collection type can describe
         // only a collection.
         addMetadata(f, "<meta property=\"collection-type\" refines=\"#bookid\">set</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines-target"},
    {"CollectionInsideNonCollection",
     [](Files& f) {
         // A collection may refine another collection, as the accepted c1 and c2 pair shows, but
         // not some other kind of element.
         addMetadata(f, "<meta property=\"belongs-to-collection\" refines=\"#claim\">C</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines-target"},
    {"AuthorityOfManifestItem",
     [](Files& f) { addMetadata(f, "<meta property=\"authority\" refines=\"#dot\">BISAC</meta>"); },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines-target"},
    {"FileAsTwice",
     [](Files& f) {
         addMetadata(f, "<dc:creator id=\"c\">A</dc:creator>\n"
                        "<meta property=\"file-as\" refines=\"#c\">A</meta>\n"
                        "<meta property=\"file-as\" refines=\"#c\">B</meta>");
     },
     "[ERROR_METADATA]", "package.opf(10)", "metadata-property-repeated"},
    {"IdentifierTypeTwice",
     [](Files& f) {
         addMetadata(f, "<meta property=\"identifier-type\" refines=\"#bookid\">06</meta>\n"
                        "<meta property=\"identifier-type\" refines=\"#bookid\">15</meta>");
     },
     "[ERROR_METADATA]", "package.opf(9)", "metadata-property-repeated"},
    {"AuthorityWithoutTerm",
     [](Files& f) {
         addMetadata(f, "<dc:subject id=\"s\">Fiction</dc:subject>\n"
                        "<meta property=\"authority\" refines=\"#s\">BISAC</meta>");
     },
     "[ERROR_METADATA]", "package.opf(9)", "metadata-property-companion"},
    {"TermWithoutAuthority",
     [](Files& f) {
         // The mirror of the row above: the pair must be checked from both sides, or a term alone
         // would pass.
         addMetadata(f, "<dc:subject id=\"s\">Fiction</dc:subject>\n"
                        "<meta property=\"term\" refines=\"#s\">FIC000000</meta>");
     },
     "[ERROR_METADATA]", "package.opf(9)", "metadata-property-companion"},
    {"RecordRefining",
     [](Files& f) {
         // A record describes the whole book, so it takes no refines, even one that resolves as
         // #bookid does.
         addMetadata(f, "<link rel=\"record\" href=\"https://example.org/r.xml\" "
                        "media-type=\"application/xml\" refines=\"#bookid\"/>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines-target"},
    {"VoicingOfTheBook",
     [](Files& f) {
         // The opposite of a record: a voicing is the spoken form of one particular element, so
         // without refines it is refused.
         addMetadata(f, "<link rel=\"voicing\" href=\"https://example.org/t.mp3\" "
                        "media-type=\"audio/mpeg\"/>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines-target"},
    {"VoicingNotAudio",
     [](Files& f) {
         // The refines is in place this time, so the non-audio media type is the fault left to
         // find.
         addMetadata(f, "<link rel=\"voicing\" refines=\"#bookid\" "
                        "href=\"https://example.org/t.xml\" media-type=\"application/xml\"/>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-link-media-type"},
    {"LinkPropertyOutsideVocabulary",
     [](Files& f) {
         // The link would pass without its properties value. The name marc is refused here, while
         // onix is accepted in the table of valid packages.
         addMetadata(f, "<link rel=\"record\" href=\"https://example.org/r.xml\" "
                        "media-type=\"application/xml\" properties=\"marc\"/>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-vocabulary"},
};

// A URL of the package document that names no file of the manifest, or a
// file outside the package folder, is refused in every context of the
// package's reference table (load/package_refs.cpp): a row that went missing
// from the table fails here.
const Refused kEveryPackageReferenceContext[] = {
    {"ItemMissing",
     [](Files& f) {
         // No file is added under this name, so the path is well formed and stays in the package
         // folder but leads to nothing.
         edit(f, "package.opf", "</manifest>",
              "<item id=\"x\" href=\"images/none.png\" media-type=\"image/png\"/>\n</manifest>");
     },
     "[ERROR_MISSING_FILE]", "package.opf(14)", "missing-file"},
    {"ItemOutside",
     [](Files& f) {
         // Leaving the package folder is judged before existence, so this is not a missing file.
         // The status depends on the context: the link and guide rows below expect the metadata
         // and reference statuses for the same kind of path.
         edit(f, "package.opf", "</manifest>",
              "<item id=\"x\" href=\"../none.png\" media-type=\"image/png\"/>\n</manifest>");
     },
     "[ERROR_UNSAFE_PATH]", "package.opf(14)", "unsafe-outside"},
    {"LinkMissing", [](Files& f) { linkRecordTo(f, "none.xml"); }, "[ERROR_MISSING_FILE]",
     "package.opf(8)", "missing-file"},
    {"LinkOutside", [](Files& f) { linkRecordTo(f, "../record.xml"); }, "[ERROR_METADATA]",
     "package.opf(8)", "metadata-link"},
    {"RefinesOfMetaOutside",
     [](Files& f) {
         // The path leaves the package folder, so this is an error, unlike a refines to an
         // unlisted file inside it, which gets a warning.
         addMetadata(f, "<meta property=\"dcterms:description\" "
                        "refines=\"../chapter1.xhtml#start\">X</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines"},
    {"RefinesOfLinkMissing",
     [](Files& f) {
         // A record with a refines is refused anyway, but this row expects the unresolved target
         // to be reported, which shows that refines is looked up on links as well as on meta
         // elements.
         addMetadata(f, "<link rel=\"record\" href=\"https://example.org/r.xml\" "
                        "media-type=\"application/xml\" refines=\"#nowhere\"/>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines"},
    {"GuideMissing", [](Files& f) { guideTo(f, "text/none.xhtml"); }, "[ERROR_REFERENCE]",
     "package.opf(18)", "ref-guide"},
    {"GuideOutside", [](Files& f) { guideTo(f, "../chapter1.xhtml"); }, "[ERROR_REFERENCE]",
     "package.opf(18)", "ref-guide"},
};

// One fixture serves the four tables of refused books. A new table needs its own instantiation
// below, since googletest runs no row of an array that is not instantiated.
class PackageDetailFault : public ::testing::TestWithParam<Refused> {};
TEST_P(PackageDetailFault, IsRefusedWithItsStatusAndNoBook) {
    expectRefused(GetParam());
}
// The generator turns the row's name into the last part of the test name in place of a plain
// index. Names must therefore be unique within one table and contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(OneFaultEach, PackageDetailFault, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(LanguageTags, PackageDetailFault, ::testing::ValuesIn(kLanguageTags),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(MetaVocabulary, PackageDetailFault, ::testing::ValuesIn(kMetaVocabulary),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(EveryPackageReferenceContext, PackageDetailFault,
                         ::testing::ValuesIn(kEveryPackageReferenceContext),
                         [](const auto& info) { return std::string(info.param.name); });

// The rules judge the elements the book is made from: the first <spine> of
// the package (line 15), not a later one (line 18).
TEST(PackageDetail, TheSpineCheckedIsTheOneRead) {
    Sandbox box;
    Files files = minimalBook3();
    // Neither sideways nor up is a valid direction, so whichever spine is judged produces an
    // error, and the value quoted in the message shows which one it was.
    edit(files, "package.opf", "<spine>", "<spine page-progression-direction=\"sideways\">");
    edit(files, "package.opf", "</spine>\n",
         "</spine>\n<spine page-progression-direction=\"up\">\n<itemref idref=\"chapter1\"/>\n"
         "</spine>\n");
    writeBook(box.root(), files);

    RunResult r = box.compile(box.root() / "package.opf");
    EXPECT_TRUE(r.mentions("package.opf(15): error [spine-attribute]: page-progression-direction "
                           "\"sideways\""))
        << r.statusLog;
    // The later spine must leave no trace in the log, and the first one's fault alone must keep
    // the book from being written.
    EXPECT_FALSE(r.mentions("\"up\"")) << r.statusLog;
    EXPECT_FALSE(fs::exists(box.root() / "package.epub"));
}

// An element of another namespace in the manifest is no item: what it says
// is not taken for an item's media overlay.
TEST(PackageDetail, ForeignManifestElementIsNoItem) {
    Sandbox box;
    Files files = minimalBook3();
    // The foreign element reuses the id of the real chapter and names the navigation document as
    // its overlay. If it were taken for an item, the chapter would seem to have an overlay that is
    // not one.
    edit(files, "package.opf", "</manifest>",
         "<x:item xmlns:x=\"urn:x\" id=\"chapter1\" media-overlay=\"nav\"/>\n</manifest>");
    writeBook(box.root(), files);

    RunResult r = box.compile(box.root() / "package.opf");
    // Checks just that this message is absent. The test makes no statement about whether the book
    // compiles.
    EXPECT_FALSE(r.mentions("[overlay-item]")) << r.statusLog;
}

// A refines URL is relative to the package document and names what it
// describes; one that names no manifest item (here a page that sits in a
// sub-folder, named as if it sat beside the package) is worth a warning, not a
// refusal, in every element that takes refines.
TEST(PackageDetail, RefinesOfUnlistedFileOnlyWarnsInEveryContext) {
    // The parentheses mark the two adjacent literals of the last entry as one string, so the array
    // has three entries.
    const char* const kRefining[] = {
        "<meta property=\"dcterms:description\" refines=\"chapter1.xhtml#start\">X</meta>",
        "<meta property=\"file-as\" refines=\"chapter1.xhtml#start\">X</meta>",
        ("<link rel=\"voicing\" refines=\"chapter1.xhtml#start\" "
         "href=\"https://example.org/t.mp3\" media-type=\"audio/mpeg\"/>"),
    };
    for (const char* refining : kRefining) {
        SCOPED_TRACE(refining);
        // The sandbox and book are built anew for each entry, so that the log and output judged
        // below belong to the entry named in the trace.
        Sandbox box;
        Files files;
        for (auto& [name, data] : minimalBook3()) {
            // Moves the whole book one folder down, so that the package document is not at the
            // sandbox root and a refines resolved against the root would differ from one resolved
            // against the package. The chapter is then at OEBPS/text/chapter1.xhtml, while the
            // refines leads to OEBPS/chapter1.xhtml.
            files["OEBPS/" + name] = data;
        }
        edit(files, "OEBPS/package.opf", "</metadata>", std::string(refining) + "\n</metadata>");
        writeBook(box.root(), files);

        RunResult r = box.compile(box.root() / "OEBPS" / "package.opf");
        EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
        EXPECT_TRUE(r.mentions("package.opf(8): warning [metadata-refines-unlisted]: "
                               "refines=\"chapter1.xhtml#start\""))
            << r.statusLog;
        // A warning must not stop the output, which is expected beside the package document.
        EXPECT_TRUE(fs::exists(box.root() / "OEBPS" / "package.epub"));
    }
}

// Each row is a name, an edit and the id of a warning the book should give, or an empty string
// where the row names none. Several rows are the counterparts of refused ones above and mark where
// the limit lies.
const Accepted kAccepted[] = {
    {"RefinementsAndDeclaredPrefix",
     [](Files& f) {
         // Declares the prefix that se:word-count uses below. The schema prefix is used without a
         // declaration, and the old name and content form of meta passes although it has neither a
         // property nor a text value.
         edit(f, "package.opf", "unique-identifier=\"bookid\"",
              "unique-identifier=\"bookid\" prefix=\"se: https://example.org/vocab/\"");
         edit(f, "package.opf", "<dc:title>", "<dc:title id=\"t\">");
         addMetadata(f, "<meta property=\"title-type\" refines=\"#t\">main</meta>\n"
                        "<meta property=\"se:word-count\">12</meta>\n"
                        "<meta property=\"schema:accessMode\">textual</meta>\n"
                        "<meta name=\"cover\" content=\"dot\"/>");
     },
     ""},
    {"RefinesElementOfChapter",
     [](Files& f) {
         // The second meta reaches the identifier through the package document's own file name,
         // which must resolve to the same element as #bookid.
         addMetadata(f, "<meta property=\"dcterms:description\" "
                        "refines=\"text/chapter1.xhtml#start\">X</meta>\n"
                        "<meta property=\"file-as\" refines=\"package.opf#bookid\">X</meta>");
     },
     ""},
    {"RefinesWholeFileWarns",
     [](Files& f) {
         // Without a fragment the whole file is described, which is accepted with a warning.
         addMetadata(f, "<meta property=\"dcterms:description\" "
                        "refines=\"text/chapter1.xhtml\">X</meta>");
     },
     "metadata-refines-file"},
    {"DateWithoutDayWarnsNothing", [](Files& f) { addMetadata(f, "<dc:date>2020-05</dc:date>"); },
     ""},
    {"DateInOtherFormWarns", [](Files& f) { addMetadata(f, "<dc:date>May 2020</dc:date>"); },
     "metadata-date-form"},
    {"RemoteLinkWithoutMediaType",
     [](Files& f) {
         // An alternate link to a remote address may omit the media type, while a remote record
         // may not, as a refused row shows.
         addMetadata(f, "<link rel=\"alternate\" href=\"https://example.org/book\"/>");
     },
     ""},
    {"LanguageTagsOfEveryForm",
     [](Files& f) {
         edit(f, "package.opf", "xml:lang=\"en\"", "xml:lang=\"\"");
         // Covers the less common shapes of a valid tag: a script, a variant beginning with a
         // digit (1996), an extended language (yue), a numeric region (419), an extension followed
         // by private use, the registered i-klingon, and a tag that is private use throughout.
         // After x, single-letter subtags are allowed, so the second a is no repeated extension.
         // An empty hreflang passes too.
         addMetadata(f, "<dc:creator xml:lang=\"zh-Hant-TW\">A</dc:creator>\n"
                        "<dc:creator xml:lang=\"de-CH-1996\">B</dc:creator>\n"
                        "<dc:creator xml:lang=\"sr-Latn-RS-x-private\">C</dc:creator>\n"
                        "<dc:creator xml:lang=\"zh-yue-HK\">D</dc:creator>\n"
                        "<dc:creator xml:lang=\"en-a-bbb-x-a-ccc\">E</dc:creator>\n"
                        "<dc:creator xml:lang=\"es-419\">F</dc:creator>\n"
                        "<dc:creator xml:lang=\"i-klingon\">G</dc:creator>\n"
                        "<dc:creator xml:lang=\"x-whatever\">H</dc:creator>\n"
                        "<link rel=\"alternate\" href=\"https://example.org/\" hreflang=\"\"/>");
     },
     // An empty xml:lang is allowed, but names no language for the metadata.
     "accessibility-package-lang"},
    {"MetaVocabularyUsedAsDefined",
     [](Files& f) {
         edit(f, "package.opf", "<dc:title>", "<dc:title id=\"t\">");
         // Shows what may repeat and what belongs together: one creator takes two roles and two
         // alternate scripts but one file-as, the subject has both authority and term, and one
         // collection refines another. The title-type, display-seq and voicing depend on the id
         // given to the title just above.
         addMetadata(
             f, "<dc:creator id=\"c\">A</dc:creator>\n"
                "<meta property=\"role\" refines=\"#c\" scheme=\"marc:relators\">aut</meta>\n"
                "<meta property=\"role\" refines=\"#c\" scheme=\"marc:relators\">ill</meta>\n"
                "<meta property=\"file-as\" refines=\"#c\">A</meta>\n"
                "<meta property=\"alternate-script\" refines=\"#c\">a</meta>\n"
                "<meta property=\"alternate-script\" refines=\"#c\">b</meta>\n"
                "<meta property=\"title-type\" refines=\"#t\">main</meta>\n"
                "<meta property=\"display-seq\" refines=\"#t\">1</meta>\n"
                "<meta property=\"identifier-type\" refines=\"#bookid\" "
                "scheme=\"onix:codelist5\">15</meta>\n"
                "<dc:subject id=\"s\">Fiction</dc:subject>\n"
                "<meta property=\"authority\" refines=\"#s\">BISAC</meta>\n"
                "<meta property=\"term\" refines=\"#s\">FIC000000</meta>\n"
                "<dc:source id=\"src\">urn:isbn:9780375704024</dc:source>\n"
                "<meta property=\"source-of\" refines=\"#src\">pagination</meta>\n"
                "<meta property=\"belongs-to-collection\" id=\"c1\">Series</meta>\n"
                "<meta property=\"belongs-to-collection\" id=\"c2\" refines=\"#c1\">All</meta>\n"
                "<meta property=\"collection-type\" refines=\"#c1\">series</meta>\n"
                "<meta property=\"group-position\" refines=\"#c1\">2</meta>\n"
                "<link rel=\"record\" href=\"https://example.org/r.xml\" "
                "media-type=\"application/xml\" properties=\"onix\"/>\n"
                "<link rel=\"voicing\" refines=\"#t\" href=\"https://example.org/t.mp3\" "
                "media-type=\"audio/mpeg\"/>");
     },
     ""},
    {"DeprecatedMetaAuthWarns",
     [](Files& f) { addMetadata(f, "<meta property=\"meta-auth\">A. Writer</meta>"); },
     "metadata-deprecated"},
    {"RefinesFileOutsideManifestWarns",
     [](Files& f) {
         // No such chapter is in the manifest, so there is no document in which to look for the id
         // and the row expects a warning. The same reference into the listed chapter1 with an
         // unknown id is an error.
         addMetadata(f, "<meta property=\"dcterms:description\" "
                        "refines=\"text/chapter2.xhtml#start\">X</meta>");
     },
     "metadata-refines-unlisted"},
    // A URL like any other, naming no file of the book; the warning says how
    // to name the element.
    {"RefinesWithoutHashWarns",
     [](Files& f) {
         // Without the hash, bookid is read as a relative path to a file beside the package, not
         // as the id of the identifier.
         addMetadata(f, "<meta property=\"identifier-type\" refines=\"bookid\">15</meta>");
     },
     "metadata-refines-unlisted"},
    {"RegionBasedNavigationItem",
     [](Files& f) {
         // Reuses the navigation document as content for the second item, so that the file exists
         // and the data-nav property is the new thing under test.
         f["regions.xhtml"] = f["nav.xhtml"];
         edit(f, "package.opf", "</manifest>",
              "<item id=\"regions\" href=\"regions.xhtml\" media-type=\"application/xhtml+xml\" "
              "properties=\"data-nav\"/>\n</manifest>");
     },
     ""},
    {"LinkIntoManifestItem",
     [](Files& f) {
         // A record may point into a local file that is also a manifest item, fragment included,
         // unlike the remote record listed in the manifest that is refused above.
         addMetadata(f, "<link rel=\"record\" href=\"text/chapter1.xhtml#start\" "
                        "media-type=\"application/xhtml+xml\"/>");
     },
     ""},
};

class PackageDetailAccepted : public ::testing::TestWithParam<Accepted> {};
TEST_P(PackageDetailAccepted, Compiles) {
    expectAccepted(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Valid, PackageDetailAccepted, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
