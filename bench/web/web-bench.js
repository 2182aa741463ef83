// The browser build's figures, each with its goal and the desktop build's figure for the
// same work where there is one: what a browser fetches for the page at a handheld's
// screen and at a desktop's (as served, without and with gzip), navigation to the first
// title frame, and the race frame's processor time in the page (wasm and the page's
// drawing, from Chromium's ScriptDuration) against the native game's (headless, CPU time
// of the process, the median of three runs) for the same race on the virtual clock:
// Alberta, seed 1, 240 x 320, full throttle from GO; and a race page's main-thread time
// shown and hidden. Prints figures only.
// Usage: node web-bench.js WEB_BUILD NATIVE_GAME
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { spawnSync } = require('child_process');
const { servePage } = require('../../tools/web/serve-page.js');

const [webBuild, nativeGame] = process.argv.slice(2);
const puppeteer = require(path.join(webBuild, 'puppeteer', 'node_modules', 'puppeteer-core'));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const raceLine = 'ARG:race /Level:0, Racer:0,PlayerName:Eve, useOpenGL:0';
const throttle = '0 after race go\n0 key UP down\n';

// CPU seconds of the native game running the race for raceMs of virtual time after GO.
function nativeRace(raceMs) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrune-web-bench-'));
  fs.writeFileSync(path.join(dir, 'script'), `${throttle}${raceMs} close\n`);
  const env = { ...process.env, KESTRUNE_BACKEND: 'headless', KESTRUNE_CLOCK: 'virtual', KESTRUNE_SEED: '1',
    KESTRUNE_DEVICE: '240x320', KESTRUNE_SCRIPT: path.join(dir, 'script'), KESTRUNE_RUNTIME_DIR: dir,
    // The event log the page keeps too (it waits for GO in it): the same work on both sides.
    KESTRUNE_EVENTS: path.join(dir, 'events'),
    TMPDIR: dir, XDG_DATA_HOME: dir };
  // The child's processor time, through the shell's own account of its children.
  const run = spawnSync('/bin/sh', ['-c', '"$0" "$1" >/dev/null 2>&1; times', nativeGame, raceLine], { env, encoding: 'utf8' });
  fs.rmSync(dir, { recursive: true, force: true });
  const line = run.stdout.trim().split('\n').pop().split(/\s+/);
  const seconds = (t) => { const m = /(\d+)m([\d.]+)s/.exec(t); return m ? Number(m[1]) * 60 + Number(m[2]) : NaN; };
  return seconds(line[0]) + seconds(line[1]);
}

