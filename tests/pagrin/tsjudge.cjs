// Judges books with the TypeScript validator in one node process (its
// start-up costs more than a small book): one line per book,
// "<verdict> <book> <message ids>", verdict the worst level reported.
// A folder is judged as an unpacked publication (mimetype, META-INF, ...).
//   node tsjudge.cjs INSTALL_FOLDER BOOK_OR_FOLDER...
const fs = require("fs");
const path = require("path");
const { EpubCheck } = require(path.join(process.argv[2], "node_modules/@likecoin/epubcheck-ts"));

function readTree(root) {
  const files = new Map();
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.isFile()) files.set(path.relative(root, full).split(path.sep).join("/"),
                                         new Uint8Array(fs.readFileSync(full)));
    }
  };
  walk(root);
  return files;
}

(async () => {
  for (const book of process.argv.slice(3)) {
    let verdict = "valid";
    let ids = [];
    try {
      const result = fs.statSync(book).isDirectory()
        ? await EpubCheck.validateExpanded(readTree(book), {})
        : await EpubCheck.validate(new Uint8Array(fs.readFileSync(book)), {}, path.basename(book));
      const kept = (result.messages || []).filter(m => /^(fatal|error|warning)$/i.test(m.severity));
      const levels = kept.map(m => m.severity.toLowerCase());
      for (const level of ["warning", "error", "fatal"]) {
        if (levels.includes(level)) verdict = level;
      }
      ids = [...new Set(kept.map(m => m.severity.toUpperCase() + "(" + (m.id || m.ID) + ")"))];
    } catch (e) {
      verdict = "crashed";
      ids = [String(e && e.message ? e.message : e).replace(/\s+/g, " ")];
    }
    console.log(verdict + " " + book + " " + ids.join(" "));
  }
})();
