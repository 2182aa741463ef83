// The browser build's figures, each with its goal and the desktop build's figure for the
// same work where there is one: what a browser fetches for the page at a handheld's
// screen and at a desktop's (as served, without and with gzip), navigation to the first
// title frame, the race frame in wasm against native, and a race page's main-thread time
// shown and hidden. Prints figures only.
// The race frame is the same stretch of the same race in both builds: Alberta, seed 1,
// 240 x 320, full throttle from GO on the virtual clock, whose frames are the same in
// both, frames 650 to 1439 (10 s to 30 s after GO). Its figure is the game thread's own
// work per frame from the shown-frame record (KESTRUNE_FRAME_TIMES: processor time
// natively, time not asleep in the page, the showing left out of both). Beside it, the
// page's whole script time per frame (Chromium's ScriptDuration: the frame, putting it on
// the canvas, the browser's timers) against the native process's processor time.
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

// The frames compared: from the 650th shown to the 1439th, 10 s to 30 s after GO (the
// native run of 30 s shows 1449).
const firstFrame = 650;
const lastFrame = 1440;  // one past

// The shown-frame record's lines: [time, work] in microseconds.
const frameRecord = (text) => text.trim().split('\n').map((line) => line.split(' ').map(Number));
const meanWorkMs = (frames) => {
  const part = frames.slice(firstFrame - 1, lastFrame - 1);
  return part.length === lastFrame - firstFrame ? part.reduce((sum, f) => sum + f[1], 0) / part.length / 1000 : NaN;
};

// The native game running the race for raceMs of virtual time after GO: its processor
// time in seconds and its shown-frame record.
function nativeRace(raceMs) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrune-web-bench-'));
  fs.writeFileSync(path.join(dir, 'script'), `${throttle}${raceMs} close\n`);
  const env = { ...process.env, KESTRUNE_BACKEND: 'headless', KESTRUNE_CLOCK: 'virtual', KESTRUNE_SEED: '1',
    KESTRUNE_DEVICE: '240x320', KESTRUNE_SCRIPT: path.join(dir, 'script'), KESTRUNE_RUNTIME_DIR: dir,
    // The event log the page keeps too (it waits for GO in it): the same work on both sides.
    KESTRUNE_EVENTS: path.join(dir, 'events'), KESTRUNE_FRAME_TIMES: path.join(dir, 'frames'),
    TMPDIR: dir, XDG_DATA_HOME: dir };
  // The child's processor time, through the shell's own account of its children.
  const run = spawnSync('/bin/sh', ['-c', '"$0" "$1" >/dev/null 2>&1; times', nativeGame, raceLine], { env, encoding: 'utf8' });
  let frames = [];
  try { frames = frameRecord(fs.readFileSync(path.join(dir, 'frames'), 'utf8')); } catch (e) { /* no frame shown */ }
  fs.rmSync(dir, { recursive: true, force: true });
  const line = run.stdout.trim().split('\n').pop().split(/\s+/);
  const seconds = (t) => { const m = /(\d+)m([\d.]+)s/.exec(t); return m ? Number(m[1]) * 60 + Number(m[2]) : NaN; };
  return { cpu: seconds(line[0]) + seconds(line[1]), frames };
}

// The race in a page of its own: the game thread's work per frame over the frames
// compared, and the page's script time per frame over the same stretch.
async function pageRace(browser, base) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument((text) => { window.kestruneFiles = { '/tmp/throttle.txt': text }; }, throttle);
  await page.goto(`${base}?line=${encodeURIComponent(raceLine)}&env=KESTRUNE_CLOCK=virtual&env=KESTRUNE_SEED=1` +
                  '&env=KESTRUNE_DEVICE=240x320&env=KESTRUNE_SCRIPT=/tmp/throttle.txt&env=KESTRUNE_EVENTS=/tmp/events' +
                  '&env=KESTRUNE_FRAME_TIMES=/tmp/frames', { waitUntil: 'load' });
  const shown = (n) => page.waitForFunction((k) => (window.Module && Module.kestruneFrames) >= k, { polling: 20, timeout: 300000 }, n);
  const sample = async () => ({ m: await page.metrics(), f: await page.evaluate(() => Module.kestruneFrames) });
  await shown(firstFrame);
  const a = await sample();
  await shown(lastFrame);
  const b = await sample();
  const workMs = meanWorkMs(frameRecord(await page.evaluate(() => FS.readFile('/tmp/frames', { encoding: 'utf8' }))));
  await page.close();
  return { workMs, scriptMs: ((b.m.ScriptDuration - a.m.ScriptDuration) / (b.f - a.f)) * 1000 };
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
    await page.waitForFunction(() => window.Module && Module.kestruneDrawn > 0, { polling: 5, timeout: 60000 });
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
    // The race frame: page and native in turns, five rounds, each round's ratio taken
    // from runs a few seconds apart (this machine's speed drifts over a minute by more
    // than the figures differ); the median round is printed.
    const rounds = [];
    for (let round = 0; round < 5; ++round) {
      const page = await pageRace(browser, base);
      const short = nativeRace(10000), long = nativeRace(30000);
      // The processor time of 20 s of race, 800 frames, nearly the frames compared.
      rounds.push({ page, nativeWorkMs: meanWorkMs(long.frames), nativeCpuMs: ((long.cpu - short.cpu) / 800) * 1000 });
    }
    // The round whose ratio is the median, and every round's ratio.
    const medianRound = (ratio) => ({
      round: [...rounds].sort((x, y) => ratio(x) - ratio(y))[rounds.length >> 1],
      all: rounds.map((x) => ratio(x).toFixed(2)).join(' / '),
    });
    const work = medianRound((x) => x.page.workMs / x.nativeWorkMs), r = work.round;
    console.log(`race frame (240x320, frames ${firstFrame}-${lastFrame - 1}, the game thread's own work): page ${r.page.workMs.toFixed(3)} ms, ` +
                `native ${r.nativeWorkMs.toFixed(3)} ms; ratio ${(r.page.workMs / r.nativeWorkMs).toFixed(2)}x ` +
                `(median round of ${work.all}); goal <= 2x`);
    const script = medianRound((x) => x.page.scriptMs / x.nativeCpuMs), q = script.round;
    console.log(`  the page's whole script time per frame (the frame, putting it on the canvas, the browser's timers): ` +
                `${q.page.scriptMs.toFixed(2)} ms, against the native process's processor time ${q.nativeCpuMs.toFixed(2)} ms; ` +
                `ratio ${(q.page.scriptMs / q.nativeCpuMs).toFixed(2)}x (median round of ${script.all})`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
