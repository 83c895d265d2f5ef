// Package document details of EPUB 3 books: metadata properties and their
// vocabularies, refinements, linked records.
#include "epub3_cases.h"

#include <gtest/gtest.h>

using namespace pagrin_test;

namespace {

void addMetadata(Files& f, const std::string& element) {
    edit(f, "package.opf", "</metadata>", element + "\n</metadata>");
}

const Refused kRefused[] = {
    {"RefinesNamesNoElement",
     [](Files& f) { addMetadata(f, "<meta property=\"file-as\" refines=\"#author\">X</meta>"); },
     "[ERROR_METADATA]", "package.opf(8)"},
    {"RefinesWithoutHash",
     [](Files& f) {
         addMetadata(f, "<meta property=\"title-type\" refines=\"bookid\">main</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)"},
    {"RefinesFileOutsideManifest",
     [](Files& f) {
         addMetadata(f, "<meta property=\"dcterms:description\" "
                        "refines=\"text/chapter2.xhtml#start\">X</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)"},
    {"RefinesMissingIdOfChapter",
     [](Files& f) {
         addMetadata(f, "<meta property=\"dcterms:description\" "
                        "refines=\"text/chapter1.xhtml#nowhere\">X</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)"},
    {"RefinesRemoteAddress",
     [](Files& f) {
         addMetadata(f, "<meta property=\"dcterms:description\" "
                        "refines=\"https://example.org/book#start\">X</meta>");
     },
     "[ERROR_METADATA]", "package.opf(8)"},
    {"PropertyOutsideVocabulary",
     [](Files& f) { addMetadata(f, "<meta property=\"colour\">blue</meta>"); }, "[ERROR_METADATA]",
     "package.opf(8)"},
    {"PropertyThatMustRefineStandsAlone",
     [](Files& f) { addMetadata(f, "<meta property=\"file-as\">Book, Test</meta>"); },
     "[ERROR_METADATA]", "package.opf(8)"},
    {"MetaWithoutValue",
     [](Files& f) { addMetadata(f, "<meta property=\"dcterms:publisher\"> </meta>"); },
     "[ERROR_METADATA]", "package.opf(8)"},
    {"ModifiedDateMalformed",
     [](Files& f) { edit(f, "package.opf", "2024-01-01T00:00:00Z", "2024-01-01"); },
     "[ERROR_METADATA]", "package.opf(7)"},
    {"LinkedRecordMissing",
     [](Files& f) {
         addMetadata(f,
                     "<link rel=\"record\" href=\"record.xml\" media-type=\"application/xml\"/>");
     },
     "[ERROR_MISSING_FILE]", "package.opf(8)"},
    {"LocalLinkWithoutMediaType",
     [](Files& f) {
         f["record.xml"] = "<record/>\n";
         addMetadata(f, "<link rel=\"record\" href=\"record.xml\"/>");
     },
     "[ERROR_METADATA]", "package.opf(8)"},
    {"LinkRelOutsideVocabulary",
     [](Files& f) { addMetadata(f, "<link rel=\"homepage\" href=\"https://example.org/\"/>"); },
     "[ERROR_METADATA]", "package.opf(8)"},
    {"UndeclaredPrefix", [](Files& f) { addMetadata(f, "<meta property=\"foo:bar\">baz</meta>"); },
     "[ERROR_METADATA]", "package.opf(8)"},
    {"LanguageNotATag",
     [](Files& f) {
         edit(f, "package.opf", "<dc:language>en</dc:language>",
              "<dc:language>en_GB</dc:language>");
     },
     "[ERROR_METADATA]", "package.opf(5)"},
    {"PackageDirectionUnknown",
     [](Files& f) { edit(f, "package.opf", "version=\"3.0\"", "version=\"3.0\" dir=\"left\""); },
     "[ERROR_PACKAGE_XML]", "package.opf(2)"},
    {"DublinCoreRefining",
     [](Files& f) { addMetadata(f, "<dc:creator refines=\"#bookid\">A. Writer</dc:creator>"); },
     "[ERROR_METADATA]", "package.opf(8)"},
    {"SecondPublicationDate",
     [](Files& f) {
         addMetadata(f, "<dc:date>2020-01-01</dc:date>\n<dc:date>2021-01-01</dc:date>");
     },
     "[ERROR_METADATA]", "package.opf(9)"},
    {"AlternateLinkWithAnotherRel",
     [](Files& f) {
         addMetadata(f, "<link rel=\"alternate voicing\" href=\"https://example.org/r\" "
                        "media-type=\"audio/mpeg\"/>");
     },
     "[ERROR_METADATA]", "package.opf(8)"},
    {"RemoteRecordWithoutMediaType",
     [](Files& f) { addMetadata(f, "<link rel=\"record\" href=\"https://example.org/r.xml\"/>"); },
     "[ERROR_METADATA]", "package.opf(8)"},
    {"LinkLanguageNotATag",
     [](Files& f) {
         addMetadata(f,
                     "<link rel=\"alternate\" href=\"https://example.org/\" hreflang=\"en_GB\"/>");
     },
     "[ERROR_METADATA]", "package.opf(8)"},
    {"LinkedRecordAlsoRemoteManifestItem",
     [](Files& f) {
         addMetadata(f, "<link rel=\"record\" href=\"https://example.org/r.xml\" "
                        "media-type=\"application/xml\"/>");
         edit(f, "package.opf", "</manifest>",
              "<item id=\"r\" href=\"https://example.org/r.xml\" "
              "media-type=\"application/xml\"/>\n</manifest>");
     },
     "[ERROR_RESOURCE]", "package.opf(8)"},
    {"SpineLinearNeitherYesNorNo",
     [](Files& f) {
         edit(f, "package.opf", "<itemref idref=\"chapter1\"/>",
              "<itemref idref=\"chapter1\" linear=\"maybe\"/>");
     },
     "[ERROR_SPINE]", "package.opf(16)"},
};

class PackageDetailFault : public ::testing::TestWithParam<Refused> {};
TEST_P(PackageDetailFault, IsRefusedWithItsStatusAndNoBook) {
    expectRefused(GetParam());
}
INSTANTIATE_TEST_SUITE_P(OneFaultEach, PackageDetailFault, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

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
     "refine its manifest item"},
    {"DateWithoutDayWarnsNothing", [](Files& f) { addMetadata(f, "<dc:date>2020-05</dc:date>"); },
     ""},
    {"DateInOtherFormWarns", [](Files& f) { addMetadata(f, "<dc:date>May 2020</dc:date>"); },
     "is not a date"},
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
