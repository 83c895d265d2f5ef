// Differential runs: Pagrin against the TypeScript validator on packages made
// from the valid publications of the corpus by one mutation each.
//
//   node differential.cjs [options] N
//     --pagrin EXE        Pagrin.exe to judge with (required)
//     --corpus DIR        the shared corpus (its standardebooks and epubcheck-epub3)
//     --validator DIR     the validator's install folder (node_modules/@likecoin/epubcheck-ts)
//     --known FILE        known differences (tests/pagrin/known-differences.md):
//                         the validator is wrong there, so they count as agreeing
//     --pending FILE      differences where Pagrin is wrong and a fix is due
//                         (tests/pagrin/differential-pending.md): they still count
//                         as differences, but --check lets them pass
//     --seed S            generator seed (default 17)
//     --check             exit 1 on a difference the known list does not name
//     --key KEY           build and judge only this variant, keep its folder and print it
//                         (and its twin's, when it has one)
//     --self-test         run the fixed cases of the twin judgement, nothing else
//
// Variant i belongs to family i mod (number of families), so every family gets
// the same share and the first N variants of a longer run are the same as a
// shorter run's. A variant is fully named by its key "source|mutation|target":
// the key alone rebuilds it, so a known difference stays reproducible.
//
// Verdicts: Pagrin makes a book or not (exit 0 and the book written). The
// validator judges the unpacked package (its own mimetype and container.xml,
// as the corpus keeps them) through its library API, in this one process; it
// refuses a variant when it reports an error or fatal error that it does not
// report on the unmutated source (it rejects some sources that EPUB 3.3
// allows, and such a finding says nothing about the mutation).
//
// Second judgement through a twin: some contexts the validator does not read at
// all (CSS of a <style> element or a style attribute, a picture's source srcset,
// the references of an SVG file drawn as an image). When the two verdicts on a
// variant in such a context differ, the validator judges the variant's twin, the
// same mutation written in the nearest context it reads (table TWIN below), and
// the variant counts as judged through its twin only when the validator's verdict
// on the twin and Pagrin's verdict on the twin are both Pagrin's verdict on the
// variant. The run counts these apart from the listed ones, and prints every
// variant that Pagrin judges otherwise than its twin.
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const os = require("os");
const { spawn } = require("child_process");

// ---------------------------------------------------------------- arguments
function parseArgs(argv) {
  const opts = { seed: 17, check: false, count: 0 };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => argv[++i];
    if (a === "--pagrin") opts.pagrin = value();
    else if (a === "--corpus") opts.corpus = value();
    else if (a === "--validator") opts.validator = value();
    else if (a === "--known") opts.known = value();
    else if (a === "--pending") opts.pending = value();
    else if (a === "--seed") opts.seed = Number(value());
    else if (a === "--check") opts.check = true;
    else if (a === "--key") opts.key = value();
    else if (a === "--self-test") opts.selfTest = true;
    else if (/^\d+$/.test(a)) opts.count = Number(a);
    else throw new Error("unknown argument " + a);
  }
  return opts;
}

// ---------------------------------------------------------------- random
function mulberry32(a) {
  return () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const pick = (rng, list) => list[Math.floor(rng() * list.length)];

// ---------------------------------------------------------------- assets
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function pngChunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "latin1");
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}
function tinyPng() {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(1, 0);
  header.writeUInt32BE(1, 4);
  header[8] = 8; // depth
  header[9] = 2; // truecolour
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk("IHDR", header),
    pngChunk("IDAT", zlib.deflateSync(Buffer.from([0, 255, 0, 0]))),
    pngChunk("IEND", Buffer.alloc(0)),
  ]);
}

function loadAssets(corpus) {
  const res = path.join(corpus, "epubcheck-epub3/03-resources");
  const png = tinyPng();
  const mp3 = fs.readFileSync(path.join(res, "resources-cmt-audio-mp3-valid/EPUB/audio.mp3"));
  const mp4 = fs.readFileSync(path.join(res, "resources-cmt-audio-mp4-valid/EPUB/audio.mp4"));
  const otf = fs.readFileSync(path.join(res, "resources-cmt-font-opentype-valid/EPUB/OpenSans-Regular.otf"));
  const xhtml = (title, body) =>
    '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE html>\n' +
    '<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" xml:lang="en" lang="en">\n' +
    `<head><title>${title}</title></head>\n<body>\n${body}\n</body>\n</html>\n`;
  // kind -> file name in diff/, media type, bytes
  return {
    image: { name: "pic.png", type: "image/png", bytes: png, data: "data:image/png;base64," + png.toString("base64") },
    audio: { name: "clip.mp3", type: "audio/mpeg", bytes: mp3, data: "data:audio/mpeg;base64,AAAA" },
    video: { name: "film.mp4", type: "video/mp4", bytes: mp4, data: "data:video/mp4;base64,AAAA" },
    font: { name: "face.otf", type: "font/otf", bytes: otf, data: "data:font/otf;base64,AAAA" },
    css: { name: "extra.css", type: "text/css", bytes: Buffer.from("p { margin: 0; }\n"), data: "data:text/css,p%7Bmargin:0%7D" },
    script: { name: "code.js", type: "application/javascript", bytes: Buffer.from("var d = 1;\n"), data: "data:application/javascript,var%20d%3D1" },
    track: { name: "captions.vtt", type: "text/vtt", bytes: Buffer.from("WEBVTT\n\n00:00.000 --> 00:01.000\nx\n"), data: "data:text/vtt,WEBVTT" },
    svg: {
      name: "shape.svg",
      type: "image/svg+xml",
      bytes: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><g id="g"><rect width="5" height="5"/></g></svg>\n'),
      data: "data:image/svg+xml,%3Csvg%20xmlns%3D%22http%3A%2F%2Fwww.w3.org%2F2000%2Fsvg%22%2F%3E",
    },
    frame: { name: "frame.xhtml", type: "application/xhtml+xml", bytes: Buffer.from(xhtml("Frame", "<p>frame</p>")), data: "data:application/xhtml+xml,%3Cp%3Ex%3C%2Fp%3E" },
    page: { name: "page.xhtml", type: "application/xhtml+xml", bytes: Buffer.from(xhtml("Page", "<p>page</p>")), data: "data:text/html,%3Cp%3Ex%3C%2Fp%3E" },
    record: { name: "record.xml", type: "application/xml", bytes: Buffer.from('<?xml version="1.0"?>\n<record/>\n'), data: "data:application/xml,%3Cr%2F%3E" },
    foreign: { name: "thing.xyz", type: "application/x-folvane-foreign", bytes: Buffer.from("foreign bytes\n"), data: "data:application/x-folvane-foreign,x" },
  };
}

// ---------------------------------------------------------------- sources
function readTree(root) {
  const files = new Map();
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.isFile()) files.set(path.relative(root, full).split(path.sep).join("/"), fs.readFileSync(full));
    }
  };
  walk(root);
  return files;
}

function loadSources(corpus) {
  const sources = [];
  const add = (name, dir) => {
    const files = readTree(dir);
    const container = files.get("META-INF/container.xml");
    const m = container && /full-path="([^"]+)"/.exec(container.toString("utf8"));
    if (m && files.has(m[1])) sources.push({ name, dir, files, opf: m[1] });
  };
  const se = path.join(corpus, "standardebooks");
  for (const book of fs.existsSync(se) ? fs.readdirSync(se).sort() : []) add("book:" + book, path.join(se, book, "src"));
  const e3 = path.join(corpus, "epubcheck-epub3");
  for (const area of fs.existsSync(e3) ? fs.readdirSync(e3).sort() : []) {
    const areaDir = path.join(e3, area);
    if (!fs.statSync(areaDir).isDirectory()) continue;
    for (const c of fs.readdirSync(areaDir).sort()) if (c.endsWith("-valid")) add(c, path.join(areaDir, c));
  }
  return sources;
}

// ---------------------------------------------------------------- package text helpers
const attr = (tag, name) => {
  const m = new RegExp("\\s" + name + "\\s*=\\s*(\"([^\"]*)\"|'([^']*)')").exec(tag);
  return m ? (m[2] !== undefined ? m[2] : m[3]) : undefined;
};
function setAttr(tag, name, value) {
  const re = new RegExp("\\s" + name + "\\s*=\\s*(\"[^\"]*\"|'[^']*')");
  if (value === undefined) return tag.replace(re, "");
  if (re.test(tag)) return tag.replace(re, ` ${name}="${value}"`);
  return tag.replace(/\s*(\/?>)$/, ` ${name}="${value}"$1`);
}
const escapeRe = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

