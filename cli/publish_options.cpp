/*
 * Turns the arguments of the command line into a filled PublishOptions, or into one line of error
 * text. The parser walks the arguments once, letting paths and options mix in any order: an
 * argument is tried as a path, then as a flag, then as an option with a value looked up in a table
 * of setters. Each setter checks its value and stores it, and a non-empty text from it ends the
 * walk, so the first error is the one reported. The help text is a fixed string, kept apart from
 * the table and the flags.
 */
#include "cli/publish_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace {

// Succeeds only when the number uses up the whole text, so "12x" is refused, though `value` is
// then already 12. A minus sign is parsed, which leaves the range to the callers.
bool ParseWhole(const std::string& text, int& value) {
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool ParseSeconds(const std::string& text, double& value) {
    // The character filter keeps out what strtod would otherwise take: signs, exponents, hex,
    // "inf" and "nan".
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The end test refuses "1.2.3", where strtod stops at the second dot, and ".", where it
    // converts nothing. Zero is refused because in the options it means no time limit.
    return end == text.c_str() + text.size() && std::isfinite(value) && value > 0 && value <= 1e7;
}

bool ParseShard(const std::string& text, int& k, int& n) {
    // Splits at the first slash: "2/4" gives k = 2 and n = 4, while "1/2/3" fails because "2/3" is
    // no whole number.
    const auto slash = text.find('/');
    return slash != std::string::npos && ParseWhole(text.substr(0, slash), k) &&
           ParseWhole(text.substr(slash + 1), n) && n >= 1 && k >= 1 && k <= n;
}

using ValueSetter = std::function<std::string(PublishOptions&, const std::string&)>;

// Each option that takes a value, with the check of its value; the text returned is the
// error, empty when the value was taken.
const std::map<std::string, ValueSetter>& ValueOptions() {
    static const std::map<std::string, ValueSetter> options = {
        {"--tool-folder",
         [](PublishOptions& o, const std::string& v) {
             o.toolFolder = v;
             return v.empty() ? std::string("--tool-folder needs a folder") : std::string();
         }},
        {"-j",
         [](PublishOptions& o, const std::string& v) {
             // A refused number may already be in `o.jobs`; the error returned makes
             // RunPublishCommand leave before it reads the options.
             if (ParseWhole(v, o.jobs) && o.jobs >= 1 && o.jobs <= kMaxJobs)
                 return std::string();
             return "-j needs a number of compilers from 1 to " + std::to_string(kMaxJobs) +
                    ", not '" + v + "'";
         }},
        {"--timeout",
         [](PublishOptions& o, const std::string& v) {
             if (ParseSeconds(v, o.timeoutSeconds))
                 return std::string();
             return "--timeout needs a number of seconds above 0, not '" + v + "'";
         }},
        {"--shard",
         [](PublishOptions& o, const std::string& v) {
             if (ParseShard(v, o.shardIndex, o.shardCount))
                 return std::string();
             return "--shard needs K/N with 1 <= K <= N, not '" + v + "'";
         }},
        {"--json",
         [](PublishOptions& o, const std::string& v) {
             o.jsonFile = v;
             return v.empty() ? std::string("--json needs a file name") : std::string();
         }},
        {"--html",
         [](PublishOptions& o, const std::string& v) {
             o.htmlFile = v;
             return v.empty() ? std::string("--html needs a file name") : std::string();
         }},
        {"--merge-reports",
         [](PublishOptions& o, const std::string& v) {
             o.mergeReports = v;
             return v.empty() ? std::string("--merge-reports needs a file name") : std::string();
         }},
    };
    return options;
}

// Options without a value; false when `arg` is none of them.
bool TakeFlag(PublishOptions& o, const std::string& arg) {
    // Flags must match exactly, so "--dry-run=1" is not taken here and ends as an unknown option.
    // Of --subfolders and --no-subfolders the last one given wins; with neither, the field stays
    // unset and the settings decide.
    if (arg == "--subfolders")
        o.subfolders = true;
    else if (arg == "--no-subfolders")
        o.subfolders = false;
    else if (arg == "--dry-run")
        o.dryRun = true;
    else if (arg == "--changed")
        o.changed = true;
    else if (arg == "--help" || arg == "-h")
        o.help = true;
    else if (arg == "--version")
        o.version = true;
    else
        return false;
    return true;
}

} // namespace

