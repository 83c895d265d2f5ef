// Package document details of EPUB 3 books: metadata properties and their
// vocabularies, refinements, linked records.
#include "epub3_cases.h"

#include <gtest/gtest.h>

using namespace pagrin_test;

namespace {

void addMetadata(Files& f, const std::string& element) {
    edit(f, "package.opf", "</metadata>", element + "\n</metadata>");
}

void linkRecordTo(Files& f, const std::string& href) {
    addMetadata(f, "<link rel=\"record\" href=\"" + href + "\" media-type=\"application/xml\"/>");
}

// A guide on line 18, after the spine.
void guideTo(Files& f, const std::string& href) {
    edit(f, "package.opf", "</spine>",
         "</spine>\n<guide><reference type=\"text\" title=\"T\" href=\"" + href + "\"/></guide>");
}

const Refused kRefused[] = {
    {"RefinesNamesNoElement",
     [](Files& f) { addMetadata(f, "<meta property=\"file-as\" refines=\"#author\">X</meta>"); },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines"},
    {"RefinesWithoutHash",
     [](Files& f) {
         addMetadata(f, "<meta property=\"title-type\" refines=\"bookid\">main</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines"},
    {"RefinesFileOutsideManifest",
     [](Files& f) {
         addMetadata(f, "<meta property=\"dcterms:description\" "
                        "refines=\"text/chapter2.xhtml#start\">X</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines"},
    {"RefinesMissingIdOfChapter",
     [](Files& f) {
         addMetadata(f, "<meta property=\"dcterms:description\" "
                        "refines=\"text/chapter1.xhtml#nowhere\">X</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines"},
    {"RefinesRemoteAddress",
     [](Files& f) {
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
         addMetadata(f,
                     "<link rel=\"record\" href=\"record.xml\" media-type=\"application/xml\"/>");
     },
     "[ERROR_MISSING_FILE]", "package.opf(8)", "missing-file"},
    {"LocalLinkWithoutMediaType",
     [](Files& f) {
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
         addMetadata(f, "<link rel=\"alternate voicing\" href=\"https://example.org/r\" "
                        "media-type=\"audio/mpeg\"/>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-link"},
    {"RemoteRecordWithoutMediaType",
     [](Files& f) { addMetadata(f, "<link rel=\"record\" href=\"https://example.org/r.xml\"/>"); },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-link-media-type"},
    {"LinkLanguageNotATag",
     [](Files& f) {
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
         edit(f, "package.opf", "<itemref idref=\"chapter1\"/>",
              "<itemref idref=\"chapter1\" linear=\"no\"/><x:itemref xmlns:x=\"urn:x\" "
              "idref=\"nav\"/>");
     },
     "[ERROR_SPINE]", "package.opf(15)", "spine-linear"},
};

// A URL of the package document that names no file of the manifest, or a
// file outside the package folder, is refused in every context of the
// package's reference table (load/package_refs.cpp): a row that went missing
// from the table fails here.
const Refused kEveryPackageReferenceContext[] = {
    {"ItemMissing",
     [](Files& f) {
         edit(f, "package.opf", "</manifest>",
              "<item id=\"x\" href=\"images/none.png\" media-type=\"image/png\"/>\n</manifest>");
     },
     "[ERROR_MISSING_FILE]", "package.opf(14)", "missing-file"},
    {"ItemOutside",
     [](Files& f) {
         edit(f, "package.opf", "</manifest>",
              "<item id=\"x\" href=\"../none.png\" media-type=\"image/png\"/>\n</manifest>");
     },
     "[ERROR_UNSAFE_PATH]", "package.opf(14)", "unsafe-outside"},
    {"LinkMissing", [](Files& f) { linkRecordTo(f, "none.xml"); }, "[ERROR_MISSING_FILE]",
     "package.opf(8)", "missing-file"},
    {"LinkOutside", [](Files& f) { linkRecordTo(f, "../record.xml"); }, "[ERROR_METADATA]",
     "package.opf(8)", "metadata-link"},
    {"RefinesOfMetaMissing",
     [](Files& f) {
         addMetadata(f, "<meta property=\"dcterms:description\" "
                        "refines=\"text/none.xhtml#start\">X</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines"},
    {"RefinesOfMetaOutside",
     [](Files& f) {
         addMetadata(f, "<meta property=\"dcterms:description\" "
                        "refines=\"../chapter1.xhtml#start\">X</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines"},
    {"RefinesOfLinkMissing",
     [](Files& f) {
         addMetadata(f, "<link rel=\"record\" href=\"https://example.org/r.xml\" "
                        "media-type=\"application/xml\" refines=\"#nowhere\"/>");
     },
     "[ERROR_METADATA]", "package.opf(8)", "metadata-refines"},
    {"GuideMissing", [](Files& f) { guideTo(f, "text/none.xhtml"); }, "[ERROR_REFERENCE]",
     "package.opf(18)", "ref-guide"},
    {"GuideOutside", [](Files& f) { guideTo(f, "../chapter1.xhtml"); }, "[ERROR_REFERENCE]",
     "package.opf(18)", "ref-guide"},
};

class PackageDetailFault : public ::testing::TestWithParam<Refused> {};
TEST_P(PackageDetailFault, IsRefusedWithItsStatusAndNoBook) {
    expectRefused(GetParam());
}
INSTANTIATE_TEST_SUITE_P(OneFaultEach, PackageDetailFault, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(EveryPackageReferenceContext, PackageDetailFault,
                         ::testing::ValuesIn(kEveryPackageReferenceContext),
                         [](const auto& info) { return std::string(info.param.name); });

// The rules judge the elements the book is made from: the first <spine> of
// the package (line 15), not a later one (line 18).
TEST(PackageDetail, TheSpineCheckedIsTheOneRead) {
    Sandbox box;
    Files files = minimalBook3();
    edit(files, "package.opf", "<spine>", "<spine page-progression-direction=\"sideways\">");
    edit(files, "package.opf", "</spine>\n",
         "</spine>\n<spine page-progression-direction=\"up\">\n<itemref idref=\"chapter1\"/>\n"
         "</spine>\n");
    writeBook(box.root(), files);

    RunResult r = box.compile(box.root() / "package.opf");
    EXPECT_TRUE(r.mentions("package.opf(15): error [spine-attribute]: page-progression-direction "
                           "\"sideways\""))
        << r.statusLog;
    EXPECT_FALSE(r.mentions("\"up\"")) << r.statusLog;
    EXPECT_FALSE(fs::exists(box.root() / "package.epub"));
}

// An element of another namespace in the manifest is no item: what it says
// is not taken for an item's media overlay.
TEST(PackageDetail, ForeignManifestElementIsNoItem) {
    Sandbox box;
    Files files = minimalBook3();
    edit(files, "package.opf", "</manifest>",
         "<x:item xmlns:x=\"urn:x\" id=\"chapter1\" media-overlay=\"nav\"/>\n</manifest>");
    writeBook(box.root(), files);

    RunResult r = box.compile(box.root() / "package.opf");
    EXPECT_FALSE(r.mentions("[overlay-item]")) << r.statusLog;
}

const Accepted kAccepted[] = {
    {"RefinementsAndDeclaredPrefix",
     [](Files& f) {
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
         addMetadata(f, "<meta property=\"dcterms:description\" "
                        "refines=\"text/chapter1.xhtml#start\">X</meta>\n"
                        "<meta property=\"file-as\" refines=\"package.opf#bookid\">X</meta>");
     },
     ""},
    {"RefinesWholeFileWarns",
     [](Files& f) {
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
         addMetadata(f, "<link rel=\"alternate\" href=\"https://example.org/book\"/>");
     },
     ""},
    {"LinkIntoManifestItem",
     [](Files& f) {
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