// A variant under construction: the source's files with changes on top.
class Variant {
  constructor(source, assets) {
    this.source = source;
    this.assets = assets;
    this.files = new Map(source.files);
    this.opfDir = path.posix.dirname(source.opf) === "." ? "" : path.posix.dirname(source.opf);
  }
  text(p) {
    return this.files.get(p).toString("utf8");
  }
  put(p, content) {
    this.files.set(p, Buffer.isBuffer(content) ? content : Buffer.from(content));
  }
  get opfText() {
    return this.text(this.source.opf);
  }
  set opfText(t) {
    this.put(this.source.opf, t);
  }
  items() {
    return [...this.opfText.matchAll(/<item\s[^>]*>/g)].map((m) => ({
      tag: m[0],
      id: attr(m[0], "id"),
      href: attr(m[0], "href"),
      type: attr(m[0], "media-type"),
      props: (attr(m[0], "properties") || "").split(/\s+/).filter(Boolean),
      fallback: attr(m[0], "fallback"),
    }));
  }
  item(id) {
    return this.items().find((i) => i.id === id);
  }
  itemrefs() {
    return [...this.opfText.matchAll(/<itemref\s[^>]*>/g)].map((m) => ({ tag: m[0], idref: attr(m[0], "idref") }));
  }
  // container path of an href relative to the package
  full(href) {
    return path.posix.normalize(path.posix.join(this.opfDir, decodeURIComponent(href.split("#")[0])));
  }
  // href from the document at container path `from` to the package-relative href
  rel(from, href) {
    const r = path.posix.relative(path.posix.dirname(from), this.full(href));
    return r || path.posix.basename(from);
  }
  editItem(id, fn) {
    const it = this.item(id);
    this.opfText = this.opfText.replace(it.tag, fn(it.tag));
  }
  setProps(id, props) {
    this.editItem(id, (tag) => setAttr(tag, "properties", props.length ? [...new Set(props)].join(" ") : undefined));
  }
  addProp(id, prop) {
    this.setProps(id, [...this.item(id).props, prop]);
  }
  appendItemref(idref, extra = "") {
    this.opfText = this.opfText.replace(/(\s*)<\/spine>/, `\n    <itemref idref="${idref}"${extra}/>$1</spine>`);
    return true;
  }
  addItem(id, href, type, extra = "") {
    const tag = `<item id="${id}" href="${href}" media-type="${type}"${extra}/>`;
    this.opfText = this.opfText.replace(/(\s*)<\/manifest>/, `\n    ${tag}$1</manifest>`);
    return id;
  }
  // adds a resource of `kind` to the package: returns its package-relative href
  addAsset(kind, opts = {}) {
    const a = this.assets[kind];
    const href = "diff/" + (opts.name || a.name);
    const id = "diff-" + (opts.name || a.name).replace(/[^A-Za-z0-9]/g, "-");
    if (this.item(id)) return href;
    if (!opts.noFile) this.put(this.full(href), opts.bytes || a.bytes);
    if (!opts.noItem) this.addItem(id, href, opts.type || a.type, opts.extra || "");
    return href;
  }
  spineDocs() {
    const items = this.items();
    return this.itemrefs()
      .map((r) => items.find((i) => i.id === r.idref))
      .filter((i) => i && i.type === "application/xhtml+xml" && this.files.has(this.full(i.href)) && /<\/body>/.test(this.text(this.full(i.href))));
  }
  navItem() {
    return this.items().find((i) => i.props.includes("nav"));
  }
  insert(docPath, where, html) {
    const t = this.text(docPath);
    const re = where === "head" ? /<\/head>/ : /<\/body>/;
    this.put(docPath, t.replace(re, (m) => (where === "head" ? `${html}\n${m}` : `<div>${html}</div>\n${m}`)));
    return true;
  }
}

// ---------------------------------------------------------------- reference contexts
// Each context says where a reference stands, the kind of resource it loads,
// the manifest property its host needs, and how it is written. `u` is the URL
// as written in the host; `v` gives extra resources the element needs besides.
const SVG_OPEN = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10">';
const CONTEXTS = {
  "img-src": { host: "body", kind: "image", html: (u) => `<img src="${u}" alt="x"/>` },
  "img-srcset": { host: "body", kind: "image", html: (u, v) => `<img src="${v("image")}" srcset="${u} 2x" alt="x"/>` },
  "a-href": { host: "body", kind: "page", html: (u) => `<a href="${u}">x</a>` },
  "link-stylesheet": { host: "head", kind: "css", html: (u) => `<link rel="stylesheet" type="text/css" href="${u}"/>` },
  "script-src": { host: "head", kind: "script", prop: "scripted", html: (u) => `<script type="text/javascript" src="${u}"></script>` },
  "object-data": { host: "body", kind: "image", html: (u) => `<object data="${u}" type="image/png"></object>` },
  "embed-src": { host: "body", kind: "image", html: (u) => `<embed src="${u}" type="image/png"/>` },
  "iframe-src": { host: "body", kind: "frame", html: (u) => `<iframe src="${u}" title="x"></iframe>` },
  "audio-src": { host: "body", kind: "audio", html: (u) => `<audio src="${u}" controls="controls"></audio>` },
  "video-src": { host: "body", kind: "video", html: (u) => `<video src="${u}" controls="controls"></video>` },
  "audio-source": { host: "body", kind: "audio", html: (u) => `<audio controls="controls"><source src="${u}" type="audio/mpeg"/></audio>` },
  "video-poster": { host: "body", kind: "image", html: (u, v) => `<video src="${v("video")}" poster="${u}" controls="controls"></video>` },
  "track-src": {
    host: "body",
    kind: "track",
    html: (u, v) => `<video src="${v("video")}" controls="controls"><track kind="captions" src="${u}" srclang="en" label="x"/></video>`,
  },
  "picture-source": {
    host: "body",
    kind: "image",
    html: (u, v) => `<picture><source srcset="${u}" type="image/png"/><img src="${v("image")}" alt="x"/></picture>`,
  },
  "math-altimg": {
    host: "body",
    kind: "image",
    prop: "mathml",
    html: (u) => `<math xmlns="http://www.w3.org/1998/Math/MathML" altimg="${u}" alttext="x"><mi>x</mi></math>`,
  },
  "svg-image-xlink": { host: "body", kind: "image", prop: "svg", html: (u) => `${SVG_OPEN}<image xlink:href="${u}" width="10" height="10"/></svg>` },
  "svg-image-href": { host: "body", kind: "image", prop: "svg", html: (u) => `${SVG_OPEN}<image href="${u}" width="10" height="10"/></svg>` },
  "svg-use": { host: "body", kind: "svg", prop: "svg", fragment: "#g", html: (u) => `${SVG_OPEN}<use xlink:href="${u}"/></svg>` },
  "style-attr-url": { host: "body", kind: "image", html: (u) => `<p style="background-image: url('${u}')">x</p>` },
  "style-url": { host: "head", kind: "image", html: (u) => `<style type="text/css">p { background-image: url('${u}'); }</style>` },
  "style-import": { host: "head", kind: "css", html: (u) => `<style type="text/css">@import url('${u}');</style>` },
  "style-font-face": {
    host: "head",
    kind: "font",
    html: (u) => `<style type="text/css">@font-face { font-family: "d"; src: url('${u}'); }</style>`,
  },
  "css-file-url": { host: "cssfile", kind: "image", css: (u) => `p { background-image: url('${u}'); }\n` },
  "css-file-import": { host: "cssfile", kind: "css", css: (u) => `@import url('${u}');\np { margin: 0; }\n` },
  "css-file-font-face": { host: "cssfile", kind: "font", css: (u) => `@font-face { font-family: "d"; src: url('${u}'); }\n` },
  "svg-file-image": { host: "svgfile", kind: "image", svg: (u) => `<image xlink:href="${u}" width="10" height="10"/>` },
  "svg-file-stylesheet-pi": { host: "svgfile", kind: "css", pi: (u) => `<?xml-stylesheet type="text/css" href="${u}"?>\n` },
  "nav-toc-a": { host: "nav", kind: "page" },
  "package-link": { host: "opf-link", kind: "record" },
  "package-item": { host: "opf-item", kind: "image" },
  "smil-text": { host: "smil", attr: "text" },
  "smil-audio": { host: "smil", attr: "audio" },
};
const EMBEDDED = new Set(["image", "audio", "video", "font", "css", "script", "track", "svg", "frame"]);

