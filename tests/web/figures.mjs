// The web pages' figures, printed (never checked): run by ./dev bench.
//   node tests/web/figures.mjs [replay]   (replay: the events per second alone)
// - the game page's weight: every file it fetched while it showed its title
//   screen and played the demo (HTML, JS, wasm, the atlases it loaded), raw and
//   gzip -9;
// - the time from navigation to the first frame and to the title screen, on
//   127.0.0.1 in headless chromium (the median of several loads);
// - the page's CPU over 10 s halted, and in play (the game running);
// - events per second of a replay of 10^4 events in the page beside the native
//   replayer's on the same script, round by round, and their ratio (best and
//   median of the rounds).
// Environment as for the tests (harness.mjs); TOVIK_REPLAY should be an
// optimised build's replayer.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import * as h from './harness.mjs';

const kLoads = 5;
const kReplayEvents = 10000;  // at least this many events in the replay for the events per second
const kReplayRounds = 5;
const ms = (v) => `${v.toFixed(0)} ms`;
const pct = (v) => `${(100 * v).toFixed(2)} %`;
const kib = (v) => `${(v / 1024).toFixed(1)} KiB`;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

async function loadWeightAndCpu() {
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
}

const replayOnly = process.argv[2] === 'replay';

const s = await h.session();
try {
  if (!replayOnly) await loadWeightAndCpu();
  // ---- Events per second of a replay, the page against the native replayer -------
  // Rounds of the same long script, native then page, so that a busy moment of the
  // machine falls on both; each round's ratio is of its own two figures.
  {
    const { script, events } = h.longDemo(kReplayEvents);
    const file = h.tempFile('long.scr', script);
    const rounds = [];
    console.log(`replay of ${events} events (the demo over and over), ${kReplayRounds} rounds, ` +
                `load average ${os.loadavg().map((v) => v.toFixed(1)).join(' ')}:`);
    for (let i = 0; i < kReplayRounds; ++i) {
      const native = h.nativeRate(file.file);
      if (native.events !== events) throw new Error(`tovik-replay played ${native.events} events, not ${events}`);
      const { page, context } = await h.openPage(s, { hashes: false });
      const seconds = await h.timePlayback(page, script, events);
      await context.close();
      const round = { page: events / seconds, native: native.rate };
      round.ratio = round.page / round.native;
      rounds.push(round);
      console.log(`  round ${i + 1}: page ${round.page.toFixed(0)} events/s (${seconds.toFixed(2)} s), ` +
                  `native ${round.native} events/s, page / native ${round.ratio.toFixed(2)}`);
    }
    const best = (key) => Math.max(...rounds.map((r) => r[key]));
    const mid = (key) => median(rounds.map((r) => r[key]));
    console.log(`  page events/s: best ${best('page').toFixed(0)}, median ${mid('page').toFixed(0)}; ` +
                `native: best ${best('native')}, median ${mid('native')}`);
    console.log(`  page / native (goal 0.5 or more): best ${best('ratio').toFixed(2)}, ` +
                `median ${mid('ratio').toFixed(2)}`);
    file.remove();
  }
} finally {
  await s.done();
}
