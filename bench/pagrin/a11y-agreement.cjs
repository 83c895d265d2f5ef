#!/usr/bin/env node
// The work of a11y-agreement.sh, which finds the checker and its account and starts this.
// Reads its settings from the environment that script sets:
//   PAGRIN       the compiler          A11Y_ACE_CMD   the checker's command, JSON array; its
//   A11Y_SCRATCH a scratch folder                     output folder and input are appended
//   A11Y_CACHE   where checker results are kept, by content, so reruns only rerun the compiler
//   A11Y_CORPUS  the corpus ("" skips the books)      A11Y_SEED, A11Y_ROUNDS, A11Y_JOBS
//   A11Y_JSON    the summary to write                 A11Y_ACE_OWNER  uid:gid for its output
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const { spawn, spawnSync } = require('child_process');

const here = __dirname;
const env = process.env;
const scratch = env.A11Y_SCRATCH;
const aceCmd = JSON.parse(env.A11Y_ACE_CMD);
const cacheDir = env.A11Y_CACHE;
const jobs = Math.max(1, Number(env.A11Y_JOBS || 1));

function readTable(file) {
  return fs.readFileSync(file, 'utf8').split('\n')
    .filter(l => l.trim() && !l.startsWith('#')).map(l => l.split('\t'));
}

const rules = readTable(path.join(here, 'a11y-rule-map.tsv')).map(([rule, ace, ours, note]) => ({
  rule, ace: ace === '-' ? [] : ace.split(','), ours: ours.split(','), note: note || '' }));
const compared = rules.filter(r => r.ace.length);
const known = fs.existsSync(path.join(here, 'a11y-known-differences.tsv')) ?
  readTable(path.join(here, 'a11y-known-differences.tsv')).map(([rule, pattern, reason]) =>
    ({ rule, re: new RegExp(`^${pattern.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*')}$`), reason })) : [];

// --- packages ----------------------------------------------------------------------------------
const packages = []; // { name, aceInput, opf (in a writable copy), kind }
if (env.A11Y_CORPUS) {
  const books = path.join(env.A11Y_CORPUS, 'standardebooks');
  for (const b of fs.readdirSync(books).sort()) {
    const src = path.join(books, b, 'src');
    if (!fs.existsSync(path.join(src, 'epub', 'content.opf'))) continue;
    const copy = path.join(scratch, 'books', b);
    fs.cpSync(src, copy, { recursive: true });
    spawnSync('chmod', ['-R', 'u+w,a+rX', copy]);
    packages.push({ name: b, aceInput: src, opf: path.join(copy, 'epub', 'content.opf'), kind: 'book' });
  }
}
const variantsDir = path.join(scratch, 'variants');
const gen = spawnSync(process.execPath, [path.join(here, 'a11y-variants.cjs'), variantsDir,
  env.A11Y_SEED || '1', env.A11Y_ROUNDS || '3'], { encoding: 'utf8' });
if (gen.status !== 0) { process.stderr.write(gen.stderr); process.exit(1); }
const expected = {};
for (const line of gen.stdout.split('\n').filter(Boolean)) {
  const [name, exp] = line.split('\t');
  expected[name] = exp ? exp.split(' ') : [];
  const dir = path.join(variantsDir, name);
  packages.push({ name, aceInput: dir, opf: path.join(dir, 'EPUB', 'package.opf'), kind: 'variant' });
}
spawnSync('chmod', ['-R', 'a+rX', scratch]);

// --- Pagrin ------------------------------------------------------------------------------------
const tool = path.join(scratch, 'tool');
fs.mkdirSync(tool, { recursive: true });
fs.copyFileSync(env.PAGRIN, path.join(tool, 'Pagrin.exe'));
fs.chmodSync(path.join(tool, 'Pagrin.exe'), 0o755);
const lineRe = /^(.*?)(?:\((\d+)\))?: (error|warning) \[([a-z0-9-]+)\]: (.*)$/;
for (const p of packages) {
  // A book takes a fraction of a second, so one stray pause of the machine would be all of
  // it: the books get the median of three runs.
  const times = [];
  for (let i = 0; i < (p.kind === 'book' ? 3 : 1); i++) {
    const t0 = process.hrtime.bigint();
    spawnSync(path.join(tool, 'Pagrin.exe'), [p.opf], { stdio: 'ignore' });
    times.push(Number(process.hrtime.bigint() - t0) / 1e9);
  }
  p.pagrinSeconds = times.sort((a, b) => a - b)[Math.floor(times.length / 2)];
  const log = fs.readFileSync(path.join(tool, 'Pagrin.log'), 'utf8').split(/\r?\n/);
  p.pagrinStatus = log[0];
  p.pagrin = log.slice(1).map(l => lineRe.exec(l)).filter(Boolean)
    .map(m => ({ rule: m[4], severity: m[3], file: path.relative(path.dirname(p.opf), m[1]), line: m[2], text: m[5] }));
}

