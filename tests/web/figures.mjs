// The web pages' figures, printed (never checked): run by ./dev bench.
//   node tests/web/figures.mjs
// - the game page's weight: every file it fetched while it showed its title
//   screen and played the demo (HTML, JS, wasm, the atlases it loaded), raw and
//   gzip -9;
// - the time from navigation to the first frame and to the title screen, on
//   127.0.0.1 in headless chromium (the median of several loads);
// - the page's CPU over 10 s halted, and in play (the game running);
// - events per second of a replay in the page against the native replayer.
// Environment as for the tests (harness.mjs); TOVIK_REPLAY should be an
// optimised build's replayer.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import * as h from './harness.mjs';

const kLoads = 5;
const kReplayCopies = 10;  // the demo, this many times over, for the events per second
const ms = (v) => `${v.toFixed(0)} ms`;
const pct = (v) => `${(100 * v).toFixed(2)} %`;
const kib = (v) => `${(v / 1024).toFixed(1)} KiB`;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

const s = await h.session();
try {
  // ---- Time to the first frame and to the title screen ----------------------
  const first = [], title = [];
  for (let i = 0; i < kLoads; ++i) {
    const context = await s.browser.newContext();
    const page = await context.newPage();
    const t0 = Date.now();
    await page.goto(s.server.url + 'index.html' + h.testQuery(), { waitUntil: 'commit' });
    await page.waitForFunction(() => window.tovik && window.tovik.framesShown >= 1, null,
                               { polling: 'raf', timeout: 30000 });
    first.push(Date.now() - t0);
    await page.waitForFunction(() => window.tovik.framesShown >= 2, null, { polling: 'raf', timeout: 30000 });
    title.push(Date.now() - t0);
    await context.close();
  }
  console.log(`navigation to the first frame: median ${ms(median(first))} (${first.join(', ')} ms)`);
  console.log(`navigation to the title screen: median ${ms(median(title))} (${title.join(', ')} ms; ` +
              'the title is drawn at the first tick, 100 ms after the start)');

  // ---- Weight: what the game fetched for its title and the demo ----------------
  s.server.served.clear();
  {
    const { page, context } = await h.openPage(s, { hashes: false });
    await h.writeScript(page, fs.readFileSync(h.demoScript));
    await h.playScript(page, h.nativeHashes(h.demoScript).length - 1);
    await context.close();
  }
  let raw = 0, gz = 0;
  const rows = [];
  for (const [url] of [...s.server.served].sort()) {
    const file = path.join(h.webDir, decodeURIComponent(url).replace(/^\/+/, '') || 'index.html');
    if (!fs.existsSync(file)) continue;
    const bytes = fs.readFileSync(file);
    const g = h.gzipSize(bytes);
    raw += bytes.length;
    gz += g;
    rows.push(`  ${url}: ${kib(bytes.length)}, gzip ${kib(g)}`);
  }
  console.log(`page weight of the game (${rows.length} files): ${kib(raw)}, gzip ${kib(gz)}`);
  rows.forEach((r) => console.log(r));

  // ---- CPU halted and in play ---------------------------------------------------
  {
    const { page, context } = await h.openPage(s, { hashes: false });
    await h.command(page, 'h');
    await h.settle(page);
    await page.waitForTimeout(3000);
    const halted = await h.cpuShare(s.browser, page, 10);
    console.log(`CPU halted, ${halted.wall.toFixed(1)} s: the page's renderer ${pct(halted.renderer)}, ` +
                `its main thread ${pct(halted.main)}, all the browser's processes ${pct(halted.all)}`);
    await h.command(page, 'a');
    await h.clickDevice(page, 300, 250);  // the title's click: the game starts and crawls
    const play = await h.cpuShare(s.browser, page, 10);
    console.log(`CPU in play, ${play.wall.toFixed(1)} s: the page's renderer ${pct(play.renderer)}, ` +
                `its main thread ${pct(play.main)}, all the browser's processes ${pct(play.all)}`);
    await context.close();
  }

  // ---- Events per second of a replay ---------------------------------------------
  {
    const script = Buffer.concat(Array(kReplayCopies).fill(fs.readFileSync(h.demoScript)));
    const file = h.tempFile('long.scr', script);
    // The replayer's figures are on its stderr.
    const native = execFileSync('sh', ['-c', '"$0" --quiet --stats "$1" 2>&1 >/dev/null',
                                       h.need(h.replayPath, 'tovik-replay'), file.file],
                                { encoding: 'utf8' });
    const events = Number(/^events (\d+)/m.exec(native)?.[1]);
    const nativeRate = Number(/^events\/s (\d+)/m.exec(native)?.[1]);
    const { page, context } = await h.openPage(s, { hashes: false });
    await h.writeScript(page, script);
    await h.command(page, 'h');
    await h.settle(page);
    const before = await h.framesShown(page);
    const t0 = Date.now();
    await page.keyboard.press('Control+p');
    await page.waitForFunction((n) => window.tovik.framesShown >= n, before + events,
                               { polling: 'raf', timeout: 120000 });
    const seconds = (Date.now() - t0) / 1000;
    await context.close();
    console.log(`replay of ${events} events (the demo ${kReplayCopies} times): page ` +
                `${(events / seconds).toFixed(0)} events/s (${seconds.toFixed(2)} s), native tovik-replay ` +
                `${nativeRate} events/s`);
    file.remove();
  }
} finally {
  await s.done();
}
