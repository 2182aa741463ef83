// Drives the browser build (build-web) in headless Chromium through puppeteer-core: the
// page is served from a local port (tools/web/serve-page.js). The game must draw its title page,
// walk by keys through the pages to a race in one process, finish the race with the
// race tests' scripted newcomer's recorded keys (played from GO on the virtual clock, as
// the desktop's tests play them), show that time on the score board, and show it again
// after a reload, its files kept whole in IndexedDB. A hidden page draws nothing; a
// second tab waits until the first is closed and then finds its saves; a desktop-sized
// page races with the desktop set. No console error is allowed. Screenshots and the
// event log go to the output folder for a look.
// Usage: node browser.js WEB_BUILD PUPPETEER_FOLDER OUTPUT_FOLDER JOURNAL
'use strict';
const fs = require('fs');
const path = require('path');
const { servePage } = require('../../tools/web/serve-page.js');

const [webBuild, puppeteerFolder, outFolder, journalFile] = process.argv.slice(2);
const puppeteer = require(path.resolve(puppeteerFolder, 'node_modules', 'puppeteer-core'));
const journalPath = '/tmp/newcomer.txt';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The page's address: the first command line (none: the cover) and the environment.
function address(base, line, env) {
  const query = (line ? [`line=${encodeURIComponent(line)}`] : [])
    .concat(Object.entries(env).map(([k, v]) => `env=${encodeURIComponent(`${k}=${v}`)}`));
  return `${base}?${query.join('&')}`;
}

// The canvas's pixels as a small summary: size and the count of distinct colours.
function canvasSummary(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    for (let i = 0; i < data.length; i += 4 * 7) colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    return { width: c.width, height: c.height, colours: colours.size };
  });
}

