// Opens a run's page in headless chromium and checks it against the run's JSON report:
//   node check_report_page.js PAGE.html REPORT.json [SCREENSHOT.png]
// Needs puppeteer-core and axe-core in NODE_PATH (scripts/setup installs both). Prints every
// mismatch and exits 1 on any; 0 when the page agrees with the report.
"use strict";
const fs = require("fs");
const path = require("path");
const url = require("url");
const puppeteer = require("puppeteer-core");

const [pageFile, reportFile, screenshot] = process.argv.slice(2);
const report = JSON.parse(fs.readFileSync(reportFile, "utf8"));
const packages = report.packages;
const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
}
function findingsOf(p) {
  return p.problems || p.accessibility || [];
}

// What the JSON report says, counted the way a reader of the page would count it.
function expected() {
  const outcomes = {};
  const families = {};
  const rules = {};
  packages.forEach((p, i) => {
    outcomes[p.outcome] = (outcomes[p.outcome] || 0) + 1;
    if (p.outcome === "failed") {
      const s = "failed " + (p.status || "(no status)");
      families[s] = (families[s] || 0) + 1;
    }
    for (const f of findingsOf(p)) {
      const r = (rules[f.id] = rules[f.id] || { findings: 0, packages: new Set(), failed: new Set() });
      r.findings++;
      r.packages.add(i);
      if (p.outcome === "failed") r.failed.add(i);
    }
  });
  return { outcomes, families, rules };
}

async function checkFigures(page, want) {
  const got = await page.evaluate(() => {
    const rows = {};
    for (const tr of document.querySelectorAll("#outcome-table tbody tr"))
      rows[tr.dataset.outcome] = Number(tr.cells[1].textContent.trim());
    const rules = {};
    for (const tr of document.querySelectorAll("#rule-table tbody tr"))
      rules[tr.dataset.rule] = {
        findings: Number(tr.cells[4].textContent),
        packages: Number(tr.cells[5].textContent),
        failed: Number(tr.cells[6].textContent),
        statement: tr.cells[3].textContent,
      };
    return {
      total: Number(document.getElementById("total").textContent),
      rows,
      rules,
      ruleOrder: Array.from(document.querySelectorAll("#rule-table tbody tr")).map((tr) => tr.dataset.rule),
      packageRows: document.querySelectorAll("table.packages tbody tr").length,
    };
  });
  check(got.total === packages.length, `total ${got.total} != ${packages.length}`);
  check(got.packageRows === packages.length, `package rows ${got.packageRows} != ${packages.length}`);
  for (const [o, n] of Object.entries({ ...want.outcomes, ...want.families }))
    check(got.rows[o] === n, `outcome "${o}": page ${got.rows[o]}, report ${n}`);
  for (const [o, n] of Object.entries(got.rows))
    check(n === (want.outcomes[o] || want.families[o] || 0), `outcome "${o}" shows ${n}`);
  const ids = Object.keys(want.rules);
  check(got.ruleOrder.length === ids.length, `rules on the page ${got.ruleOrder.length} != ${ids.length}`);
  for (const id of ids) {
    const g = got.rules[id], w = want.rules[id];
    check(g !== undefined, `rule ${id} missing`);
    if (!g) continue;
    check(g.findings === w.findings, `rule ${id} findings ${g.findings} != ${w.findings}`);
    check(g.packages === w.packages.size, `rule ${id} packages ${g.packages} != ${w.packages.size}`);
    check(g.failed === w.failed.size, `rule ${id} failed ${g.failed} != ${w.failed.size}`);
    check(g.statement.trim() !== "", `rule ${id} has no statement`);
  }
  for (let i = 1; i < got.ruleOrder.length; i++)
    check(want.rules[got.ruleOrder[i - 1]].failed.size >= want.rules[got.ruleOrder[i]].failed.size,
      `rule ${got.ruleOrder[i]} is listed after one that fails fewer packages`);
}

