// Fixed layout in EPUB 3 books: rendition properties in the package and on
// spine items, and the size each fixed-layout page declares.
#include "epub3_cases.h"

#include <gtest/gtest.h>

using namespace pagrin_test;

namespace {

void itemref(Files& f, const std::string& properties) {
    edit(f, "package.opf", "<itemref idref=\"chapter1\"/>",
         "<itemref idref=\"chapter1\" properties=\"" + properties + "\"/>");
}

void bookWide(Files& f, const std::string& meta) {
    edit(f, "package.opf", "</metadata>", meta + "\n</metadata>");
}

void fixedPage(Files& f, const std::string& viewport) {
    bookWide(f, "<meta property=\"rendition:layout\">pre-paginated</meta>");
    if (!viewport.empty()) {
        edit(f, "text/chapter1.xhtml", "<title>", viewport + "<title>");
    }
}

void svgPage(Files& f, const std::string& svgAttributes) {
    bookWide(f, "<meta property=\"rendition:layout\">pre-paginated</meta>");
    // The chapter has no viewport, so it is taken out of the fixed layout. Otherwise it would be a
    // second fault beside whatever the SVG page is meant to show.
    itemref(f, "rendition:layout-reflowable");
    f["cover.svg"] = "<svg xmlns=\"http://www.w3.org/2000/svg\" " + svgAttributes +
                     "><title>Cover</title><rect width=\"10\" height=\"10\"/></svg>\n";
    edit(f, "package.opf", "</manifest>",
         "<item id=\"cover\" href=\"cover.svg\" media-type=\"image/svg+xml\"/>\n</manifest>");
    // The cover becomes a spine item of its own and takes the book-wide fixed layout, which is
    // what makes its missing viewBox matter.
    edit(f, "package.opf", "<spine>", "<spine>\n<itemref idref=\"cover\"/>");
}

const Refused kRefused[] = {
    {"FixedPageWithoutViewport", [](Files& f) { fixedPage(f, ""); }, "[ERROR_LAYOUT]",
     "text/chapter1.xhtml(4)", "layout-viewport"},
    {"ViewportWithoutHeight",
     [](Files& f) { fixedPage(f, "<meta name=\"viewport\" content=\"width=600\"/>"); },
     "[ERROR_LAYOUT]", "text/chapter1.xhtml(5)", "layout-viewport"},
    {"ViewportHeightEmpty",
     [](Files& f) { fixedPage(f, "<meta name=\"viewport\" content=\"width=600,height\"/>"); },
     "[ERROR_LAYOUT]", "text/chapter1.xhtml(5)", "layout-viewport"},
    {"ViewportWidthTwice",
     [](Files& f) {
         // Both widths are well formed, 600 and 700, so the repetition is the fault here.
         fixedPage(f, "<meta name=\"viewport\" content=\"width=600, height=800, width=700\"/>");
     },
     "[ERROR_LAYOUT]", "text/chapter1.xhtml(5)", "layout-viewport"},
    {"ViewportWidthWithUnit",
     [](Files& f) {
         fixedPage(f, "<meta name=\"viewport\" content=\"width=600px, height=800\"/>");
     },
     "[ERROR_LAYOUT]", "text/chapter1.xhtml(5)", "layout-viewport"},
    {"ViewportWidthNotANumber",
     [](Files& f) { fixedPage(f, "<meta name=\"viewport\" content=\"width=wide, height=800\"/>"); },
     "[ERROR_LAYOUT]", "text/chapter1.xhtml(5)", "layout-viewport"},
    {"FixedByItemrefWithoutViewport",
     [](Files& f) { itemref(f, "rendition:layout-pre-paginated"); }, "[ERROR_LAYOUT]",
     "text/chapter1.xhtml(4)", "layout-viewport"},
    {"FixedSvgWithoutViewBox", [](Files& f) { svgPage(f, "width=\"100%\" height=\"100%\""); },
     "[ERROR_LAYOUT]", "cover.svg(1)", "layout-svg-viewbox"},
    {"LayoutValueUnknown",
     [](Files& f) { bookWide(f, "<meta property=\"rendition:layout\">fixed</meta>"); },
     "[ERROR_LAYOUT]", "package.opf(8)", "layout-property"},
    {"LayoutRefiningAnItem",
     [](Files& f) {
         // The blame is on the refines attribute and not on the value, hence layout-global where
         // an unknown value gives layout-property.
         bookWide(f, "<meta property=\"rendition:flow\" refines=\"#bookid\">paginated</meta>");
     },
     "[ERROR_LAYOUT]", "package.opf(8)", "layout-global"},
    {"ItemrefPropertiesContradict",
     [](Files& f) { itemref(f, "rendition:spread-none rendition:spread-both"); }, "[ERROR_LAYOUT]",
     "package.opf(16)", "layout-itemref"},
    {"ItemrefPropertyUnknown", [](Files& f) { itemref(f, "page-spread-middle"); }, "[ERROR_LAYOUT]",
     "package.opf(16)", "layout-itemref"},
};

class LayoutFault : public ::testing::TestWithParam<Refused> {};
TEST_P(LayoutFault, IsRefusedWithItsStatusAndNoBook) {
    expectRefused(GetParam());
}
// The row's name becomes the last part of the test's name, so names must be unique within the
// table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(OneFaultEach, LayoutFault, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

const Accepted kAccepted[] = {
    {"ViewportFractions",
     [](Files& f) {
         fixedPage(f, "<meta name=\"viewport\" content=\"width=600.5, height=1200\"/>");
     },
     ""},
    {"ViewportDeviceKeywords",
     [](Files& f) {
         fixedPage(f,
                   "<meta name=\"viewport\" content=\"width=device-width;height=device-height\"/>");
     },
     ""},
    {"ReflowablePageInFixedBookNeedsNoViewport",
     [](Files& f) {
         // This is the same book as the refused FixedPageWithoutViewport; the itemref override on
         // the next line is all that makes it compile.
         fixedPage(f, "");
         itemref(f, "rendition:layout-reflowable page-spread-left");
     },
     ""},
    {"FixedSvgWithViewBox", [](Files& f) { svgPage(f, "viewBox=\"0 0 10 10\""); }, ""},
    {"DeprecatedSpreadPortraitWarns",
     [](Files& f) { bookWide(f, "<meta property=\"rendition:spread\">portrait</meta>"); },
     "layout-deprecated"},
};

class LayoutAccepted : public ::testing::TestWithParam<Accepted> {};
TEST_P(LayoutAccepted, Compiles) {
    expectAccepted(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Valid, LayoutAccepted, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