async function main() {
  const { server, base, fetched } = await servePage(webBuild);
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox'], protocolTimeout: 600000 });
  try {
    // Transfer and the first title frame, from a cold cache.
    const page = await browser.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    let bytes = 0;
    cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
    await page.goto(base, { waitUntil: 'load' });
    await page.waitForFunction(() => window.Module && Module.kestruneFrames > 0, { polling: 5, timeout: 60000 });
    const titleMs = await page.evaluate(() => performance.now());
    await sleep(1000);
    const files = [...new Set(fetched)];
    const mb = (n) => (n / 1e6).toFixed(2);
    const raw = (list) => list.reduce((sum, f) => sum + fs.statSync(f).size, 0);
    const gzipped = (list) => list.reduce((sum, f) => sum + zlib.gzipSync(fs.readFileSync(f), { level: 9 }).length, 0);
    console.log(`page transfer (handheld screen): ${mb(bytes)} MB as fetched (no compression), ${mb(gzipped(files))} MB with gzip; goal <= 8 MB`);
    console.log(`  files: ${files.map((f) => `${path.basename(f)} ${mb(fs.statSync(f).size)}`).join(', ')} (${mb(raw(files))} MB)`);
    // A screen above 800x640 takes the resources archive with the desktop set instead.
    const desktopFiles = files.filter((f) => !/^handheld\.data/.test(path.basename(f)))
      .concat(['desktop.data.js', 'desktop.data'].map((f) => path.join(webBuild, f)));
    console.log(`page transfer (screen above 800x640, desktop.data instead of handheld.data): ${mb(raw(desktopFiles))} MB ` +
                `(no compression), ${mb(gzipped(desktopFiles))} MB with gzip; goal <= 8 MB`);
    console.log(`navigation to the first title frame: ${(titleMs / 1000).toFixed(2)} s (local server, cold cache); goal <= 2 s`);
    await page.close();

    // The race frame: processor time over a stretch of the race at full throttle.
    const racePage = await browser.newPage();
    await racePage.evaluateOnNewDocument((text) => { window.kestruneFiles = { '/tmp/throttle.txt': text }; }, throttle);
    await racePage.goto(`${base}?line=${encodeURIComponent(raceLine)}&env=KESTRUNE_CLOCK=virtual&env=KESTRUNE_SEED=1` +
                        '&env=KESTRUNE_DEVICE=240x320&env=KESTRUNE_SCRIPT=/tmp/throttle.txt&env=KESTRUNE_EVENTS=/tmp/events',
                        { waitUntil: 'load' });
    await racePage.waitForFunction(() => {
      try { return /\nrace\tgo/.test('\n' + FS.readFile('/tmp/events', { encoding: 'utf8' })); } catch (e) { return false; }
    }, { polling: 100, timeout: 120000 });
    await sleep(2000);
    const sample = async () => ({ m: await racePage.metrics(), f: await racePage.evaluate(() => Module.kestruneFrames) });
    const a = await sample();
    await sleep(10000);
    const b = await sample();
    const webFrameMs = ((b.m.ScriptDuration - a.m.ScriptDuration) / (b.f - a.f)) * 1000;
    await racePage.close();
    // A race on the real clock, 10 s shown, then 10 s hidden behind another tab: the
    // page's main thread's busy time (Chromium's TaskDuration) in each.
    const shownPage = await browser.newPage();
    await shownPage.goto(`${base}?line=${encodeURIComponent(raceLine)}&env=KESTRUNE_DEVICE=240x320&env=KESTRUNE_EVENTS=/tmp/events`,
                         { waitUntil: 'load' });
    await shownPage.waitForFunction(() => {
      try { return /\nrace\tgo/.test('\n' + FS.readFile('/tmp/events', { encoding: 'utf8' })); } catch (e) { return false; }
    }, { polling: 100, timeout: 120000 });
    const busy = async () => (await shownPage.metrics()).TaskDuration;
    let from = await busy();
    await sleep(10000);
    const shownBusy = (await busy()) - from;
    const front = await browser.newPage();
    await front.bringToFront();
    await sleep(1000);
    from = await busy();
    await sleep(10000);
    const hiddenBusy = (await busy()) - from;
    console.log(`race page's main thread busy over 10 s: shown ${(shownBusy * 10).toFixed(1)} %, hidden ${(hiddenBusy * 10).toFixed(2)} % ` +
                `(${(hiddenBusy * 1000).toFixed(0)} ms); goal: next to nothing hidden`);
    await front.close();
    await shownPage.close();
    // Native: the same race for 10 s and 30 s of game time; the difference is 800 frames.
    // The median of three such pairs: one pair on a shared machine is off by a third.
    const pairs = [0, 1, 2].map(() => ((nativeRace(30000) - nativeRace(10000)) / 800) * 1000).sort((x, y) => x - y);
    const nativeFrameMs = pairs[1];
    console.log(`race frame (240x320, processor time): page ${webFrameMs.toFixed(2)} ms over ${b.f - a.f} frames, ` +
                `native ${nativeFrameMs.toFixed(2)} ms (median of ${pairs.map((x) => x.toFixed(2)).join(' / ')}); ratio ${(webFrameMs / nativeFrameMs).toFixed(2)}x; goal <= 2x`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