async function checkLinks(page) {
  const links = await page.evaluate(() =>
    Array.from(document.querySelectorAll("a.log, a.book")).map((a) => ({ cls: a.className, href: a.href })));
  const logs = links.filter((l) => l.cls === "log");
  const withLog = packages.filter((p) => p.failure_log).length;
  check(logs.length === withLog, `failure-log links ${logs.length} != ${withLog} records with a log`);
  check(withLog > 0, "the run kept no failure log: the test needs failing packages");
  for (const l of links) {
    check(l.href.startsWith("file://"), `link ${l.href} is not a local file`);
    check(fs.existsSync(url.fileURLToPath(l.href)), `link ${l.href} does not resolve`);
  }
}

async function checkFilter(page, want) {
  // The rule that hits most packages, and one outcome, chosen through the controls.
  const rule = Object.keys(want.rules).sort((a, b) => want.rules[b].packages.size - want.rules[a].packages.size)[0];
  check(rule !== undefined, "the run has no findings: the test needs failing packages");
  if (!rule) return;
  await page.select("#f-rule", rule);
  const shown = await page.evaluate(() =>
    Array.from(document.querySelectorAll("table.packages tbody tr"))
      .filter((tr) => !tr.hidden && tr.offsetParent !== null)
      .map((tr) => tr.dataset.rules.split(" ")));
  check(shown.length === want.rules[rule].packages.size,
    `filter on ${rule}: ${shown.length} rows, report has ${want.rules[rule].packages.size}`);
  check(shown.every((ids) => ids.includes(rule)), `filter on ${rule} shows a package it does not hit`);
  await page.select("#f-rule", "");
  await page.select("#f-outcome", "failed");
  const failed = await page.evaluate(() =>
    Array.from(document.querySelectorAll("table.packages tbody tr")).filter((tr) => !tr.hidden).map((tr) => tr.dataset.outcome));
  check(failed.length === (want.outcomes.failed || 0) && failed.every((o) => o === "failed"),
    `filter on failed shows ${failed.length} rows`);
  await page.select("#f-outcome", "");
}

async function checkSort(page) {
  // Sorting by keyboard: the header's button takes the focus and Enter.
  await page.focus("#package-table thead th:nth-child(4) button");
  await page.keyboard.press("Enter");
  const seconds = await page.evaluate(() =>
    Array.from(document.querySelectorAll("table.packages tbody tr")).map((tr) => parseFloat(tr.cells[3].textContent)));
  check(seconds.every((s, i) => i === 0 || seconds[i - 1] <= s), "sorting by seconds is not ascending");
  check(seconds.length === packages.length, "sorting lost rows");
}

async function checkAxe(page) {
  await page.addScriptTag({ path: require.resolve("axe-core/axe.min.js") });
  const result = await page.evaluate(async () =>
    // eslint-disable-next-line no-undef
    await axe.run(document, { runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"] } }));
  for (const v of result.violations)
    failures.push(`axe: ${v.id} (${v.impact}): ${v.help} at ${v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(", ")}`);
  check(result.passes.length > 0, "axe ran no check");
}

async function main() {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-first-run", "--disable-gpu"].concat(process.env.CHROMIUM_NO_SANDBOX ? ["--no-sandbox"] : []),
  });
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    page.on("pageerror", (e) => errors.push(String(e)));
    page.on("requestfailed", (r) => errors.push(`request failed: ${r.url()}`));
    page.on("request", (r) => { if (!r.url().startsWith("file://")) errors.push(`network request: ${r.url()}`); });
    await page.setViewport({ width: 1200, height: 900 });
    await page.goto(url.pathToFileURL(path.resolve(pageFile)).href, { waitUntil: "load" });
    const want = expected();
    await checkFigures(page, want);
    await checkLinks(page);
    await checkFilter(page, want);
    if (screenshot) await page.screenshot({ path: screenshot, fullPage: false });
    await checkSort(page);
    check(errors.length === 0, `console: ${errors.join(" | ")}`);
    await checkAxe(page);

    // Without scripts: the same figures, every row, no controls that do nothing.
    const plain = await browser.newPage();
    await plain.setJavaScriptEnabled(false);
    await plain.goto(url.pathToFileURL(path.resolve(pageFile)).href, { waitUntil: "load" });
    await checkFigures(plain, want);
    const filtersShown = await plain.evaluate(() => document.getElementById("filters").offsetParent !== null);
    check(!filtersShown, "the filter controls show without scripts");
  } finally {
    await browser.close();
  }
  for (const f of failures) console.error("FAIL: " + f);
  process.exit(failures.length === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(2);
});
