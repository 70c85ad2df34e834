// A halted program uses no CPU: the page's renderer process over 10 s, halted,
// stays under 1 % of one core, and so does the page's main thread. The figures
// are printed; ./dev bench prints them with the others (tests/web/figures.mjs).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import * as h from './harness.mjs';

let s;
before(async () => { s = await h.session(); });
after(async () => { await s?.done(); });

test('the halted game uses under 1 % CPU over 10 s', { timeout: 120000 }, async () => {
  const { page, errors, context } = await h.openPage(s, { hashes: false });
  try {
    await h.command(page, 'h');
    await h.settle(page);
    await page.waitForTimeout(3000);  // what the start left to do (compiling, caches) is done
    const shown = await h.framesShown(page);
    const share = await h.cpuShare(s.browser, page, 10);
    const pct = (v) => (100 * v).toFixed(2);
    console.log(`halted ${share.wall.toFixed(1)} s: renderer ${pct(share.renderer)} %, ` +
                `main thread ${pct(share.main)} %, all the browser's processes ${pct(share.all)} %`);
    assert.equal(await h.framesShown(page), shown, 'the halted game showed frames');
    assert.ok(share.renderer < 0.01, `the page's renderer used ${pct(share.renderer)} % of a core halted`);
    assert.ok(share.main < 0.01, `the page's main thread used ${pct(share.main)} % of a core halted`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