// Writes the reference of context `ctx` into the variant, with the URL that
// `makeUrl(docPath, kind)` gives for a document at container path docPath.
// Returns false when the source has no place for it.
function placeReference(v, ctxName, docItem, makeUrl) {
  const ctx = CONTEXTS[ctxName];
  const extra = (from) => (kind) => v.rel(from, v.addAsset(kind));
  if (ctx.host === "body" || ctx.host === "head") {
    const doc = v.full(docItem.href);
    v.insert(doc, ctx.host, ctx.html(makeUrl(doc, ctx.kind) + (ctx.fragment || ""), extra(doc)));
    if (ctx.prop) v.addProp(docItem.id, ctx.prop);
    return true;
  }
  if (ctx.host === "cssfile") {
    const sheet = v.full("diff/host.css");
    v.addItem("diff-host-css", "diff/host.css", "text/css");
    v.put(sheet, ctx.css(makeUrl(sheet, ctx.kind)));
    const doc = v.full(docItem.href);
    v.insert(doc, "head", `<link rel="stylesheet" type="text/css" href="${v.rel(doc, "diff/host.css")}"/>`);
    return true;
  }
  if (ctx.host === "svgfile") {
    const pic = v.full("diff/host.svg");
    v.addItem("diff-host-svg", "diff/host.svg", "image/svg+xml");
    const u = makeUrl(pic, ctx.kind);
    const body = ctx.svg ? ctx.svg(u) : '<rect width="5" height="5"/>';
    v.put(pic, `<?xml version="1.0" encoding="UTF-8"?>\n${ctx.pi ? ctx.pi(u) : ""}${SVG_OPEN}${body}</svg>\n`);
    const doc = v.full(docItem.href);
    v.insert(doc, "body", `<img src="${v.rel(doc, "diff/host.svg")}" alt="x"/>`);
    return true;
  }
  if (ctx.host === "nav") {
    const nav = v.navItem();
    if (!nav) return false;
    const doc = v.full(nav.href);
    const t = v.text(doc);
    const m = /<nav[^>]*epub:type="[^"]*\btoc\b[^"]*"[^>]*>[\s\S]*?<ol[^>]*>/.exec(t);
    if (!m) return false;
    const at = m.index + m[0].length;
    v.put(doc, t.slice(0, at) + `<li><a href="${makeUrl(doc, ctx.kind)}">x</a></li>` + t.slice(at));
    return true;
  }
  if (ctx.host === "opf-link") {
    const link = `<link rel="record" href="${makeUrl(v.source.opf, ctx.kind)}" media-type="application/xml"/>`;
    v.opfText = v.opfText.replace(/(\s*)<\/metadata>/, `\n    ${link}$1</metadata>`);
    return true;
  }
  if (ctx.host === "opf-item") {
    const doc = v.full(docItem.href);
    const u = makeUrl(v.source.opf, ctx.kind);
    v.addItem("diff-ref", u, v.assets[ctx.kind].type);
    // the item is used, so it is a publication resource and not only a listing
    const target = /^[a-z]+:/.test(u) ? u : v.rel(doc, u);
    v.insert(doc, "body", `<img src="${target}" alt="x"/>`);
    if (/^https?:/.test(u)) v.addProp(docItem.id, "remote-resources");
    return true;
  }
  if (ctx.host === "smil") {
    const smil = v.items().find((i) => i.type === "application/smil+xml" && v.files.has(v.full(i.href)));
    if (!smil) return false;
    const doc = v.full(smil.href);
    const t = v.text(doc);
    const re = new RegExp("(<" + ctx.attr + "\\s[^>]*src=\")([^\"]*)(\")");
    const m = re.exec(t);
    if (!m) return false;
    const kind = ctx.attr === "text" ? "page" : "audio";
    const frag = ctx.attr === "text" && m[2].includes("#") ? m[2].slice(m[2].indexOf("#")) : "";
    v.put(doc, t.replace(re, `$1${makeUrl(doc, kind)}${frag}$3`));
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- families
// Each mutation: (variant, target document item) -> true when applied.
const REMOTE = "https://example.org/diff/";
const refMutation = (ctxName, how) => (v, doc) =>
  // a package at the container's root has no container files outside it
  !(how === "outside-package" && !v.opfDir) &&
  placeReference(v, ctxName, doc, (from, kind) => {
    const a = v.assets[kind];
    const ext = path.posix.extname(a.name);
    switch (how) {
      case "remote":
        return REMOTE + a.name;
      case "remote-declared": {
        const url = REMOTE + a.name;
        if (!v.items().some((i) => i.href === url)) v.addItem("diff-remote", url, a.type);
        // the property belongs to the resource whose content holds the reference
        const host = v.items().find((i) => v.full(i.href) === from);
        if (EMBEDDED.has(kind) && host && !host.props.includes("remote-resources")) v.addProp(host.id, "remote-resources");
        return url;
      }
      case "missing":
        return v.rel(from, "diff/absent" + ext);
      case "missing-file":
        return v.rel(from, v.addAsset(kind, { name: "gone" + ext, noFile: true }));
      case "data":
        return a.data;
      case "outside":
        return "../".repeat(from.split("/").length + 1) + "outside" + ext;
      case "outside-package": {
        // a file that exists in the container, beside the package's folder
        v.put("outside" + ext, a.bytes);
        return path.posix.relative(path.posix.dirname(from), "outside" + ext);
      }
      case "file":
        return "file:///tmp/outside" + ext;
      default:
        throw new Error(how);
    }
  });

function referenceFamily(how) {
  const m = {};
  for (const ctx of Object.keys(CONTEXTS)) m[`${how}:${ctx}`] = refMutation(ctx, how);
  return m;
}

function addAndUse(v, doc, kind, html, opts) {
  const href = v.addAsset(kind, opts);
  v.insert(v.full(doc.href), "body", html(v.rel(v.full(doc.href), href)));
  return href;
}
const foreignImage = { name: "thing.xyz" };
const FALLBACK = {
  "img-foreign-no-fallback": (v, d) => !!addAndUse(v, d, "foreign", (u) => `<img src="${u}" alt="x"/>`),
  "img-foreign-manifest-fallback": (v, d) => {
    v.addAsset("image");
    return !!addAndUse(v, d, "foreign", (u) => `<img src="${u}" alt="x"/>`, { ...foreignImage, extra: ' fallback="diff-pic-png"' });
  },
  "img-foreign-fallback-missing-item": (v, d) => !!addAndUse(v, d, "foreign", (u) => `<img src="${u}" alt="x"/>`, { extra: ' fallback="no-such-item"' }),
  "img-foreign-fallback-to-itself": (v, d) => !!addAndUse(v, d, "foreign", (u) => `<img src="${u}" alt="x"/>`, { extra: ' fallback="diff-thing-xyz"' }),
  "object-foreign-empty": (v, d) => !!addAndUse(v, d, "foreign", (u) => `<object data="${u}" type="application/x-folvane-foreign"></object>`),
  "object-foreign-content-fallback": (v, d) =>
    !!addAndUse(v, d, "foreign", (u) => `<object data="${u}" type="application/x-folvane-foreign"><p>fallback text</p></object>`),
  "object-foreign-image-fallback": (v, d) => {
    const pic = v.rel(v.full(d.href), v.addAsset("image"));
    return !!addAndUse(v, d, "foreign", (u) => `<object data="${u}" type="application/x-folvane-foreign"><img src="${pic}" alt="x"/></object>`);
  },
  "object-foreign-manifest-fallback": (v, d) => {
    v.addAsset("image");
    return !!addAndUse(v, d, "foreign", (u) => `<object data="${u}" type="application/x-folvane-foreign"></object>`, { extra: ' fallback="diff-pic-png"' });
  },
  "embed-foreign-no-fallback": (v, d) => !!addAndUse(v, d, "foreign", (u) => `<embed src="${u}" type="application/x-folvane-foreign"/>`),
  "embed-foreign-manifest-fallback": (v, d) => {
    v.addAsset("image");
    return !!addAndUse(v, d, "foreign", (u) => `<embed src="${u}" type="application/x-folvane-foreign"/>`, { extra: ' fallback="diff-pic-png"' });
  },
  "iframe-foreign-no-fallback": (v, d) => !!addAndUse(v, d, "foreign", (u) => `<iframe src="${u}" title="x"></iframe>`),
  "audio-foreign-no-source": (v, d) => !!addAndUse(v, d, "foreign", (u) => `<audio src="${u}" controls="controls"></audio>`),
  "audio-foreign-with-mp3-source": (v, d) => {
    const mp3 = v.rel(v.full(d.href), v.addAsset("audio"));
    return !!addAndUse(v, d, "foreign", (u) =>
      `<audio controls="controls"><source src="${u}" type="application/x-folvane-foreign"/><source src="${mp3}" type="audio/mpeg"/></audio>`,
    );
  },
  "video-foreign-type": (v, d) => !!addAndUse(v, d, "video", (u) => `<video src="${u}" controls="controls"></video>`, { name: "film.webm", type: "video/webm" }),
  "picture-img-foreign": (v, d) => {
    const pic = v.rel(v.full(d.href), v.addAsset("image"));
    return !!addAndUse(v, d, "foreign", (u) => `<picture><source srcset="${pic}" type="image/png"/><img src="${u}" alt="x"/></picture>`);
  },
  "css-url-foreign": (v, d) => !!addAndUse(v, d, "foreign", (u) => `<p style="background-image: url('${u}')">x</p>`),
  "spine-foreign-no-fallback": (v) => {
    v.addAsset("foreign");
    return v.appendItemref("diff-thing-xyz");
  },
  "spine-foreign-fallback-xhtml": (v) => {
    v.addAsset("page");
    v.addAsset("foreign", { extra: ' fallback="diff-page-xhtml"' });
    return v.appendItemref("diff-thing-xyz");
  },
  "drop-manifest-fallback": (v) => {
    const it = v.items().find((i) => i.fallback);
    if (!it) return false;
    v.editItem(it.id, (tag) => setAttr(tag, "fallback", undefined));
    return true;
  },
};

const TYPE = {
  "link-stylesheet-without-type": (v, d) =>
    v.insert(v.full(d.href), "head", `<link rel="stylesheet" href="${v.rel(v.full(d.href), v.addAsset("css"))}"/>`),
  "link-stylesheet-type-text-plain": (v, d) =>
    v.insert(v.full(d.href), "head", `<link rel="stylesheet" type="text/plain" href="${v.rel(v.full(d.href), v.addAsset("css"))}"/>`),
  "picture-source-foreign-without-type": (v, d) => {
    const pic = v.rel(v.full(d.href), v.addAsset("image"));
    return !!addAndUse(v, d, "foreign", (u) => `<picture><source srcset="${u}"/><img src="${pic}" alt="x"/></picture>`);
  },
  "picture-source-foreign-with-type": (v, d) => {
    const pic = v.rel(v.full(d.href), v.addAsset("image"));
    return !!addAndUse(v, d, "foreign", (u) => `<picture><source srcset="${u}" type="application/x-folvane-foreign"/><img src="${pic}" alt="x"/></picture>`);
  },
  "picture-source-png-without-type": (v, d) => {
    const pic = v.rel(v.full(d.href), v.addAsset("image"));
    return !!addAndUse(v, d, "image", (u) => `<picture><source srcset="${u}"/><img src="${pic}" alt="x"/></picture>`, { name: "other.png" });
  },
  "object-type-differs": (v, d) => !!addAndUse(v, d, "image", (u) => `<object data="${u}" type="image/jpeg"></object>`),
  "object-without-type": (v, d) => !!addAndUse(v, d, "image", (u) => `<object data="${u}"></object>`),
  "embed-type-differs": (v, d) => !!addAndUse(v, d, "image", (u) => `<embed src="${u}" type="image/gif"/>`),
  "embed-without-type": (v, d) => !!addAndUse(v, d, "image", (u) => `<embed src="${u}"/>`),
  "source-type-differs": (v, d) => !!addAndUse(v, d, "audio", (u) => `<audio controls="controls"><source src="${u}" type="audio/ogg"/></audio>`),
  "source-without-type": (v, d) => !!addAndUse(v, d, "audio", (u) => `<audio controls="controls"><source src="${u}"/></audio>`),
  "script-data-block-no-scripted": (v, d) =>
    v.insert(v.full(d.href), "head", '<script type="application/json">{"a": 1}</script>'),
  "script-module-no-scripted": (v, d) => v.insert(v.full(d.href), "head", '<script type="module">var a = 1;</script>'),
  "script-without-type-scripted": (v, d) => {
    v.insert(v.full(d.href), "head", `<script src="${v.rel(v.full(d.href), v.addAsset("script"))}"></script>`);
    v.addProp(d.id, "scripted");
    return true;
  },
  "style-type-text-plain": (v, d) => v.insert(v.full(d.href), "head", '<style type="text/plain">p { color: red; }</style>'),
  "item-type-differs-from-img-type-attr": (v, d) => !!addAndUse(v, d, "image", (u) => `<picture><source srcset="${u}" type="image/gif"/><img src="${u}" alt="x"/></picture>`),
};

const PROPERTY = {
  "drop-declared-property": (v) => {
    const it = v.items().find((i) => i.props.some((p) => p !== "nav"));
    if (!it) return false;
    v.setProps(it.id, it.props.filter((p, k) => p === "nav" || k !== it.props.findIndex((q) => q !== "nav")));
    return true;
  },
  "drop-nav": (v) => {
    const it = v.navItem();
    if (!it) return false;
    v.setProps(it.id, it.props.filter((p) => p !== "nav"));
    return true;
  },
  "add-nav-second": (v, d) => (d.props.includes("nav") ? false : (v.addProp(d.id, "nav"), true)),
};
for (const p of ["scripted", "svg", "mathml", "remote-resources", "switch", "cover-image", "unknown-prop", "ex:undeclared"])
  PROPERTY["add-" + p.replace(":", "-")] = (v, d) => (d.props.includes(p) ? false : (v.addProp(d.id, p), true));
for (const [name, ctx] of [
  ["script", "script-src"],
  ["math", "math-altimg"],
  ["svg", "svg-image-xlink"],
]) {
  PROPERTY[`use-${name}-without-property`] = (v, d) => {
    const before = d.props;
    placeReference(v, ctx, d, (from, kind) => v.rel(from, v.addAsset(kind)));
    v.setProps(d.id, before);
    return true;
  };
}
PROPERTY["remote-audio-without-remote-resources"] = (v, d) => {
  v.addItem("diff-remote", REMOTE + "clip.mp3", "audio/mpeg");
  v.insert(v.full(d.href), "body", `<audio src="${REMOTE}clip.mp3" controls="controls"></audio>`);
  return true;
};
PROPERTY["remote-audio-with-remote-resources"] = (v, d) => {
  PROPERTY["remote-audio-without-remote-resources"](v, d);
  v.addProp(d.id, "remote-resources");
  return true;
};
PROPERTY["cover-image-on-png"] = (v) => (v.addAsset("image", { extra: ' properties="cover-image"' }), true);

const CSS_BREAKS = {
  "stray-brace": "p { color: red; } }",
  "declaration-without-colon": "p { color red; }",
  "unclosed-paren": "p { color: rgb(1, 2, 3; }",
  "string-broken-by-line-end": 'p { font-family: "a\n b"; }',
  "selector-without-block": "p { color: red; }\nh1 em",
  direction: "p { direction: rtl; }",
  "unicode-bidi": "p { unicode-bidi: bidi-override; }",
  "font-size-without-unit": "p { font-size: 12; }",
  "font-face-without-src": '@font-face { font-family: "d"; }',
  "font-face-empty-url": '@font-face { font-family: "d"; src: url(); }',
  "empty-url": "p { background-image: url(); }",
  "unclosed-comment": "p { color: red; } /* open",
  "unclosed-block": "p { color: red;",
  nesting: "div { color: red; & p { color: blue; } }",
  "star-hack": "p { *zoom: 1; }",
  "unknown-at-rule": "@folvane-nothing;\np { color: red; }",
  "bad-url-quote": "p { background-image: url(a\"b.png); }",
};
// what a style attribute can hold of each break (declarations only)
const ATTR_FORM = {
  "stray-brace": "color: red; }",
  "declaration-without-colon": "color red",
  "unclosed-paren": "color: rgb(1, 2, 3",
  direction: "direction: rtl",
  "unicode-bidi": "unicode-bidi: bidi-override",
  "font-size-without-unit": "font-size: 12",
  "empty-url": "background-image: url()",
  "star-hack": "*zoom: 1",
  "bad-url-quote": "background-image: url(a&quot;b.png)",
};
const xmlEscape = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const CSS = {};
for (const [name, css] of Object.entries(CSS_BREAKS)) {
  CSS[`file:${name}`] = (v, d) => {
    v.put(v.full("diff/broken.css"), css + "\n");
    v.addItem("diff-broken-css", "diff/broken.css", "text/css");
    v.insert(v.full(d.href), "head", `<link rel="stylesheet" type="text/css" href="${v.rel(v.full(d.href), "diff/broken.css")}"/>`);
    return true;
  };
  CSS[`style:${name}`] = (v, d) => v.insert(v.full(d.href), "head", `<style type="text/css">${xmlEscape(css)}</style>`);
  CSS[`existing-file:${name}`] = (v) => {
    const sheet = v.items().find((i) => i.type === "text/css" && v.files.has(v.full(i.href)));
    if (!sheet) return false;
    v.put(v.full(sheet.href), v.text(v.full(sheet.href)) + "\n" + css + "\n");
    return true;
  };
  if (ATTR_FORM[name]) CSS[`attr:${name}`] = (v, d) => v.insert(v.full(d.href), "body", `<p style="${ATTR_FORM[name]}">x</p>`);
}

// media-type changes: by the item's current type
const RETYPE = {
  "image/png": ["image/jpeg", "image/gif", "application/octet-stream"],
  "image/jpeg": ["image/png", "image/webp"],
  "image/gif": ["image/png"],
  "image/svg+xml": ["image/png", "application/xml", "text/xml"],
  "application/xhtml+xml": ["text/html", "application/xml", "text/plain"],
  "text/css": ["text/plain", "application/css"],
  "font/otf": ["application/vnd.ms-opentype", "application/font-sfnt", "application/octet-stream"],
  "application/vnd.ms-opentype": ["font/otf", "application/octet-stream"],
  "font/woff2": ["font/woff", "application/octet-stream"],
  "font/woff": ["application/font-woff", "font/woff2"],
  "audio/mpeg": ["audio/ogg", "audio/mp4", "audio/x-unknown"],
  "audio/mp4": ["audio/mpeg", "video/mp4"],
  "video/mp4": ["video/webm", "audio/mp4"],
  "application/smil+xml": ["application/xml"],
  "application/x-dtbncx+xml": ["application/xml"],
  "application/javascript": ["text/javascript", "application/ecmascript", "text/plain"],
  "text/javascript": ["application/javascript", "text/plain"],
  "application/vnd.epubcheck": ["image/png"],
};
const MEDIA_TYPE = {};
for (const [from, tos] of Object.entries(RETYPE))
  for (const to of tos)
    MEDIA_TYPE[`${from}->${to}`] = (v, d, rng) => {
      const cands = v.items().filter((i) => i.type === from && !/^https?:/.test(i.href));
      if (!cands.length) return false;
      const it = pick(rng, cands);
      v.editItem(it.id, (tag) => setAttr(tag, "media-type", to));
      return it.id;
    };
// an added resource retyped, so every family of types is met
for (const [kind, to] of [
  ["image", "image/jpeg"],
  ["css", "text/plain"],
  ["audio", "audio/ogg"],
  ["font", "application/octet-stream"],
]) {
  MEDIA_TYPE[`used-${kind}->${to}`] = (v, d) => {
    const ctx = { image: "img-src", css: "link-stylesheet", audio: "audio-src", font: "style-font-face" }[kind];
    placeReference(v, ctx, d, (from, k) => v.rel(from, v.addAsset(k, { type: to })));
    return true;
  };
}

const SPINE = {
  "remove-itemref": (v, d) => {
    const r = v.itemrefs().find((x) => x.idref === d.id);
    if (!r || v.itemrefs().length < 2) return false;
    v.opfText = v.opfText.replace(r.tag, "");
    return true;
  },
  "linear-no": (v, d) => {
    const r = v.itemrefs().find((x) => x.idref === d.id);
    if (!r) return false;
    v.opfText = v.opfText.replace(r.tag, setAttr(r.tag, "linear", "no"));
    return true;
  },
  "linear-no-unreached-page": (v) => {
    v.addAsset("page");
    return v.appendItemref("diff-page-xhtml", ' linear="no"');
  },
  "linear-no-linked-page": (v, d) => {
    SPINE["linear-no-unreached-page"](v, d);
    v.insert(v.full(d.href), "body", `<a href="${v.rel(v.full(d.href), "diff/page.xhtml")}">x</a>`);
    return true;
  },
  "linked-page-not-in-spine": (v, d) => {
    v.addAsset("page");
    v.insert(v.full(d.href), "body", `<a href="${v.rel(v.full(d.href), "diff/page.xhtml")}">x</a>`);
    return true;
  },
  "unlinked-page-not-in-spine": (v) => (v.addAsset("page"), true),
  "duplicate-itemref": (v, d) => {
    return v.appendItemref(d.id);
  },
  "itemref-unknown-id": (v) => {
    return v.appendItemref("no-such-item");
  },
  "itemref-png": (v) => {
    v.addAsset("image");
    return v.appendItemref("diff-pic-png");
  },
  "itemref-css": (v) => {
    v.addAsset("css");
    return v.appendItemref("diff-extra-css");
  },
  "itemref-svg-page": (v) => {
    v.addAsset("svg");
    return v.appendItemref("diff-shape-svg");
  },
  "nav-out-of-spine": (v) => {
    const nav = v.navItem();
    const r = nav && v.itemrefs().find((x) => x.idref === nav.id);
    if (!r || v.itemrefs().length < 2) return false;
    v.opfText = v.opfText.replace(r.tag, "");
    return true;
  },
  "nav-into-spine": (v) => {
    const nav = v.navItem();
    if (!nav || v.itemrefs().some((x) => x.idref === nav.id)) return false;
    return v.appendItemref(nav.id);
  },
  "reverse-spine": (v) => {
    const refs = v.itemrefs();
    if (refs.length < 2) return false;
    const m = /(<spine[^>]*>)([\s\S]*?)(<\/spine>)/.exec(v.opfText);
    v.opfText = v.opfText.replace(m[0], m[1] + "\n    " + refs.map((r) => r.tag).reverse().join("\n    ") + "\n  " + m[3]);
    return true;
  },
};

// The package's vocabularies and metadata model: each mutation adds metadata
// that uses a meta property, link relation, link or item property, scheme or
// language tag as EPUB 3.3 defines it, or breaks one of its rules (what it may
// refine, how often, with which companion, in which form).
const addMetadata = (v, xml) => {
  if (!/<\/metadata>/.test(v.opfText)) return false;
  v.opfText = v.opfText.replace(/(\s*)<\/metadata>/, `\n    ${xml.join("\n    ")}$1</metadata>`);
  return true;
};
const DC = 'xmlns:dc="http://purl.org/dc/elements/1.1/"';
const creator = `<dc:creator ${DC} id="diff-c">A. Writer</dc:creator>`;
const subject = `<dc:subject ${DC} id="diff-s">Fiction</dc:subject>`;
const VOCABULARY = {};
for (const [name, xml] of Object.entries({
  "role-of-creator": [creator, '<meta property="role" refines="#diff-c" scheme="marc:relators">aut</meta>'],
  "role-of-subject": [subject, '<meta property="role" refines="#diff-s">aut</meta>'],
  "file-as-once": [creator, '<meta property="file-as" refines="#diff-c">Writer, A.</meta>'],
  "file-as-twice": [creator, '<meta property="file-as" refines="#diff-c">Writer, A.</meta>', '<meta property="file-as" refines="#diff-c">A</meta>'],
  "alternate-script-twice": [creator, '<meta property="alternate-script" refines="#diff-c" xml:lang="ja">ライター</meta>', '<meta property="alternate-script" refines="#diff-c" xml:lang="ru">Райтер</meta>'],
  "title-type-of-creator": [creator, '<meta property="title-type" refines="#diff-c">main</meta>'],
  "authority-and-term": [subject, '<meta property="authority" refines="#diff-s">BISAC</meta>', '<meta property="term" refines="#diff-s">FIC000000</meta>'],
  "authority-without-term": [subject, '<meta property="authority" refines="#diff-s">BISAC</meta>'],
  "term-twice": [subject, '<meta property="authority" refines="#diff-s">BISAC</meta>', '<meta property="term" refines="#diff-s">FIC000000</meta>', '<meta property="term" refines="#diff-s">FIC000001</meta>'],
  "collection-with-type": ['<meta property="belongs-to-collection" id="diff-k">Series</meta>', '<meta property="collection-type" refines="#diff-k">series</meta>', '<meta property="group-position" refines="#diff-k">2</meta>'],
  "collection-type-of-creator": [creator, '<meta property="collection-type" refines="#diff-c">series</meta>'],
  "property-list": ['<meta property="dcterms:publisher dcterms:contributor">P</meta>'],
  "scheme-unprefixed": [creator, '<meta property="role" refines="#diff-c" scheme="relators">aut</meta>'],
  "scheme-list": [creator, '<meta property="role" refines="#diff-c" scheme="marc:relators onix:codelist17">aut</meta>'],
  "meta-auth-deprecated": ['<meta property="meta-auth">Someone</meta>'],
  "creator-lang-ill-formed": [`<dc:creator ${DC} xml:lang="a-value">A. Writer</dc:creator>`],
  "creator-lang-region-script": [`<dc:creator ${DC} xml:lang="zh-Hant-TW">A. Writer</dc:creator>`],
  "record-remote-onix": ['<link rel="record" href="https://example.org/diff/r.xml" media-type="application/xml" properties="onix"/>'],
  "record-property-unknown": ['<link rel="record" href="https://example.org/diff/r.xml" media-type="application/xml" properties="marc"/>'],
  "record-refining": [creator, '<link rel="record" refines="#diff-c" href="https://example.org/diff/r.xml" media-type="application/xml"/>'],
  "voicing-of-creator": [creator, '<link rel="voicing" refines="#diff-c" href="https://example.org/diff/c.mp3" media-type="audio/mpeg"/>'],
  "voicing-of-book": ['<link rel="voicing" href="https://example.org/diff/c.mp3" media-type="audio/mpeg"/>'],
  "voicing-not-audio": [creator, '<link rel="voicing" refines="#diff-c" href="https://example.org/diff/c.xml" media-type="application/xml"/>'],
  "alternate-hreflang-empty": ['<link rel="alternate" href="https://example.org/diff/book.json" media-type="application/json" hreflang=""/>'],
  "alternate-hreflang-ill-formed": ['<link rel="alternate" href="https://example.org/diff/book.json" media-type="application/json" hreflang="en_GB"/>'],
}))
  VOCABULARY[name] = (v) => addMetadata(v, xml);
// A refines URL names what it describes relative to the package; one that
// names a page by a path that lists no manifest item is no fault.
VOCABULARY["refines-page-by-unlisted-path"] = (v, d) =>
  addMetadata(v, [`<meta property="dcterms:description" refines="elsewhere/${path.posix.basename(d.href)}#x">X</meta>`]);
VOCABULARY["refines-page-element"] = (v, d) => addMetadata(v, [`<meta property="dcterms:description" refines="${d.href}">X</meta>`]);
VOCABULARY["item-data-nav"] = (v) => (v.addAsset("page", { extra: ' properties="data-nav"' }), true);
VOCABULARY["item-href-unencoded-space"] = (v) => (v.addAsset("image", { name: "pic two.png" }), true);

// Encodings: a document of the package written out in another encoding, or
// declaring another XML version. XML lets a book's documents be UTF-8 or
// UTF-16, HTML asks UTF-8 of XHTML, and only XML 1.0 is allowed.
const withoutDeclaration = (t) => t.replace(/^\uFEFF?<\?xml[^?]*\?>\s*/, "");
const ENCODE = {
  "utf8-mark": (t) => Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(t)]),
  "utf16le-mark": (t) => Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('<?xml version="1.0" encoding="UTF-16"?>\n' + withoutDeclaration(t), "utf16le")]),
  "utf16be-mark-undeclared": (t) => {
    const le = Buffer.from(withoutDeclaration(t), "utf16le");
    for (let i = 0; i + 1 < le.length; i += 2) [le[i], le[i + 1]] = [le[i + 1], le[i]];
    return Buffer.concat([Buffer.from([0xfe, 0xff]), le]);
  },
  "utf16-mark-utf8-declared": (t) => Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('<?xml version="1.0" encoding="UTF-8"?>\n' + withoutDeclaration(t), "utf16le")]),
  "utf32le-mark": (t) => {
    const text = withoutDeclaration(t);
    const out = [0xff, 0xfe, 0, 0];
    for (const ch of text) {
      const c = ch.codePointAt(0);
      out.push(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, 0);
    }
    return Buffer.from(out);
  },
  // only where the text is Latin-1 already, so the bytes match the declaration
  "latin1-declared": (t) => (/^[\u0000-\u00ff]*$/.test(t) ? Buffer.from('<?xml version="1.0" encoding="ISO-8859-1"?>\n' + withoutDeclaration(t), "latin1") : null),
  "xml-1.1": (t) => Buffer.from('<?xml version="1.1" encoding="UTF-8"?>\n' + withoutDeclaration(t)),
};
const ENCODING = {};
for (const [name, encode] of Object.entries(ENCODE))
  for (const [where, docPath] of [
    ["package", (v) => v.source.opf],
    ["page", (v, d) => v.full(d.href)],
    ["nav", (v) => v.navItem() && v.full(v.navItem().href)],
  ])
    ENCODING[`${name}:${where}`] = (v, d) => {
      const p = docPath(v, d);
      if (!p || !v.files.has(p)) return false;
      const bytes = encode(v.text(p));
      if (!bytes) return false;
      v.put(p, bytes);
      return true;
    };

