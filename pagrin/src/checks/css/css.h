// What the scan of a style sheet found wrong in it, as problems of the CSS
// family. The scan itself runs while loading (load/css.h).
#pragma once

#include "base/report.h"
#include "model/documents.h"

#include <string>
#include <vector>

namespace pagrin {

// Reports each issue of a CSS text of `file` under the rule it breaks; `svg`
// when the text styles SVG content (an SVG element's style or <style>).
void reportCssIssues(const std::vector<CssIssue>& issues, const std::string& file, Report& report,
                     bool svg = false);

} // namespace pagrin
