/*
 * Builds and drives the fixtures of the Pagrin tests: it writes small books to disk, runs programs
 * as child processes and reads back what they left. A sandbox makes a fresh temporary folder
 * holding a copy of the executable; a run there goes through startAs, and resultOf then turns the
 * exit code and the status log into a result. Runs that need stderr or an environment of their own
 * use runCatchingStderr instead. The books are in-memory maps from relative path to content, so a
 * test can edit one before writeBook puts it on disk.
 */
#include "harness.h"

#include "tests/support/ChildEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace pagrin_test {

// A file that is missing or cannot be opened gives an empty string, the same as an empty file;
// callers that must tell them apart have to check for existence themselves.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Missing parent folders are created and earlier content is replaced. Binary mode keeps line ends
// and NUL bytes as given.
void writeAll(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

Sandbox::Sandbox() {
    // mkdtemp overwrites the six X's in place, so the template has to be a writable string, and
    // the returned pointer points into it.
    std::string tmpl = (fs::temp_directory_path() / "pagrin-test-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    if (!made) {
        throw std::runtime_error("mkdtemp failed");
    }
    root_ = made;
    // copy_file creates no folders, so the tool folder must exist first.
    fs::create_directories(toolDir());
    fs::copy_file(PAGRIN_EXE, exe());
}

Sandbox::~Sandbox() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

namespace {

// What execvp would run for `program` with PATH set to `searchPath`, found before the fork.
std::string lookUp(const std::string& program, const std::string& searchPath) {
    // A name with a slash is a path already and is never searched for.
    if (program.find('/') != std::string::npos)
        return program;
    size_t start = 0;
    // The <= gives an empty last entry its turn: for "/a:" the first pass tries "/a/" plus the
    // program and sets start to 3, the string's size, and the second pass finds an empty entry
    // there. An empty search path gets one pass in the same way.
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos)
            end = searchPath.size();
        // An empty entry stands for the current directory, as is the custom for PATH.
        std::string candidate = end == start ? "." : searchPath.substr(start, end - start);
        candidate += '/';
        candidate += program;
        // access also grants X_OK on a folder that can be searched, so the file type is checked
        // too.
        if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate))
            return candidate;
        start = end + 1;
    }
    return program; // execve fails and the child ends with 127, as execvp's would
}

} // namespace