const FAMILIES = {
  remote: { ...referenceFamily("remote"), ...referenceFamily("remote-declared") },
  missing: { ...referenceFamily("missing"), ...referenceFamily("missing-file") },
  "data-url": referenceFamily("data"),
  outside: { ...referenceFamily("outside"), ...referenceFamily("outside-package"), ...referenceFamily("file") },
  fallback: FALLBACK,
  type: TYPE,
  property: PROPERTY,
  css: CSS,
  "media-type": MEDIA_TYPE,
  spine: SPINE,
  vocabulary: VOCABULARY,
  encoding: ENCODING,
};
// An overlay's text naming a manifest item without a file would add a content
// document outside the spine, a second fault; the plain missing form covers it.
for (const k of Object.keys(FAMILIES.missing)) if (k.endsWith(":smil-text")) delete FAMILIES.missing[k.replace("missing:", "missing-file:")];

// ---------------------------------------------------------------- twin contexts
// Contexts the validator does not read (CSS of a <style> element or a style
// attribute, a picture's source srcset, the references of an SVG file drawn as an
// image), or misreads (it cuts a data: URL in srcset at the comma). EPUB 3.3
// states its reference rules for a reference wherever it is written, so when the
// two verdicts on such a variant differ, the validator judges the variant's twin:
// the same source, document and mutation, a URL of the same kind to the same
// asset, written in the nearest context the validator reads. The twin decides only
// when Pagrin judges it as it judged the original (one rule in every context) and
// the validator's verdict on it is that verdict too; anything else stays a
// difference. A row applies to every URL kind of the context but those in
// `except`; `remote-declared` is left out where the twin moves the reference into
// another manifest item, since that kind tests which item carries
// `remote-resources`, a property of the item that holds the reference.
const OTHER_ITEM = ["remote-declared"];
const TWIN = {
  "style-url": { twin: "css-file-url", except: OTHER_ITEM, why: "a `url()` of a `<style>` element loads a resource as one of a style sheet file does (3.6, 3.7, 3.8; 5.6.2)" },
  "style-attr-url": { twin: "css-file-url", except: OTHER_ITEM, why: "a `url()` of a `style` attribute loads a resource as one of a style sheet file does (3.6, 3.7, 3.8; 5.6.2)" },
  "style-import": { twin: "css-file-import", except: OTHER_ITEM, why: "an `@import` of a `<style>` element loads a style sheet as one of a file does (3.6, 3.7, 3.8; 5.6.2)" },
  "style-font-face": { twin: "css-file-font-face", except: OTHER_ITEM, why: "an `@font-face` `src` of a `<style>` element loads a font as one of a file does (3.6, 3.7, 3.8; 5.6.2)" },
  "picture-source": { twin: "img-src", why: "a `picture`'s `source` `srcset` names an image candidate as `img` `src` names its image (3.6, 3.7, 3.8; 5.6.2)" },
  "svg-file-image": { twin: "svg-image-xlink", except: OTHER_ITEM, why: "an SVG `image` loads its image alike in an SVG file and in SVG inside XHTML (3.6, 3.7, 3.8; 5.6.2)" },
  "img-srcset": { twin: "img-src", only: ["data"], why: "HTML takes a `srcset` candidate's URL up to white space, so its `data:` URL is the one `src` would hold (3.7)" },
  "css-url-foreign": { twin: "css-file-url-foreign", why: "a foreign image drawn by CSS `url()` needs a manifest fallback in a `style` attribute as in a style sheet file (3.3, 3.5.1)" },
};
// Mutations that only twins use: outside FAMILIES, so the mix of the run stays
// as it is.
const TWIN_ONLY = {
  fallback: {
    "css-file-url-foreign": (v, d) => placeReference(v, "css-file-url", d, (from) => v.rel(from, v.addAsset("foreign"))),
  },
};

