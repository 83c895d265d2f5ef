// node render_time.js PAGE.html: how long headless chromium takes from navigation to the
// first frame drawn after the page's load event (its script has run), and then to draw the
// packages table scrolled into view; medians of three opens, a fresh tab each. Needs
// puppeteer-core in NODE_PATH.
"use strict";
const path = require("path");
const url = require("url");
const puppeteer = require("puppeteer-core");

(async () => {
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
    args: ["--no-first-run", "--disable-gpu"] });
  const times = [], tables = [];
  for (let round = 0; round < 3; round++) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 900 });
    const t0 = Date.now();
    await page.goto(url.pathToFileURL(path.resolve(process.argv[2])).href, { waitUntil: "load", timeout: 120000 });
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))));
    times.push((Date.now() - t0) / 1000);
    const t1 = Date.now();
    await page.evaluate(() => new Promise((done) => {
      document.getElementById("package-table").scrollIntoView();
      requestAnimationFrame(() => setTimeout(done, 0));
    }));
    tables.push((Date.now() - t1) / 1000);
    await page.close();
  }
  await browser.close();
  times.sort((a, b) => a - b);
  tables.sort((a, b) => a - b);
  console.log(`opened and drawn in ${times[1].toFixed(2)} s (median of 3: ${times.join(", ")}); ` +
    `packages table drawn ${tables[1].toFixed(2)} s later (${tables.join(", ")}); target: under 5 s`);
})().catch((e) => { console.error(e); process.exit(2); });
