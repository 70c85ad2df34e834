// What the browser tests share: the static server for build/web, headless
// chromium through playwright-core, the page's test hook, and the native tools
// whose frames and scripts the page must match.
//
// Environment (CTest sets it; run by hand, the defaults are those of ./dev):
//   TOVIK_WEB_DIR        the built site (build/web)
//   TOVIK_REPLAY         the native replayer (build/release/tovik-replay)
//   TOVIK_NATIVE_RECORD  the native recorder of tests/web/native_record.cpp
//   TOVIK_CHROMIUM       the browser; else chromium (or chromium-browser) on PATH
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '..', '..');
export const webDir = process.env.TOVIK_WEB_DIR || path.join(sourceDir, 'build', 'web');
export const replayPath = process.env.TOVIK_REPLAY ||
                          path.join(sourceDir, 'build', 'release', 'tovik-replay');
export const nativeRecordPath = process.env.TOVIK_NATIVE_RECORD || '';
export const demoScript = path.join(sourceDir, 'examples', 'demo.scr');

// The graphics window's drawing area, and the library's origin in it.
export const kWidth = 601;
export const kHeight = 501;
export const kOriginX = 300;
export const kOriginY = 250;

// The Run menu's command ids, as data-command of its items.
export const Cmd = { animate: 1, halt: 2, step: 3, logging: 4, record: 5, playback: 6,
                     playOne: 7, quit: 8, info: 9 };

// Stops the test with the reason when something it needs is missing: a missing
// site or tool is a failure here, never a skip.
export function need(file, what) {
  if (!file || !fs.existsSync(file)) {
    throw new Error(`${what} is missing${file ? ` (${file})` : ''}: ./dev test builds it`);
  }
  return file;
}

export function findChromium() {
  if (process.env.TOVIK_CHROMIUM) return need(process.env.TOVIK_CHROMIUM, 'the browser TOVIK_CHROMIUM');
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir || '.', name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch { /* not here */ }
    }
  }
  throw new Error('chromium is not installed (Debian package chromium; ./dev test installs it)');
}

// ---- The static server --------------------------------------------------------

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.css': 'text/css', '.json': 'application/json',
  '.png': 'image/png', '.ico': 'image/x-icon',
};

// Serves DIR on 127.0.0.1 at a free port, with no caching. `served` counts each
// file the page fetched, by URL path, with its size.
export async function serve(dir) {
  need(path.join(dir, 'index.html'), 'the web build (./dev web)');
  const root = fs.realpathSync(dir);
  const served = new Map();
  const server = http.createServer((req, res) => {
    let file;
    try {
      const url = new URL(req.url, 'http://127.0.0.1');
      const rel = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
      file = path.resolve(root, rel);
      if (file !== root && !file.startsWith(root + path.sep)) throw new Error('outside');
      if (fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
      const body = fs.readFileSync(file);
      served.set(url.pathname, body.length);
      res.writeHead(200, {
        'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-store',
      });
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found\n');
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  server.unref();
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    served,
    close: () => new Promise((resolve) => { server.closeAllConnections?.(); server.close(resolve); }),
  };
}

// ---- The browser --------------------------------------------------------------

// Headless chromium with a fresh profile (playwright makes one per launch and
// removes it), with nothing that would reach the network or update itself.
export async function launch() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    timeout: 60000,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run', '--disable-default-apps', '--mute-audio'],
  });
}

// Starts the server and the browser; `done()` stops both.
export async function session() {
  const server = await serve(webDir);
  const browser = await launch();
  return {
    server, browser,
    done: async () => { await browser.close(); await server.close(); },
  };
}

// The query that installs the page's test hook window.tovik; with hashes, the page
// keeps every frame's hash too.
export const testQuery = ({ hashes = false } = {}) => '?test=1' + (hashes ? '&hashes=1' : '');

// Opens PAGE (index.html by default) of the site in a new context with its test
// hook and waits for its first frame. With hashes, every frame's hash is kept.
export async function openPage(s, { page: name = 'index.html', hashes = true, context } = {}) {
  const ctx = context || await s.browser.newContext({ viewport: { width: 1000, height: 900 } });
  const page = await ctx.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  // A failed fetch is reported by its response (the browser's own favicon.ico
  // request aside), not by the console's line without the address.
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) errors.push(m.text());
  });
  page.on('response', (r) => {
    if (r.status() >= 400 && new URL(r.url()).pathname !== '/favicon.ico') {
      errors.push(`${r.url()}: HTTP ${r.status()}`);
    }
  });
  await page.goto(s.server.url + name + testQuery({ hashes }), { waitUntil: 'load' });
  await page.waitForFunction(() => window.tovik && window.tovik.ready, null, { timeout: 30000 });
  await withTimeout(page.evaluate(() => window.tovik.ready.then(() => true)), 30000,
                    `the first frame of ${name}`);
  return { page, context: ctx, errors };
}