// The key of the twin of the variant named by key, or null when it has none.
// A mutation "how:context" keeps its URL kind; a mutation without one is itself
// the context.
function twinKey(key) {
  const t = twinRow(key);
  return t && `${t.source}|${t.family}/${t.how === null ? t.twin : `${t.how}:${t.twin}`}|${t.target}`;
}
function twinRow(key) {
  const [source, mutationName, target] = key.split("|");
  const [family, ...rest] = mutationName.split("/");
  const name = rest.join("/");
  const colon = name.indexOf(":");
  const how = colon < 0 ? null : name.slice(0, colon);
  const row = TWIN[colon < 0 ? name : name.slice(colon + 1)];
  if (!row || (row.only && !row.only.includes(how)) || (row.except && row.except.includes(how))) return null;
  return { ...row, source, family, how, target };
}

// How one variant counts. direct: the verdicts on the variant ({ book, crashed });
// twin: those on its twin, or null when none was judged. Same verdict when both
// judges agree; through the twin when the validator's verdict on the twin and
// Pagrin's on the twin are both Pagrin's verdict on the variant; else listed when
// the known list names the variant, else a difference. inconsistent: Pagrin
// judges the variant and its twin differently, which breaks the promise the twin
// rests on, so the run prints it whatever the variant counts as.
function classify(key, direct, twin, known) {
  const same = direct.p.book === direct.t.book && !direct.t.crashed;
  const inconsistent = !same && !!twin && twin.p.book !== direct.p.book;
  let verdict = "differ";
  if (same) verdict = "same";
  else if (twin && !inconsistent && twin.t.book === direct.p.book && !twin.t.crashed) verdict = "twin";
  else if (known.has(key)) verdict = "listed";
  return { verdict, inconsistent };
}

