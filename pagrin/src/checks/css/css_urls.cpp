/*
 * Reports what is wrong with a url() in a style sheet, with one function each for empty, remote
 * and local URLs. None of them works out which case applies, so the caller has to sort the URL
 * first and resolve it to a target or a Ref. A URL leads to at most one problem per call, and a
 * good one adds nothing.
 */
#include "checks/css/css_urls.h"

#include "base/registry.h"

namespace pagrin {

void checkCssUrlEmpty(const std::string& file, long line, bool fontSource, Report& report) {
    // It names the style sheet itself: surely not meant. A picture that
    // fails to load is harmless, a font source is not.
    if (fontSource) {
        report.add(rules::CssFontFaceUrlEmpty, file, line,
                   "@font-face src url() is empty: it names no font");
    } else {
        report.add(rules::CssUrlEmpty, file, line, "url() is empty");
    }
}

void checkCssRemoteUrl(const std::string& file, long line, const std::string& shownUrl, long target,
                       Report& report) {
    // A negative target means that no manifest item was found; 0 is a valid index.
    if (target < 0) {
        report.add(rules::CssRemoteUndeclared, file, line,
                   "\"" + shownUrl + "\" is not declared in the manifest");
    }
}

void checkCssLocalUrl(const Package& pkg, const std::string& file, long line,
                      const std::string& shownUrl, const Ref& local, Report& report) {
    // Such a reference is reported for leaving the folder and is not looked up in the manifest
    // too, so it gets one problem, not two.
    if (local.kind == RefKind::Absolute || local.kind == RefKind::Escapes) {
        report.add(rules::CssUrlOutside, file, line,
                   "url(\"" + shownUrl + "\") leads outside the package folder");
    } else if (local.kind == RefKind::Local && !pkg.byPath.count(local.path)) {
        report.add(rules::CssUrlNotInManifest, file, line,
                   "url(\"" + shownUrl + "\"): \"" + local.path +
                       "\" is not in the manifest, so it would be missing from the book");
    }
}

} // namespace pagrin
