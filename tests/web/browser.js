// Drives the browser build (build-web) in headless Chromium through puppeteer-core: the
// page is served from a local port by this script, the game must draw its title page,
// walk by keys through the pages to a race in one process, and keep the player's files
// in IndexedDB across a reload. A second tab waits until the first is closed and then
// finds its saves; a hidden page draws nothing. No console error is allowed.
// Screenshots go to the output folder for a look.
// Usage: node browser.js WEB_BUILD PUPPETEER_FOLDER OUTPUT_FOLDER
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const [webBuild, puppeteerFolder, outFolder] = process.argv.slice(2);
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
    const errors = [];
    page.on('console', (m) => {
      log.push(m.text());
      if (m.type() === 'error') errors.push(m.text());
    });
    page.on('pageerror', (e) => { log.push(`page error: ${e.message}`); errors.push(e.message); });
    page.on('dialog', (d) => { log.push(`dialog: ${d.message()}`); d.accept(); });
    await page.setViewport({ width: 480, height: 640 });
    const events = () => page.evaluate(() => {
      try { return FS.readFile('/tmp/events', { encoding: 'utf8' }); } catch (e) { return ''; }
    });
    // Waits for an event line that matches (its fields joined by tabs); false after timeout.
    const waitForEvent = async (pattern, seconds) => {
      for (let waited = 0; waited < seconds * 1000; waited += 250) {
        if ((await events()).split('\n').some((line) => pattern.test(line))) return true;
        await sleep(250);
      }
      return false;
    };
    const key = async (name) => { await page.keyboard.press(name); await sleep(150); };
    const shot = (name) => page.screenshot({ path: path.join(outFolder, `web-${name}.png`) });
    const started = () => page.waitForFunction(() => document.getElementById('status').style.display === 'none',
                                               { timeout: 60000 });
    const address = base + '?env=KESTRUNE_EVENTS=/tmp/events&env=KESTRUNE_DEVICE=240x320&env=KESTRUNE_SEED=1';

    // The title page, drawn into the canvas at the handheld's size.
    await page.goto(address, { waitUntil: 'load' });
    await started();
    check(await waitForEvent(/^page\t.*KS\.cover/, 60), 'the title page is loaded');
    await sleep(1000);
    const title = await canvasSummary(page);
    await shot('1-title');
    check(title.width === 240 && title.height === 320 && title.colours > 20,
          `the title page is drawn (${title.width}x${title.height}, ${title.colours} colours)`);

    // By keys through the menus to a race, every page in this one page's process.
    // A click on "Click to start" (at the handheld's (120, 263), wherever the page put it).
    const tap = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.left + (120.5 * r.width) / 240, y: r.top + (263.5 * r.height) / 320 };
    });
    await page.mouse.click(tap.x, tap.y);
    check(await waitForEvent(/^page\t.*KS\.intro/, 30), 'a click on the start button opens the intro page');
    await key('Enter');  // the welcome note's OK
    await sleep(1000);
    // The title music plays through Web Audio since the first key.
    const sound = await page.evaluate(() => {
      const audio = Module.kestruneAudio;
      return audio ? { state: audio.context.state, rate: audio.context.sampleRate, peak: audio.peak } : null;
    });
    check(sound !== null && sound.state === 'running' && sound.peak > 0.02,
          `the music plays (${sound ? `${sound.state} at ${sound.rate} Hz, peak ${sound.peak.toFixed(3)}` : 'no sound'})`);
    await key('Enter');  // "Race"
    check(await waitForEvent(/^page\t.*KS\.VehicleMenu/, 30), 'the vehicle menu');
    await key('Enter');
    check(await waitForEvent(/^page\t.*KS\.TrackMenu/, 30), 'the track menu');
    await key('Enter');
    check(await waitForEvent(/^page\t.*KS\.PlayerMenu/, 30), 'the player menu');
    await sleep(1500);  // the curtain opens
    await key('Enter');  // the name box opens the on-screen keyboard
    await sleep(300);
    for (const letter of ['KeyZ', 'KeyO', 'KeyE']) await key(letter);
    await key('Enter');  // accepts; the focus moves on to "Race!"
    await sleep(300);
    await key('Enter');  // "Race!"
    check(await waitForEvent(/^relaunch\tARG:race \/Level:0, Racer:0,PlayerName:zoe, useOpenGL:0$/, 30),
          'the race is started with the desktop\'s command line');
    check(await waitForEvent(/^race\tgo/, 120), 'the race runs in the same page and counts down to GO');
    await page.keyboard.down('ArrowUp');
    const framesBefore = await page.evaluate(() => Module.kestruneFrames);
    const startedAt = Date.now();
    await sleep(3000);
    const shown = (await page.evaluate(() => Module.kestruneFrames)) - framesBefore;
    console.log(`     race frames shown: ${(shown * 1000 / (Date.now() - startedAt)).toFixed(1)} a second`);
    await page.keyboard.up('ArrowUp');
    await shot('2-race');
    const race = await canvasSummary(page);
    check(race.colours > 20, `the race is drawn (${race.colours} colours)`);
    // A hidden page draws nothing: another tab in front hides it, and its race's frames
    // stop (the processor time it takes then is printed, beside the time shown).
    const busy = async (target) => (await target.metrics()).TaskDuration;
    let from = await busy(page);
    await sleep(3000);
    const shownBusy = (await busy(page)) - from;
    const front = await browser.newPage();
    await front.bringToFront();
    await sleep(500);
    const hiddenState = await page.evaluate(() => document.visibilityState);
    const hiddenFrom = await page.evaluate(() => Module.kestruneFrames);
    from = await busy(page);
    await sleep(3000);
    const hiddenBusy = (await busy(page)) - from;
    const hiddenFrames = (await page.evaluate(() => Module.kestruneFrames)) - hiddenFrom;
    console.log(`     the page's main thread busy: ${(shownBusy / 3 * 100).toFixed(1)} % shown, ${(hiddenBusy / 3 * 100).toFixed(2)} % hidden`);
    check(hiddenState === 'hidden' && hiddenFrames === 0, `a hidden race shows no frames (${hiddenState}, ${hiddenFrames} frames in 3 s)`);
    await front.close();
    await page.bringToFront();
    const lines = (await events()).split('\n');
    check(lines.filter((l) => l.startsWith('exit\t')).length === 1, 'the menu run ended before the race run');
    fs.writeFileSync(path.join(outFolder, 'web-events.txt'), lines.join('\n'));

    // The player's files (the name typed above lives in a changed template) are kept in
    // IndexedDB: after the page's next save and a reload they are there again, whole.
    const playerFiles = () => page.evaluate(() => {
      const found = {};
      const walk = (folder) => {
        for (const name of FS.readdir(folder)) {
          if (name === '.' || name === '..') continue;
          const full = folder + '/' + name;
          if (FS.isDir(FS.stat(full).mode)) walk(full);
          else found[full] = FS.readFile(full, { encoding: 'utf8' });
        }
      };
      walk('/player');
      return found;
    });
    const before = await playerFiles();
    await sleep(3000);
    await page.reload({ waitUntil: 'load' });
    await started();
    const after = await playerFiles();
    const names = Object.keys(before).sort();
    check(names.length > 0 && JSON.stringify(names) === JSON.stringify(Object.keys(after).sort()) &&
          names.every((n) => before[n] === after[n]),
          `the player's files come back from IndexedDB after a reload (${names.map((n) => path.basename(n)).join(', ')})`);

    // A second tab of the same page must not run a second game over the same files: it
    // says so and waits; once the first tab is closed it starts.
    const second = await browser.newPage();
    second.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    second.on('pageerror', (e) => errors.push(e.message));
    await second.setViewport({ width: 480, height: 640 });
    await second.goto(address, { waitUntil: 'load' });
    await sleep(3000);
    const waiting = await second.evaluate(() => ({
      text: document.getElementById('status').textContent,
      game: !!document.querySelector('script[src="game.js"]'),
    }));
    check(/already running/.test(waiting.text) && !waiting.game, `a second tab waits: "${waiting.text}"`);
    const kept = await playerFiles();
    await page.close();
    const page2 = second;
    await page2.waitForFunction(() => document.getElementById('status').style.display === 'none', { timeout: 60000 });
    const events2 = () => page2.evaluate(() => {
      try { return FS.readFile('/tmp/events', { encoding: 'utf8' }); } catch (e) { return ''; }
    });
    let titled = false;
    for (let waited = 0; waited < 60000 && !titled; waited += 250) {
      titled = /\npage\t.*KS\.cover/.test('\n' + (await events2()));
      if (!titled) await sleep(250);
    }
    check(titled, 'the second tab starts the game once the first is closed');
    const files2 = await page2.evaluate(() => {
      const found = {};
      const walk = (folder) => {
        for (const name of FS.readdir(folder)) {
          if (name === '.' || name === '..') continue;
          const full = folder + '/' + name;
          if (FS.isDir(FS.stat(full).mode)) walk(full);
          else found[full] = FS.readFile(full, { encoding: 'utf8' });
        }
      };
      walk('/player');
      return found;
    });
    check(JSON.stringify(files2) === JSON.stringify(kept), 'the first tab\'s saves are whole in the second');

    await page2.screenshot({ path: path.join(outFolder, 'web-3-second-tab.png') });
    check(errors.length === 0, `no console error${errors.length ? `: ${errors.join(' | ')}` : ''}`);
    if (failed) console.log(log.join('\n'));
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