// Fixed cases of the twin judgement, run by ctest (--self-test): a twin must keep
// the variant's source, document and URL kind, and must never let a variant pass
// that Pagrin judges otherwise than its twin. Returns the failures.
function selfTest() {
  const failures = [];
  const keys = [
    ["s|remote/remote:style-attr-url|d.xhtml", "s|remote/remote:css-file-url|d.xhtml"],
    ["s|outside/file:style-font-face|d.xhtml", "s|outside/file:css-file-font-face|d.xhtml"],
    ["s|missing/missing-file:svg-file-image|d.xhtml", "s|missing/missing-file:svg-image-xlink|d.xhtml"],
    ["s|data-url/data:img-srcset|d.xhtml", "s|data-url/data:img-src|d.xhtml"],
    ["s|fallback/css-url-foreign|d.xhtml", "s|fallback/css-file-url-foreign|d.xhtml"],
    ["s|missing/missing:img-srcset|d.xhtml", null],
    ["s|remote/remote-declared:style-font-face|d.xhtml", null],
    ["s|remote/remote:img-src|d.xhtml", null],
    ["s|css/style:font-size-without-unit|d.xhtml", null],
  ];
  for (const [key, want] of keys) if (twinKey(key) !== want) failures.push(`twinKey(${key}) is ${twinKey(key)}, not ${want}`);
  const j = (p, t, crashed = false) => ({ p: { book: p }, t: { book: t, crashed } });
  const known = new Map([["listed", "Pagrin"]]);
  const cases = [
    // [what, key, direct, twin, verdict, inconsistent]
    ["both judges agree", "k", j(true, true), null, "same", false],
    ["the twin agrees", "k", j(false, true), j(false, false), "twin", false],
    ["the validator also lets the twin through", "k", j(false, true), j(false, true), "differ", false],
    ["Pagrin books the twin it refused as the variant", "k", j(false, true), j(true, true), "differ", true],
    ["Pagrin refuses the variant and books its twin, the validator refuses the twin", "k", j(false, true), j(true, false), "differ", true],
    ["Pagrin books the variant and refuses its twin, the validator books the twin", "k", j(true, false), j(false, true), "differ", true],
    ["the validator fails on the twin", "k", j(false, true), j(false, false, true), "differ", false],
    ["no twin: listed", "listed", j(false, true), null, "listed", false],
    ["a failed twin of a listed variant", "listed", j(false, true), j(true, true), "listed", true],
    ["no twin, not listed", "k", j(false, true), null, "differ", false],
  ];
  for (const [what, key, direct, twin, verdict, inconsistent] of cases) {
    const got = classify(key, direct, twin, known);
    if (got.verdict !== verdict || got.inconsistent !== inconsistent)
      failures.push(`${what}: counts as ${got.verdict}${got.inconsistent ? " (split)" : ""}, not ${verdict}${inconsistent ? " (split)" : ""}`);
  }
  // the report names both keys of a split
  const key = "s|missing/missing:style-url|d.xhtml";
  const twin = { key: twinKey(key), p: { book: true, status: "[ERROR_NONE]", problems: [] }, t: { book: true, ids: [] } };
  const item = { key, family: "missing" };
  const p = { book: false, status: "[ERROR_REFERENCE]", problems: [] };
  const lines = [];
  const log = console.log;
  console.log = (line) => lines.push(line);
  try {
    report({ count: 1, seed: 0 }, { missing: { total: 1, agree: 0, twin: 0, listed: 0 } }, [{ item, p, t: twin.t, twin }], [{ item, p, twin }], new Map());
  } finally {
    console.log = log;
  }
  const text = lines.join("\n");
  if (!text.includes(key) || !text.includes(twin.key) || !/\| all \| 1 \| 0 \| 0 \| 0 \| 1 \|/.test(text))
    failures.push("the report does not show a split with both keys as a difference:\n" + text);
  return failures;
}