ParsedOptions ParsePublishOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    PublishOptions& o = parsed.options;
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as paths, as does everything after "--".
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            o.paths.push_back(arg);
            continue;
        }
        // The first "--" is dropped itself; it lets a path such as "-x.opf" be named.
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (TakeFlag(o, arg))
            continue;
        // "--name=value", "--name value", "-jN" and "-j N".
        std::string name = arg;
        std::optional<std::string> value;
        // Only the first "=" splits, so "--json=a=b.json" names the file "a=b.json". "-j=4" goes
        // to the branch below instead, where its value "=4" is refused as no number.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        } else if (arg.starts_with("-j") && arg.size() > 2) {
            name = "-j";
            value = arg.substr(2);
        }
        // Both spellings share the table's "-j" entry, while `name` stays as typed for the
        // messages below.
        const auto option = ValueOptions().find(name == "--jobs" ? "-j" : name);
        if (option == ValueOptions().end()) {
            parsed.error = "unknown option '" + name + "' (see --help)";
            break;
        }
        // "--json=" holds an empty value, not a missing one, so it does not swallow the next
        // argument; the setter refuses it.
        if (!value) {
            if (i + 1 >= args.size()) {
                parsed.error = name + " needs a value";
                break;
            }
            // The next argument is taken whatever it looks like, even with a leading dash, and the
            // index moves past it so that it is not parsed again.
            value = args[++i];
        }
        parsed.error = option->second(o, *value);
    }
    // Help and version need no path. When merging, the paths are the reports to read, hence the
    // other message.
    if (parsed.error.empty() && o.paths.empty() && !o.help && !o.version)
        parsed.error = o.mergeReports.empty() ? "no package file or folder given (see --help)"
                                              : "--merge-reports needs the reports to merge";
    return parsed;
}

std::string PublishUsage() {
    // An option added to ValueOptions or TakeFlag needs its own line here, and the exit statuses
    // repeat the constants in publish_command.h.
    return "Usage: folvane-publish [options] PATH...\n"
           "       folvane-publish --merge-reports OUT.json|OUT.html REPORT.json...\n"
           "Publishes every package file (.opf) named or found in the folders given, with the\n"
           "compiler of the tool folder, keeping a failure log for every package that fails.\n"
           "\n"
           "  --subfolders, --no-subfolders  search the folders' subfolders too, or not\n"
           "                                 (default: IncludeSubfolders of Folvane.ini)\n"
           "  --tool-folder DIR   the compiler's folder (default: PagrinPath of Folvane.ini,\n"
           "                      else the bundled compiler)\n"
           "  -j N, --jobs N      N compilers at once (default: one per core)\n"
           "  --timeout SECONDS   end a compile that runs longer, and count it as failed\n"
           "  --shard K/N         publish only the K-th of N slices of the queue, chosen by a\n"
           "                      hash of each package's path (see docs/scale-out.md)\n"
           "  --changed           leave out packages whose book exists and whose inputs (the\n"
           "                      package's folder, the compiler) are as at their last\n"
           "                      successful compile; they are listed as up to date\n"
           "  --json FILE         the run's report (docs/report-format.md): marked running at\n"
           "                      the start, written whole at the end\n"
           "  --html FILE         the run's report as one web page, written at the end, with\n"
           "                      links to the failure logs and books\n"
           "  --merge-reports OUT merge the shards' reports named as paths into OUT, with the\n"
           "                      summary over all of them (OUT.html: as a web page)\n"
           "  --dry-run           print the queue and stop\n"
           "  --help, --version\n"
           "\n"
           "Exit status: 0 all published, 1 some failed, 2 usage or setup error,\n"
           "130 stopped by Ctrl+C or TERM (a second one also ends the running compilers).\n";
}