// --- the checker, cached by the package's content ----------------------------------------------
function contentKey(dir) {
  const h = crypto.createHash('sha256');
  h.update(env.A11Y_ACE_VERSION || '');
  const walk = d => {
    for (const e of fs.readdirSync(d, { withFileTypes: true }).sort((a, b) => a.name < b.name ? -1 : 1)) {
      const f = path.join(d, e.name);
      if (e.isDirectory()) walk(f);
      else if (!/\.epub$/.test(e.name)) { h.update(path.relative(dir, f)); h.update(fs.readFileSync(f)); }
    }
  };
  walk(dir);
  return h.digest('hex').slice(0, 32);
}

function findings(report) {
  const out = [];
  const walk = (a, url) => {
    for (const b of a.assertions || []) {
      const u = (b['earl:testSubject'] && b['earl:testSubject'].url) || url;
      if (b['earl:test'] && b['earl:result'] && b['earl:result']['earl:outcome'] === 'fail') {
        out.push({ rule: b['earl:test']['dct:title'], impact: b['earl:test']['earl:impact'], file: u,
          text: b['earl:result']['dct:description'] || '', html: (b['earl:result'].html || '').replace(/\s+/g, ' ').slice(0, 120) });
      }
      walk(b, u);
    }
  };
  walk(report, '');
  return out;
}

