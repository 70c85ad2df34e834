// The demo played in the page with Ctrl+P shows, frame by frame, the pixels the
// native replayer shows for it: the script given through the test hook, and
// through the page's file input.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';

import * as h from './harness.mjs';

let s;
let native;
const demo = fs.readFileSync(h.demoScript);
before(async () => {
  s = await h.session();
  native = h.nativeHashes(h.demoScript);
});
after(async () => { await s?.done(); });

// The native list starts with the cleared window, shown before the first event;
// the playback shows one frame per event after it.
async function playAndCompare(page) {
  const want = native.slice(1);
  const got = await h.playScript(page, want.length);
  const diff = h.firstDifference(got, want);
  assert.equal(diff, null, `the demo's frames in the page differ from tovik-replay's: ${diff}`);
  // The canvas is drawn only where a frame changed: it must show the last frame whole.
  assert.equal(await h.canvasHash(page), want.at(-1), 'the canvas shows another picture than the last frame');
  assert.deepEqual(await h.readScript(page), demo, 'the playback changed TOVIK.SCR');
}

test('the demo through tovik.writeScript: every frame equals the native one', { timeout: 240000 },
     async () => {
  const { page, errors, context } = await h.openPage(s);
  try {
    await h.writeScript(page, demo);
    assert.deepEqual(await h.readScript(page), demo);
    await playAndCompare(page);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the demo through the file input: every frame equals the native one', { timeout: 240000 },
     async () => {
  const { page, errors, context } = await h.openPage(s);
  try {
    await page.setInputFiles('#tovik-script-file', h.demoScript);
    await page.waitForFunction((n) => {
      const b = window.tovik.readScript();
      return b !== null && b.length === n;
    }, demo.length, { timeout: 10000 });
    assert.deepEqual(await h.readScript(page), demo);
    await playAndCompare(page);
    // The loaded script is kept in the browser's storage: it is there after a reload.
    await page.reload({ waitUntil: 'load' });
    await h.withTimeout(page.evaluate(() => window.tovik.ready.then(() => true)), 30000, 'the reload');
    assert.deepEqual(await h.readScript(page), demo, 'TOVIK.SCR did not survive a reload');
    // "Save the script" downloads it as it is.
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 10000 }),
                                          page.click('#tovik-save-script')]);
    assert.equal(download.suggestedFilename(), 'TOVIK.SCR');
    assert.deepEqual(fs.readFileSync(await download.path()), demo, 'the saved script');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// The turns of a long playback come between presents, never between a present and
// the canvas: whenever the browser has the page, the canvas shows the frame
// presented last, whole, however many frames were presented since the turn before.
test('in a long playback every turn shows the last frame presented, and every frame is the native one',
     { timeout: 240000 }, async () => {
  const { script, events } = h.longDemo(3000);
  const file = h.tempFile('long.scr', script);
  const want = h.nativeHashes(file.file).slice(1);
  file.remove();
  const { page, errors, context } = await h.openPage(s);
  try {
    const before = await h.startPlayback(page, script);
    const during = [];
    for (;;) {
      const now = await h.canvasAndPresented(page);
      if (now.presented >= before + events) break;
      if (now.presented > before) during.push(now);
    }
    assert.ok(during.length > 0, 'the browser had no turn during the playback');
    for (const turn of during) {
      assert.equal(turn.canvas, turn.last,
                   `after ${turn.presented - before} frames of the playback the canvas shows another frame than the last`);
    }
    await h.settle(page);
    const got = (await h.frameHashes(page)).slice(before);
    const diff = h.firstDifference(got, want);
    assert.equal(diff, null, `the long playback's frames differ from tovik-replay's: ${diff}`);
    assert.equal(await h.canvasHash(page), want.at(-1), 'the canvas does not show the last frame');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a script dropped on the page becomes TOVIK.SCR', { timeout: 60000 }, async () => {
  const { page, errors, context } = await h.openPage(s);
  try {
    const dropped = 'TOVIK_MOUSE(1, -2);\r\nTOVIK_KBD(-56);\r\n';
    await page.evaluate((text) => {
      const data = new DataTransfer();
      data.items.add(new File([text], 'mine.scr'));
      document.getElementById('tovik-canvas').dispatchEvent(
        new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, dropped);
    await page.waitForFunction(() => window.tovik.readScript() !== null, null, { timeout: 10000 });
    assert.equal((await h.readScript(page)).toString('latin1'), dropped);
    // The hint names the playback item as the menu shows it.
    assert.equal(await page.locator('#tovik-status').innerText(),
                 `Loaded mine.scr as TOVIK.SCR (${dropped.length} bytes): play it with Run, Playback Script (Ctrl+P).`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