// Every file under the player's folder (kept in IndexedDB), by path.
function playerFiles(page) {
  return page.evaluate(() => {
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
}

// A page of the game in this browser: console lines and errors collected, the game's
// event log read from its tree, dialogs answered.
function watch(page, log, errors) {
  page.on('console', (m) => {
    log.push(m.text());
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => { log.push(`page error: ${e.message}`); errors.push(e.message); });
  page.on('dialog', (d) => { log.push(`dialog: ${d.message()}`); d.accept(); });
  const events = async () => (await page.evaluate(() => {
    try { return FS.readFile('/tmp/events', { encoding: 'utf8' }); } catch (e) { return ''; }
  })).split('\n');
  return {
    events,
    // The fields of the first event line that matches (joined by tabs), or null after the timeout.
    async waitForEvent(pattern, seconds) {
      for (let waited = 0; waited < seconds * 1000; waited += 250) {
        const line = (await events()).find((l) => pattern.test(l));
        if (line !== undefined) return line.split('\t');
        await sleep(250);
      }
      return null;
    },
    started: () => page.waitForFunction(() => document.getElementById('status').style.display === 'none', { timeout: 60000 }),
    key: async (name) => { await page.keyboard.press(name); await sleep(150); },
    shot: (name) => page.screenshot({ path: path.join(outFolder, `web-${name}.png`) }),
  };
}

// The race's time as the game shows it: mm:ss.hh, cut to the hundredth.
function shownTime(seconds) {
  const hundredths = Math.floor(Math.round(seconds * 1000) / 10);
  const two = (n) => String(n).padStart(2, '0');
  return `${two(Math.floor(hundredths / 6000))}:${two(Math.floor(hundredths / 100) % 60)}.${two(hundredths % 100)}`;
}

async function main() {
  const { server, base, fetched } = await servePage(webBuild);
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
    protocolTimeout: 600000,
  });
  let failed = false;
  const check = (ok, what) => { console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`); if (!ok) failed = true; };
  const log = [];
  const errors = [];
  try {
    const page = await browser.newPage();
    const game = watch(page, log, errors);
    await page.setViewport({ width: 480, height: 640 });
    // The virtual clock, as the desktop's tests run: the recorded keys meet the race's
    // frames where the recording met them, however fast this machine draws.
    const env = { KESTRUNE_EVENTS: '/tmp/events', KESTRUNE_DEVICE: '240x320', KESTRUNE_SEED: '1',
      KESTRUNE_CLOCK: 'virtual', KESTRUNE_SCRIPT: journalPath };
    const journal = fs.readFileSync(journalFile, 'utf8');
    await page.evaluateOnNewDocument((file, text) => { window.kestruneFiles = { [file]: text }; }, journalPath, journal);

    // The title page, drawn into the canvas at the handheld's size.
    await page.goto(address(base, '', env), { waitUntil: 'load' });
    await game.started();
    check(await game.waitForEvent(/^page\t.*KS\.cover/, 60), 'the title page is loaded');
    await sleep(1000);
    const title = await canvasSummary(page);
    await game.shot('1-title');
    check(title.width === 240 && title.height === 320 && title.colours > 20,
          `the title page is drawn (${title.width}x${title.height}, ${title.colours} colours)`);

    // By keys through the menus to a race, every page in this one page's process.
    // A click on "Click to start" (at the handheld's (120, 263), wherever the page put it).
    const tap = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.left + (120.5 * r.width) / 240, y: r.top + (263.5 * r.height) / 320 };
    });
    await page.mouse.click(tap.x, tap.y);
    check(await game.waitForEvent(/^page\t.*KS\.intro/, 30), 'a click on the start button opens the intro page');
    await game.key('Enter');  // the welcome note's OK
    await sleep(1000);
    // The title music plays through Web Audio since the first key.
    const sound = await page.evaluate(() => {
      const audio = Module.kestruneAudio;
      return audio ? { state: audio.context.state, rate: audio.context.sampleRate, peak: audio.peak } : null;
    });
    check(sound !== null && sound.state === 'running' && sound.peak > 0.02,
          `the music plays (${sound ? `${sound.state} at ${sound.rate} Hz, peak ${sound.peak.toFixed(3)}` : 'no sound'})`);
    await game.key('Enter');  // "Race"
    check(await game.waitForEvent(/^page\t.*KS\.VehicleMenu/, 30), 'the vehicle menu');
    await game.key('Enter');
    check(await game.waitForEvent(/^page\t.*KS\.TrackMenu/, 30), 'the track menu');
    await game.key('Enter');
    check(await game.waitForEvent(/^page\t.*KS\.PlayerMenu/, 30), 'the player menu');
    await sleep(1500);  // the curtain opens
    await game.key('Enter');  // the name box opens the on-screen keyboard
    await sleep(300);
    for (const letter of ['KeyZ', 'KeyO', 'KeyE']) await game.key(letter);
    await game.key('Enter');  // accepts; the focus moves on to "Race!"
    await sleep(300);
    await game.key('Enter');  // "Race!"
    check(await game.waitForEvent(/^relaunch\tARG:race \/Level:0, Racer:0,PlayerName:zoe, useOpenGL:0$/, 30),
          'the race is started with the desktop\'s command line');
    check(await game.waitForEvent(/^race\tgo/, 120), 'the race runs in the same page and counts down to GO');
    check((await game.events()).filter((l) => l.startsWith('exit\t')).length === 1, 'the menu run ended before the race run');

    // The newcomer's keys, played from GO, drive it to the finish.
    await sleep(3000);
    await game.shot('2-race');
    const race = await canvasSummary(page);
    check(race.colours > 20, `the race is drawn (${race.colours} colours)`);
    const finish = await game.waitForEvent(/^race\tfinish\t/, 600);
    const checkpoints = (await game.events()).filter((l) => l.startsWith('race\tcheckpoint\t')).length;
    check(finish !== null && checkpoints === 10,
          `the newcomer's keys finish the race (${finish ? `${finish[2]} s` : 'no finish'}, ${checkpoints} checkpoints)`);
    const time = finish ? shownTime(Number(finish[2])) : '--:--.--';
    await sleep(500);
    await game.shot('3-finish');
    await game.key('Escape');  // the finish box's OK
    await sleep(500);
    await game.key('ArrowRight');  // the replay question: No
    await game.key('Enter');
    check(await game.waitForEvent(/^relaunch\tARG:scoreboard$/, 60), 'the score board follows the race');
    const board = await game.waitForEvent(/^scoreboard\tlatest\t/, 60);
    check(board !== null && board[2].includes(time), `the score board shows the race's time (${board ? board[2] : 'no board'}, raced ${time})`);
    await sleep(2000);
    await game.shot('4-scoreboard');
    fs.writeFileSync(path.join(outFolder, 'web-events.txt'), (await game.events()).join('\n'));

    // The player's files (the score list, the name typed above) are kept in IndexedDB:
    // after the page's next save and a reload they are there again, whole, and the score
    // board opened anew shows the same race.
    const before = await playerFiles(page);
    await sleep(3000);
    await page.goto(address(base, 'ARG:scoreboard', env), { waitUntil: 'load' });
    await game.started();
    const after = await playerFiles(page);
    const names = Object.keys(before).sort();
    check(names.length > 0 && JSON.stringify(names) === JSON.stringify(Object.keys(after).sort()) &&
          names.every((n) => before[n] === after[n]),
          `the player's files come back from IndexedDB after a reload (${names.map((n) => path.basename(n)).join(', ')})`);
    const again = await game.waitForEvent(/^scoreboard\tlatest\t/, 60);
    check(again !== null && again[2].includes(time), `after the reload the score board still shows ${time} (${again ? again[2] : 'no board'})`);
    await sleep(1500);
    await game.shot('5-scoreboard-reloaded');

    // A hidden page draws nothing: another tab in front hides it, and its frames stop
    // (the processor time it takes then is printed, beside the time shown).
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
    check(hiddenState === 'hidden' && hiddenFrames === 0, `a hidden page shows no frames (${hiddenState}, ${hiddenFrames} frames in 3 s)`);
    await front.close();
    await page.bringToFront();

    // A second tab of the same page must not run a second game over the same files: it
    // says so and waits; once the first tab is closed it starts, and finds them whole.
    const second = await browser.newPage();
    const game2 = watch(second, log, errors);
    await second.setViewport({ width: 480, height: 640 });
    await second.goto(address(base, '', { KESTRUNE_EVENTS: '/tmp/events', KESTRUNE_DEVICE: '240x320' }), { waitUntil: 'load' });
    await sleep(3000);
    const waiting = await second.evaluate(() => ({
      text: document.getElementById('status').textContent,
      game: !!document.querySelector('script[src="game.js"]'),
    }));
    check(/already running/.test(waiting.text) && !waiting.game, `a second tab waits: "${waiting.text}"`);
    const kept = await playerFiles(page);
    await page.close();
    await game2.started();
    check(await game2.waitForEvent(/^page\t.*KS\.cover/, 60), 'the second tab starts the game once the first is closed');
    check(JSON.stringify(await playerFiles(second)) === JSON.stringify(kept), 'the first tab\'s saves are whole in the second');
    await game2.shot('6-second-tab');
    await second.close();

    // A page whose screen wants the desktop set fetches that package instead of the
    // handheld one, and races with it: every picture and model the race asks for is
    // there (a missing one would stop it with a message box).
    fetched.length = 0;
    const wide = await browser.newPage();
    const dialogs = [];
    const game3 = watch(wide, log, errors);
    wide.on('dialog', (d) => dialogs.push(d.message()));
    await wide.setViewport({ width: 1280, height: 720 });
    await wide.evaluateOnNewDocument((file) => { window.kestruneFiles = { [file]: '0 after race go\n0 key UP down\n' }; }, journalPath);
    await wide.goto(address(base, 'ARG:race /Level:5, Racer:4,PlayerName:Eve, useOpenGL:0',
                            { ...env, KESTRUNE_DEVICE: '1280x720' }), { waitUntil: 'load' });
    await game3.started();
    const go = await game3.waitForEvent(/^race\tgo/, 120);
    await sleep(3000);
    await game3.shot('7-desktop-race');
    const wideRace = await canvasSummary(wide);
    const packages = fetched.filter((f) => f.endsWith('.data')).map((f) => path.basename(f)).sort();
    check(go !== null && dialogs.length === 0 && wideRace.width === 1280 && wideRace.height === 720 && wideRace.colours > 20,
          `a 1280x720 page races with the desktop set (${go ? go.slice(2).join(', ') : 'no race'}, ` +
          `${wideRace.width}x${wideRace.height}, ${wideRace.colours} colours${dialogs.length ? `, boxes: ${dialogs.join(' | ')}` : ''})`);
    check(JSON.stringify(packages) === JSON.stringify(['desktop.data', 'game.data']), `it fetched ${packages.join(' and ')}`);
    check(errors.length === 0, `no console error${errors.length ? `: ${errors.join(' | ')}` : ''}`);
  } finally {
    if (failed) console.log(log.join('\n'));
    await browser.close();
    server.close();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