// ---------------------------------------------------------------- variant construction
function hashString(s) {
  let h = 2166136261;
  for (let i = 0; i < s.length; i++) h = Math.imul(h ^ s.charCodeAt(i), 16777619);
  return h >>> 0;
}

// Builds the variant named by key: "source|family/mutation|target".
function buildVariant(sources, assets, key) {
  const [sourceName, mutationName, target] = key.split("|");
  const source = sources.find((s) => s.name === sourceName);
  if (!source) return null;
  const [family, ...rest] = mutationName.split("/");
  const name = rest.join("/");
  const mutation = (FAMILIES[family] && FAMILIES[family][name]) || (TWIN_ONLY[family] && TWIN_ONLY[family][name]);
  if (!mutation) return null;
  const v = new Variant(source, assets);
  const [docHref, itemSel] = target.split("#");
  const doc = v.items().find((i) => i.href === docHref);
  if (!doc) return null;
  const rng = mulberry32(hashString(key));
  const applied = mutation(v, doc, rng);
  if (!applied) return null;
  if (itemSel !== undefined && itemSel !== String(applied)) return null;
  return v;
}

function* variantKeys(sources, assets, seed) {
  const families = Object.keys(FAMILIES);
  const used = new Set();
  for (let i = 0; ; i++) {
    const family = families[i % families.length];
    const rng = mulberry32(hashString(`${seed}:${i}`));
    for (let attempt = 0; attempt < 200; attempt++) {
      const source = pick(rng, sources);
      const mutation = pick(rng, Object.keys(FAMILIES[family]));
      const v0 = new Variant(source, assets);
      const docs = v0.spineDocs();
      if (!docs.length) continue;
      const doc = pick(rng, docs);
      let key = `${source.name}|${family}/${mutation}|${doc.href}`;
      if (family === "media-type") {
        const probe = new Variant(source, assets);
        const applied = FAMILIES[family][mutation](probe, doc, mulberry32(hashString(key)));
        if (!applied) continue;
        key += "#" + applied;
      }
      if (used.has(key)) continue;
      const v = buildVariant(sources, assets, key);
      if (!v) continue;
      used.add(key);
      yield { key, family, variant: v };
      break;
    }
  }
}

// ---------------------------------------------------------------- judges
function writeVariant(dir, v) {
  fs.rmSync(dir, { recursive: true, force: true });
  for (const [rel, bytes] of v.files) {
    const full = path.join(dir, rel);
    fs.mkdirSync(path.dirname(full), { recursive: true });
    if (v.source.files.get(rel) !== bytes) fs.writeFileSync(full, bytes);
    else {
      try {
        fs.linkSync(path.join(v.source.dir, rel), full);
      } catch {
        fs.writeFileSync(full, bytes);
      }
    }
  }
}

// Runs Pagrin on the package in dir; resolves to { book, status, problems }.
function judgePagrin(tool, dir, v) {
  const opf = path.join(dir, v.source.opf);
  const book = opf.replace(/\.[^./]*$/, "") + ".epub";
  return new Promise((resolve) => {
    const child = spawn(path.join(tool, "Pagrin.exe"), [opf], { stdio: "ignore" });
    child.on("close", (code) => {
      let log = "";
      try {
        log = fs.readFileSync(path.join(tool, "Pagrin.log"), "utf8");
      } catch {
        log = "(no Pagrin.log)";
      }
      const lines = log.split(/\r?\n/);
      const problems = lines.filter((l) => / error\b/.test(l)).map((l) => l.replace(dir + "/", "")).slice(0, 3);
      resolve({ book: code === 0 && fs.existsSync(book), status: lines[0], problems });
    });
  });
}

function findingKey(m) {
  return (m.id || m.ID) + "@" + ((m.location && m.location.path) || "");
}

async function judgeValidator(EpubCheck, v, baseline) {
  const files = new Map();
  for (const [rel, bytes] of v.files) files.set(rel, new Uint8Array(bytes));
  try {
    const result = await EpubCheck.validateExpanded(files, {});
    const errors = (result.messages || []).filter((m) => /^(fatal|error)$/i.test(m.severity));
    const left = new Map(baseline || []);
    const added = [];
    for (const m of errors) {
      const k = findingKey(m);
      if (left.get(k) > 0) left.set(k, left.get(k) - 1);
      else added.push(m);
    }
    return { book: added.length === 0, ids: [...new Set(added.map((m) => `${m.id || m.ID}(${(m.message || "").slice(0, 90)})`))], errors };
  } catch (e) {
    return { book: false, crashed: true, ids: ["crashed: " + String(e && e.message ? e.message : e).replace(/\s+/g, " ")], errors: [] };
  }
}

function baselineOf(errors) {
  const counts = new Map();
  for (const m of errors) counts.set(findingKey(m), (counts.get(findingKey(m)) || 0) + 1);
  return counts;
}

