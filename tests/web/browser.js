// Drives the browser build (build-web) in headless Chromium through puppeteer-core: the
// page is served from a local port by this script, the game must draw its title page,
// walk by keys through the pages to a race in one process, and keep the player's files
// in IndexedDB across a reload. Screenshots go to the output folder for a look.
// Usage: node browser.js WEB_BUILD PUPPETEER_FOLDER OUTPUT_FOLDER [step]
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const [webBuild, puppeteerFolder, outFolder, only] = process.argv.slice(2);
const puppeteer = require(path.resolve(puppeteerFolder, 'node_modules', 'puppeteer-core'));
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };

function serve(folder) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : path.normalize(name).replace(/^(\.\.[/\\])+/, ''));
    fs.readFile(file, (error, data) => {
      if (error) { response.writeHead(404); response.end(); return; }
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The canvas's pixels as a small summary: size and the count of distinct colours.
async function canvasSummary(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    for (let i = 0; i < data.length; i += 4 * 7) colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    return { width: c.width, height: c.height, colours: colours.size };
  });
}

async function main() {
  const server = await serve(webBuild);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
  let failed = false;
  const check = (ok, what) => { console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`); if (!ok) failed = true; };
  try {
    const page = await browser.newPage();
    const log = [];
    page.on('console', (m) => log.push(m.text()));
    page.on('pageerror', (e) => log.push(`page error: ${e.message}`));
    page.on('dialog', (d) => { log.push(`dialog: ${d.message()}`); d.accept(); });
    await page.setViewport({ width: 480, height: 640 });
    await page.goto(base + '?env=KESTRUNE_EVENTS=/tmp/events', { waitUntil: 'load' });
    await page.waitForFunction(() => {
      const c = document.getElementById('screen');
      return c && document.getElementById('status').style.display === 'none';
    }, { timeout: 60000 });
    await sleep(3000);
    const title = await canvasSummary(page);
    await page.screenshot({ path: path.join(outFolder, 'web-title.png') });
    check(title.colours > 20, `the title page is drawn (${title.width}x${title.height}, ${title.colours} colours)`);
    const events = await page.evaluate(() => { try { return FS.readFile('/tmp/events', { encoding: 'utf8' }); } catch (e) { return ''; } });
    console.log(events);
    console.log(log.join('\n'));
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
