#!/usr/bin/env node
// Writes small EPUB 3 packages for the accessibility agreement bench: a conforming base of one
// or two short documents with full discovery metadata, and one mutation of it per package, each
// breaking (or, for the controls, legitimately varying) one thing an accessibility check looks at.
//
//   node bench/pagrin/a11y-variants.cjs OUTDIR [SEED] [ROUNDS]
//
// Every package is OUTDIR/NAME/ with mimetype, META-INF/container.xml and EPUB/package.opf, so
// the checker can read the folder as an unpacked book and the compiler its package. The same
// seed gives the same files byte for byte; ROUNDS (default 3) repeats every mutation with other
// draws of the seeded choices (one or two documents, which document holds the fault, words).
// Prints one line per package: NAME<TAB>EXPECTED, the rule ids the mutation is meant to trip.
'use strict';
const fs = require('fs');
const path = require('path');

function rng(seed) { // mulberry32: small, and the same on every machine
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function seedOf(text) { // FNV-1a
  let h = 0x811c9dc5;
  for (const c of Buffer.from(text)) h = Math.imul(h ^ c, 0x01000193) >>> 0;
  return h;
}

// A 1x1 PNG, so that the image files the documents point to exist.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64');

const WORDS = ['harbour', 'lantern', 'orchard', 'meadow', 'granite', 'willow', 'falcon', 'ember',
  'quarry', 'thistle', 'cinder', 'marble', 'hollow', 'saffron', 'juniper', 'bramble'];

// The base book as data; a mutation edits this model, then it is written out.
function baseModel(r, twoDocs) {
  const pick = () => WORDS[Math.floor(r() * WORDS.length)];
  const title = `The ${pick()} and the ${pick()}`;
  const m = {
    title,
    meta: [
      ['schema:accessMode', 'textual'],
      ['schema:accessMode', 'visual'],
      ['schema:accessModeSufficient', 'textual'],
      ['schema:accessibilityFeature', 'alternativeText'],
      ['schema:accessibilityFeature', 'structuralNavigation'],
      ['schema:accessibilityFeature', 'tableOfContents'],
      ['schema:accessibilityFeature', 'readingOrder'],
      ['schema:accessibilityHazard', 'none'],
      ['schema:accessibilitySummary',
        'Short test book with described images, headed tables and a full table of contents.'],
      ['dcterms:conformsTo', 'EPUB Accessibility 1.1 - WCAG 2.2 Level AA'],
      ['a11y:certifiedBy', 'Folvane accessibility bench'],
    ],
    pageList: false,
    landmarks: true,
    landmarkEntries: [], // more entries of the landmarks nav
    packageLang: true,
    css: null, // the text of style.css, which every document then links
    docs: [],
  };
  const n = twoDocs ? 2 : 1;
  for (let i = 1; i <= n; i++) {
    m.docs.push({
      file: `chapter-${i}.xhtml`,
      lang: 'lang', // 'lang', 'xml:lang', 'both', or null
      langValue: 'en',
      title: `Chapter ${i}`,
      sectionType: 'chapter', // epub:type of the section
      sectionRole: 'doc-chapter',
      head: [], // more elements of <head>
      body: [
        `<h1>Chapter ${i}: the ${pick()}</h1>`,
        `<p>The ${pick()} stood by the ${pick()} while the ${pick()} waited.</p>`,
        `<p>A <span lang="fr" xml:lang="fr">bonjour</span> came from the ${pick()}.</p>`,
        `<figure><img src="images/plate-${i}.png" alt="Plate ${i}: a ${pick()} at dusk"/></figure>`,
        `<h2>The ${pick()}</h2>`,
        `<p>See <a href="chapter-${i}.xhtml#t${i}">the table of ${pick()}s</a>.</p>`,
        `<table id="t${i}"><tr><th>Name</th><th>Count</th></tr><tr><td>${pick()}</td><td>${i + 2}</td></tr><tr><td>${pick()}</td><td>${i + 5}</td></tr></table>`,
      ],
    });
  }
  return m;
}

function esc(s) { return s.replace(/&/g, '&amp;').replace(/</g, '&lt;'); }

function docXhtml(d) {
  const langAttrs = { lang: ` lang="${d.langValue}"`, 'xml:lang': ` xml:lang="${d.langValue}"`,
    both: ` lang="${d.langValue}" xml:lang="${d.langValue}"` }[d.lang] || '';
  const title = d.title === null ? '' : `<title>${esc(d.title)}</title>`;
  const head = [...(d.css ? ['<link rel="stylesheet" type="text/css" href="style.css"/>'] : []), ...d.head].join('');
  const role = d.sectionRole ? ` role="${d.sectionRole}"` : '';
  const type = d.sectionType ? ` epub:type="${d.sectionType}"` : '';
  return `<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"${langAttrs}>
<head>${title}<meta charset="utf-8"/>${head}</head>
<body>
<section id="s"${type}${role}>
${d.body.join('\n')}
</section>
</body>
</html>
`;
}

function navXhtml(m) {
  const toc = m.docs.map((d, i) => `<li><a href="${d.file}">Chapter ${i + 1}</a></li>`).join('');
  const pages = [];
  if (m.pageList) {
    for (const d of m.docs) {
      for (const b of d.body) {
        const id = /id="(page-\d+-\d+)"/.exec(b);
        if (id) pages.push(`<li><a href="${d.file}#${id[1]}">${id[1].split('-')[2]}</a></li>`);
      }
      for (const target of d.pageTargets || []) {
        pages.push(`<li><a href="${d.file}#${target}">${pages.length + 1}</a></li>`);
      }
    }
  }
  const pageList = m.pageList ?
    `<nav epub:type="page-list" role="doc-pagelist" hidden=""><h2>Pages</h2><ol>${pages.join('')}</ol></nav>\n` : '';
  const landmarks = m.landmarks ?
    `<nav epub:type="landmarks" hidden=""><h2>Landmarks</h2><ol><li><a epub:type="bodymatter" href="${m.docs[0].file}">Start</a></li>${m.landmarkEntries.join('')}</ol></nav>\n` : '';
  return `<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" lang="en" xml:lang="en">
<head><title>Contents</title><meta charset="utf-8"/></head>
<body>
<nav epub:type="toc" role="doc-toc" id="toc"><h1>Contents</h1><ol>${toc}</ol></nav>
${pageList}${landmarks}</body>
</html>
`;
}

function opf(m, name) {
  // The print edition the page breaks come from: a dc:source refined as the pagination source.
  const meta = m.meta.map(([p, v]) => p === 'dc:source' ?
    `    <dc:source id="pagination">${esc(v)}</dc:source>\n` +
    '    <meta refines="#pagination" property="source-of">pagination</meta>' :
    `    <meta property="${p}">${esc(v)}</meta>`).join('\n');
  const props = d => {
    const text = d.body.join('');
    const list = [/<svg/.test(text) && 'svg', /<form/.test(text) && 'scripted'].filter(Boolean);
    return list.length ? ` properties="${list.join(' ')}"` : '';
  };
  const items = m.docs.map((d, i) =>
    `    <item id="c${i + 1}" href="${d.file}" media-type="application/xhtml+xml"${props(d)}/>\n` +
    `    <item id="img${i + 1}" href="images/plate-${i + 1}.png" media-type="image/png"/>`).join('\n');
  const spine = m.docs.map((d, i) => `    <itemref idref="c${i + 1}"/>`).join('\n');
  const css = m.css === null ? '' : '\n    <item id="css" href="style.css" media-type="text/css"/>';
  return `<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="uid"${m.packageLang ? ' xml:lang="en"' : ''}
         prefix="a11y: http://www.idpf.org/epub/vocab/package/a11y/#">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
    <dc:identifier id="uid">urn:uuid:folvane-a11y-${name}</dc:identifier>
    <dc:title>${esc(m.title)}</dc:title>
    <dc:language>en</dc:language>
    <meta property="dcterms:modified">2026-01-01T00:00:00Z</meta>
${meta}
  </metadata>
  <manifest>
    <item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
${items}${css}
  </manifest>
  <spine>
${spine}
  </spine>
</package>
`;
}

function write(dir, name, m) {
  const root = path.join(dir, name);
  fs.mkdirSync(path.join(root, 'META-INF'), { recursive: true });
  fs.mkdirSync(path.join(root, 'EPUB', 'images'), { recursive: true });
  fs.writeFileSync(path.join(root, 'mimetype'), 'application/epub+zip');
  fs.writeFileSync(path.join(root, 'META-INF', 'container.xml'), `<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="EPUB/package.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>
`);
  fs.writeFileSync(path.join(root, 'EPUB', 'package.opf'), opf(m, name));
  fs.writeFileSync(path.join(root, 'EPUB', 'nav.xhtml'), navXhtml(m));
  if (m.css !== null) fs.writeFileSync(path.join(root, 'EPUB', 'style.css'), m.css);
  m.docs.forEach((d, i) => {
    fs.writeFileSync(path.join(root, 'EPUB', d.file), docXhtml({ ...d, css: m.css !== null }));
    fs.writeFileSync(path.join(root, 'EPUB', 'images', `plate-${i + 1}.png`), PNG);
  });
}

const dropMeta = prop => m => { m.meta = m.meta.filter(([p]) => p !== prop); };
const setMeta = (prop, value) => m => { dropMeta(prop)(m); m.meta.push([prop, value]); };
const addMeta = (prop, value) => m => { m.meta.push([prop, value]); };
// Replaces the first body line matching RE in the chosen document.
const editLine = (re, fn) => (m, d) => {
  const i = d.body.findIndex(b => re.test(b));
  d.body[i] = fn(d.body[i]);
};
const addLine = line => (m, d) => { d.body.splice(2, 0, line); };
// A style sheet for every document, and a line that it applies to.
const styled = (css, line) => (m, d) => { m.css = css; addLine(line)(m, d); };
const pageBreaks = (m, d) => {
  const n = m.docs.indexOf(d) + 1;
  d.body.splice(1, 0, `<span id="page-${n}-1" epub:type="pagebreak" role="doc-pagebreak" aria-label="${n * 10}"/>`);
  d.body.push(`<div id="page-${n}-2" epub:type="pagebreak" role="doc-pagebreak" title="${n * 10 + 1}"></div>`);
};
const withPages = (m, d) => {
  for (const doc of m.docs) pageBreaks(m, doc);
  m.pageList = true;
  m.meta.push(['schema:accessibilityFeature', 'pageBreakMarkers'],
    ['schema:accessibilityFeature', 'pageNavigation']);
  m.meta.push(['dc:source', 'urn:isbn:9780000000002']);
  return d;
};

// name, expected rule ids (informative: the bench judges by what the tools say), edit(model, doc).
// doc is the document the fault goes into; the edit may use only the model.
const MUTATIONS = [
  ['base', '', () => {}],
  ['base-pages', '', m => withPages(m)],
  // Discovery metadata
  ['no-access-mode', 'accessibility-access-mode', dropMeta('schema:accessMode')],
  ['bad-access-mode', 'accessibility-access-mode', addMeta('schema:accessMode', 'textural')],
  ['no-access-mode-sufficient', 'accessibility-access-mode-sufficient', dropMeta('schema:accessModeSufficient')],
  ['bad-access-mode-sufficient', 'accessibility-access-mode-sufficient', setMeta('schema:accessModeSufficient', 'textual,smell')],
  ['list-access-mode-sufficient', '', setMeta('schema:accessModeSufficient', 'textual, visual')],
  ['no-feature', 'accessibility-feature', dropMeta('schema:accessibilityFeature')],
  ['bad-feature', 'accessibility-feature', addMeta('schema:accessibilityFeature', 'alternateText')],
  ['no-hazard', 'accessibility-hazard', dropMeta('schema:accessibilityHazard')],
  ['bad-hazard', 'accessibility-hazard', setMeta('schema:accessibilityHazard', 'noFlashing')],
  ['hazard-list', '', m => { dropMeta('schema:accessibilityHazard')(m);
    for (const h of ['noFlashingHazard', 'noMotionSimulationHazard', 'noSoundHazard']) addMeta('schema:accessibilityHazard', h)(m); }],
  ['no-summary', 'accessibility-summary', dropMeta('schema:accessibilitySummary')],
  ['no-conforms-to', 'accessibility-conforms-to', dropMeta('dcterms:conformsTo')],
  ['bad-conforms-to', 'accessibility-conforms-to', setMeta('dcterms:conformsTo', 'EPUB Accessibility 1.1 - WCAG 2.3 Level AA')],
  ['conforms-to-1.0', '', setMeta('dcterms:conformsTo', 'http://www.idpf.org/epub/a11y/accessibility-20170105.html#wcag-aa')],
  ['no-certifier', 'accessibility-certifier', dropMeta('a11y:certifiedBy')],
  ['no-metadata', 'accessibility-access-mode accessibility-feature accessibility-hazard accessibility-summary accessibility-conforms-to',
    m => { m.meta = []; }],
  ['page-navigation-no-page-list', 'accessibility-claim-feature', addMeta('schema:accessibilityFeature', 'pageNavigation')],
  ['page-markers-no-breaks', 'accessibility-claim-feature', addMeta('schema:accessibilityFeature', 'pageBreakMarkers')],
  // Content
  ['img-no-alt', 'accessibility-image-alt', editLine(/<img /, b => b.replace(/ alt="[^"]*"/, ''))],
  ['img-empty-alt', '', editLine(/<img /, b => b.replace(/ alt="[^"]*"/, ' alt=""'))],
  ['img-presentation', '', editLine(/<img /, b => b.replace(/ alt="[^"]*"/, ' role="presentation"'))],
  ['img-no-alt-in-link', 'accessibility-image-alt accessibility-link-name',
    editLine(/<a href/, b => b.replace(/>the table of [a-z]+s</, '><img src="images/plate-1.png"/><'))],
  ['img-alt-in-link', '', editLine(/<a href/, b => b.replace(/>the table of [a-z]+s</, '><img src="images/plate-1.png" alt="Table"/><'))],
  ['svg-img-no-title', 'accessibility-svg-title',
    addLine('<svg xmlns="http://www.w3.org/2000/svg" role="img" width="10" height="10"><rect width="10" height="10"/></svg>')],
  ['svg-img-title', '',
    addLine('<svg xmlns="http://www.w3.org/2000/svg" role="img" width="10" height="10"><title>A black square</title><rect width="10" height="10"/></svg>')],
  ['svg-img-aria-label', '',
    addLine('<svg xmlns="http://www.w3.org/2000/svg" role="img" aria-label="A black square" width="10" height="10"><rect width="10" height="10"/></svg>')],
  ['heading-skip', 'accessibility-heading-order', editLine(/<h2>/, b => b.replace(/h2>/g, 'h4>'))],
  ['heading-down-ok', '', addLine('<h2>Part</h2><h3>Section</h3><h2>Next part</h2>')],
  ['html-no-lang', 'accessibility-html-lang', (m, d) => { d.lang = null; }],
  ['html-xml-lang-only', '', (m, d) => { d.lang = 'xml:lang'; }],
  ['html-bad-lang', 'accessibility-lang-valid', (m, d) => { d.langValue = 'en_GB!'; }],
  ['part-bad-lang', 'accessibility-lang-valid', editLine(/lang="fr"/, b => b.replace(/"fr"/g, '"fr_FR!"'))],
  ['title-empty', 'accessibility-document-title', (m, d) => { d.title = ''; }],
  ['title-blank', 'accessibility-document-title', (m, d) => { d.title = '   '; }],
  ['title-missing', 'accessibility-document-title', (m, d) => { d.title = null; }],
  ['table-no-th', 'accessibility-table-headers', editLine(/<table/, b => b.replace(/<th>/g, '<td>').replace(/<\/th>/g, '</td>'))],
  ['table-th-row-scope', '', editLine(/<table/, b => b.replace(/<th>/g, '<th scope="col">'))],
  ['table-large-no-th', 'accessibility-table-headers',
    addLine('<table><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr><tr><td>g</td><td>h</td><td>i</td></tr></table>')],
  ['link-no-text', 'accessibility-link-name', editLine(/<a href/, b => b.replace(/>the table of [a-z]+s</, '><'))],
  ['link-aria-label', '', editLine(/<a href/, b => b.replace(/>the table of [a-z]+s</, ' aria-label="the table"><'))],
  ['link-blank-text', 'accessibility-link-name', editLine(/<a href/, b => b.replace(/>the table of [a-z]+s</, '> <'))],
  ['epub-type-no-role', 'accessibility-epub-type-role', (m, d) => { d.sectionRole = null; }],
  ['epub-type-unmapped', '', (m, d) => { d.sectionType = 'bodymatter'; d.sectionRole = null; }],
  ['epub-type-aside-no-role', 'accessibility-epub-type-role',
    addLine('<aside epub:type="footnote" id="fn1"><p>A note.</p></aside>')],
  ['pagebreaks-no-page-list', 'accessibility-page-list', pageBreaks],
  ['pagebreak-no-label', 'accessibility-pagebreak-label', (m, d) => {
    withPages(m);
    d.body = d.body.map(b => b.replace(/ (aria-label|title)="\d+"/, ''));
  }],
  ['pagebreak-role-only', '', (m, d) => {
    withPages(m);
    d.body = d.body.map(b => b.replace(/ epub:type="pagebreak"/, ''));
  }],
  ['page-list-no-features', '', m => { withPages(m); m.meta = m.meta.filter(([p, v]) => !/^page/.test(v)); }],
  ['no-landmarks', 'accessibility-landmarks', m => { m.landmarks = false; }],
  ['input-no-label', 'accessibility-form-label', addLine('<form action="#"><p><input type="text" name="q"/></p></form>')],
  ['input-label', '', addLine('<form action="#"><p><label>Search <input type="text" name="q"/></label></p></form>')],
  ['input-aria-label', '', addLine('<form action="#"><p><input type="text" name="q" aria-label="Search"/></p></form>')],
  // What the book itself does not show, and what a link or section names without being it
  ['landmarks-cover-link', '', m => { m.landmarkEntries.push(`<li><a epub:type="cover" href="${m.docs[0].file}">Cover</a></li>`); }],
  ['section-cover', '', (m, d) => { d.sectionType = 'cover'; d.sectionRole = null; }],
  ['noteref-link-no-role', 'accessibility-epub-type-role',
    addLine('<p>A claim.<a epub:type="noteref" href="#n1">1</a></p><aside epub:type="footnote" role="doc-footnote" id="n1"><p>Its note.</p></aside>')],
  ['link-no-text-hidden', '', addLine('<div hidden=""><p><a href="#s"></a></p></div>')],
  ['link-no-text-css-class', '', styled('p.skip { display: none; }\n', '<p class="skip"><a href="#s"></a></p>')],
  ['link-no-text-css-type', '', styled('@namespace epub "http://www.idpf.org/2007/ops";\n[epub|type~="bridgehead"] > p { display: none }\n',
    '<div epub:type="bridgehead"><p><a href="#s"></a></p></div>')],
  ['link-no-text-css-shown', 'accessibility-link-name', styled('p.skip:hover { display: none; }\n.skip { color: black; }\n', '<p class="skip"><a href="#s"></a></p>')],
  ['pagebreak-text-no-role', 'accessibility-epub-type-role', (m, d) => {
    withPages(m);
    d.body = d.body.map(b => b.replace(/<span (id="page-\d+-1") epub:type="pagebreak" role="doc-pagebreak" aria-label="(\d+)"\/>/, '<span $1 epub:type="pagebreak">$2</span>'));
  }],
  ['pagebreak-text-role', 'accessibility-pagebreak-label', (m, d) => {
    withPages(m);
    d.body = d.body.map(b => b.replace(/<span (id="page-\d+-1") epub:type="pagebreak" role="doc-pagebreak" aria-label="(\d+)"\/>/, '<span $1 epub:type="pagebreak" role="doc-pagebreak">$2</span>'));
  }],
  // File-level rules
  ['page-list-no-source', 'accessibility-page-source', m => { withPages(m); m.meta = m.meta.filter(([p]) => p !== 'dc:source'); }],
  ['package-no-lang', 'accessibility-package-lang', m => { m.packageLang = false; }],
  ['landmarks-twice', 'accessibility-landmark-unique',
    addLine('<nav><ol><li><a href="#s">Top</a></li></ol></nav><nav><ol><li><a href="#s">Start</a></li></ol></nav>')],
  ['landmarks-named', '',
    addLine('<nav aria-label="Top"><ol><li><a href="#s">Top</a></li></ol></nav><nav aria-label="Start"><ol><li><a href="#s">Start</a></li></ol></nav>')],
  ['chapters-twice', '', addLine('<section role="doc-chapter" epub:type="chapter"><p>One.</p></section><section role="doc-chapter" epub:type="chapter"><p>Two.</p></section>')],
  ['heading-empty', 'accessibility-heading-empty', editLine(/<h2>/, b => b.replace(/<h2>.*<\/h2>/, '<h2></h2>'))],
  ['heading-image-alt', '', editLine(/<h2>/, b => b.replace(/<h2>.*<\/h2>/, '<h2><img src="images/plate-1.png" alt="Part two"/></h2>'))],
  ['table-header-empty', 'accessibility-table-header-empty', editLine(/<table/, b => b.replace(/<th>Count<\/th>/, '<th></th>'))],
  ['viewport-no-zoom', 'accessibility-viewport-zoom', (m, d) => { d.head.push('<meta name="viewport" content="width=device-width, user-scalable=no"/>'); }],
  ['viewport-max-scale', 'accessibility-viewport-zoom', (m, d) => { d.head.push('<meta name="viewport" content="width=device-width, maximum-scale=1.5"/>'); }],
  ['viewport-zoomable', '', (m, d) => { d.head.push('<meta name="viewport" content="width=device-width, initial-scale=1"/>'); }],
  ['page-list-not-a-break', 'accessibility-page-list-target', (m, d) => { withPages(m); d.pageTargets = ['t' + (m.docs.indexOf(d) + 1)]; }],
  ['claim-aa-img-no-alt', 'accessibility-image-alt accessibility-claim-wcag accessibility-claim-feature',
    editLine(/<img /, b => b.replace(/ alt="[^"]*"/, ''))],
];

function main() {
  const [outDir, seedArg, roundsArg] = process.argv.slice(2);
  if (!outDir) {
    process.stderr.write('usage: a11y-variants.cjs OUTDIR [SEED] [ROUNDS]\n');
    process.exit(2);
  }
  const seed = Number(seedArg || 1);
  const rounds = Number(roundsArg || 3);
  fs.mkdirSync(outDir, { recursive: true });
  for (let round = 1; round <= rounds; round++) {
    for (const [mut, expected, edit] of MUTATIONS) {
      // Each package draws from its own stream, so a new mutation leaves the others (and the
      // checker's cached results for them) as they were.
      const r = rng(seedOf(`${seed}/${round}/${mut}`));
      const twoDocs = r() < 0.5;
      const m = baseModel(r, twoDocs);
      const d = m.docs[twoDocs && r() < 0.5 ? 1 : 0];
      // Some rounds mark the language both ways, as many books do.
      if (r() < 0.3) for (const doc of m.docs) doc.lang = 'both';
      edit(m, d);
      const name = `${mut}.${round}`;
      write(outDir, name, m);
      process.stdout.write(`${name}\t${expected}\n`);
    }
  }
}

if (require.main === module) main();
module.exports = { MUTATIONS };