// ---------------------------------------------------------------- known differences
// Rows of a Markdown table whose first cell is a key in backticks.
function loadKnown(file) {
  const known = new Map();
  if (!file || !fs.existsSync(file)) return known;
  for (const line of fs.readFileSync(file, "utf8").split("\n")) {
    const m = /^\|\s*`([^`]+)`\s*\|\s*([^|]*)\|/.exec(line);
    if (m) known.set(m[1], m[2].trim());
  }
  return known;
}

// Judges the twin of the variant named by key in dir: { key, p, t }, or null
// when the variant has no twin. Runs while no other Pagrin does, since Pagrin
// writes its log into the one tool folder.
async function judgeTwin(sources, assets, tool, dir, EpubCheck, key) {
  const tkey = twinKey(key);
  const v = tkey && buildVariant(sources, assets, tkey);
  if (!v) return null;
  writeVariant(dir, v);
  const [p, t] = await Promise.all([judgePagrin(tool, dir, v), judgeValidator(EpubCheck, v, v.source.baseline)]);
  return { key: tkey, p, t };
}

// ---------------------------------------------------------------- main
async function main() {
  const opts = parseArgs(process.argv.slice(2));
  if (opts.selfTest) {
    const failures = selfTest();
    for (const f of failures) console.log("FAIL " + f);
    console.log(failures.length ? `${failures.length} twin judgement checks failed` : "twin judgement checks pass");
    process.exitCode = failures.length ? 1 : 0;
    return;
  }
  if (!opts.pagrin || !opts.corpus || !opts.validator) throw new Error("--pagrin, --corpus and --validator are required");
  const { EpubCheck } = require(path.join(opts.validator, "node_modules/@likecoin/epubcheck-ts"));
  const assets = loadAssets(opts.corpus);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "differential-"));
  const tool = path.join(scratch, "tool");
  fs.mkdirSync(tool);
  fs.copyFileSync(opts.pagrin, path.join(tool, "Pagrin.exe"));
  fs.chmodSync(path.join(tool, "Pagrin.exe"), 0o755);
  const known = loadKnown(opts.known);
  const pending = loadKnown(opts.pending);
  try {
    // Sources both judges accept as they are; the validator's own findings
    // on a source are its baseline.
    const sources = [];
    for (const s of loadSources(opts.corpus)) {
      const v = new Variant(s, assets);
      const dir = path.join(scratch, "source");
      writeVariant(dir, v);
      const [p, t] = await Promise.all([judgePagrin(tool, dir, v), judgeValidator(EpubCheck, v, null)]);
      if (!p.book) {
        console.log(`# source left out, Pagrin refuses it: ${s.name} ${p.status} ${p.problems.join(" ; ")}`);
        continue;
      }
      s.baseline = baselineOf(t.errors);
      if (t.errors.length) console.log(`# source ${s.name}: the validator's own findings, not counted: ${[...s.baseline.keys()].join(" ")}`);
      sources.push(s);
    }
    if (!sources.length) throw new Error("no source publication that Pagrin accepts in " + opts.corpus);
    if (opts.key) return await single(opts, sources, assets, tool, scratch, EpubCheck);
    const stats = {};
    const diffs = [];
    const fixed = [];
    const split = [];
    const gen = variantKeys(sources, assets, opts.seed);
    const dir = path.join(scratch, "variant");
    let inFlight = null;
    const settle = async () => {
      if (!inFlight) return;
      const { item, pagrin, validator } = inFlight;
      inFlight = null;
      const p = await pagrin;
      const t = await validator;
      const st = (stats[item.family] ||= { total: 0, agree: 0, twin: 0, listed: 0, pagrinBooks: 0, validatorBooks: 0 });
      st.total++;
      if (p.book) st.pagrinBooks++;
      if (t.book) st.validatorBooks++;
      const twin = p.book !== t.book || t.crashed ? await judgeTwin(sources, assets, tool, path.join(scratch, "twin"), EpubCheck, item.key) : null;
      const { verdict, inconsistent } = classify(item.key, { p, t }, twin, known);
      if (inconsistent) split.push({ item, p, twin });
      if (verdict === "same") {
        st.agree++;
        if (pending.has(item.key)) fixed.push(item.key);
      } else if (verdict === "twin") {
        st.twin++;
        if (known.has(item.key)) fixed.push(item.key);
      } else if (verdict === "listed") st.listed++;
      else diffs.push({ item, p, t, twin });
    };
    for (let i = 0; i < opts.count; i++) {
      const item = gen.next().value;
      // Pagrin writes its book beside the package, so the next variant waits
      // for it; the validator runs here meanwhile, on the other core.
      const vdir = dir + (i % 2);
      writeVariant(vdir, item.variant);
      await settle();
      const pagrin = judgePagrin(tool, vdir, item.variant);
      const validator = judgeValidator(EpubCheck, item.variant, item.variant.source.baseline);
      inFlight = { item, pagrin, validator };
      await pagrin;
      if (i % 100 === 99) process.stderr.write(`${i + 1} variants judged\n`);
    }
    await settle();
    report(opts, stats, diffs, split, pending);
    for (const key of fixed) {
      if (pending.has(key)) console.log(`Pending difference no longer differs, remove it from the pending list: \`${key}\``);
      else console.log(`Listed difference judged through its twin, remove it from the known list: \`${key}\``);
    }
    if (opts.check && (split.length || diffs.some((d) => !pending.has(d.item.key)))) process.exitCode = 1;
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

const verdict = (b) => (b ? "book" : "refused");

const percent = (n, total) => ((100 * n) / Math.max(total, 1)).toFixed(1) + "%";

function report(opts, stats, diffs, split, pending) {
  const all = { total: 0, agree: 0, twin: 0, listed: 0 };
  console.log(`\nDifferential run: ${opts.count} variants, seed ${opts.seed}\n`);
  console.log("| family | variants | same verdict | through twin | listed | differ | agreement | Pagrin books | validator books |");
  console.log("|---|---:|---:|---:|---:|---:|---:|---:|---:|");
  for (const family of Object.keys(FAMILIES)) {
    const s = stats[family];
    if (!s) continue;
    for (const k of Object.keys(all)) all[k] += s[k];
    const agreeing = s.agree + s.twin + s.listed;
    console.log(
      `| ${family} | ${s.total} | ${s.agree} | ${s.twin} | ${s.listed} | ${s.total - agreeing} | ${percent(agreeing, s.total)} | ${s.pagrinBooks} | ${s.validatorBooks} |`,
    );
  }
  const agreeing = all.agree + all.twin + all.listed;
  console.log(`| all | ${all.total} | ${all.agree} | ${all.twin} | ${all.listed} | ${all.total - agreeing} | ${percent(agreeing, all.total)} | | |`);
  console.log(`\nSame verdict: ${all.agree} of ${all.total} (${percent(all.agree, all.total)})`);
  console.log(`Judged through a twin context: ${all.twin} (${percent(all.twin, all.total)})`);
  console.log(`Listed as known differences: ${all.listed} of ${all.total} (${percent(all.listed, all.total)})`);
  if (all.listed * 20 > all.total) console.log("More than 5% of the variants are listed: the list hides too much.");
  if (split.length) {
    console.log(`\nPagrin judges a variant and its twin differently (${split.length}); each counts as a difference:`);
    for (const { item, p, twin } of split) {
      console.log(`- \`${item.key}\` Pagrin: ${verdict(p.book)} ${p.status} ${p.problems.join(" ; ")}`);
      console.log(`  \`${twin.key}\` Pagrin: ${verdict(twin.p.book)} ${twin.p.status} ${twin.p.problems.join(" ; ")}`);
    }
  }
  if (!diffs.length) {
    console.log("No unlisted difference.");
    return;
  }
  const due = diffs.filter((d) => pending.has(d.item.key)).length;
  console.log(`\nDifferences (${diffs.length}, of which ${due} are pending Pagrin fixes):`);
  for (const { item, p, t, twin } of diffs) {
    console.log(`- \`${item.key}\`${pending.has(item.key) ? " (pending fix)" : " NEW"}`);
    console.log(`    Pagrin: ${verdict(p.book)} ${p.status} ${p.problems.join(" ; ")}`);
    console.log(`    validator: ${verdict(t.book)} ${t.ids.join(" ; ")}`);
    if (twin) printTwin(twin, "    ");
  }
}

function printTwin(twin, indent) {
  console.log(`${indent}twin \`${twin.key}\``);
  console.log(`${indent}  Pagrin: ${verdict(twin.p.book)} ${twin.p.status} ${twin.p.problems.join(" ; ")}`);
  console.log(`${indent}  validator: ${verdict(twin.t.book)} ${twin.t.ids.join(" ; ")}`);
}

async function single(opts, sources, assets, tool, scratch, EpubCheck) {
  const v = buildVariant(sources, assets, opts.key);
  if (!v) throw new Error("no such variant: " + opts.key);
  const keep = fs.mkdtempSync(path.join(os.tmpdir(), "differential-variant-"));
  writeVariant(keep, v);
  const p = await judgePagrin(tool, keep, v);
  const t = await judgeValidator(EpubCheck, v, v.source.baseline);
  console.log(`variant kept in ${keep}`);
  console.log(`Pagrin: ${verdict(p.book)}\n${fs.readFileSync(path.join(tool, "Pagrin.log"), "utf8")}`);
  console.log(`validator: ${verdict(t.book)} ${t.ids.join(" ; ")}`);
  for (const m of t.errors) console.log(`  ${m.severity} ${m.id} ${m.location && m.location.path}: ${m.message}`);
  const twin = await judgeTwin(sources, assets, tool, keep + "-twin", EpubCheck, opts.key);
  if (!twin) return;
  console.log(`twin kept in ${keep}-twin (${twinRow(opts.key).why})`);
  printTwin(twin, "");
  const { verdict: counted, inconsistent } = classify(opts.key, { p, t }, twin, loadKnown(opts.known));
  console.log(`counts as: ${counted}${inconsistent ? " (Pagrin judges the variant and its twin differently)" : ""}`);
}

if (require.main === module) {
  main().catch((e) => {
    console.error(e && e.stack ? e.stack : String(e));
    process.exitCode = 2;
  });
}
module.exports = { loadAssets, loadSources, variantKeys, buildVariant, FAMILIES, TWIN, twinKey, classify };