export async function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms waiting for ${what}`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

// Waits until the program blocks in its wait with nothing queued.
export async function idle(page, what = 'the program to wait') {
  await withTimeout(page.evaluate(() => window.tovik.idle().then(() => true)), 20000, what);
}

// Waits until the program has handled everything: a pause longer than a tick,
// then its next idle wait.
export async function settle(page) {
  await page.waitForTimeout(300);
  await idle(page);
}

// Presses Ctrl+LETTER (a Run command) and waits for the program to take it.
export async function command(page, letter) {
  await page.keyboard.press(`Control+${letter}`);
  await idle(page, `Ctrl+${letter.toUpperCase()} to be taken`);
}

// Left button at a device pixel of the drawing area (0, 0 at its top left).
// The point is the pixel's centre in CSS pixels, however the page scales the canvas.
export async function clickDevice(page, x, y) {
  const canvas = page.locator('#tovik-canvas');
  const scale = await canvas.evaluate((c) => [c.clientWidth / c.width, c.clientHeight / c.height]);
  await canvas.click({ position: { x: (x + 0.5) * scale[0], y: (y + 0.5) * scale[1] } });
  await idle(page, `the click at device (${x}, ${y})`);
}

export const frameHashes = (page) => page.evaluate(() => Array.from(window.tovik.frameHashes));

// The hash of what the drawing canvas shows, as tovik-replay --hashes hashes a frame
// (the page's own hash of the canvas's pixels, through its test hook). Runs in the page.
function hashCanvas() {
  const c = document.getElementById('tovik-canvas');
  return window.tovik.hashPixels(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
}
export const canvasHash = (page) => page.evaluate(hashCanvas);

// At one moment of the browser's turn: the canvas's hash, and how many frames were
// presented so far with the hash of the last (a page with hashes).
export const canvasAndPresented = (page) => page.evaluate(
  `({ canvas: (${hashCanvas})(), presented: window.tovik.framesShown, last: window.tovik.frameHashes.at(-1) })`);
export const framesShown = (page) => page.evaluate(() => window.tovik.framesShown);

export async function readScript(page) {
  const bytes = await page.evaluate(() => {
    const b = window.tovik.readScript();
    return b === null ? null : Array.from(b);
  });
  return bytes === null ? null : Buffer.from(bytes);
}

export async function writeScript(page, bytes) {
  await page.evaluate((b) => window.tovik.writeScript(new Uint8Array(b)), Array.from(bytes));
}

// Halts the program (Ctrl+H), so that no tick comes in between, plays TOVIK.SCR
// with Ctrl+P and returns the hashes of the frames shown from then on: once
// EXPECTED frames came (or none came for a while), and the program waits again
// with nothing more to show.
export async function playScript(page, expectedFrames, timeoutMs = 60000) {
  await page.keyboard.press('Control+h');
  await settle(page);
  const before = await framesShown(page);
  await page.keyboard.press('Control+p');
  const deadline = Date.now() + timeoutMs;
  let last = before, lastChange = Date.now();
  while (last - before < expectedFrames && Date.now() < deadline && Date.now() - lastChange < 10000) {
    await page.waitForTimeout(50);
    const shown = await framesShown(page);
    if (shown !== last) { last = shown; lastChange = Date.now(); }
  }
  await settle(page);
  return (await frameHashes(page)).slice(before);
}

// The browser's processes, by type and id.
const processes = async (cdp) => (await cdp.send('SystemInfo.getProcessInfo')).processInfo;
const mainThreadSeconds = async (pageCdp) =>
  (await pageCdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;

let clockTicks = 0;
// CPU seconds of a process so far, user and system, from /proc (the browser's own
// figures are sampled now and then, and lag by seconds).
function cpuTime(pid) {
  if (!clockTicks) clockTicks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' })) || 100;
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(fields[11]) + Number(fields[12])) / clockTicks;  // utime, stime
  } catch {
    return 0;  // ended
  }
}

// Whether a renderer process draws the browser's own user interface (it runs
// even headless, at times busily), not a page.
function drawsBrowserUi(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1').split('\0').includes('--top-chrome-webui');
  } catch {
    return false;
  }
}

// The id of the renderer process of PAGE: the one of a page whose CPU time grows
// while the page computes for a moment (no protocol call names a page's process).
async function pageRenderer(cdp, page) {
  const renderers = (await processes(cdp)).filter((p) => p.type === 'renderer' && !drawsBrowserUi(p.id));
  const before = renderers.map((p) => cpuTime(p.id));
  await page.evaluate(() => { const end = performance.now() + 400; while (performance.now() < end); });
  const grown = renderers.map((p, i) => ({ id: p.id, grew: cpuTime(p.id) - before[i] }))
                         .sort((x, y) => y.grew - x.grew);
  if (!grown.length || grown[0].grew < 0.2) throw new Error('the page\'s renderer process was not found');
  return grown[0].id;
}

// CPU use over SECONDS as a share of one core: `renderer` the page's renderer
// process, `main` the page's main thread (the DevTools TaskDuration), `all`
// every process of the browser (with its user interface's own renderer), and
// `wall` the seconds measured. The page's renderer is found after the measure,
// so that finding it does not disturb it.
export async function cpuShare(browser, page, seconds) {
  const cdp = await browser.newBrowserCDPSession();
  const pageCdp = await page.context().newCDPSession(page);
  try {
    await pageCdp.send('Performance.enable');
    const ids = (await processes(cdp)).map((p) => p.id);
    const sample = async () => ({ cpu: new Map(ids.map((pid) => [pid, cpuTime(pid)])),
                                  main: await mainThreadSeconds(pageCdp), t: Date.now() });
    const a = await sample();
    await page.waitForTimeout(seconds * 1000);
    const b = await sample();
    const id = await pageRenderer(cdp, page);
    const wall = (b.t - a.t) / 1000;
    const used = (pid) => (b.cpu.get(pid) ?? 0) - (a.cpu.get(pid) ?? 0);
    return { renderer: used(id) / wall, main: (b.main - a.main) / wall,
             all: ids.reduce((t, pid) => t + used(pid), 0) / wall, wall };
  } finally {
    await cdp.detach();
    await pageCdp.detach();
  }
}

// ---- The native side ----------------------------------------------------------

// The frame hashes of tovik-replay --hashes SCRIPT: one per frame shown, the
// cleared window first, then one per event.
export function nativeHashes(script) {
  need(replayPath, 'the native replayer tovik-replay');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-web-'));
  try {
    const list = path.join(dir, 'hashes.txt');
    execFileSync(replayPath, ['--quiet', '--hashes', list, script], { stdio: ['ignore', 'ignore', 'pipe'] });
    const lines = fs.readFileSync(list, 'utf8').split('\n').filter((l) => l.length > 0);
    if (lines[0] !== 'tovik-replay frame hashes 1') throw new Error(`${list}: not a hash list`);
    return lines.slice(1);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Runs the game headless with ACTIONS as its input (see native_record.cpp) in a
// fresh directory; returns the TOVIK.SCR it recorded (or null) and the hash of
// its last frame.
export function nativeRecord(actions) {
  need(nativeRecordPath, 'the native recorder (TOVIK_NATIVE_RECORD)');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-web-'));
  try {
    const out = execFileSync(nativeRecordPath, actions, { cwd: dir, encoding: 'utf8' });
    const file = path.join(dir, 'TOVIK.SCR');
    return {
      script: fs.existsSync(file) ? fs.readFileSync(file) : null,
      lastFrame: out.trim().split('\n').pop(),
    };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Writes BYTES to a fresh file and returns its path and a remover.
export function tempFile(name, bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-web-'));
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return { file, remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

// Shows where two hash lists part, for a failure message.
export function firstDifference(got, want) {
  const n = Math.max(got.length, want.length);
  for (let i = 0; i < n; ++i) {
    if (got[i] !== want[i]) {
      return `frame ${i + 1}: page ${got[i] ?? '(none)'}, native ${want[i] ?? '(none)'} ` +
             `(${got.length} frames in the page, ${want.length} native)`;
    }
  }
  return null;
}

export const gzipSize = (bytes) => zlib.gzipSync(bytes, { level: 9 }).length;

// ---- Long playbacks, for the figures ----------------------------------------------

// The demo over and over, to at least EVENTS events: { script, events }. Each copy
// plays the demo's events (one frame each) from where the game stands.
export function longDemo(events) {
  const demo = fs.readFileSync(demoScript);
  const perCopy = nativeHashes(demoScript).length - 1;  // the cleared window, then a frame per event
  const copies = Math.ceil(events / perCopy);
  return { script: Buffer.concat(Array(copies).fill(demo)), events: copies * perCopy };
}

// Writes SCRIPT as TOVIK.SCR in the open page, halts the program (Ctrl+H), lets it
// settle and starts the playback with Ctrl+P; returns how many frames were shown
// before it. JUST_BEFORE, when given, runs right before Ctrl+P (a clock's or a
// profiler's start).
export async function startPlayback(page, script, justBefore = async () => {}) {
  await writeScript(page, script);
  await command(page, 'h');
  await settle(page);
  const before = await framesShown(page);
  await justBefore();
  await page.keyboard.press('Control+p');
  return before;
}

// Plays SCRIPT (EVENTS events) as TOVIK.SCR in the open page, halted first, and
// returns the seconds from Ctrl+P to its last frame, on the page's clock.
export async function timePlayback(page, script, events, timeoutMs = 300000) {
  let t0;
  const before = await startPlayback(page, script, async () => {
    t0 = await page.evaluate(() => performance.now());
  });
  const end = await page.waitForFunction((n) => window.tovik.framesShown >= n && performance.now(),
                                         before + events, { polling: 'raf', timeout: timeoutMs });
  return ((await end.jsonValue()) - t0) / 1000;
}

// The events per second of tovik-replay on the script in FILE, as its --stats says.
export function nativeRate(file) {
  const out = execFileSync('sh', ['-c', '"$0" --quiet --stats "$1" 2>&1 >/dev/null',
                                  need(replayPath, 'tovik-replay'), file], { encoding: 'utf8' });
  return { events: Number(/^events (\d+)/m.exec(out)?.[1]), rate: Number(/^events\/s (\d+)/m.exec(out)?.[1]) };
}