// The file executed and the name the child sees as argv[0] are given separately. Returns the
// child's exit code, 127 also when chdir or execve fails, and -1 when a signal ended it. An empty
// searchPath means that `program` is used as it stands and the child gets the caller's PATH.
int startAs(const std::string& program, const std::string& argv0,
            const std::vector<std::string>& args, const fs::path& cwd,
            const std::string& searchPath) {
    // execve wants writable char pointers, so the strings are copied. argv0 goes in before any
    // pointer is taken, because an insertion moves the strings.
    std::vector<std::string> copies = args;
    copies.insert(copies.begin(), argv0);
    std::vector<char*> argv;
    for (std::string& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const char* path = std::getenv("PATH");
    // The environment and the path lookup are finished before the fork, which leaves the child
    // nothing but system calls to make.
    const ChildEnvironment env("PATH", searchPath.empty() ? (path ? path : "") : searchPath);
    const std::string exe = searchPath.empty() ? program : lookUp(program, searchPath);
    pid_t pid = ::fork();
    if (pid == 0) {
        // The child leaves through _exit, so that the test program's exit handlers and buffered
        // output do not run a second time.
        if (::chdir(cwd.c_str()) != 0) {
            ::_exit(127);
        }
        ::execve(exe.c_str(), argv.data(), env.get());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// args must not be empty, and args[0] must be a path, since execve does not search PATH. A null
// env passes on the caller's environment.
Ended runCatchingStderr(const std::vector<std::string>& args, const fs::path& cwd,
                        char* const* env) {
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    char errName[] = "/tmp/pagrin-stderr-XXXXXX";
    // Stderr goes to a file and not a pipe, so a child that writes a lot cannot block while the
    // parent waits for it. The name is removed at once; the open descriptor keeps the data until
    // it is closed.
    const int errFd = ::mkstemp(errName);
    if (errFd < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    ::unlink(errName);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0 || ::dup2(errFd, 2) < 0) {
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), env ? env : environ);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Ended ended;
    // Death by a signal is kept apart from the exit codes 0 to 255: signal 11 gives 1011.
    ended.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    std::string err;
    char buf[4096];
    // The child's writes moved the file offset it shares with this descriptor, so each read names
    // its own position, the number of bytes gathered so far. With 5000 bytes the reads start at 0,
    // 4096 and 5000, and the last returns 0 and ends the loop.
    for (ssize_t n; (n = ::pread(errFd, buf, sizeof buf, static_cast<off_t>(err.size()))) > 0;) {
        err.append(buf, static_cast<size_t>(n));
    }
    ::close(errFd);
    ended.err = std::move(err);
    return ended;
}

// Lines end at CR LF only; a lone LF stays inside its line. "A\r\nB\r\n" gives "A" and "B" with no
// empty line after them, while an empty or missing log gives no lines at all.
RunResult resultOf(int exitCode, const fs::path& statusLog) {
    RunResult result;
    result.exitCode = exitCode;
    result.statusLog = readAll(statusLog);
    size_t start = 0;
    while (start < result.statusLog.size()) {
        size_t end = result.statusLog.find("\r\n", start);
        if (end == std::string::npos) {
            end = result.statusLog.size();
        }
        result.lines.push_back(result.statusLog.substr(start, end - start));
        // After a last line without CR LF this passes the end of the log, which stops the loop.
        start = end + 2;
    }
    return result;
}

RunResult Sandbox::run(const std::vector<std::string>& args, const fs::path& cwd) const {
    // Without this, a run that writes no log would be judged by the log of the run before it.
    // Removing a file that is not there is no error.
    fs::remove(toolDir() / "Pagrin.log");
    std::string exePath = exe().string();
    return resultOf(startAs(exePath, exePath, args, cwd), toolDir() / "Pagrin.log");
}

// Other code edits this text by exact match, the doctype in minimalBook3 and "dark and stormy" in
// the fault tests, so a change here must keep those strings or change them there too. The "start"
// id is the target of both tables of contents.
static const char* kXhtml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN" "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">
<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="en">
<head>
<title>Chapter One</title>
<link rel="stylesheet" type="text/css" href="../css/style.css"/>
</head>
<body>
<h1 id="start">Chapter One</h1>
<p>It was a dark and stormy night.</p>
<p><img src="../images/dot.png" alt="a dot"/> <a href="#start">Back to the top</a></p>
</body>
</html>
)";

// The dtb:uid value repeats the package's dc:identifier; change the two together.
static const char* kNcx = R"(<?xml version="1.0" encoding="UTF-8"?>
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1">
<head><meta name="dtb:uid" content="urn:uuid:12345678-1234-1234-1234-123456789abc"/></head>
<docTitle><text>Test Book</text></docTitle>
<navMap>
<navPoint id="np-1" playOrder="1"><navLabel><text>Chapter One</text></navLabel><content src="text/chapter1.xhtml#start"/></navPoint>
</navMap>
</ncx>
)";

// legacyBook rewrites this package by exact strings, including the line break after the ncx item,
// so spacing and attribute order matter here.
static const char* kOpf2 = R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="bookid">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
<dc:title>Test Book</dc:title>
<dc:language>en</dc:language>
<dc:identifier id="bookid">urn:uuid:12345678-1234-1234-1234-123456789abc</dc:identifier><meta name="schema:accessMode" content="textual"/><meta name="schema:accessMode" content="visual"/><meta name="schema:accessModeSufficient" content="textual"/><meta name="schema:accessibilityFeature" content="alternativeText"/><meta name="schema:accessibilityFeature" content="tableOfContents"/><meta name="schema:accessibilityHazard" content="none"/><meta name="schema:accessibilitySummary" content="A short book; its one image is described."/><meta name="dcterms:conformsTo" content="EPUB Accessibility 1.1 - WCAG 2.2 Level AA"/><meta name="a11y:certifiedBy" content="Folvane tests"/>
</metadata>
<manifest>
<item id="chapter1" href="text/chapter1.xhtml" media-type="application/xhtml+xml"/>
<item id="css" href="css/style.css" media-type="text/css"/>
<item id="dot" href="images/dot.png" media-type="image/png"/>
<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
</manifest>
<spine toc="ncx">
<itemref idref="chapter1"/>
</spine>
</package>
)";

// Used by the EPUB 3 book only, in place of the ncx; kOpf3 marks it with properties="nav".
static const char* kNav = R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" xml:lang="en">
<head><title>Contents</title></head>
<body>
<nav epub:type="toc" id="toc" role="doc-toc"><ol><li><a href="text/chapter1.xhtml#start">Chapter One</a></li></ol></nav>
<nav epub:type="landmarks"><ol><li><a epub:type="bodymatter" href="text/chapter1.xhtml">Start</a></li></ol></nav>
</body>
</html>
)";