function runAce(p, n) {
  return new Promise(resolve => {
    const key = contentKey(p.aceInput);
    const cached = path.join(cacheDir, `${key}.json`);
    // Results from before the missing-metadata list was kept are taken again.
    const old = fs.existsSync(cached) ? JSON.parse(fs.readFileSync(cached, 'utf8')) : null;
    if (old && old.aceMissing) {
      Object.assign(p, old, { aceCached: true });
      return resolve();
    }
    const out = path.join(scratch, 'ace-out', String(n));
    const t0 = process.hrtime.bigint();
    const child = spawn(aceCmd[0], [...aceCmd.slice(1), out, p.aceInput], { stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', d => { err += d; });
    child.on('close', code => {
      const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
      let result;
      try {
        const report = JSON.parse(fs.readFileSync(path.join(out, 'report.json'), 'utf8'));
        // The checker lists the discovery metadata a book lacks apart from its findings.
        const missing = (report['a11y-metadata'] && report['a11y-metadata'].missing) || [];
        result = { aceSeconds: seconds, ace: findings(report), aceMissing: missing };
        fs.writeFileSync(cached, JSON.stringify(result));
      } catch (e) {
        result = { aceSeconds: seconds, aceError: `exit ${code}: ${err.trim().split('\n').slice(-3).join(' ')}` };
      }
      Object.assign(p, result);
      resolve();
    });
  });
}

async function runAll() {
  fs.mkdirSync(cacheDir, { recursive: true });
  const outRoot = path.join(scratch, 'ace-out');
  fs.mkdirSync(outRoot, { recursive: true });
  if (env.A11Y_ACE_OWNER) spawnSync('chown', [env.A11Y_ACE_OWNER, outRoot]);
  let next = 0;
  let done = 0;
  const worker = async () => {
    while (next < packages.length) {
      const n = next++;
      await runAce(packages[n], n);
      done++;
      if (!packages[n].aceCached) {
        process.stderr.write(`checker ${done}/${packages.length} ${packages[n].name} ${packages[n].aceSeconds.toFixed(1)} s\n`);
      }
    }
  };
  await Promise.all(Array.from({ length: jobs }, worker));
}

// --- agreement ---------------------------------------------------------------------------------
function compare() {
  let pairs = 0;
  let agree = 0;
  const perRule = {};
  const differences = [];
  const skipped = [];
  const perKind = {};
  for (const p of packages) {
    if (p.aceError) { skipped.push({ name: p.name, why: p.aceError }); continue; }
    // "missing:PROPERTY" in the map stands for PROPERTY in the checker's missing-metadata list.
    const aceAll = p.ace.concat((p.aceMissing || []).map(m => ({ rule: `missing:${m}`, impact: 'metadata',
      file: 'package', text: `${m} is missing`, html: '' })));
    for (const r of compared) {
      const a = aceAll.filter(f => r.ace.includes(f.rule));
      const o = p.pagrin.filter(f => r.ours.includes(f.rule));
      const s = perRule[r.rule] || (perRule[r.rule] = { pairs: 0, agree: 0, bothFlag: 0, onlyChecker: 0, onlyPagrin: 0 });
      const k = perKind[p.kind] || (perKind[p.kind] = { pairs: 0, agree: 0, bothFlag: 0, flagged: 0, known: 0 });
      pairs++;
      s.pairs++;
      k.pairs++;
      if (a.length || o.length) k.flagged++;
      if (!!a.length === !!o.length) {
        agree++;
        s.agree++;
        k.agree++;
        if (a.length) { s.bothFlag++; k.bothFlag++; }
        continue;
      }
      if (a.length) s.onlyChecker++; else s.onlyPagrin++;
      const kn = known.find(x => x.rule === r.rule && x.re.test(p.name));
      if (kn) k.known++;
      differences.push({ rule: r.rule, package: p.name, flaggedBy: a.length ? 'checker' : 'pagrin',
        checker: a.slice(0, 2).map(f => `${f.rule} (${f.impact}) ${f.file}: ${f.text} ${f.html}`.trim()),
        pagrin: o.slice(0, 2).map(f => `${f.file}(${f.line || ''}): ${f.severity} [${f.rule}]: ${f.text}`),
        pagrinStatus: p.pagrinStatus, known: kn ? kn.reason : '' });
    }
  }
  return { pairs, agree, perRule, perKind, differences, skipped };
}

function sum(list, key) { return list.reduce((t, p) => t + (p[key] || 0), 0); }
function ratio(a, b) { return b > 0 ? `${(a / b).toFixed(0)}x` : '-'; }

runAll().then(() => {
  const c = compare();
  const ok = packages.filter(p => !p.aceError);
  const variants = ok.filter(p => p.kind === 'variant');
  const books = ok.filter(p => p.kind === 'book');
  const pct = c.pairs ? 100 * c.agree / c.pairs : 0;
  const unknownDiffs = c.differences.filter(d => !d.known);
  const pctKnown = c.pairs ? 100 * (c.agree + c.differences.length - unknownDiffs.length) / c.pairs : 0;
  const log = s => process.stdout.write(`${s}\n`);

  log(`Packages: ${books.length} corpus books, ${variants.length} generated variants` +
    (c.skipped.length ? `; ${c.skipped.length} left out, the checker failed on them` : ''));
  for (const s of c.skipped) log(`  left out ${s.name}: ${s.why}`);
  const odd = packages.filter(p => !/^\[ERROR_(NONE|ACCESSIBILITY)\]/.test(p.pagrinStatus) &&
    !p.pagrin.some(f => f.rule.startsWith('markup-title')));
  for (const p of odd) log(`  note: Pagrin says ${p.pagrinStatus} on ${p.name}: ${p.pagrin.filter(f => f.severity === 'error').map(f => f.rule).join(' ')}`);
  log(`Rules compared: ${compared.length}; not checked by the checker: ${rules.filter(r => !r.ace.length).map(r => r.rule).join(' ')}`);
  log('');
  log(`Agreement: ${c.agree} of ${c.pairs} (package, rule) pairs, ${pct.toFixed(1)}%` +
    ` (${pctKnown.toFixed(1)}% counting the ${c.differences.length - unknownDiffs.length} listed known differences as agreed)`);
  // Most pairs are silent on both sides, so the agreement alone would flatter a silent Pagrin.
  const flagged = Object.values(c.perRule).reduce((t, s) => t + s.pairs - s.agree + s.bothFlag, 0);
  const bothFlag = Object.values(c.perRule).reduce((t, s) => t + s.bothFlag, 0);
  log(`Pairs either tool flags: ${flagged}; both flag ${bothFlag} of them (${flagged ? (100 * bothFlag / flagged).toFixed(1) : '-'}%)`);
  // Each set alone, and counting the listed known differences (each with its reason) as agreed.
  const pc = (a, b) => (b ? `${(100 * a / b).toFixed(1)}%` : '-');
  for (const [kind, k] of Object.entries(c.perKind)) {
    log(`  ${kind === 'book' ? 'corpus books' : 'variants'}: ${k.pairs} pairs, agreement ${pc(k.agree, k.pairs)}; ` +
      `flagged by either ${k.flagged}, both ${k.bothFlag} (${pc(k.bothFlag, k.flagged)}), ` +
      `${pc(k.bothFlag + k.known, k.flagged)} with the ${k.known} listed differences`);
  }
  log('');
  log('| rule | pairs | agree | both flag | only checker | only Pagrin |');
  log('|---|---:|---:|---:|---:|---:|');
  for (const r of compared) {
    const s = c.perRule[r.rule] || { pairs: 0, agree: 0, bothFlag: 0, onlyChecker: 0, onlyPagrin: 0 };
    log(`| ${r.rule} | ${s.pairs} | ${s.agree} | ${s.bothFlag} | ${s.onlyChecker} | ${s.onlyPagrin} |`);
  }
  log('');
  if (c.differences.length) {
    log('Disagreements (rule, package, who flags, what it says):');
    for (const d of c.differences) {
      log(`- ${d.rule} ${d.package}: only ${d.flaggedBy === 'checker' ? 'the checker' : 'Pagrin'} flags` +
        (d.known ? ` [known: ${d.known}]` : ''));
      for (const s of d.flaggedBy === 'checker' ? d.checker : d.pagrin) log(`    ${s}`);
    }
    log('');
  }
  const aceAll = sum(ok, 'aceSeconds');
  const pagAll = sum(ok, 'pagrinSeconds');
  log('Time (checker times include results taken from the cache, as first measured):');
  log(`  all packages: checker ${aceAll.toFixed(1)} s, Pagrin ${pagAll.toFixed(3)} s, Pagrin ${ratio(aceAll, pagAll)} faster`);
  for (const b of books) {
    log(`  ${b.name}: checker ${b.aceSeconds.toFixed(1)} s, Pagrin ${b.pagrinSeconds.toFixed(3)} s, ${ratio(b.aceSeconds, b.pagrinSeconds)}`);
  }
  log(`  variants: checker ${sum(variants, 'aceSeconds').toFixed(1)} s, Pagrin ${sum(variants, 'pagrinSeconds').toFixed(3)} s, ` +
    ratio(sum(variants, 'aceSeconds'), sum(variants, 'pagrinSeconds')));

  const summary = {
    checker: '@daisy/ace-cli@1.4.6', seed: Number(env.A11Y_SEED || 1), rounds: Number(env.A11Y_ROUNDS || 3),
    books: books.length, variants: variants.length, pairs: c.pairs, agree: c.agree, agreementPercent: pct,
    agreementPercentWithKnown: pctKnown, pairsFlagged: flagged, pairsBothFlag: bothFlag, perKind: c.perKind, perRule: c.perRule, differences: c.differences, skipped: c.skipped,
    seconds: { checker: aceAll, pagrin: pagAll, ratio: pagAll > 0 ? aceAll / pagAll : null,
      books: books.map(b => ({ name: b.name, checker: b.aceSeconds, pagrin: b.pagrinSeconds })) },
    packages: packages.map(p => ({ name: p.name, kind: p.kind, expected: expected[p.name] || null,
      pagrinStatus: p.pagrinStatus, pagrin: [...new Set(p.pagrin.map(f => f.rule))],
      checker: p.ace ? [...new Set(p.ace.map(f => f.rule))] : null, checkerError: p.aceError || null })),
  };
  fs.writeFileSync(env.A11Y_JSON, `${JSON.stringify(summary, null, 1)}\n`);
  log(`Summary: ${env.A11Y_JSON}`);
});
