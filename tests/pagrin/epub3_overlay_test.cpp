// Media overlays of EPUB 3 books: the SMIL structure, the narrated text and
// its order, the audio, durations and the classes for narrated text.
#include "epub3_cases.h"

#include <gtest/gtest.h>

using namespace pagrin_test;

namespace {

// The clip lasts 2.5 seconds, the same as both durations that narrate declares; change one and the
// others must follow. The audio path goes up a folder because it is read relative to the overlay
// in text/.
const char* kPar = "<par id=\"p1\"><text src=\"chapter1.xhtml#start\"/><audio "
                   "src=\"../audio/ch1.mp3\" clipBegin=\"0:00:00\" clipEnd=\"0:00:02.5\"/></par>";

// Narrates chapter 1: the SMIL's body is `pars`, one per line from line 3.
// Package lines: the two durations are 8-9, nav 12, chapter1 13, overlay 16.
void narrate(Files& f, const std::string& pars = kPar) {
    f["text/chapter1.smil"] = "<smil xmlns=\"http://www.w3.org/ns/SMIL\" "
                              "xmlns:epub=\"http://www.idpf.org/2007/ops\" version=\"3.0\">\n"
                              "<body>\n" +
                              pars + "\n</body>\n</smil>\n";
    // An MPEG audio frame header after an ID3 tag: what MP3 files start with.
    f["audio/ch1.mp3"] =
        std::string("ID3\x03\x00\x00\x00\x00\x00\x00\xff\xfb\x90\x64", 14) + std::string(400, '\0');
    // The first duration is that of the whole book, the second refines the overlay item "mo". They
    // are equal since there is one overlay.
    edit(f, "package.opf", "</metadata>",
         "<meta property=\"media:duration\">0:00:02.5</meta>\n"
         "<meta property=\"media:duration\" refines=\"#mo\">0:00:02.5</meta>\n</metadata>");
    // The link goes both ways: the overlay refers to the chapter, and the chapter's item must name
    // the overlay.
    edit(f, "package.opf", "href=\"text/chapter1.xhtml\" media-type=\"application/xhtml+xml\"",
         "href=\"text/chapter1.xhtml\" media-type=\"application/xhtml+xml\" media-overlay=\"mo\"");
    edit(f, "package.opf", "</manifest>",
         "<item id=\"mo\" href=\"text/chapter1.smil\" media-type=\"application/smil+xml\"/>\n"
         "<item id=\"audio\" href=\"audio/ch1.mp3\" media-type=\"audio/mpeg\"/>\n</manifest>");
}

// The audio has no clip times, so rows that test the text reference or the id bring no clock
// values into play.
std::string par(const std::string& id, const std::string& text) {
    return "<par id=\"" + id + "\"><text src=\"" + text +
           "\"/><audio src=\"../audio/ch1.mp3\"/></par>";
}

// The narration is fetched from the network instead of ../audio/ch1.mp3.
void narrateRemote(Files& f) {
    // Replaces the default par, so the overlay no longer mentions the local file.
    narrate(f, "<par id=\"p1\"><text src=\"chapter1.xhtml#start\"/><audio "
               "src=\"https://example.org/ch1.mp3\"/></par>");
    // The manifest must list the very address the overlay uses, otherwise the audio would count as
    // unlisted. The remote-resources property is left to the callers.
    edit(f, "package.opf", "href=\"audio/ch1.mp3\"", "href=\"https://example.org/ch1.mp3\"");
}

const Refused kRefused[] = {
    {"RemoteAudioWithoutRemoteResources", narrateRemote, "[ERROR_PROPERTY]", "package.opf(16)",
     "property-missing"},
    {"RemoteAudioNotInManifest",
     [](Files& f) {
         narrateRemote(f);
         // The overlay now asks for x.mp3 while the manifest still lists ch1.mp3.
         edit(f, "text/chapter1.smil", "https://example.org/ch1.mp3", "https://example.org/x.mp3");
         // Declares the remote resource, as the missing property would otherwise be a fault of its
         // own, the one in the row above.
         edit(f, "package.opf", "media-type=\"application/smil+xml\"",
              "media-type=\"application/smil+xml\" properties=\"remote-resources\"");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-audio"},
    {"AudioNotACoreType",
     [](Files& f) {
         narrate(f);
         // The file's bytes stay those of an MP3; the declared type is what the row changes.
         edit(f, "package.opf", "media-type=\"audio/mpeg\"", "media-type=\"audio/x-m4a\"");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-audio"},
    {"AudioInOggOfUnsaidCodec",
     [](Files& f) {
         narrate(f);
         // Ogg without a codecs parameter is refused; the accepted NarrationInOggOpus row adds
         // "codecs=opus".
         edit(f, "package.opf", "media-type=\"audio/mpeg\"", "media-type=\"audio/ogg\"");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-audio"},
    {"TextToMissingId", [](Files& f) { narrate(f, par("p1", "chapter1.xhtml#nowhere")); },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-text"},
    {"ClipEndBeforeBegin",
     [](Files& f) {
         // The clip would run from 3 seconds back to 2. The two values are well formed in
         // themselves.
         narrate(f, "<par id=\"p1\"><text src=\"chapter1.xhtml#start\"/><audio "
                    "src=\"../audio/ch1.mp3\" clipBegin=\"3s\" clipEnd=\"2s\"/></par>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-clip"},
    // A broken overlay stops the book as a broken page does, as XML.
    {"OverlayNotWellFormed", [](Files& f) { narrate(f, "<par id=\"p1\">\n<seq>"); },
     "[ERROR_CONTENT_XML]", "text/chapter1.smil(5)", "xml-not-well-formed"},
    {"ParWithoutText",
     [](Files& f) { narrate(f, "<par id=\"p1\"><audio src=\"../audio/ch1.mp3\"/></par>"); },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-structure"},
    {"AudioWithFragment",
     [](Files& f) {
         // The clip times are in order, so the "#t=1" on the audio's address is what is refused.
         narrate(f, "<par id=\"p1\"><text src=\"chapter1.xhtml#start\"/><audio "
                    "src=\"../audio/ch1.mp3#t=1\" clipBegin=\"0s\" clipEnd=\"2s\"/></par>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-audio"},
    // The head holds its metadata inside one <metadata>, nowhere else.
    {"HeadWithBareMeta",
     [](Files& f) {
         narrate(f);
         edit(f, "text/chapter1.smil", "<body>",
              "<head><meta name=\"foo\" content=\"bar\"/></head>\n<body>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(2)", "overlay-root"},
    {"HeadWithTwoMetadata",
     [](Files& f) {
         narrate(f);
         // Each <metadata> would be allowed alone, as an accepted row below shows with an empty
         // one; here there are two.
         edit(f, "text/chapter1.smil", "<body>", "<head><metadata/><metadata/></head>\n<body>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(2)", "overlay-root"},
    {"WrongSmilVersion",
     [](Files& f) {
         narrate(f);
         edit(f, "text/chapter1.smil", "version=\"3.0\"", "version=\"2.0\"");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(1)", "overlay-root"},
    {"NarratedDocumentNotPointingBack",
     [](Files& f) {
         narrate(f);
         // The leading blank is removed with the attribute. The blame falls on the text reference
         // in the overlay, not on the package line that lacks the attribute.
         edit(f, "package.opf", " media-overlay=\"mo\"", "");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-text-item"},
    {"OverlayNarratesNoneOfTheDocument",
     [](Files& f) {
         narrate(f);
         edit(f, "package.opf", "properties=\"nav\"", "properties=\"nav\" media-overlay=\"mo\"");
     },
     "[ERROR_MEDIA_OVERLAY]", "package.opf(12)", "overlay-narrates-none"},
    {"TextAgainstReadingOrder",
     [](Files& f) {
         // Gives the paragraph an id to narrate, since it has none.
         edit(f, "text/chapter1.xhtml", "<p>It was", "<p id=\"night\">It was");
         narrate(f, par("p1", "chapter1.xhtml#night") + "\n" + par("p2", "chapter1.xhtml#start"));
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(4)", "overlay-order"},
    {"OverlayDurationMissing",
     [](Files& f) {
         narrate(f);
         edit(f, "package.opf",
              "<meta property=\"media:duration\" refines=\"#mo\">0:00:02.5</meta>\n", "");
     },
     "[ERROR_MEDIA_OVERLAY]", "package.opf(15)", "overlay-duration"},
    {"DurationNotAClockValue",
     [](Files& f) {
         narrate(f);
         edit(f, "package.opf", ">0:00:02.5</meta>\n<meta", ">two seconds</meta>\n<meta");
     },
     "[ERROR_MEDIA_OVERLAY]", "package.opf(8)", "overlay-duration"},
    {"DurationRefiningAChapter",
     [](Files& f) {
         narrate(f);
         edit(f, "package.opf", "</metadata>",
              "<meta property=\"media:duration\" refines=\"#chapter1\">0:00:01</meta>\n"
              "</metadata>");
     },
     "[ERROR_MEDIA_OVERLAY]", "package.opf(14)", "overlay-duration"},
    {"ActiveClassWithoutStyles",
     [](Files& f) {
         narrate(f);
         // The class is declared in the package but will have no style sheet behind it after the
         // next edit.
         edit(f, "package.opf", "</metadata>",
              "<meta property=\"media:active-class\">-epub-media-overlay-active</meta>\n"
              "</metadata>");
         edit(f, "text/chapter1.xhtml",
              "<link rel=\"stylesheet\" type=\"text/css\" href=\"../css/style.css\"/>\n", "");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.xhtml(3)", "overlay-active-class"},
};

// A reference to a file the manifest does not list is refused in every
// context of an overlay: one row each of the reference table
// (load/documents.cpp), judged under the overlay's status.
const Refused kEveryOverlayReference[] = {
    {"TextSrc", [](Files& f) { narrate(f, par("p1", "none.xhtml#start")); },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-text"},
    {"AudioSrc",
     [](Files& f) {
         // The text reference is good; none.mp3 is neither written nor listed.
         narrate(f, "<par id=\"p1\"><text src=\"chapter1.xhtml#start\"/><audio "
                    "src=\"../audio/none.mp3\"/></par>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-audio"},
    {"BodyTextref",
     [](Files& f) {
         narrate(f);
         edit(f, "text/chapter1.smil", "<body>", "<body epub:textref=\"none.xhtml\">");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(2)", "overlay-text"},
    {"SeqTextref",
     [](Files& f) {
         // The inner par is the good default one, so the fault belongs to the seq. Wrapping kPar
         // in std::string is needed because two C strings cannot be added.
         narrate(f, "<seq epub:textref=\"none.xhtml\">" + std::string(kPar) + "</seq>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-text"},
};

// The overlay's own content model (EPUB 3.3 9): what each element holds and
// where it stands answers to overlay-root (smil, head) or overlay-structure
// (the timing tree), attributes to overlay-attribute.
const Refused kOverlaySchema[] = {
    {"BodyTwice",
     [](Files& f) {
         narrate(f);
         edit(f, "text/chapter1.smil", "</smil>", "<body>" + std::string(kPar) + "</body></smil>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(5)", "overlay-root"},
    {"HeadAfterBody",
     [](Files& f) {
         narrate(f);
         // An empty head is allowed before the body, so its place is what is wrong.
         edit(f, "text/chapter1.smil", "</smil>", "<head/></smil>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(5)", "overlay-root"},
    {"SmilWithoutBody",
     [](Files& f) {
         narrate(f);
         edit(f, "text/chapter1.smil", "<body>\n" + std::string(kPar) + "\n</body>", "<head/>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(1)", "overlay-root"},
    {"EmptyBody", [](Files& f) { narrate(f, ""); }, "[ERROR_MEDIA_OVERLAY]",
     "text/chapter1.smil(2)", "overlay-structure"},
    {"EmptySeq", [](Files& f) { narrate(f, "<seq epub:textref=\"chapter1.xhtml\"></seq>"); },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-structure"},
    {"TextOutsidePar",
     [](Files& f) { narrate(f, std::string(kPar) + "\n<text src=\"chapter1.xhtml#start\"/>"); },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(4)", "overlay-structure"},
    {"ParInsidePar",
     [](Files& f) {
         narrate(f, "<par id=\"p0\"><text src=\"chapter1.xhtml#start\"/>\n" + std::string(kPar) +
                        "</par>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(4)", "overlay-structure"},
    {"TwoAudiosInPar",
     [](Files& f) {
         // Both name the same listed file, so their number is the fault.
         narrate(f, "<par id=\"p1\"><text src=\"chapter1.xhtml#start\"/><audio "
                    "src=\"../audio/ch1.mp3\"/><audio src=\"../audio/ch1.mp3\"/></par>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-structure"},
    {"UnknownSmilElementInSeq",
     [](Files& f) {
         // <excl> is a timing element of SMIL itself, but not one of those an EPUB overlay may
         // use.
         narrate(f, "<seq epub:textref=\"chapter1.xhtml\">" + std::string(kPar) + "<excl/></seq>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-structure"},
    {"ForeignElementInPar",
     [](Files& f) {
         narrate(f, "<par id=\"p1\"><text src=\"chapter1.xhtml#start\"/><x:note "
                    "xmlns:x=\"http://example.org/x\"/></par>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-structure"},
    {"TextInBody", [](Files& f) { narrate(f, std::string(kPar) + "\nsome words"); },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(5)", "overlay-structure"},
    {"SeqWithoutTextref",
     [](Files& f) { narrate(f, "<seq id=\"s1\">" + std::string(kPar) + "</seq>"); },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-attribute"},
    {"UnknownAttributeOnPar",
     [](Files& f) {
         // The audio is left out, which a par allows, so the dur attribute is what remains to
         // refuse.
         narrate(f, "<par id=\"p1\" dur=\"2s\"><text src=\"chapter1.xhtml#start\"/></par>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-attribute"},
    {"UnknownAttributeOnSmil",
     [](Files& f) {
         narrate(f);
         edit(f, "text/chapter1.smil", "version=\"3.0\"", "version=\"3.0\" profile=\"x\"");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(1)", "overlay-attribute"},
    {"UnknownEpubAttributeOnAudio",
     [](Files& f) {
         // The epub prefix is bound on the root by narrate, so this is an unknown name in a known
         // namespace and not an XML error.
         narrate(f, "<par id=\"p1\"><text src=\"chapter1.xhtml#start\"/><audio "
                    "src=\"../audio/ch1.mp3\" epub:volume=\"1\"/></par>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-attribute"},
    {"ParIdNotAnXmlName", [](Files& f) { narrate(f, par("1p", "chapter1.xhtml#start")); },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-attribute"},
    {"TextIdNotAnXmlName",
     [](Files& f) {
         // The colon spoils the id: "t1" is accepted in NestedSequencesWithTypes.
         narrate(f, "<par id=\"p1\"><text id=\"t:1\" src=\"chapter1.xhtml#start\"/></par>");
     },
     "[ERROR_MEDIA_OVERLAY]", "text/chapter1.smil(3)", "overlay-attribute"},
};

// One suite serves three tables, so a fault in any of them is checked the same way; new tables
// need only another instantiation.
class OverlayFault : public ::testing::TestWithParam<Refused> {};
TEST_P(OverlayFault, IsRefusedWithItsStatusAndNoBook) {
    expectRefused(GetParam());
}
INSTANTIATE_TEST_SUITE_P(OneFaultEach, OverlayFault, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });
// The instantiation name comes first in the full test name, as in ContentModel/OverlayFault, so
// row names need to be unique within their own table alone.
INSTANTIATE_TEST_SUITE_P(ContentModel, OverlayFault, ::testing::ValuesIn(kOverlaySchema),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(EveryReferenceContext, OverlayFault,
                         ::testing::ValuesIn(kEveryOverlayReference),
                         [](const auto& info) { return std::string(info.param.name); });

// The last two rows expect a warning and name its rule; in both the book is still made.
const Accepted kAccepted[] = {
    {"NarratedChapter", [](Files& f) { narrate(f); }, ""},
    {"HeadWithMetadataOfAnyVocabulary",
     [](Files& f) {
         narrate(f);
         // An element from another namespace is accepted inside <metadata>, while one inside a par
         // is refused.
         edit(f, "text/chapter1.smil", "<body>",
              "<head><metadata><dc:title xmlns:dc=\"http://purl.org/dc/elements/1.1/\">T"
              "</dc:title></metadata></head>\n<body>");
     },
     ""},
    {"RemoteNarrationDeclared",
     [](Files& f) {
         narrateRemote(f);
         // The single difference from the refused RemoteAudioWithoutRemoteResources row: the
         // overlay's item declares what it fetches.
         edit(f, "package.opf", "media-type=\"application/smil+xml\"",
              "media-type=\"application/smil+xml\" properties=\"remote-resources\"");
     },
     ""},
    {"NarrationInOggOpus",
     [](Files& f) {
         narrate(f);
         edit(f, "package.opf", "media-type=\"audio/mpeg\"",
              "media-type=\"audio/ogg; codecs=opus\"");
     },
     ""},
    {"StyledActiveClass",
     [](Files& f) {
         narrate(f);
         edit(f, "package.opf", "</metadata>",
              "<meta property=\"media:active-class\">-epub-media-overlay-active</meta>\n"
              "</metadata>");
     },
     ""},
    {"WholeDocumentWithoutFragment",
     [](Files& f) {
         // Neither the seq nor the text has a fragment, so the whole chapter is the target of
         // both.
         narrate(f,
                 "<seq epub:textref=\"chapter1.xhtml\">" + par("p1", "chapter1.xhtml") + "</seq>");
     },
     ""},
    // Beyond what a double holds: still a clock value, and no failure of the run.
    {"HugeClockValue",
     [](Files& f) {
         // A double reaches to about 1.8e308, which is 309 digits; 400 nines go past that.
         narrate(f, "<par id=\"p1\"><text src=\"chapter1.xhtml#start\"/><audio "
                    "src=\"../audio/ch1.mp3\" clipBegin=\"0s\" clipEnd=\"" +
                        std::string(400, '9') + "s\"/></par>");
     },
     ""},
    // Nested sequences with their semantics, audio before text, ids and prefixes.
    {"NestedSequencesWithTypes",
     [](Files& f) {
         // The types use the prefix "z3998", which is not declared yet; the last edit of this row
         // adds it on the root.
         narrate(f, "<seq id=\"s1\" epub:type=\"chapter\" epub:textref=\"chapter1.xhtml\">"
                    "<seq epub:textref=\"chapter1.xhtml#start\" epub:type=\"z3998:verse\">"
                    "<par id=\"p1\" epub:type=\"z3998:line\"><audio src=\"../audio/ch1.mp3\" "
                    "clipEnd=\"2.5s\"/><text id=\"t1\" src=\"chapter1.xhtml#start\"/></par>"
                    "</seq></seq>");
         edit(f, "text/chapter1.smil", "<body>",
              "<head><metadata/></head>\n<body id=\"b\" epub:type=\"bodymatter\" "
              "epub:textref=\"chapter1.xhtml\">");
         // Must be on <smil> to cover the values in the pars below. Both edits come after narrate,
         // which writes the overlay anew.
         edit(f, "text/chapter1.smil", "version=\"3.0\"",
              "version=\"3.0\" id=\"overlay\" epub:prefix=\"z3998: "
              "http://www.daisy.org/z3998/2012/vocab/structure/#\"");
     },
     ""},
    // Clock values of SMIL 3.0 as EPUB 3.3 9 takes them: full, partial and timecount.
    {"EveryClockForm",
     [](Files& f) {
         std::string pars;
         // In seconds the pairs are 0 to 0.25, 0.25 to 1, 1 to 1.5, 1.5 to 3, 3.6 to 3.7 and 3.6
         // to 360000. Each end must stay after its begin, across the different units, or
         // overlay-clip would refuse the book.
         const char* clips[][2] = {
             {"0:00:00", "0:00:00.250"}, {"00:00.250", "00:01"}, {"1", "1.5s"},
             {"1500ms", "0.05min"},      {"0.001h", "3.7s"},     {"3.6", "100:00:00"}};
         int n = 0;
         for (const auto& clip : clips) {
             // Counting up before use gives the ids c1 to c6, so no two pars share one.
             pars += std::string("<par id=\"c") + std::to_string(++n) +
                     "\"><text src=\"chapter1.xhtml#start\"/><audio src=\"../audio/ch1.mp3\" "
                     "clipBegin=\"" +
                     clip[0] + "\" clipEnd=\"" + clip[1] + "\"/></par>\n";
         }
         narrate(f, pars);
     },
     ""},
    {"TotalDurationNotTheSum",
     [](Files& f) {
         narrate(f);
         // The book's total becomes 9 seconds while its one overlay still says 2.5. The search
         // text has no refines attribute, so it cannot match the overlay's own duration.
         edit(f, "package.opf", "<meta property=\"media:duration\">0:00:02.5</meta>",
              "<meta property=\"media:duration\">0:00:09</meta>");
     },
     "overlay-duration-sum"},
    {"SchemeFragmentWarns",
     [](Files& f) { narrate(f, par("p1", "chapter1.xhtml#xpointer(id('start'))")); },
     "overlay-fragment-form"},
};

class OverlayAccepted : public ::testing::TestWithParam<Accepted> {};
TEST_P(OverlayAccepted, Compiles) {
    expectAccepted(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Valid, OverlayAccepted, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
