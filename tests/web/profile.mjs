// Where the game's page spends its time in a long playback (the demo over and over,
// 10^4 events): chromium's sampling profiler during the playback, and the functions
// with the most samples of their own, printed (never checked).
//   node tests/web/profile.mjs [TOP [FILE]]
// FILE, when given, receives the whole profile (.cpuprofile, which chromium's
// DevTools open).
// The wasm's functions have names only in pages linked with them (TOVIK_WEB_PROFILING):
//   emcmake cmake -S . -B build/web-prof -G Ninja -DCMAKE_BUILD_TYPE=Release \
//     -DTOVIK_WEB_PROFILING=ON -DTOVIK_WEB_SITE=$PWD/build/web-prof/site \
//     -DTOVIK_ATLAS_TOOL=$PWD/build/release/tovik-atlas
//   cmake --build build/web-prof
//   TOVIK_WEB_DIR=build/web-prof/site node tests/web/profile.mjs
// Environment as for the tests (harness.mjs).
import fs from 'node:fs';

import * as h from './harness.mjs';

const top = Number(process.argv[2]) || 15;
const saveTo = process.argv[3];
const kEvents = 10000;
const kSampleMicroseconds = 100;

const s = await h.session();
try {
  const { script, events } = h.longDemo(kEvents);
  const { page, context } = await h.openPage(s, { hashes: false });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: kSampleMicroseconds });
  let t0;
  const before = await h.startPlayback(page, script, async () => {
    await cdp.send('Profiler.start');
    t0 = Date.now();
  });
  await page.waitForFunction((n) => window.tovik.framesShown >= n, before + events,
                             { polling: 'raf', timeout: 300000 });
  const seconds = (Date.now() - t0) / 1000;
  const { profile } = await cdp.send('Profiler.stop');
  await context.close();
  if (saveTo) fs.writeFileSync(saveTo, JSON.stringify(profile));

  // Samples by the function they were taken in (its own time, not its callees').
  const nameOf = new Map(profile.nodes.map((n) => {
    const f = n.callFrame;
    const where = f.url ? ` (${f.url.split('/').pop()})` : '';
    return [n.id, (f.functionName || '(anonymous)') + where];
  }));
  const counts = new Map();
  for (const id of profile.samples) counts.set(nameOf.get(id), (counts.get(nameOf.get(id)) ?? 0) + 1);
  const total = profile.samples.length;
  console.log(`profile of a playback of ${events} events in the page: ${seconds.toFixed(2)} s, ` +
              `${(events / seconds).toFixed(0)} events/s, ${total} samples; own time by function:`);
  [...counts].sort((a, b) => b[1] - a[1]).slice(0, top).forEach(([name, n]) => {
    console.log(`  ${(100 * n / total).toFixed(1).padStart(5)} %  ${name}`);
  });
} finally {
  await s.done();
}