// The certifiedBy entry refines the conformsTo entry through the id "claim", so that id has to
// match in both.
static const char* kOpf3 = R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="bookid" xml:lang="en">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
<dc:title>Test Book</dc:title>
<dc:language>en</dc:language>
<dc:identifier id="bookid">urn:uuid:12345678-1234-1234-1234-123456789abc</dc:identifier>
<meta property="dcterms:modified">2024-01-01T00:00:00Z</meta><meta property="schema:accessMode">textual</meta><meta property="schema:accessMode">visual</meta><meta property="schema:accessModeSufficient">textual</meta><meta property="schema:accessibilityFeature">alternativeText</meta><meta property="schema:accessibilityFeature">tableOfContents</meta><meta property="schema:accessibilityHazard">none</meta><meta property="schema:accessibilitySummary">A short book; its one image is described.</meta><meta property="dcterms:conformsTo" id="claim">EPUB Accessibility 1.1 - WCAG 2.2 Level AA</meta><meta property="a11y:certifiedBy" refines="#claim">Folvane tests</meta>
</metadata>
<manifest>
<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
<item id="chapter1" href="text/chapter1.xhtml" media-type="application/xhtml+xml"/>
<item id="css" href="css/style.css" media-type="text/css"/>
<item id="dot" href="images/dot.png" media-type="image/png"/>
</manifest>
<spine>
<itemref idref="chapter1"/>
</spine>
</package>
)";

static std::string pngBytes() {
    // A 1x1 PNG: binary data with NUL bytes, to catch any text-mode handling.
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0d, 0x0a, 0x2d, 0xb4, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed explicitly because a string built from the pointer alone would stop at
    // the first NUL byte.
    return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

// The keys are the manifest's href values plus the package itself. Each call returns a new map, so
// callers may change it freely. The stylesheet mixes CR LF and LF line ends.
Files minimalBook2() {
    return {{"package.opf", kOpf2},
            {"text/chapter1.xhtml", kXhtml},
            {"css/style.css", "body { margin: 0 5%; }\r\nh1 { text-align: center; }\n"},
            {"images/dot.png", pngBytes()},
            {"toc.ncx", kNcx}};
}

Files minimalBook3() {
    // EPUB 3 allows no external DTD for XHTML: the HTML doctype, on the same line.
    std::string chapter = replaceOnce(kXhtml,
                                      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                                      "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">",
                                      "<!DOCTYPE html>");
    return {{"package.opf", kOpf3},
            {"nav.xhtml", kNav},
            {"text/chapter1.xhtml", chapter},
            {"css/style.css", "body { margin: 0 5%; }\n"},
            {"images/dot.png", pngBytes()}};
}

// Derives an older-style package from the EPUB 2 book by a chain of single replacements, each of
// which has to find its text in the result of those before it.
Files legacyBook() {
    Files files = minimalBook2();
    // The manifest item and the spine's toc attribute that refer to this file are taken out below,
    // so that nothing points to it.
    files.erase("toc.ncx");
    std::string& opf = files["package.opf"];
    opf = replaceOnce(opf, "http://www.idpf.org/2007/opf",
                      "http://openebook.org/namespaces/oeb-package/1.0/");
    // The dc-metadata element opened here is closed by the edit of the identifier's end tag, so it
    // encloses title, language and identifier and leaves the meta elements outside.
    opf = replaceOnce(opf, "<dc:title>Test Book</dc:title>",
                      "<dc-metadata><dc:Title>Test Book</dc:Title>");
    opf = replaceOnce(opf, "<dc:language>en</dc:language>", "<dc:Language>en</dc:Language>");
    opf = replaceOnce(opf, "</dc:identifier>", "</dc:Identifier></dc-metadata>");
    opf = replaceOnce(opf, "<dc:identifier", "<dc:Identifier");
    // Only the first match changes, which is enough: the chapter is the one item of this type.
    opf = replaceOnce(opf, "application/xhtml+xml", "text/x-oeb1-document");
    opf = replaceOnce(opf, "media-type=\"text/css\"", "media-type=\"text/x-oeb1-css\"");
    opf = replaceOnce(
        opf, "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n", "");
    opf = replaceOnce(opf, "<spine toc=\"ncx\">", "<spine>");
    return files;
}

// Returns null for an unknown id, so callers must check before using the result.
const pagrin::Rule* ruleById(const std::string& id) {
    for (const pagrin::Rule* rule : pagrin::allRules()) {
        if (rule->id == id) {
            return rule;
        }
    }
    return nullptr;
}

// Files already in the folder that the map does not name stay there; empty the folder first when
// an exact state is needed.
void writeBook(const fs::path& folder, const Files& files) {
    for (const auto& [name, data] : files) {
        writeAll(folder / name, data);
    }
}

// Replaces the first occurrence only: "abcb" with "b" to "x" becomes "axcb". EXPECT_NE marks the
// test as failed but does not stop it, hence the separate check, which returns the text unchanged.
std::string replaceOnce(const std::string& text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "fixture edit not applicable: " << from;
    if (at == std::string::npos) {
        return text;
    }
    return text.substr(0, at) + to + text.substr(at + from.size());
}

} // namespace pagrin_test
